// The frame benchmark: the real program and a minimal GLX program with the
// same pacing, run alternately on private X servers, each for a number of
// swaps timed by a preloaded library; prints a table of figures. Figures only:
// the exit code says whether the measuring worked, not whether goals were met.
#include "bench/frame/frame_figures.h"

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum ShaderCache
{
    ShaderCache_Warm, // a private cache, filled by one unmeasured launch of each program
    ShaderCache_Cold, // an empty private cache for every launch: a first run on the machine
    ShaderCache_Host  // whatever the environment gives (~/.cache/mesa_shader_cache)
};

struct BenchOptions
{
    const char* Program;
    const char* Minimal;
    const char* Shim;
    const char* LogFolder; // keeps every launch's swap log there when set
    u32 Frames;
    u32 Runs;
    u32 Warmup;
    ShaderCache Cache;
};

enum
{
    Subject_Minimal,
    Subject_Program,
    Subject_Count,
    MaxRuns = 100
};

static const char* SubjectNames[Subject_Count] = {"minimal", "lumarind"};
static const char* WindowNames[Subject_Count] = {"Lumarind minimal", "Lumarind"};
static const char* CacheNames[] = {"warm", "cold", "host"};

static void PrintUsage(const char* self)
{
    printf("usage: %s [--runs N] [--frames N] [--warmup N] [--shader-cache warm|cold|host]\n"
           "       [--program PATH] [--minimal PATH] [--shim PATH] [--logs DIR]\n"
           "  --runs N       launches of each program, alternating (default 3)\n"
           "  --frames N     swaps per launch (default 600)\n"
           "  --warmup N     first swaps left out of the period and CPU figures (default 0)\n"
           "  --shader-cache Mesa's disk cache of compiled shaders: warm (default; private,\n"
           "                 filled by one unmeasured launch of each), cold (empty for every\n"
           "                 launch), host (the user's own)\n"
           "  --logs DIR     keep each launch's swap log as DIR/run<N>-<program>.swaps\n"
           "                 (lines: swap entry ns, swap return ns, process CPU ns)\n",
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

static b32 ReadCache(const char* text, ShaderCache* cache)
{
    for (u32 i = 0; i < ArrayCount(CacheNames) && text; i += 1)
    {
        if (strcmp(text, CacheNames[i]) != 0) continue;
        *cache = (ShaderCache)i;
        return true;
    }
    return false;
}

static b32 ParseOptions(int count, char** words, BenchOptions* options)
{
    for (int i = 1; i < count; i += 2)
    {
        const char* word = words[i];
        const char* value = i + 1 < count ? words[i + 1] : nullptr;
        b32 known = true;
        if (strcmp(word, "--runs") == 0)
            known = ReadCount(value, 1, MaxRuns, &options->Runs);
        else if (strcmp(word, "--frames") == 0)
            known = ReadCount(value, 2, SwapLogCapacity, &options->Frames);
        else if (strcmp(word, "--warmup") == 0)
            known = ReadCount(value, 0, SwapLogCapacity, &options->Warmup);
        else if (strcmp(word, "--shader-cache") == 0)
            known = ReadCache(value, &options->Cache);
        else if (strcmp(word, "--program") == 0 && value)
            options->Program = value;
        else if (strcmp(word, "--minimal") == 0 && value)
            options->Minimal = value;
        else if (strcmp(word, "--shim") == 0 && value)
            options->Shim = value;
        else if (strcmp(word, "--logs") == 0 && value)
            options->LogFolder = value;
        else
            known = false;
        if (!known)
        {
            fprintf(stderr, "frame bench: bad option %s%s%s\n", word, value ? " " : "", value ? value : "");
            return false;
        }
    }
    if (options->Warmup + 2 > options->Frames)
    {
        fprintf(stderr, "frame bench: --warmup %u leaves fewer than two of %u swaps\n", options->Warmup,
                options->Frames);
        return false;
    }
    return true;
}

//~ Table

static void PrintHeader()
{
    printf("%-4s %-9s %8s %9s %9s %7s %7s %6s %6s %9s %8s %7s %7s\n", "run", "program", "period/", "mean",
           "p99|dev|", "max", "in swap", "CPU", "CPU", "launch to", "peak RSS", "anon", "file");
    printf("%-4s %-9s %8s %9s %9s %7s %7s %6s %6s %9s %8s %7s %7s\n", "", "", "16.667", "period ms", "ms",
           "period", "ms", "s/s", "whole", "frame ms", "MiB", "MiB", "MiB");
}

static void PrintRow(u32 run, const char* name, const FrameFigures& f)
{
    printf("%-4u %-9s %8.4f %9.3f %9.3f %7.2f %7.3f %6.3f %6.3f %9.1f %8.1f %7.1f %7.1f\n", run, name,
           f.PeriodRatio, f.MeanPeriodMs, f.P99DeviationMs, f.MaxPeriodMs, f.MeanSwapMs, f.CpuPerSecond,
           f.LifetimeCpuPerSecond, f.LaunchMs, f.PeakRssMiB, f.AnonRssMiB, f.FileRssMiB);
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

static const char* GoalNote(b32 met)
{
    return met ? "met" : "MISSED";
}

static FrameFigures Figures[MaxRuns][Subject_Count];
static Comparison Comparisons[MaxRuns];

// The median over the runs of one field of the figures or comparisons.
static f64 MedianOfFigure(u32 runs, u32 subject, f64 FrameFigures::*field)
{
    f64 column[MaxRuns];
    for (u32 r = 0; r < runs; r += 1)
        column[r] = Figures[r][subject].*field;
    return Median(column, runs);
}

static f64 MedianOfComparison(u32 runs, f64 Comparison::*field)
{
    f64 column[MaxRuns];
    for (u32 r = 0; r < runs; r += 1)
        column[r] = Comparisons[r].*field;
    return Median(column, runs);
}

static void PrintSummaryLine(const char* label, u32 runs, f64 FrameFigures::*field, const char* format)
{
    printf("%-30s", label);
    printf(format, MedianOfFigure(runs, Subject_Program, field));
    printf(format, MedianOfFigure(runs, Subject_Minimal, field));
}

static void PrintSummary(u32 runs)
{
    f64 period = MedianOfComparison(runs, &Comparison::PeriodDifferenceMs);
    f64 p99 = MedianOfComparison(runs, &Comparison::P99DifferenceMs);
    f64 cpu = MedianOfComparison(runs, &Comparison::CpuRatio);
    f64 launch = MedianOfComparison(runs, &Comparison::LaunchRatio);
    f64 rss = MedianOfComparison(runs, &Comparison::RssDifferenceMiB);

    printf("\nMedian of %u runs               lumarind    minimal   lumarind vs minimal  goal\n", runs);
    PrintSummaryLine("mean period / 16.667 ms", runs, &FrameFigures::PeriodRatio, " %10.4f");
    printf("\n");
    PrintSummaryLine("mean period (ms)", runs, &FrameFigures::MeanPeriodMs, " %10.3f");
    printf("   %+9.3f ms        within 0.2 ms: %s\n", period, GoalNote(period <= 0.2 && period >= -0.2));
    PrintSummaryLine("p99 |period - 16.667| (ms)", runs, &FrameFigures::P99DeviationMs, " %10.3f");
    printf("   %+9.3f ms        within 0.2 ms: %s\n", p99, GoalNote(p99 <= 0.2 && p99 >= -0.2));
    PrintSummaryLine("CPU seconds per second", runs, &FrameFigures::CpuPerSecond, " %10.3f");
    printf("   x%9.3f           at most x1.25: %s\n", cpu, GoalNote(cpu <= 1.25));
    PrintSummaryLine("launch to first frame (ms)", runs, &FrameFigures::LaunchMs, " %10.1f");
    printf("   x%9.3f           at most x1.2: %s\n", launch, GoalNote(launch <= 1.2));
    PrintSummaryLine("peak RSS (MiB)", runs, &FrameFigures::PeakRssMiB, " %10.1f");
    printf("   %+9.1f MiB       within 4 MiB: %s\n", rss, GoalNote(rss <= 4.0));
    PrintSummaryLine("  of it anonymous (MiB)", runs, &FrameFigures::AnonRssMiB, " %10.1f");
    printf("\n");
    PrintSummaryLine("  of it file pages (MiB)", runs, &FrameFigures::FileRssMiB, " %10.1f");
    printf("\n");
}

//~ Runs

static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

static void RemoveTree(const char* path)
{
    nftw(path, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

int main(int count, char** words)
{
    BenchOptions options = {
        LUMARIND_FRAME_PROGRAM, LUMARIND_FRAME_MINIMAL, LUMARIND_FRAME_SHIM, nullptr, 600, 3, 0,
        ShaderCache_Warm};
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
    char logPath[4096], cachePath[4096];
    snprintf(logPath, sizeof(logPath), "%s/swaps.log", folder);
    snprintf(cachePath, sizeof(cachePath), "%s/shader-cache", folder);
    const char* cache = options.Cache == ShaderCache_Host ? nullptr : cachePath;
    // A private cache must be used, not switched off from outside.
    if (cache) unsetenv("MESA_SHADER_CACHE_DISABLE");

    const char* programs[Subject_Count] = {options.Minimal, options.Program};
    printf("Frame benchmark: %u swaps per launch, %u runs, periods and CPU from swap %u on, shader cache %s, "
           "%ld processors\n",
           options.Frames, options.Runs, options.Warmup, CacheNames[options.Cache],
           sysconf(_SC_NPROCESSORS_ONLN));
    printf("  lumarind: %s\n  minimal:  %s\n  shim:     %s\n\n", options.Program, options.Minimal,
           options.Shim);
    fflush(stdout);

    b32 measured = true;
    if (options.Cache == ShaderCache_Warm)
    {
        // One short unmeasured launch of each fills the cache with every
        // shader its frames need.
        for (u32 subject = 0; subject < Subject_Count && measured; subject += 1)
        {
            LaunchOptions launch = {
                programs[subject], WindowNames[subject], options.Shim, logPath, cache, 60, 30000};
            LaunchRecord record = LaunchForFrames(launch);
            if (!record.Ok)
                fprintf(stderr, "frame bench: warming %s: %s\n", SubjectNames[subject], record.Failure);
            measured = record.Ok;
            FreeLaunchRecord(&record);
        }
    }

    if (measured) PrintHeader();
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
            if (options.Cache == ShaderCache_Cold) RemoveTree(cachePath);
            LaunchOptions launch = {programs[subject],
                                    WindowNames[subject],
                                    options.Shim,
                                    logPath,
                                    cache,
                                    options.Frames,
                                    (s32)(options.Frames * 100 + 30000)};
            LaunchRecord record = LaunchForFrames(launch);
            if (!record.Ok)
            {
                fprintf(stderr, "frame bench: run %u, %s: %s\n", run + 1, SubjectNames[subject],
                        record.Failure);
                measured = false;
            }
            else if (record.ExitCode != 0)
            {
                fprintf(stderr, "frame bench: run %u, %s exited with %d\n", run + 1, SubjectNames[subject],
                        record.ExitCode);
            }
            if (measured)
            {
                Figures[run][subject] = MeasureFrames(record, options.Warmup);
                PrintRow(run + 1, SubjectNames[subject], Figures[run][subject]);
            }
            FreeLaunchRecord(&record);
        }
        if (measured)
        {
            Comparisons[run] = Compare(Figures[run][Subject_Program], Figures[run][Subject_Minimal]);
            const Comparison& c = Comparisons[run];
            printf("     vs minimal: period %+.3f ms, p99 %+.3f ms, CPU x%.3f, launch x%.3f, RSS %+.1f MiB\n",
                   c.PeriodDifferenceMs, c.P99DifferenceMs, c.CpuRatio, c.LaunchRatio, c.RssDifferenceMiB);
        }
        fflush(stdout);
    }
    if (!options.LogFolder) unlink(logPath);
    RemoveTree(folder);
    if (!measured) return 1;
    PrintSummary(options.Runs);
    return 0;
}
