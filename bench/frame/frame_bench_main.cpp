// The frame benchmark: the real program and a minimal GLX program with the
// same pacing, run alternately on private X servers, each for a number of
// swaps timed by a preloaded library; prints a table of figures. Figures only:
// the exit code says whether the measuring worked, not whether goals were met.
#include "bench/frame/frame_figures.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

struct BenchOptions
{
    const char* Program;
    const char* Minimal;
    const char* Shim;
    const char* LogFolder; // keeps every launch's swap log there when set
    u32 Frames;
    u32 Runs;
    u32 Warmup;
};

enum
{
    Subject_Minimal,
    Subject_Program,
    Subject_Count
};

static const char* SubjectNames[Subject_Count] = {"minimal", "lumarind"};
static const char* WindowNames[Subject_Count] = {"Lumarind minimal", "Lumarind"};

static void PrintUsage(const char* self)
{
    printf("usage: %s [--runs N] [--frames N] [--warmup N] [--program PATH] [--minimal PATH] [--shim PATH]\n"
           "       [--logs FOLDER]\n"
           "  --runs N     launches of each program, alternating (default 3)\n"
           "  --frames N   swaps per launch (default 600)\n"
           "  --warmup N   first swaps left out of the period and CPU figures (default 0)\n"
           "  --logs DIR   keep each launch's swap log as DIR/run<N>-<program>.swaps\n"
           "               (lines: swap entry ns, swap return ns, process CPU ns)\n",
           self);
}

static b32 ReadCount(const char* text, u32 low, u32 high, u32* value)
{
    char* end = nullptr;
    long parsed = text ? strtol(text, &end, 10) : 0;
    if (!text || end == text || *end != 0 || parsed < (long)low || parsed > (long)high) return false;
    *value = (u32)parsed;
    return true;
}

static b32 ParseOptions(int count, char** words, BenchOptions* options)
{
    for (int i = 1; i < count; i += 1)
    {
        const char* word = words[i];
        const char* value = i + 1 < count ? words[i + 1] : nullptr;
        b32 known = true;
        if (strcmp(word, "--runs") == 0) known = ReadCount(value, 1, 100, &options->Runs);
        else if (strcmp(word, "--frames") == 0) known = ReadCount(value, 2, SwapLogCapacity, &options->Frames);
        else if (strcmp(word, "--warmup") == 0) known = ReadCount(value, 0, SwapLogCapacity, &options->Warmup);
        else if (strcmp(word, "--program") == 0 && value) options->Program = value;
        else if (strcmp(word, "--minimal") == 0 && value) options->Minimal = value;
        else if (strcmp(word, "--shim") == 0 && value) options->Shim = value;
        else if (strcmp(word, "--logs") == 0 && value) options->LogFolder = value;
        else known = false;
        if (!known)
        {
            fprintf(stderr, "frame bench: bad option %s%s%s\n", word, value ? " " : "", value ? value : "");
            return false;
        }
        i += 1;
    }
    if (options->Warmup + 2 > options->Frames)
    {
        fprintf(stderr, "frame bench: --warmup %u leaves fewer than two of %u swaps\n", options->Warmup,
                options->Frames);
        return false;
    }
    return true;
}

static void PrintRow(u32 run, const char* name, const FrameFigures& f)
{
    printf("%-4u %-9s %8.4f %9.3f %10.3f %8.2f %8.3f %7.3f %8.3f %10.1f %9.1f\n", run, name, f.PeriodRatio,
           f.MeanPeriodMs, f.P99DeviationMs, f.MaxPeriodMs, f.MeanSwapMs, f.CpuPerSecond, f.LifetimeCpuPerSecond,
           f.LaunchMs, f.PeakRssMiB);
}

// What the goals compare, program against minimal in the same run.
struct Comparison
{
    f64 PeriodDifferenceMs;
    f64 P99DifferenceMs;
    f64 CpuRatio;
    f64 LaunchRatio;
    f64 RssDifferenceMiB;
};

static Comparison Compare(const FrameFigures& program, const FrameFigures& minimal)
{
    Comparison c;
    c.PeriodDifferenceMs = program.MeanPeriodMs - minimal.MeanPeriodMs;
    c.P99DifferenceMs = program.P99DeviationMs - minimal.P99DeviationMs;
    c.CpuRatio = minimal.CpuPerSecond > 0 ? program.CpuPerSecond / minimal.CpuPerSecond : 0;
    c.LaunchRatio = minimal.LaunchMs > 0 ? program.LaunchMs / minimal.LaunchMs : 0;
    c.RssDifferenceMiB = program.PeakRssMiB - minimal.PeakRssMiB;
    return c;
}

static f64 Median(f64* values, u32 count) { return NearestRankQuantile(values, count, 0.5); }

static const char* GoalNote(b32 met) { return met ? "met" : "MISSED"; }

static void PrintSummary(const FrameFigures figures[][Subject_Count], const Comparison* comparisons, u32 runs)
{
    f64 column[100];
    auto median = [&](auto pick) {
        for (u32 r = 0; r < runs; r += 1) column[r] = pick(r);
        return Median(column, runs);
    };
    const FrameFigures(*f)[Subject_Count] = figures;
    const Comparison* c = comparisons;
    f64 programPeriod = median([&](u32 r) { return f[r][Subject_Program].MeanPeriodMs; });
    f64 minimalPeriod = median([&](u32 r) { return f[r][Subject_Minimal].MeanPeriodMs; });
    f64 programRatio = median([&](u32 r) { return f[r][Subject_Program].PeriodRatio; });
    f64 minimalRatio = median([&](u32 r) { return f[r][Subject_Minimal].PeriodRatio; });
    f64 programP99 = median([&](u32 r) { return f[r][Subject_Program].P99DeviationMs; });
    f64 minimalP99 = median([&](u32 r) { return f[r][Subject_Minimal].P99DeviationMs; });
    f64 programCpu = median([&](u32 r) { return f[r][Subject_Program].CpuPerSecond; });
    f64 minimalCpu = median([&](u32 r) { return f[r][Subject_Minimal].CpuPerSecond; });
    f64 programLaunch = median([&](u32 r) { return f[r][Subject_Program].LaunchMs; });
    f64 minimalLaunch = median([&](u32 r) { return f[r][Subject_Minimal].LaunchMs; });
    f64 programRss = median([&](u32 r) { return f[r][Subject_Program].PeakRssMiB; });
    f64 minimalRss = median([&](u32 r) { return f[r][Subject_Minimal].PeakRssMiB; });
    f64 period = median([&](u32 r) { return c[r].PeriodDifferenceMs; });
    f64 p99 = median([&](u32 r) { return c[r].P99DifferenceMs; });
    f64 cpu = median([&](u32 r) { return c[r].CpuRatio; });
    f64 launch = median([&](u32 r) { return c[r].LaunchRatio; });
    f64 rss = median([&](u32 r) { return c[r].RssDifferenceMiB; });

    printf("\nMedian of %u runs                lumarind    minimal   lumarind vs minimal  goal\n", runs);
    printf("mean period / 16.667 ms        %9.4f  %9.4f\n", programRatio, minimalRatio);
    printf("mean period (ms)               %9.3f  %9.3f   %+9.3f ms         within 0.2 ms: %s\n", programPeriod,
           minimalPeriod, period, GoalNote(period <= 0.2 && period >= -0.2));
    printf("p99 |period - 16.667| (ms)     %9.3f  %9.3f   %+9.3f ms         within 0.2 ms: %s\n", programP99,
           minimalP99, p99, GoalNote(p99 <= 0.2 && p99 >= -0.2));
    printf("CPU seconds per second         %9.3f  %9.3f   x%8.3f            at most x1.25: %s\n", programCpu,
           minimalCpu, cpu, GoalNote(cpu <= 1.25));
    printf("launch to first frame (ms)     %9.1f  %9.1f   x%8.3f            at most x1.2: %s\n", programLaunch,
           minimalLaunch, launch, GoalNote(launch <= 1.2));
    printf("peak RSS (MiB)                 %9.1f  %9.1f   %+9.1f MiB        within 4 MiB: %s\n", programRss,
           minimalRss, rss, GoalNote(rss <= 4.0));
}

int main(int count, char** words)
{
    BenchOptions options = {LUMARIND_FRAME_PROGRAM, LUMARIND_FRAME_MINIMAL, LUMARIND_FRAME_SHIM, nullptr, 600, 3, 0};
    for (int i = 1; i < count; i += 1)
    {
        if (strcmp(words[i], "--help") == 0 || strcmp(words[i], "-h") == 0)
        {
            PrintUsage(words[0]);
            return 0;
        }
    }
    if (!ParseOptions(count, words, &options))
    {
        PrintUsage(words[0]);
        return 2;
    }

    char folder[] = "/tmp/lumarind-frame-XXXXXX";
    if (!mkdtemp(folder))
    {
        fprintf(stderr, "frame bench: cannot make a folder in /tmp\n");
        return 1;
    }
    char logPath[4096];
    snprintf(logPath, sizeof(logPath), "%s/swaps.log", folder);

    const char* programs[Subject_Count] = {options.Minimal, options.Program};
    printf("Frame benchmark: %u swaps per launch, %u runs, periods and CPU from swap %u on, %ld processors\n",
           options.Frames, options.Runs, options.Warmup, sysconf(_SC_NPROCESSORS_ONLN));
    printf("  lumarind: %s\n  minimal:  %s\n  shim:     %s\n\n", options.Program, options.Minimal, options.Shim);
    printf("%-4s %-9s %8s %9s %10s %8s %8s %7s %8s %10s %9s\n", "run", "program", "period/", "mean", "p99 |dev|",
           "max", "in swap", "CPU", "CPU", "launch to", "peak RSS");
    printf("%-4s %-9s %8s %9s %10s %8s %8s %7s %8s %10s %9s\n", "", "", "16.667", "period ms", "ms", "period",
           "ms", "s/s", "whole", "frame ms", "MiB");

    static FrameFigures figures[100][Subject_Count];
    static Comparison comparisons[100];
    b32 measured = true;
    for (u32 run = 0; run < options.Runs && measured; run += 1)
    {
        // Alternate which goes first, so that drift of the machine falls on both.
        for (u32 turn = 0; turn < Subject_Count && measured; turn += 1)
        {
            u32 subject = (run % 2 == 0) ? turn : Subject_Count - 1 - turn;
            if (options.LogFolder)
            {
                snprintf(logPath, sizeof(logPath), "%s/run%u-%s.swaps", options.LogFolder, run + 1,
                         SubjectNames[subject]);
            }
            LaunchOptions launch = {programs[subject], WindowNames[subject], options.Shim, logPath, options.Frames,
                                    (s32)(options.Frames * 100 + 30000)};
            LaunchRecord record = LaunchForFrames(launch);
            if (!record.Ok)
            {
                fprintf(stderr, "frame bench: run %u, %s: %s\n", run + 1, SubjectNames[subject], record.Failure);
                measured = false;
            }
            else if (record.ExitCode != 0)
            {
                fprintf(stderr, "frame bench: run %u, %s exited with %d\n", run + 1, SubjectNames[subject],
                        record.ExitCode);
            }
            if (measured)
            {
                figures[run][subject] = MeasureFrames(record, options.Warmup);
                PrintRow(run + 1, SubjectNames[subject], figures[run][subject]);
            }
            FreeLaunchRecord(&record);
        }
        if (measured)
        {
            comparisons[run] = Compare(figures[run][Subject_Program], figures[run][Subject_Minimal]);
            const Comparison& c = comparisons[run];
            printf("     vs minimal: period %+.3f ms, p99 %+.3f ms, CPU x%.3f, launch x%.3f, RSS %+.1f MiB\n",
                   c.PeriodDifferenceMs, c.P99DifferenceMs, c.CpuRatio, c.LaunchRatio, c.RssDifferenceMiB);
        }
        fflush(stdout);
    }
    if (!options.LogFolder) unlink(logPath);
    rmdir(folder);
    if (!measured) return 1;
    PrintSummary(figures, comparisons, options.Runs);
    return 0;
}
