// Frame periods, their deviation from the target, CPU share, launch time and
// peak memory of one run.
#include "bench/frame/frame_figures.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// The sign is built from two comparisons because qsort wants an int: casting x - y would turn a
// gap such as 0.3 into 0, and unequal values would pass as equal.
static int CompareF64(const void* a, const void* b)
{
    f64 x = *(const f64*)a, y = *(const f64*)b;
    return (x > y) - (x < y);
}

// Reorders the caller's array, so anything tied to the original order must be read before the
// call.
f64 NearestRankQuantile(f64* values, u32 count, f64 p)
{
    if (count == 0) return 0;
    qsort(values, count, sizeof(f64), CompareF64);
    f64 rank = ceil(p * (f64)count);
    // Ranks count from 1 and indexes from 0: 150 values at p = 0.99 give ceil(148.5) = 149, index
    // 148. A rank below 1, as p = 0 gives, takes the smallest value.
    u32 index = rank < 1 ? 0 : (u32)rank - 1;
    return values[index < count ? index : count - 1];
}

f64 Median(f64* values, u32 count)
{
    if (count == 0) return 0;
    qsort(values, count, sizeof(f64), CompareF64);
    return count % 2 ? values[count / 2] : 0.5 * (values[count / 2 - 1] + values[count / 2]);
}

u32 MeasuredFrom(const LaunchRecord& record, u32 warmup)
{
    // Two swaps past the warm-up are the least that leave one period. With warmup 60, 62 swaps
    // start at 60 and give 1 period; 61 swaps start at 20 and give 40.
    return record.SwapCount >= warmup + 2 ? warmup : record.SwapCount / 3;
}

FrameFigures MeasureFrames(const LaunchRecord& record, u32 warmup)
{
    FrameFigures figures;
    // Zero stands for "not measured" in whatever an early return skips, and in ReceivedPerSecond
    // until the caller sets it.
    memset(&figures, 0, sizeof(figures));
    const SwapRecord* swaps = record.Swaps;
    if (record.SwapCount == 0) return figures;
    figures.LaunchMs = (f64)(swaps[0].ReturnNs - record.ExecNs) * 1e-6;
    figures.PeakRssMiB = (f64)record.PeakRssKiB / 1024.0;
    figures.AnonRssMiB = (f64)record.AnonRssKiB / 1024.0;
    figures.FileRssMiB = (f64)record.FileRssKiB / 1024.0;
    for (u32 s = 0; s < Share_Count; s += 1) figures.ShareRssMiB[s] = (f64)record.ShareRssKiB[s] / 1024.0;
    f64 lifetime = (f64)(record.ReapedNs - record.ExecNs) * 1e-9;
    figures.LifetimeCpuPerSecond = lifetime > 0 ? record.LifetimeCpuSeconds / lifetime : 0;
    if (record.DisplayOpenedNs > 0) figures.DisplayOpenMs = (f64)(record.DisplayOpenedNs - record.ExecNs) * 1e-6;
    // A single swap still yields launch, memory and lifetime figures. From two swaps on, first is
    // below last, so the divisions by Periods are sound.
    if (record.SwapCount < 2) return figures;

    u32 first = MeasuredFrom(record, warmup), last = record.SwapCount - 1;
    figures.From = first;
    figures.Periods = last - first;
    f64* deviations = (f64*)malloc(figures.Periods * sizeof(f64));
    // Without the buffer, From and Periods are set but the frame figures stay zero.
    if (!deviations) return figures;
    f64 swapSum = 0, workSum = 0;
    for (u32 i = first; i < last; i += 1)
    {
        f64 period = (f64)(swaps[i + 1].EnterNs - swaps[i].EnterNs) * 1e-6;
        deviations[i - first] = fabs(period - TargetPeriodMs);
        if (period > figures.MaxPeriodMs) figures.MaxPeriodMs = period;
        swapSum += (f64)(swaps[i].ReturnNs - swaps[i].EnterNs) * 1e-6;
        // The next frame began when its pacing sleep ended, or, with no sleep,
        // as this swap returned.
        s64 began = swaps[i + 1].WokeNs > swaps[i].ReturnNs ? swaps[i + 1].WokeNs : swaps[i].ReturnNs;
        workSum += (f64)(swaps[i + 1].ReturnNs - began) * 1e-6;
    }
    figures.WorkMs = workSum / (f64)figures.Periods;
    // The periods share endpoints, so their sum is just last entry minus first entry.
    f64 wallMs = (f64)(swaps[last].EnterNs - swaps[first].EnterNs) * 1e-6;
    figures.MeanPeriodMs = wallMs / (f64)figures.Periods;
    figures.PeriodRatio = figures.MeanPeriodMs / TargetPeriodMs;
    figures.MeanSwapMs = swapSum / (f64)figures.Periods;
    // CPU time is read as each swap returns.
    f64 cpuWallMs = (f64)(swaps[last].ReturnNs - swaps[first].ReturnNs) * 1e-6;
    f64 cpuMs = (f64)(swaps[last].CpuNs - swaps[first].CpuNs) * 1e-6;
    // Can exceed 1 when several threads run at once.
    figures.CpuPerSecond = cpuWallMs > 0 ? cpuMs / cpuWallMs : 0;
    figures.CpuMsPerFrame = cpuMs / (f64)figures.Periods;
    f64 sends = (f64)(swaps[last].SendsDone - swaps[first].SendsDone);
    figures.SendsPerSecond = cpuWallMs > 0 ? sends / (cpuWallMs * 1e-3) : 0;
    figures.SendsPerFrame = sends / (f64)figures.Periods;
    figures.SendsRefused = (f64)(swaps[last].SendsRefused - swaps[first].SendsRefused);
    // Below 100 periods this is the largest deviation: 40 periods give rank ceil(39.6) = 40.
    figures.P99DeviationMs = NearestRankQuantile(deviations, figures.Periods, 0.99);
    free(deviations);
    return figures;
}
