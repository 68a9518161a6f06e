// The figures of one run, worked out from its swap log and process record.
#pragma once

#include "bench/frame/frame_launch.h"

// The programs aim at 1/60 s; periods are measured against it.
#define TargetPeriodMs (1000.0 / 60.0)

struct FrameFigures
{
    u32 Periods; // swap-to-swap intervals measured
    u32 From;    // the first swap measured: the warm-up, or a third of the swaps when fewer came
    f64 MeanPeriodMs;
    f64 PeriodRatio;    // mean period over the target
    f64 P99DeviationMs; // 99th percentile of |period - target|
    f64 MaxPeriodMs;
    f64 MeanSwapMs;           // time spent inside glXSwapBuffers
    f64 WorkMs;               // a frame's own length: from the end of its pacing sleep to its swap's return
    f64 CpuMsPerFrame;        // process CPU (all threads) per measured frame
    f64 CpuPerSecond;         // process CPU seconds per wall second over the measured frames
    f64 LifetimeCpuPerSecond; // the same from exec to exit, start-up included
    f64 LaunchMs;             // exec to the return of the first swap
    f64 DisplayOpenMs;        // exec to the first XOpenDisplay (0 when not logged): the start before the window
    f64 PeakRssMiB;           // VmHWM
    f64 AnonRssMiB;           // RssAnon and RssFile once the swaps were logged
    f64 FileRssMiB;
    f64 ShareRssMiB[Share_Count]; // the resident pages then, by what they belong to
    f64 SendsPerSecond;           // non-blocking sends (the light output's datagrams) that went out
    f64 SendsPerFrame;
    f64 SendsRefused;      // of them refused as the socket would have waited, over the measured frames
    f64 ReceivedPerSecond; // what the benchmark's receivers took over the same frames (set by the caller)
};

// The first swap measured: `warmup`, or a third of the swaps where a time
// limit ended the launch before warmup + 2 swaps were in.
u32 MeasuredFrom(const LaunchRecord& record, u32 warmup);
// Periods and CPU are taken from MeasuredFrom on; the launch time always
// from the first swap. Needs at least two swaps.
FrameFigures MeasureFrames(const LaunchRecord& record, u32 warmup);
// The p-th quantile (0..1) of `values` by nearest rank; sorts them.
f64 NearestRankQuantile(f64* values, u32 count, f64 p);
// The middle value, or the mean of the two middle ones; sorts them.
f64 Median(f64* values, u32 count);
