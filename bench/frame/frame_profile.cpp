// Reading perf's samples: one line per sample of its time, period (CPU
// nanoseconds the sample stands for), address and code object.
#include "bench/frame/frame_profile.h"

#include "bench/frame/frame_figures.h"

#include <stdio.h>
#include <string.h>

// Makes one pass over the text perf prints and sorts each sample's period by its time against the
// swaps' return times. Samples between the first swap and the first measured one count only
// towards OwnShareWhole. With fewer than two swaps there is no interval to measure, and the zeroed
// figures go back with Ok false.
ProfileFigures ReadProfile(const char* perfData, const LaunchRecord& record, u32 warmup)
{
    ProfileFigures figures;
    memset(&figures, 0, sizeof(figures));
    if (record.SwapCount < 2) return figures;
    s64 firstFrameNs = record.Swaps[0].ReturnNs;
    s64 fromNs = record.Swaps[MeasuredFrom(record, warmup)].ReturnNs;
    s64 toNs = record.Swaps[record.SwapCount - 1].ReturnNs;

    char command[1200];
    snprintf(command, sizeof(command), "perf script --input '%s' --fields time,period,ip,dso --ns 2>/dev/null",
             perfData);
    FILE* samples = popen(command, "r");
    if (!samples) return figures;
    s64 frameNs[Share_Count] = {}, startupNs[Share_Count] = {};
    s64 allNs = 0, ownNs = 0;
    char line[1024];
    while (fgets(line, sizeof(line), samples))
    {
        long long seconds = 0, nanoseconds = 0, period = 0;
        unsigned long long address = 0;
        int objectAt = 0;
        // With --ns the fraction has nine digits, so it reads directly as nanoseconds:
        // "12.000000345" gives 12 and 345. %n is not counted among the four conversions; objectAt
        // stays 0 when the bracket before the object is missing.
        if (sscanf(line, " %lld.%lld: %lld %llx (%n", &seconds, &nanoseconds, &period, &address, &objectAt) != 4 ||
            objectAt == 0)
            continue;
        char* object = line + objectAt;
        // The last bracket ends the field, since a path may contain one itself.
        char* close = strrchr(object, ')');
        if (close) *close = 0;
        Share share = ShareOfCode(object, record.Executable);
        s64 timeNs = (s64)seconds * 1000000000ll + (s64)nanoseconds;
        allNs += period;
        if (share == Share_Program) ownNs += period;
        if (timeNs < firstFrameNs) startupNs[share] += period;
        if (timeNs < fromNs || timeNs > toNs) continue;
        frameNs[share] += period;
        figures.FrameSamples += 1;
        if (share == Share_Program) figures.OwnFrameSamples += 1;
    }
    // pclose comes first so that the child is waited for even when no sample fell among the
    // frames.
    figures.Ok = pclose(samples) == 0 && figures.FrameSamples > 0;

    s64 frameAllNs = 0;
    for (u32 s = 0; s < Share_Count; s += 1)
    {
        frameAllNs += frameNs[s];
        figures.StartupCpuMs[s] = (f64)startupNs[s] * 1e-6;
        // Nanoseconds over nanoseconds: 2e9 of CPU in 1e9 of wall time gives 2.0, so several busy
        // threads can exceed 1.
        figures.FrameCpuPerSecond[s] = (f64)frameNs[s] / (f64)(toNs - fromNs);
    }
    figures.OwnShare = frameAllNs > 0 ? (f64)frameNs[Share_Program] / (f64)frameAllNs : 0;
    figures.OwnShareWhole = allNs > 0 ? (f64)ownNs / (f64)allNs : 0;
    return figures;
}
