// The CPU samples of one launch under `perf record`, split into start-up (exec
// to the first frame) and the measured frames, and grouped by code object.
#pragma once

#include "bench/frame/frame_launch.h"

struct ProfileFigures
{
    b32 Ok;
    u32 FrameSamples;                   // samples between the measured swaps
    u32 OwnFrameSamples;                // of them in the executable
    f64 StartupCpuMs[Share_Count];      // CPU before the first swap returned
    f64 FrameCpuPerSecond[Share_Count]; // CPU seconds per wall second over the measured swaps
    f64 OwnShare;                       // the executable's part of all frame samples, 0..1
    f64 OwnShareWhole;                  // the same over the whole launch
};

// Reads the samples with `perf script`; the record gives the swap times and
// the executable. Periods from swap `warmup` on, as for the other figures.
ProfileFigures ReadProfile(const char* perfData, const LaunchRecord& record, u32 warmup);
