// lumarind-soak: seeded random input against the real program on a private
// X server, reporting crashes, sanitizer reports, X errors, stalls and the
// resident memory at the start and the end.
#include "tools/soak/soak.h"

#include <getopt.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// Turns the command line into SoakOptions, runs one soak and prints its SoakReport. main sets the
// defaults, lets the options overwrite them, and then calls RunSoak, PrintReport and SoakIsClean
// in that order. It returns 2 for bad arguments or a failed start, 1 for findings and 0 for a
// clean run. The text below repeats defaults that main sets, so the two must be changed together.
static const char Usage[] =
    "usage: lumarind-soak [options]\n"
    "\n"
    "Runs the program on a private X server (Xvfb) of its own and plays seeded random input at it:\n"
    "pointer moves inside and outside the window, clicks, drags inside and outside the panels, keys\n"
    "with modifiers (non-ASCII ones too), resizes from 1x1 to past the screen, unmap and map. Then it\n"
    "closes the window as a window manager does and reports what it found.\n"
    "\n"
    "options:\n"
    "  -s, --seed N          seed of the random sequence (default 1); the same seed plays the same input\n"
    "  -d, --duration SEC    play for SEC seconds (default 60 when no --events is given)\n"
    "  -n, --events N        play N actions; with --duration, whichever comes first ends the run\n"
    "  -p, --program PATH    the program to run (default: lumarind next to this tool)\n"
    "  -l, --launcher WORD   a word put before the program, e.g. --launcher wine; repeat for more words\n"
    "      --stall MS        a gap between frames longer than MS is a stall (default 1000)\n"
    "  -v, --verbose         one line per action\n"
    "  -h, --help            this text\n"
    "\n"
    "Frames are seen from outside, through the X server's damage reports on the window (XDamage),\n"
    "so the program runs as it always does; while the window is unmapped none are expected.\n"
    "\n"
    "exit status: 0 when the program ran to the close and exited with 0, wrote nothing to standard\n"
    "error (sanitizer reports, X errors) and never stalled; 1 when it did otherwise; 2 when the\n"
    "soak could not run.\n";

// The whole text must be a number that is not negative: "1.5" passes, "10x" fails because reading
// stops at the x, and an empty text fails because nothing was read. The value is written even on
// failure, so callers must look at the result first.
static bool ParseNumber(const char* text, double* value)
{
    char* end = nullptr;
    *value = strtod(text, &end);
    return end && end != text && *end == 0 && *value >= 0;
}

static double MiB(long kib) { return (double)kib / 1024.0; }

static void PrintReport(const SoakOptions& options, const SoakReport& report)
{
    printf("lumarind-soak: seed %llu, %ld actions in %.1f s:", (unsigned long long)options.Seed, report.Actions,
           report.Seconds);
    // The first kind gets no comma, so the line goes on as " 12 move, 3 move outside".
    for (int kind = 0; kind < SoakAction_Count; kind += 1)
        printf("%s %ld %s", kind ? "," : "", report.ActionsOfKind[kind], SoakActionNames[kind]);
    printf("\n");
    // Without mapped time the rate is shown as 0 instead of dividing by zero; 1800 frames in 30 s
    // give 60.
    double rate = report.MappedSeconds > 0 ? (double)report.Frames / report.MappedSeconds : 0;
    printf("lumarind-soak: %ld frames seen in %.1f s mapped (%.1f per second); %ld stalls over %d ms, longest gap "
           "%ld ms\n",
           report.Frames, report.MappedSeconds, rate, report.Stalls, options.StallMilliseconds,
           report.LongestGapMilliseconds);
    printf("lumarind-soak: resident memory %.1f MiB at the start, %.1f MiB at the end (peak %.1f MiB)\n",
           MiB(report.ResidentStartKiB), MiB(report.ResidentEndKiB), MiB(report.ResidentPeakKiB));
    printf("lumarind-soak: %ld bytes of console lines\n", report.ConsoleBytes);
    // RunSoak leaves ClosedClean false after an early end too, so the else keeps one ending from
    // being reported twice.
    if (report.EndedEarly)
        printf("lumarind-soak: FOUND the program ended with code %d during the soak\n", report.ExitCode);
    else if (!report.ClosedClean)
        printf("lumarind-soak: FOUND exit code %d after the close (-1: did not end, killed)\n", report.ExitCode);
    if (report.ErrorOutput) printf("lumarind-soak: FOUND output on standard error (above)\n");
    if (report.Stalls) printf("lumarind-soak: FOUND %ld stalls\n", report.Stalls);
    // The verdict comes from the same function as the exit status in main, so the two agree.
    printf("lumarind-soak: %s\n", SoakIsClean(report) ? "clean" : "findings");
}

int main(int argc, char** argv)
{
    SoakOptions options = {};
    options.Seed = 1;
    options.Program = CaptureProgramBesideThisTool();
    options.StallMilliseconds = 1000;
    // --stall has no short form: its 'S' is only a value for the switch and is missing from the
    // short option string below.
    static const option longOptions[] = {
        {"seed", required_argument, nullptr, 's'},
        {"duration", required_argument, nullptr, 'd'},
        {"events", required_argument, nullptr, 'n'},
        {"program", required_argument, nullptr, 'p'},
        {"launcher", required_argument, nullptr, 'l'},
        {"stall", required_argument, nullptr, 'S'},
        {"verbose", no_argument, nullptr, 'v'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    for (int c; (c = getopt_long(argc, argv, "s:d:n:p:l:vh", longOptions, nullptr)) != -1;)
    {
        double number = 0;
        switch (c)
        {
        case 's':
            if (!ParseNumber(optarg, &number)) goto bad;
            // Read again as an integer, because a double holds whole numbers exactly only up to
            // 2^53 and the seed has 64 bits.
            options.Seed = strtoull(optarg, nullptr, 10);
            break;
        case 'd':
            // ParseNumber lets 0 through, but in DurationSeconds 0 means no time limit, so it is
            // refused here.
            if (!ParseNumber(optarg, &number) || number <= 0) goto bad;
            options.DurationSeconds = number;
            break;
        case 'n':
            // A value such as 0.5 would be cut to 0, which means no count limit; 2.7 is cut to 2.
            if (!ParseNumber(optarg, &number) || number < 1) goto bad;
            options.ActionCount = (long)number;
            break;
        case 'p': options.Program = optarg; break;
        case 'l':
            // Checked before the store, since Launcher has room for CaptureMaxArguments words. The
            // words are pointers into argv, which lasts as long as the process.
            if (options.LauncherCount >= CaptureMaxArguments) goto bad;
            options.Launcher[options.LauncherCount++] = optarg;
            break;
        case 'S':
            if (!ParseNumber(optarg, &number) || number < 1) goto bad;
            options.StallMilliseconds = (int)number;
            break;
        case 'v': options.Verbose = true; break;
        case 'h': fputs(Usage, stdout); return 0;
        default: goto bad;
        }
        // Steps over the label below, which good options would otherwise fall into.
        continue;
    bad:
        fprintf(stderr, "lumarind-soak: bad option or value (see --help)\n");
        return 2;
    }
    if (optind < argc)
    {
        fprintf(stderr, "lumarind-soak: unexpected argument %s (see --help)\n", argv[optind]);
        return 2;
    }
    // With both limits at 0 TimeIsUp would never return true and the run would go on as long as
    // the program does.
    if (options.DurationSeconds == 0 && options.ActionCount == 0) options.DurationSeconds = 60;

    // Line buffering makes each line appear as it is printed, even into a pipe or a file, where
    // output would otherwise be held back in blocks.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    printf("lumarind-soak: %s, seed %llu\n", options.Program, (unsigned long long)options.Seed);
    SoakReport report = {};
    if (!RunSoak(options, &report))
    {
        fprintf(stderr, "lumarind-soak: the program could not be started\n");
        return 2;
    }
    PrintReport(options, report);
    return SoakIsClean(report) ? 0 : 1;
}
