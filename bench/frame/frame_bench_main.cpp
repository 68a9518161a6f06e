// The frame benchmark: the real program and a minimal GLX program with the
// same pacing, run alternately on private X servers, each for a number of
// swaps timed by a preloaded library; prints a table of figures. Figures only:
// the exit code says whether the measuring worked, not whether goals were met.
#include "bench/frame/frame_figures.h"

#include "bench/frame/frame_profile.h"

#include "tools/testing/private_network.h"

#include <arpa/inet.h>
#include <errno.h>
#include <ftw.h>
#include <getopt.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

enum
{
    // BenchOptions::Arguments has one element more than this, so that main can still write the
    // closing null after sixteen --arg words.
    MaxProgramArguments = 16
};

// The values index CacheNames, and ReadCache casts a position in that table back to this type, so
// the two must keep the same order.
enum ShaderCache
{
    ShaderCache_Warm, // a private cache, filled by one unmeasured launch of each program
    ShaderCache_Cold, // an empty private cache for every launch: a first run on the machine
    ShaderCache_Host  // whatever the environment gives (~/.cache/mesa_shader_cache)
};

// main fills this with a positional initializer, so a field added, removed or moved here needs the
// same change there.
struct BenchOptions
{
    const char* Program;
    const char* Minimal;
    const char* Shim;
    const char* LogFolder; // keeps every launch's swap log there when set
    u32 Frames;
    u32 Runs;
    // Handed to both MeasureFrames and ReadProfile, so it must leave at least two swaps in a
    // measured launch and in a profiled one. ParseOptions refuses larger values.
    u32 Warmup;
    ShaderCache Cache;
    b32 Profile;       // one launch of each under perf record after the measured runs
    u32 ProfileFrames; // swaps of those launches
    // For the program only: its own arguments, and a click once its window
    // shows (to add a pattern, say).
    const char* Arguments[MaxProgramArguments + 1];
    // Counts the words without the closing null, which main writes at this index after parsing.
    u32 ArgumentCount;
    b32 Click;
    s32 ClickX, ClickY;
    b32 PrivateNetwork; // run everything in a network namespace of the benchmark's own
};

// These index SubjectNames, WindowNames, Figures, Profiles and the programs table in main, all of
// which must list the minimal program first.
enum
{
    Subject_Minimal,
    Subject_Program,
    Subject_Count,
    // Bounds --runs, and with it each index into Figures, Comparisons and the column arrays of the
    // median helpers.
    MaxRuns = 100
};

static const char* SubjectNames[Subject_Count] = {"minimal", "lumarind"};
static const char* WindowNames[Subject_Count] = {"Lumarind minimal", "Lumarind"};
static const char* CacheNames[] = {"warm", "cold", "host"};

// The defaults quoted in this text are written out by hand and repeat the initializer in main, so
// change the two together. The whole text is one printf format with a single %s, so a literal
// percent sign in it must be doubled.
static void PrintUsage(const char* self)
{
    printf("usage: %s [--runs N] [--frames N] [--warmup N] [--shader-cache warm|cold|host]\n"
           "       [--program PATH] [--minimal PATH] [--shim PATH] [--logs DIR]\n"
           "       [--profile-frames N] [--no-profile] [--arg WORD]... [--click X,Y]\n"
           "       [--private-network]\n"
           "  --runs N       launches of each program, alternating (default 3)\n"
           "  --frames N     swaps per launch (default 600)\n"
           "  --warmup N     first swaps left out of the period and CPU figures (default 0)\n"
           "  --shader-cache Mesa's disk cache of compiled shaders: warm (default; private,\n"
           "                 filled by one unmeasured launch of each), cold (empty for every\n"
           "                 launch), host (the user's own)\n"
           "  --logs DIR     keep each launch's swap log as DIR/run<N>-<program>.swaps\n"
           "                 (lines: swap entry ns, swap return ns, process CPU ns)\n"
           "  --profile-frames N  swaps of the one launch of each under perf record that\n"
           "                 gives the program's own share of its CPU and where the CPU\n"
           "                 goes (default 1800: about 5000 samples of the program)\n"
           "  --no-profile   leave those launches out\n"
           "  --arg WORD     an argument for the program (not the minimal one); repeat for\n"
           "                 more, e.g. --arg --sacn=127.0.0.1\n"
           "  --click X,Y    a left click at (X, Y), y upwards, once the program's window\n"
           "                 shows, e.g. --click 175,173 presses \"Sine\" (leave its frames\n"
           "                 out with --warmup)\n"
           "  --private-network  run in a network namespace of the benchmark's own (root),\n"
           "                 with receivers on 127.0.0.1 ports 5568 and 6454 that never read\n",
           self);
}

// Accepts a whole decimal number from low to high, both included. The target is written only on
// success, so a refused option leaves its default in place.
static b32 ReadCount(const char* text, u32 low, u32 high, u32* value)
{
    char* end = nullptr;
    long parsed = text ? strtol(text, &end, 10) : 0;
    // end == text means that no digit was read, as for an empty word, and a character left at end
    // refuses words such as "12x". strtol clamps a number too large for a long, and the clamped
    // value then fails the range test.
    if (!text || end == text || *end != 0 || parsed < (long)low || parsed > (long)high) return false;
    *value = (u32)parsed;
    return true;
}

// The position of the word in CacheNames is the enum value: "cold" is found at index 1, which is
// ShaderCache_Cold. The match is exact, and an unknown or null word leaves the target unchanged.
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

// getopt_long returns these values for the long options. They run from 1 to 14, which keeps them
// clear of the characters 'h' (104) and '?' (63) that it can return as well.
enum
{
    Option_Runs = 1,
    Option_Frames,
    Option_Warmup,
    Option_ShaderCache,
    Option_Program,
    Option_Minimal,
    Option_Shim,
    Option_Logs,
    Option_ProfileFrames,
    Option_NoProfile,
    Option_Arg,
    Option_Click,
    Option_PrivateNetwork,
    Option_Help
};

// 1 to run, 0 for --help, -1 for a bad command line.
static int ParseOptions(int count, char** words, BenchOptions* options)
{
    // With a null flag pointer getopt_long returns the last column instead of storing it, which is
    // what the switch below relies on. The row of zeros ends the table.
    static const option known[] = {{"runs", required_argument, nullptr, Option_Runs},
                                   {"frames", required_argument, nullptr, Option_Frames},
                                   {"warmup", required_argument, nullptr, Option_Warmup},
                                   {"shader-cache", required_argument, nullptr, Option_ShaderCache},
                                   {"program", required_argument, nullptr, Option_Program},
                                   {"minimal", required_argument, nullptr, Option_Minimal},
                                   {"shim", required_argument, nullptr, Option_Shim},
                                   {"logs", required_argument, nullptr, Option_Logs},
                                   {"profile-frames", required_argument, nullptr, Option_ProfileFrames},
                                   {"no-profile", no_argument, nullptr, Option_NoProfile},
                                   {"arg", required_argument, nullptr, Option_Arg},
                                   {"click", required_argument, nullptr, Option_Click},
                                   {"private-network", no_argument, nullptr, Option_PrivateNetwork},
                                   {"help", no_argument, nullptr, Option_Help},
                                   {nullptr, 0, nullptr, 0}};
    // getopt_long stores in which the table row of the long option it matched. The message for a
    // bad value takes the option's name from there, which works because every case that can clear
    // good belongs to a long option.
    int chosen = 0, which = 0;
    while ((chosen = getopt_long(count, words, "h", known, &which)) != -1)
    {
        b32 good = true;
        switch (chosen)
        {
        case Option_Runs: good = ReadCount(optarg, 1, MaxRuns, &options->Runs); break;
        // Two swaps are the least that enclose one period, hence the lower bound of 2 here and for
        // --profile-frames.
        case Option_Frames: good = ReadCount(optarg, 2, SwapLogCapacity, &options->Frames); break;
        case Option_Warmup: good = ReadCount(optarg, 0, SwapLogCapacity, &options->Warmup); break;
        case Option_ShaderCache: good = ReadCache(optarg, &options->Cache); break;
        case Option_Program: options->Program = optarg; break;
        case Option_Minimal: options->Minimal = optarg; break;
        case Option_Shim: options->Shim = optarg; break;
        case Option_Logs: options->LogFolder = optarg; break;
        case Option_ProfileFrames: good = ReadCount(optarg, 2, SwapLogCapacity, &options->ProfileFrames); break;
        case Option_NoProfile: options->Profile = false; break;
        case Option_Arg:
            good = options->ArgumentCount < MaxProgramArguments;
            // Keeps a pointer into the command line rather than a copy, which is enough because
            // those words live as long as main does.
            if (good) options->Arguments[options->ArgumentCount++] = optarg;
            break;
        case Option_Click:
            // Both coordinates must be read: "175,173" converts two numbers and passes, while
            // "175" converts one and is refused.
            options->Click = good = sscanf(optarg, "%d,%d", &options->ClickX, &options->ClickY) == 2;
            break;
        case Option_PrivateNetwork: options->PrivateNetwork = true; break;
        case 'h':
        // Help ends the parsing at once, so words after it are not looked at.
        case Option_Help: return 0;
        default: return -1; // getopt_long has said what was wrong
        }
        if (!good)
        {
            fprintf(stderr, "frame bench: bad value '%s' for --%s\n", optarg, known[which].name);
            return -1;
        }
    }
    // getopt_long moves words that are not options to the end, so whatever remains from optind on
    // belongs to no option.
    if (optind < count)
    {
        fprintf(stderr, "frame bench: unexpected argument %s\n", words[optind]);
        return -1;
    }
    // This check waits until the loop is done because the options may come in any order. The
    // smaller swap count decides: with the defaults of 600 and 1800, a warmup of 598 still passes,
    // while 599 + 2 = 601 exceeds 600 and is refused.
    u32 fewest = options->Frames < options->ProfileFrames ? options->Frames : options->ProfileFrames;
    if (options->Warmup + 2 > fewest)
    {
        fprintf(stderr, "frame bench: --warmup %u leaves fewer than two of %u swaps\n", options->Warmup, fewest);
        return -1;
    }
    return 1;
}

//~ Table

static void PrintHeader()
{
    // The column widths of both heading lines repeat those of PrintRow (4, 9, 8, 9, 9, 7, 7, 6, 6,
    // 9, 8, 7, 7), so a width changed in one place must be changed in all three formats.
    printf("%-4s %-9s %8s %9s %9s %7s %7s %6s %6s %9s %8s %7s %7s\n", "run", "program", "period/", "mean", "p99|dev|",
           "max", "in swap", "CPU", "CPU", "launch to", "peak RSS", "anon", "file");
    printf("%-4s %-9s %8s %9s %9s %7s %7s %6s %6s %9s %8s %7s %7s\n", "", "", "16.667", "period ms", "ms", "period",
           "ms", "s/s", "whole", "frame ms", "MiB", "MiB", "MiB");
}

static void PrintRow(u32 run, const char* name, const FrameFigures& f)
{
    printf("%-4u %-9s %8.4f %9.3f %9.3f %7.2f %7.3f %6.3f %6.3f %9.1f %8.1f %7.1f %7.1f\n", run, name, f.PeriodRatio,
           f.MeanPeriodMs, f.P99DeviationMs, f.MaxPeriodMs, f.MeanSwapMs, f.CpuPerSecond, f.LifetimeCpuPerSecond,
           f.LaunchMs, f.PeakRssMiB, f.AnonRssMiB, f.FileRssMiB);
}

// The program against the minimal program in the same run.
struct Comparison
{
    // Differences are the program minus the minimal program and ratios the program over it, so a
    // figure above 0 or above 1 means that the program took more.
    f64 PeriodDifferenceMs;
    f64 P99DifferenceMs;
    f64 CpuRatio;
    f64 LaunchRatio;
    f64 RssDifferenceMiB;
};

// Times per frame and memory are compared by subtraction, CPU and launch time by division. For
// example, 0.030 against 0.020 CPU seconds per second gives a ratio of 1.5.
static Comparison Compare(const FrameFigures& program, const FrameFigures& minimal)
{
    Comparison c;
    c.PeriodDifferenceMs = program.MeanPeriodMs - minimal.MeanPeriodMs;
    c.P99DifferenceMs = program.P99DeviationMs - minimal.P99DeviationMs;
    // A minimal figure of 0 would make the division infinite or NaN. The 0 stored instead means
    // that there is no ratio, yet it enters the median over the runs like any other value.
    c.CpuRatio = minimal.CpuPerSecond > 0 ? program.CpuPerSecond / minimal.CpuPerSecond : 0;
    c.LaunchRatio = minimal.LaunchMs > 0 ? program.LaunchMs / minimal.LaunchMs : 0;
    c.RssDifferenceMiB = program.PeakRssMiB - minimal.PeakRssMiB;
    return c;
}

// Indexed by run, counted from 0, then by subject. main fills a row as its launches succeed and
// reaches the summary only if all of them did, so the first Runs rows are complete when the
// medians are taken.
static FrameFigures Figures[MaxRuns][Subject_Count];
static Comparison Comparisons[MaxRuns];
static ProfileFigures Profiles[Subject_Count];

// The median over the runs of one field of the figures or comparisons.
static f64 MedianOfFigure(u32 runs, u32 subject, f64 FrameFigures::*field)
{
    // The wanted field lies scattered over the array of structures, so it is gathered into one
    // contiguous column for Median. runs must not exceed MaxRuns, which ParseOptions ensures.
    f64 column[MaxRuns];
    for (u32 r = 0; r < runs; r += 1) column[r] = Figures[r][subject].*field;
    return Median(column, runs);
}

// The median of the per-run comparisons, which is not the comparison of the two medians. With
// periods of 16.7, 16.9 and 17.0 ms against 16.6, 16.7 and 16.95, the differences are 0.1, 0.2 and
// 0.05 with a median of 0.1, while the medians themselves lie 0.2 apart.
static f64 MedianOfComparison(u32 runs, f64 Comparison::*field)
{
    f64 column[MaxRuns];
    for (u32 r = 0; r < runs; r += 1) column[r] = Comparisons[r].*field;
    return Median(column, runs);
}

// Separate from MedianOfFigure because a pointer to a member of type f64 cannot select one element
// of the ShareRssMiB array.
static f64 MedianOfResident(u32 runs, u32 subject, u32 share)
{
    f64 column[MaxRuns];
    for (u32 r = 0; r < runs; r += 1) column[r] = Figures[r][subject].ShareRssMiB[share];
    return Median(column, runs);
}

// Leaves the line open: the caller adds the comparison, if there is one, and the newline. The
// program's median comes first, against the order of the Subject values, and format must take
// exactly one f64.
static void PrintSummaryLine(const char* label, u32 runs, f64 FrameFigures::*field, const char* format)
{
    printf("%-30s", label);
    printf(format, MedianOfFigure(runs, Subject_Program, field));
    printf(format, MedianOfFigure(runs, Subject_Minimal, field));
}

// The shares whose difference (program minus minimal) is largest, as
// "name +x unit, name +y unit", for the line that gives a figure its cause.
static void PrintLargestShares(const f64* program, const f64* minimal, const char** names, const char* format)
{
    // Finds the two largest in one pass. With differences of 1, 5 and 3, share 1 takes first and
    // pushes share 0 down to second, then share 2 replaces share 0. The differences keep their
    // sign, so a share in which the program uses less ranks low however large the gap, and on a
    // tie the earlier share stays.
    u32 first = 0, second = 1;
    for (u32 s = 0; s < Share_Count; s += 1)
    {
        f64 difference = program[s] - minimal[s];
        if (difference > program[first] - minimal[first])
        {
            // The old first has to be handed down before it is overwritten, or the second largest
            // share would be lost.
            second = first;
            first = s;
        }
        else if (s != first && difference > program[second] - minimal[second])
        {
            second = s;
        }
    }
    printf("%s ", names[first]);
    // The caller's format carries the sign and the unit, so the same function serves CPU seconds,
    // milliseconds and MiB.
    printf(format, program[first] - minimal[first]);
    printf(", %s ", names[second]);
    printf(format, program[second] - minimal[second]);
}

static void PrintSummary(u32 runs)
{
    // These go in the last column and come from the comparisons within each run, so they need not
    // equal the difference or ratio of the two medians printed beside them.
    f64 period = MedianOfComparison(runs, &Comparison::PeriodDifferenceMs);
    f64 p99 = MedianOfComparison(runs, &Comparison::P99DifferenceMs);
    f64 cpu = MedianOfComparison(runs, &Comparison::CpuRatio);
    f64 launch = MedianOfComparison(runs, &Comparison::LaunchRatio);
    f64 rss = MedianOfComparison(runs, &Comparison::RssDifferenceMiB);

    printf("\nMedian of %u runs               lumarind    minimal   lumarind vs minimal\n", runs);
    PrintSummaryLine("mean period / 16.667 ms", runs, &FrameFigures::PeriodRatio, " %10.4f");
    printf("\n");
    PrintSummaryLine("mean period (ms)", runs, &FrameFigures::MeanPeriodMs, " %10.3f");
    // The goal is tested in both directions: a mean period 0.3 ms shorter than that of the minimal
    // program is a miss as well.
    printf("   %+9.3f ms     goal within 0.2 ms: %s\n", period, period <= 0.2 && period >= -0.2 ? "met" : "MISSED");
    PrintSummaryLine("p99 |period - 16.667| (ms)", runs, &FrameFigures::P99DeviationMs, " %10.3f");
    printf("   %+9.3f ms\n", p99);
    PrintSummaryLine("CPU seconds per second", runs, &FrameFigures::CpuPerSecond, " %10.3f");
    printf("   x%-9.3f\n", cpu);
    PrintSummaryLine("CPU whole launch (s/s)", runs, &FrameFigures::LifetimeCpuPerSecond, " %10.3f");
    printf("\n");
    PrintSummaryLine("launch to first frame (ms)", runs, &FrameFigures::LaunchMs, " %10.1f");
    printf("   x%-9.3f\n", launch);
    PrintSummaryLine("peak RSS (MiB)", runs, &FrameFigures::PeakRssMiB, " %10.1f");
    printf("   %+9.1f MiB\n", rss);
    PrintSummaryLine("  of it anonymous (MiB)", runs, &FrameFigures::AnonRssMiB, " %10.1f");
    printf("\n");
    PrintSummaryLine("  of it file pages (MiB)", runs, &FrameFigures::FileRssMiB, " %10.1f");
    printf("\n");
}

// Resident memory by what it belongs to, from the measured runs.
static void PrintResidentShares(u32 runs, f64* program, f64* minimal)
{
    printf("\nResident memory at the last logged swap by mapping, MiB, median of %u runs\n", runs);
    printf("%-30s %10s %10s %10s\n", "", "lumarind", "minimal", "difference");
    for (u32 s = 0; s < Share_Count; s += 1)
    {
        // Leaves both output elements of this share as the caller set them. main starts them at 0,
        // so PrintCauses sees no difference here.
        if (s == Share_Kernel) continue;
        program[s] = MedianOfResident(runs, Subject_Program, s);
        minimal[s] = MedianOfResident(runs, Subject_Minimal, s);
        printf("  %-28s %10.1f %10.1f %+10.1f\n", MemoryShareNames[s], program[s], minimal[s], program[s] - minimal[s]);
    }
}

// No sample in the executable means that its samples were not found (a
// wrapper that forks, an executable perf names otherwise), not a share of 0.
static const char* OwnShareNote(const ProfileFigures& program)
{
    if (program.OwnFrameSamples == 0) return "not measured: no sample fell in the executable";
    // OwnShare is a fraction, so 0.01 is the 1 % goal that PrintProfile names.
    return program.OwnShare <= 0.01 ? "met" : "MISSED";
}

// Where the CPU goes in the profiled launches, with the goal on the
// program's own share.
static void PrintProfile(u32 runs, u32 frames)
{
    const ProfileFigures& program = Profiles[Subject_Program];
    const ProfileFigures& minimal = Profiles[Subject_Minimal];
    printf("\nWhere the CPU goes: one launch of each under perf record (1 kHz), %u frames\n", frames);
    printf("%-30s %31s   %31s\n", "", "frames, CPU s/s", "before the first frame, CPU ms");
    printf("%-30s %10s %10s %10s   %10s %10s %10s\n", "", "lumarind", "minimal", "difference", "lumarind", "minimal",
           "difference");
    // In the order of the printed columns: program and minimal over the frames, then program and
    // minimal before the first frame.
    f64 sums[4] = {};
    for (u32 s = 0; s < Share_Count; s += 1)
    {
        f64 p = program.FrameCpuPerSecond[s], m = minimal.FrameCpuPerSecond[s];
        f64 ps = program.StartupCpuMs[s], ms = minimal.StartupCpuMs[s];
        printf("  %-28s %10.3f %10.3f %+10.3f   %10.1f %10.1f %+10.1f\n", CpuShareNames[s], p, m, p - m, ps, ms,
               ps - ms);
        sums[0] += p, sums[1] += m, sums[2] += ps, sums[3] += ms;
    }
    // The total is summed from the rows above, so it agrees with them whatever shares the table
    // holds.
    printf("  %-28s %10.3f %10.3f %+10.3f   %10.1f %10.1f %+10.1f\n", "all", sums[0], sums[1], sums[0] - sums[1],
           sums[2], sums[3], sums[2] - sums[3]);
    printf("\nown code's share of the program's CPU over the frames: %.2f %% (%u of %u samples; whole launch "
           "%.2f %%)   goal at most 1 %%: %s\n",
           100.0 * program.OwnShare, program.OwnFrameSamples, program.FrameSamples, 100.0 * program.OwnShareWhole,
           OwnShareNote(program));
    // perf's sampling adds CPU of its own, mostly in the kernel; the own code
    // against the CPU of the runs without perf shows how much that moves it.
    f64 unprofiled = MedianOfFigure(runs, Subject_Program, &FrameFigures::CpuPerSecond);
    // Puts the profiled launch's own code over the median CPU of the unprofiled runs: 0.0004 s/s
    // against 0.050 s/s would print 0.80 %. Without a positive CPU figure it prints 0 rather than
    // dividing.
    printf("own code's CPU against the program's CPU without perf: %.4f of %.3f s/s, %.2f %%\n",
           program.FrameCpuPerSecond[Share_Program], unprofiled,
           unprofiled > 0 ? 100.0 * program.FrameCpuPerSecond[Share_Program] / unprofiled : 0);
}

// One line per figure that differs from the minimal program, naming the
// shares that make the difference.
static void PrintCauses(b32 profiled, const f64* residentProgram, const f64* residentMinimal)
{
    printf("\nCauses (largest differences by share):\n");
    // Without profiled launches the Profiles entries are not filled, so the CPU and launch lines
    // are left out. The memory line needs only the measured runs and is printed either way.
    if (profiled)
    {
        printf("  CPU:    ");
        PrintLargestShares(Profiles[Subject_Program].FrameCpuPerSecond, Profiles[Subject_Minimal].FrameCpuPerSecond,
                           CpuShareNames, "%+.3f s/s");
        printf("\n  launch: ");
        PrintLargestShares(Profiles[Subject_Program].StartupCpuMs, Profiles[Subject_Minimal].StartupCpuMs,
                           CpuShareNames, "%+.1f ms CPU");
        printf("\n");
    }
    printf("  memory: ");
    PrintLargestShares(residentProgram, residentMinimal, MemoryShareNames, "%+.1f MiB");
    // Fixed text, not worked out from the shares above it, so a change in how the program draws
    // calls for a change here.
    printf("\n  The program draws its text unbatched in immediate mode (a textured quad per glyph) against a\n"
           "  program that only clears: the driver's work and memory for that drawing, not the program's own\n"
           "  code, make the difference (docs/bench-frame.md).\n");
}

//~ Runs

// The program's own arguments and click; the minimal program takes neither.
static void ForSubject(LaunchOptions* launch, u32 subject, const BenchOptions& options)
{
    // The minimal program keeps the null arguments and the absent click that the callers put in
    // their initializers.
    if (subject != Subject_Program) return;
    // Borrows the array inside options, which therefore has to outlive the launch.
    launch->Arguments = options.Arguments;
    launch->Click = options.Click;
    launch->ClickX = options.ClickX;
    launch->ClickY = options.ClickY;
}

// A network of the benchmark's own, with receivers on the light output's
// ports of 127.0.0.1, so that the program's packets are taken rather than
// refused; a thread counts what they take, for the last line.
static std::atomic<u64> DatagramsReceived[2];

// Runs on a thread of its own and blocks in recv until a datagram arrives. An empty datagram
// returns 0 and still counts, one longer than the buffer is cut and counts once, and an error ends
// the thread.
static void CountDatagrams(int receiver, std::atomic<u64>* count)
{
    u8 datagram[2048];
    while (recv(receiver, datagram, sizeof(datagram), 0) >= 0) *count += 1;
}

// Must run before the first launch, because a child process starts in the network namespace of its
// parent. The sockets are opened after entering for a like reason: a socket belongs to the
// namespace it was created in.
static b32 EnterBenchNetwork()
{
    char why[256];
    if (!EnterPrivateNetwork(why, sizeof(why)))
    {
        fprintf(stderr, "frame bench: %s\n", why);
        return false;
    }
    // The order fixes which element of DatagramsReceived belongs to which port, and the last line
    // that main prints relies on it.
    const u16 ports[] = {5568, 6454};
    for (u32 i = 0; i < 2; i += 1)
    {
        u16 port = ports[i];
        // Close-on-exec keeps the launched programs from inheriting the receivers.
        int receiver = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in where = {};
        where.sin_family = AF_INET;
        where.sin_port = htons(port);
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // When socket fails, bind is not called, so errno still describes the call that went
        // wrong.
        if (receiver < 0 || bind(receiver, (const sockaddr*)&where, sizeof(where)) != 0)
        {
            fprintf(stderr, "frame bench: cannot receive on 127.0.0.1 port %u: %s\n", (unsigned)port, strerror(errno));
            return false;
        }
        // Detached, since the receivers are to last until the process ends. The counter it is
        // given has static storage and stays valid throughout.
        std::thread(CountDatagrams, receiver, &DatagramsReceived[i]).detach();
    }
    return true;
}

// remove deletes files and empty folders alike. Its nonzero result on failure makes nftw stop the
// walk there.
static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// FTW_DEPTH visits the contents before their folder, which has to be empty to be removed, and
// FTW_PHYS removes a symbolic link itself instead of following it out of the tree. A path that
// does not exist does no harm: nftw fails and the result is ignored.
static void RemoveTree(const char* path) { nftw(path, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

int main(int count, char** words)
{
    // Positional, in the field order of BenchOptions: 600 swaps, 3 runs, no warmup, a warm cache,
    // and profiling on with 1800 swaps. PrintUsage quotes these defaults.
    BenchOptions options = {LUMARIND_FRAME_PROGRAM,
                            LUMARIND_FRAME_MINIMAL,
                            LUMARIND_FRAME_SHIM,
                            nullptr,
                            600,
                            3,
                            0,
                            ShaderCache_Warm,
                            true,
                            1800,
                            {},
                            0,
                            false,
                            0,
                            0,
                            false};
    int parsed = ParseOptions(count, words, &options);
    // The exit code is 0 after --help, 2 for a bad command line and, further down, 1 when the
    // measuring itself failed.
    if (parsed <= 0)
    {
        PrintUsage(words[0]);
        return parsed == 0 ? 0 : 2;
    }

    // Closes the list for whoever walks it without a count. The index is at most
    // MaxProgramArguments, the spare last element.
    options.Arguments[options.ArgumentCount] = nullptr;
    // Comes before the temporary folder is made, so a failure here leaves nothing behind.
    if (options.PrivateNetwork && !EnterBenchNetwork()) return 1;

    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/lumarind-frame-XXXXXX";
    if (!mkdtemp(folder))
    {
        fprintf(stderr, "frame bench: cannot make a folder in /tmp\n");
        return 1;
    }
    char logPath[4096], cachePath[4096];
    snprintf(logPath, sizeof(logPath), "%s/swaps.log", folder);
    snprintf(cachePath, sizeof(cachePath), "%s/shader-cache", folder);
    // Null means that the launches keep the cache settings of the environment.
    const char* cache = options.Cache == ShaderCache_Host ? nullptr : cachePath;
    // A private cache must be used, not switched off from outside.
    if (cache) unsetenv("MESA_SHADER_CACHE_DISABLE");

    const char* programs[Subject_Count] = {options.Minimal, options.Program};
    printf("Frame benchmark: %u swaps per launch, %u runs, periods and CPU from swap %u on, shader cache %s, "
           "%ld processors\n",
           options.Frames, options.Runs, options.Warmup, CacheNames[options.Cache], sysconf(_SC_NPROCESSORS_ONLN));
    printf("  lumarind: %s", options.Program);
    for (u32 i = 0; i < options.ArgumentCount; i += 1) printf(" %s", options.Arguments[i]);
    if (options.Click) printf("  (a click at %d,%d once its window shows)", options.ClickX, options.ClickY);
    printf("\n  minimal:  %s\n  shim:     %s\n", options.Minimal, options.Shim);
    if (options.PrivateNetwork) printf("  in a network namespace of its own, receivers on 127.0.0.1:5568 and :6454\n");
    printf("\n");
    // Output sent to a file or pipe is buffered, so this flush shows the heading before the
    // launches, which take a while.
    fflush(stdout);

    // Stays true as long as every launch so far has succeeded. The loops test it, so the first
    // failure skips the remaining work and leads to the exit code 1 below.
    b32 measured = true;
    if (options.Cache == ShaderCache_Warm)
    {
        // One short unmeasured launch of each fills the cache with every
        // shader its frames need.
        for (u32 subject = 0; subject < Subject_Count && measured; subject += 1)
        {
            LaunchOptions launch = {programs[subject],
                                    WindowNames[subject],
                                    options.Shim,
                                    logPath,
                                    cache,
                                    60,
                                    30000,
                                    nullptr,
                                    nullptr,
                                    false,
                                    0,
                                    0};
            // The warming launch gets the same arguments and click as the measured ones, so that
            // what they make the program draw is drawn here too.
            ForSubject(&launch, subject, options);
            LaunchRecord record = LaunchForFrames(launch);
            // The failure text is read before FreeLaunchRecord, as is everything else taken from a
            // record in this function.
            if (!record.Ok) fprintf(stderr, "frame bench: warming %s: %s\n", SubjectNames[subject], record.Failure);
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
            // Even runs start with the minimal program and odd ones with the real one: in run 1,
            // turn 0 gives 2 - 1 - 0 = 1, which is Subject_Program.
            u32 subject = (run % 2 == 0) ? turn : Subject_Count - 1 - turn;
            if (options.LogFolder)
            {
                // Overwrites the shared logPath, so that the launch below writes straight to the
                // log that is to be kept. File names count runs from 1, like the printed table.
                snprintf(logPath, sizeof(logPath), "%s/run%u-%s.swaps", options.LogFolder, run + 1,
                         SubjectNames[subject]);
            }
            // Emptied before each launch and not once per run, or the second program could profit
            // from what the first one left.
            if (options.Cache == ShaderCache_Cold) RemoveTree(cachePath);
            LaunchOptions launch = {programs[subject],
                                    WindowNames[subject],
                                    options.Shim,
                                    logPath,
                                    cache,
                                    options.Frames,
                                    (s32)(options.Frames * 100 + 30000),
                                    nullptr,
                                    nullptr,
                                    false,
                                    0,
                                    0};
            ForSubject(&launch, subject, options);
            LaunchRecord record = LaunchForFrames(launch);
            if (!record.Ok)
            {
                fprintf(stderr, "frame bench: run %u, %s: %s\n", run + 1, SubjectNames[subject], record.Failure);
                measured = false;
            }
            else if (record.ExitCode != 0)
            {
                // A nonzero exit code is only reported. The launch delivered its swaps, so its
                // figures still count.
                fprintf(stderr, "frame bench: run %u, %s exited with %d\n", run + 1, SubjectNames[subject],
                        record.ExitCode);
            }
            if (measured)
            {
                // Works the figures out now, because the record they come from is freed a few
                // lines further down.
                Figures[run][subject] = MeasureFrames(record, options.Warmup);
                PrintRow(run + 1, SubjectNames[subject], Figures[run][subject]);
            }
            FreeLaunchRecord(&record);
        }
        // Both subjects of this run have their figures only if neither launch failed.
        if (measured)
        {
            Comparisons[run] = Compare(Figures[run][Subject_Program], Figures[run][Subject_Minimal]);
            const Comparison& c = Comparisons[run];
            printf("     vs minimal: period %+.3f ms, p99 %+.3f ms, CPU x%.3f, launch x%.3f, RSS %+.1f MiB\n",
                   c.PeriodDifferenceMs, c.P99DifferenceMs, c.CpuRatio, c.LaunchRatio, c.RssDifferenceMiB);
        }
        fflush(stdout);
    }

    // The profiled launches come after the measured ones, so that perf's own
    // work does not fall on the timed figures.
    b32 profiled = measured && options.Profile, profileFailed = false;
    for (u32 subject = 0; subject < Subject_Count && profiled; subject += 1)
    {
        // Lies in the temporary folder under the subject's name, so the two profiles stay apart
        // and go with the folder at the end.
        char profilePath[4096];
        snprintf(profilePath, sizeof(profilePath), "%s/%s.perf", folder, SubjectNames[subject]);
        LaunchOptions launch = {programs[subject],
                                WindowNames[subject],
                                options.Shim,
                                logPath,
                                cache,
                                options.ProfileFrames,
                                (s32)(options.ProfileFrames * 100 + 30000),
                                profilePath,
                                nullptr,
                                false,
                                0,
                                0};
        ForSubject(&launch, subject, options);
        LaunchRecord record = LaunchForFrames(launch);
        // ReadProfile needs the launch record as well as the perf file, so it has to run before
        // the record is freed.
        if (record.Ok) Profiles[subject] = ReadProfile(profilePath, record, options.Warmup);
        if (!record.Ok || !Profiles[subject].Ok)
        {
            fprintf(stderr, "frame bench: profiling %s: %s\n", SubjectNames[subject],
                    record.Ok ? "perf script read no samples of the frames" : record.Failure);
            // A failed profile also clears measured: the rows already printed stand, but no
            // summary follows and the exit code is 1.
            measured = profiled = false;
            profileFailed = true;
        }
        FreeLaunchRecord(&record);
    }
    if (!options.LogFolder) unlink(logPath);
    // Done before the test of measured, so the folder goes after a failure too. The profiles have
    // been read into Profiles by then.
    RemoveTree(folder);
    if (!measured)
    {
        if (profileFailed) fprintf(stderr, "frame bench: --no-profile leaves out the launches under perf\n");
        return 1;
    }
    PrintSummary(options.Runs);
    // The zeros matter: PrintResidentShares skips Share_Kernel, while PrintLargestShares reads
    // every element.
    f64 residentProgram[Share_Count] = {}, residentMinimal[Share_Count] = {};
    PrintResidentShares(options.Runs, residentProgram, residentMinimal);
    if (profiled) PrintProfile(options.Runs, options.ProfileFrames);
    // Has to follow PrintResidentShares, which fills the two arrays passed here.
    PrintCauses(profiled, residentProgram, residentMinimal);
    if (options.PrivateNetwork)
        printf("\nThe receivers on 127.0.0.1 took %llu datagrams on port 5568 and %llu on port 6454 in all launches.\n",
               (unsigned long long)DatagramsReceived[0], (unsigned long long)DatagramsReceived[1]);
    return 0;
}
