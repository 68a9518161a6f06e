// The frame benchmark: the real program and a minimal GLX program with the
// same pacing, run alternately on private X servers, each for a number of
// swaps timed by a preloaded library; prints a table of figures. With --sizes
// it does so for sculptures of each size (files it writes for the program,
// the same squares drawn by the minimal program) and each variant (llvmpipe,
// Mesa's no-op driver, the light outputs), then one table of them all.
// Figures only: the exit code says whether the measuring worked, not whether
// goals were met.
#include "bench/frame/frame_figures.h"

#include "bench/frame/frame_profile.h"
#include "bench/frame/grid_sculpture.h"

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
#include <time.h>
#include <unistd.h>

#include <mutex>
#include <thread>
#include <vector>

// MaxProgramArguments and MaxSizes are the lengths of fixed arrays in BenchOptions. The parser
// turns away a value that would not fit rather than dropping it, so raising a limit here is enough
// to accept more.
enum
{
    MaxProgramArguments = 16,
    MaxSizes = 12,
    CubeLights = 60 // the size that runs the built-in cube rather than a file
};

// FindName's index into CacheNames is cast straight to this type, so the order here and the order
// of the names must stay the same.
enum ShaderCache
{
    ShaderCache_Warm, // a private cache, filled by one unmeasured launch of each program
    ShaderCache_Cold, // an empty private cache for every launch: a first run on the machine
    ShaderCache_Host  // whatever the environment gives (~/.cache/mesa_shader_cache)
};

// What the minimal program draws besides clearing.
enum Floor
{
    // The order is that of FloorNames, whose index the parser casts to Floor. Being 0, this value
    // is also what a zeroed BenchOptions holds, which is why FloorGiven is needed to tell a named
    // floor from the default.
    Floor_Clear,     // nothing: the least a paced GLX program does
    Floor_Arrays,    // the sculpture's squares from vertex arrays, as the program draws them
    Floor_Immediate, // the same squares, one immediate-mode quad each
    Floor_Count
};

// The order carries meaning twice. It is the order of VariantNames, and the tests `>=
// Variant_Sacn` take everything from there on as a light output, so a new variant that sends
// nothing has to go before Variant_Sacn.
enum Variant
{
    Variant_Llvmpipe, // the program as it runs here
    Variant_Noop,     // both under GALLIUM_NOOP=1: the GL front end and the program's own CPU, nothing rasterised
    Variant_Sacn,     // the program with --sacn=127.0.0.1, against the llvmpipe runs
    Variant_ArtNet,   // the program with --artnet=127.0.0.1
    Variant_Count
};

// The settings of the whole run: zeroed and given defaults in main, changed by ParseOptions, then
// read only through const references. The strings are pointers into the command line or to
// build-time constants; nothing here owns or frees them.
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
    b32 Profile;       // one launch of each under perf record after the measured runs
    u32 ProfileFrames; // swaps of those launches
    // For the program only: its own arguments, and a click once its window
    // shows (to add a pattern, say).
    const char* Arguments[MaxProgramArguments + 1];
    // Arguments has one slot more than the limit, so that main can put a null after the last one
    // even when all 16 are taken.
    u32 ArgumentCount;
    b32 Click;
    s32 ClickX, ClickY;
    b32 PrivateNetwork; // run everything in a network namespace of the benchmark's own
    // 0 is accepted and means no such limit in MakeLaunch's timeout, which is then worked out from
    // the number of swaps.
    u32 MaxSeconds;     // a launch ends this long after its first swap if its swaps are not all in
    u32 MemoryLimitMiB; // a launch that grows past this is stopped
    Floor FloorDrawing;
    // Set when --floor was on the command line. With --sizes the default floor becomes the arrays,
    // and this keeps an explicit `--floor clear` from being overridden.
    b32 FloorGiven;
    b32 Noop;      // the single comparison under GALLIUM_NOOP=1
    b32 FloorOnly; // only the minimal program runs
    u32 Sizes[MaxSizes];
    u32 SizeCount;
    b32 Variants[Variant_Count];
};

// The subjects index the names, the launches, the figures and the profiles. RunCell mirrors the
// index to alternate the order of the two, which works as they are numbered from 0 without gaps.
// MaxRuns is the length of every per-run array and the upper limit of --runs.
enum
{
    Subject_Minimal,
    Subject_Program,
    Subject_Count,
    MaxRuns = 100
};

// Besides heading the table, these names become part of the file names of kept swap logs and perf
// recordings, so they must be usable in a path.
static const char* SubjectNames[Subject_Count] = {"minimal", "lumarind"};
static const char* WindowNames[Subject_Count] = {"Lumarind minimal", "Lumarind"};
static const char* CacheNames[] = {"warm", "cold", "host"};
static const char* FloorNames[Floor_Count] = {"clear", "arrays", "immediate"};
static const char* VariantNames[Variant_Count] = {"llvmpipe", "noop", "sacn", "artnet"};

// Printed on standard output both for --help and after a bad command line. The defaults quoted in
// the text repeat those set in main and have to be changed together with them.
static void PrintUsage(const char* self)
{
    printf("usage: %s [--runs N] [--frames N] [--warmup N] [--shader-cache warm|cold|host]\n"
           "       [--program PATH] [--minimal PATH] [--shim PATH] [--logs DIR]\n"
           "       [--profile-frames N] [--no-profile] [--arg WORD]... [--click X,Y]\n"
           "       [--private-network] [--max-seconds N] [--memory-limit MIB]\n"
           "       [--floor clear|arrays|immediate] [--floor-only] [--noop]\n"
           "       [--sizes N,N,...] [--variants llvmpipe,noop,sacn,artnet]\n"
           "  --runs N       launches of each program, alternating (default 3)\n"
           "  --frames N     swaps per launch (default 600)\n"
           "  --warmup N     first swaps left out of the period and CPU figures (default 0)\n"
           "  --shader-cache Mesa's disk cache of compiled shaders: warm (default; private,\n"
           "                 filled by one unmeasured launch of each), cold (empty for every\n"
           "                 launch), host (the user's own)\n"
           "  --logs DIR     keep each launch's swap log as DIR/run<N>-<program>.swaps\n"
           "                 (lines: swap entry ns, swap return ns, process CPU ns, end of\n"
           "                 the pacing sleep before it ns, sends done, sends refused)\n"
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
           "                 with receivers on 127.0.0.1 ports 5568 and 6454 that count what\n"
           "                 they take\n"
           "  --max-seconds N  a launch ends N seconds after its first swap when its swaps\n"
           "                 are not all in by then (default 40), so that slow frames end\n"
           "  --memory-limit MIB  a launch that grows past MIB resident is stopped and the\n"
           "                 run fails (default 4096)\n"
           "  --floor WHAT   what the minimal program draws: clear (default; nothing),\n"
           "                 arrays (the sculpture's squares from vertex arrays; the default\n"
           "                 with --sizes) or immediate (one quad a square)\n"
           "  --floor-only   only the minimal program runs: the floors alone, e.g. to set\n"
           "                 --floor arrays against --floor immediate\n"
           "  --noop         both programs under Mesa's no-op driver (GALLIUM_NOOP=1)\n"
           "  --sizes N,...  a comparison for each sculpture of N lights: 60 is the built-in\n"
           "                 cube, any other a grid of N lights in a file written for the run\n"
           "                 (the program needs --sculpture for those)\n"
           "  --variants V,...  for each size: llvmpipe (default), noop, sacn, artnet (the\n"
           "                 program sending to the receivers, in the private network)\n",
           self);
}

// Reads a whole decimal number within [low, high]. `*value` is written only on success, so a
// refused option leaves the default as it was.
static b32 ReadCount(const char* text, u32 low, u32 high, u32* value)
{
    char* end = nullptr;
    long parsed = text ? strtol(text, &end, 10) : 0;
    // Three things are refused besides null: no digits at all (`end` has not moved), anything left
    // after the digits, as in "12x", and a number out of range. A number too large for a long
    // comes back from strtol as LONG_MAX, which the range test then catches.
    if (!text || end == text || *end != 0 || parsed < (long)low || parsed > (long)high) return false;
    *value = (u32)parsed;
    return true;
}

// The index of `text` among `names`, or -1.
static int FindName(const char* text, const char* const* names, u32 count)
{
    // The test of `text` sits in the loop condition, so a null text compares with nothing and
    // gives -1.
    for (u32 i = 0; i < count && text; i += 1)
        if (strcmp(text, names[i]) == 0) return (int)i;
    return -1;
}

// Replaces the list of sizes, so that the last --sizes on a command line counts. strtok treats a
// run of commas as one, so "60,,1000" gives the two sizes 60 and 1000, and a text of commas alone
// gives none and is refused.
static b32 ReadSizes(const char* text, BenchOptions* options)
{
    char copy[256];
    // strtok writes into the text it splits. Splitting a copy leaves the caller's text whole for
    // the message about a bad value; up to 255 characters fit with the closing zero.
    if (strlen(text) >= sizeof(copy)) return false;
    strcpy(copy, text);
    options->SizeCount = 0;
    for (char* word = strtok(copy, ","); word; word = strtok(nullptr, ","))
    {
        if (options->SizeCount == MaxSizes) return false;
        if (!ReadCount(word, 1, 1000000, &options->Sizes[options->SizeCount])) return false;
        options->SizeCount += 1;
    }
    return options->SizeCount > 0;
}

// The named variants replace the default rather than adding to it: "noop" alone leaves llvmpipe
// out, and with it the rows that the outputs and the cube comparisons are set against.
static b32 ReadVariants(const char* text, BenchOptions* options)
{
    char copy[256];
    if (strlen(text) >= sizeof(copy)) return false;
    strcpy(copy, text);
    memset(options->Variants, 0, sizeof(options->Variants));
    b32 any = false;
    for (char* word = strtok(copy, ","); word; word = strtok(nullptr, ","))
    {
        int variant = FindName(word, VariantNames, Variant_Count);
        if (variant < 0) return false;
        // Marks the variant as chosen and notes that at least one word was read, so that an empty
        // list is refused at the end.
        options->Variants[variant] = any = true;
    }
    return any;
}

// The values returned by getopt_long for the long options. They begin at 1 and stay well below the
// character codes '?' and 'h', which the same switch also has to tell apart.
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
    Option_MaxSeconds,
    Option_MemoryLimit,
    Option_Floor,
    Option_Noop,
    Option_FloorOnly,
    Option_Sizes,
    Option_Variants,
    Option_Help
};

// 1 to run, 0 for --help, -1 for a bad command line.
static int ParseOptions(int count, char** words, BenchOptions* options)
{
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
                                   {"max-seconds", required_argument, nullptr, Option_MaxSeconds},
                                   {"memory-limit", required_argument, nullptr, Option_MemoryLimit},
                                   {"floor", required_argument, nullptr, Option_Floor},
                                   {"noop", no_argument, nullptr, Option_Noop},
                                   {"floor-only", no_argument, nullptr, Option_FloorOnly},
                                   {"sizes", required_argument, nullptr, Option_Sizes},
                                   {"variants", required_argument, nullptr, Option_Variants},
                                   {"help", no_argument, nullptr, Option_Help},
                                   {nullptr, 0, nullptr, 0}};
    // getopt_long stores in `which` the row of `known` that matched a long option; the message
    // about a bad value takes the option's name from there. The short `h` does not set it, but
    // returns before that message.
    int chosen = 0, which = 0;
    while ((chosen = getopt_long(count, words, "h", known, &which)) != -1)
    {
        b32 good = true;
        int found = 0;
        switch (chosen)
        {
        // The upper limit keeps a run number within the MaxRuns columns of Cell and of the median
        // helpers.
        case Option_Runs: good = ReadCount(optarg, 1, MaxRuns, &options->Runs); break;
        // Two swaps at the least, since a period is the time between two of them.
        case Option_Frames: good = ReadCount(optarg, 2, SwapLogCapacity, &options->Frames); break;
        case Option_Warmup: good = ReadCount(optarg, 0, SwapLogCapacity, &options->Warmup); break;
        case Option_ShaderCache:
            found = FindName(optarg, CacheNames, ArrayCount(CacheNames));
            good = found >= 0;
            if (good) options->Cache = (ShaderCache)found;
            break;
        case Option_Program: options->Program = optarg; break;
        case Option_Minimal: options->Minimal = optarg; break;
        case Option_Shim: options->Shim = optarg; break;
        case Option_Logs: options->LogFolder = optarg; break;
        case Option_ProfileFrames: good = ReadCount(optarg, 2, SwapLogCapacity, &options->ProfileFrames); break;
        case Option_NoProfile: options->Profile = false; break;
        case Option_Arg:
            good = options->ArgumentCount < MaxProgramArguments;
            if (good) options->Arguments[options->ArgumentCount++] = optarg;
            break;
        case Option_Click:
            // Both numbers must be read for the click to be turned on; with one missing, `good`
            // turns false and parsing ends with an error.
            options->Click = good = sscanf(optarg, "%d,%d", &options->ClickX, &options->ClickY) == 2;
            break;
        case Option_PrivateNetwork: options->PrivateNetwork = true; break;
        case Option_MaxSeconds: good = ReadCount(optarg, 0, 3600, &options->MaxSeconds); break;
        // From 64 MiB to 1 << 20 MiB, which is 1 TiB. MakeLaunch turns the figure into KiB in 64
        // bits.
        case Option_MemoryLimit: good = ReadCount(optarg, 64, 1 << 20, &options->MemoryLimitMiB); break;
        case Option_Floor:
            found = FindName(optarg, FloorNames, Floor_Count);
            good = found >= 0;
            if (good) options->FloorDrawing = (Floor)found, options->FloorGiven = true;
            break;
        case Option_Noop: options->Noop = true; break;
        case Option_FloorOnly: options->FloorOnly = true; break;
        case Option_Sizes: good = ReadSizes(optarg, options); break;
        case Option_Variants: good = ReadVariants(optarg, options); break;
        case 'h':
        case Option_Help: return 0;
        default: return -1; // getopt_long has said what was wrong
        }
        // The cases that can clear `good` belong to options with a required argument, so optarg
        // points at a word here.
        if (!good)
        {
            fprintf(stderr, "frame bench: bad value '%s' for --%s\n", optarg, known[which].name);
            return -1;
        }
    }
    // GNU getopt_long moves words that are not options to the end, so when it is done optind
    // stands at the first of them, if there is one.
    if (optind < count)
    {
        fprintf(stderr, "frame bench: unexpected argument %s\n", words[optind]);
        return -1;
    }
    // The same warmup is cut from the measured and the profiled launches, so the shorter of the
    // two must still leave two swaps and with them one period. With 600 and 1800 swaps the smaller
    // is 600: a warmup of 598 passes (598 + 2 = 600) and 599 is refused.
    u32 fewest = options->Frames < options->ProfileFrames ? options->Frames : options->ProfileFrames;
    if (options->Warmup + 2 > fewest)
    {
        fprintf(stderr, "frame bench: --warmup %u leaves fewer than two of %u swaps\n", options->Warmup, fewest);
        return -1;
    }
    // The sizes compare with the same squares unless a floor is named.
    if (options->SizeCount > 0 && !options->FloorGiven) options->FloorDrawing = Floor_Arrays;
    if (options->Variants[Variant_Sacn] || options->Variants[Variant_ArtNet]) options->PrivateNetwork = true;
    return 1;
}

//~ Receivers

// A network of the benchmark's own, with receivers on the light output's
// ports of 127.0.0.1, so that the program's packets are taken rather than
// refused. A thread per port notes when each datagram came, so that a launch
// can count what came over its measured frames.
static const u16 ReceiverPorts[2] = {5568, 6454};
// Guards Arrivals and DatagramsReceived, which the two receiver threads write and the main thread
// reads and clears.
static std::mutex ArrivalLock;
// The arrival times of each port since the last TakeArrivals, on ClockNs's clock. The index is
// that of ReceiverPorts.
static std::vector<s64> Arrivals[2];
// Running totals that TakeArrivals leaves alone. They cover warming and profiled launches too and
// are printed once at the end.
static u64 DatagramsReceived[2];

// The monotonic clock does not jump when the time of day is set. Arrival times are compared
// directly with the swap times of the log, so both have to be on the same clock.
static s64 ClockNs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (s64)now.tv_sec * 1000000000ll + (s64)now.tv_nsec;
}

// The body of one receiver thread; `port` is an index into ReceiverPorts, not a port number. It
// blocks in recv and ends when recv fails. The contents are not looked at: a datagram longer than
// the buffer is cut by the kernel and still counts as one, and an empty one returns 0 and counts
// as well.
static void NoteDatagrams(int receiver, u32 port)
{
    u8 datagram[2048];
    while (recv(receiver, datagram, sizeof(datagram), 0) >= 0)
    {
        // The time is taken before the lock, so that waiting for TakeArrivals to finish does not
        // make a datagram look later than it was.
        s64 now = ClockNs();
        std::lock_guard<std::mutex> hold(ArrivalLock);
        Arrivals[port].push_back(now);
        DatagramsReceived[port] += 1;
    }
}

// Enters the namespace first and makes the sockets after it, because a socket belongs to the
// namespace it was created in. Once a receiver cannot be set up this returns false, and main ends
// the benchmark before anything is launched.
static b32 EnterBenchNetwork()
{
    char why[256];
    if (!EnterPrivateNetwork(why, sizeof(why)))
    {
        fprintf(stderr, "frame bench: %s\n", why);
        return false;
    }
    for (u32 i = 0; i < 2; i += 1)
    {
        u16 port = ReceiverPorts[i];
        // Close-on-exec keeps the receivers' descriptors out of the programs that the benchmark
        // starts.
        int receiver = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in where = {};
        where.sin_family = AF_INET;
        where.sin_port = htons(port);
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (receiver < 0 || bind(receiver, (const sockaddr*)&where, sizeof(where)) != 0)
        {
            fprintf(stderr, "frame bench: cannot receive on 127.0.0.1 port %u: %s\n", (unsigned)port, strerror(errno));
            return false;
        }
        // Room for many frames of a million lights' packets, so that what is
        // lost is not lost to a reader that was not scheduled in time.
        int room = 64 << 20;
        // SO_RCVBUFFORCE can go above the system's net.core.rmem_max, where plain SO_RCVBUF is
        // capped; it needs CAP_NET_ADMIN. The request is 64 << 20 = 67,108,864 bytes.
        setsockopt(receiver, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof(room));
        // Nobody joins these threads. They wait in recv between launches and go on counting until
        // the process ends, which is why main still takes the lock when it prints the totals.
        std::thread(NoteDatagrams, receiver, i).detach();
    }
    return true;
}

// Datagrams that came between two moments, on both ports; what came before
// is forgotten.
static u64 TakeArrivals(s64 fromNs, s64 toNs)
{
    // The lock is held while both lists are counted and emptied, so a datagram falls wholly before
    // or wholly after a call. Emptying them also drops what is outside the interval, such as the
    // arrivals of a warming launch or of a run's warmup swaps, and keeps the lists from growing
    // over the launches.
    std::lock_guard<std::mutex> hold(ArrivalLock);
    u64 count = 0;
    for (std::vector<s64>& port : Arrivals)
    {
        // Both ends belong to the interval; the comparison adds 1 or 0.
        for (s64 at : port) count += at >= fromNs && at <= toNs;
        port.clear();
    }
    return count;
}

// The namespace's UDP datagrams dropped at a receiving socket (its queue was
// full) so far.
static s64 ReadReceiveDrops()
{
    // Reads the kernel's counters for the network namespace of the process. The number only grows,
    // so callers take the difference of two readings; -1 stands for a file that cannot be opened
    // or a column that is not found.
    FILE* file = fopen("/proc/net/snmp", "r");
    if (!file) return -1;
    char names[1024], values[1024];
    s64 drops = -1;
    // The file holds pairs of lines, first the column names and then the values, both with the
    // same prefix. Reading two lines a step keeps the pairs together.
    while (fgets(names, sizeof(names), file) && fgets(values, sizeof(values), file))
    {
        // The colon is part of the comparison, so the separate "UdpLite:" pair does not match.
        if (strncmp(names, "Udp:", 4) != 0) continue;
        // The header line names the columns; RcvbufErrors is the one.
        char *nameAt = names + 4, *valueAt = values + 4;
        // Walks the two lines in step, one name and one value a turn, so the position of a column
        // need not be known. %n gives the characters consumed, leading blanks included, and so
        // moves each pointer just past its word. The walk ends when either line runs out.
        for (;;)
        {
            char name[64];
            long long value = 0;
            int nameLength = 0, valueLength = 0;
            if (sscanf(nameAt, "%63s%n", name, &nameLength) != 1) break;
            if (sscanf(valueAt, "%lld%n", &value, &valueLength) != 1) break;
            if (strcmp(name, "RcvbufErrors") == 0) drops = value;
            nameAt += nameLength, valueAt += valueLength;
        }
    }
    fclose(file);
    return drops;
}

//~ One comparison

// The program against the minimal program in the same run.
struct Comparison
{
    // Differences are program minus minimal, so a positive one means that the program takes more.
    // Ratios are program over minimal.
    f64 PeriodDifferenceMs;
    f64 P99DifferenceMs;
    f64 CpuRatio;
    f64 LaunchRatio;
    f64 RssDifferenceMiB;
    f64 WorkRatio;
};

static Comparison Compare(const FrameFigures& program, const FrameFigures& minimal)
{
    Comparison c;
    c.PeriodDifferenceMs = program.MeanPeriodMs - minimal.MeanPeriodMs;
    c.P99DifferenceMs = program.P99DeviationMs - minimal.P99DeviationMs;
    // A minimal figure of 0 gives the ratio 0, which stands for no ratio and avoids a division by
    // zero. For example 0.30 against 0.20 CPU seconds a second gives 1.5.
    c.CpuRatio = minimal.CpuPerSecond > 0 ? program.CpuPerSecond / minimal.CpuPerSecond : 0;
    c.LaunchRatio = minimal.LaunchMs > 0 ? program.LaunchMs / minimal.LaunchMs : 0;
    c.RssDifferenceMiB = program.PeakRssMiB - minimal.PeakRssMiB;
    c.WorkRatio = minimal.WorkMs > 0 ? program.WorkMs / minimal.WorkMs : 0;
    return c;
}

// What one comparison runs: the programs' arguments, whether the minimal
// program runs beside the program, and whether the launches are profiled.
struct CellPlan
{
    // A plan holds pointers, not copies. The title and the argument strings have to stay valid
    // until RunCell returns, which is why RunSizes formats them into static buffers.
    const char* Title;
    // Null-terminated. The fullest list is 16 user arguments, the sculpture, the output and the
    // null, 19 of the 20 slots.
    const char* ProgramArguments[MaxProgramArguments + 4];
    // Null-terminated as well; at most the squares, --immediate and the null.
    const char* MinimalArguments[4];
    b32 Launches[Subject_Count]; // which programs run
    b32 Profile;
    b32 Noop;
    b32 Sends;        // the program sends to the receivers
    b32 ShareIsGoal;  // the cube: its own code's share has a goal
    b32 PeriodIsGoal; // up to 30,000 lights the 60 fps of the floor are a goal
};

// What RunCell leaves behind for the printing functions and KeepScaleRow. RunCell clears it with
// memset, so its members have to stay plain data without constructors or owned memory.
struct CellResult
{
    b32 Measured;
    f64 Load; // the machine's load average over the last minute as the comparison began
    b32 Profiled;
    u32 Runs;
    // By run, then by subject. The entries of a subject that the plan does not launch stay zero,
    // so callers must ask for medians of a launched subject only.
    FrameFigures Figures[MaxRuns][Subject_Count];
    Comparison Comparisons[MaxRuns];
    ProfileFigures Profiles[Subject_Count];
    s64 ReceiveDrops; // datagrams the receivers' queues dropped over the measured runs
};

// The one result that all the functions below share. Each RunCell overwrites it, so whatever
// should outlive a comparison has to be copied out before the next one starts.
static CellResult Cell;
// The subject of the first column: the program, or the minimal program when
// it runs alone.
static u32 Lead = Subject_Program;

// The median over the runs of one field of the figures or comparisons.
static f64 MedianOfFigure(u32 subject, f64 FrameFigures::*field)
{
    // Gathers one field over the runs through a pointer to member, so a single helper serves every
    // figure. It relies on all Cell.Runs runs having been measured: after a failure the missing
    // ones would count as zeros, so callers check Cell.Measured or come after RunCell has done so.
    f64 column[MaxRuns];
    for (u32 r = 0; r < Cell.Runs; r += 1) column[r] = Cell.Figures[r][subject].*field;
    return Median(column, Cell.Runs);
}

// The median of the differences within each run, not the difference of two medians. With periods
// of 17, 18 and 19 ms against 16, 17.5 and 16.5 ms the runs differ by 1, 0.5 and 2.5 ms, and the
// median is 1, where the two medians differ by 1.5. Pairing lets a slow spell that hits both
// launches of a run cancel out.
static f64 MedianOfComparison(f64 Comparison::*field)
{
    f64 column[MaxRuns];
    for (u32 r = 0; r < Cell.Runs; r += 1) column[r] = Cell.Comparisons[r].*field;
    return Median(column, Cell.Runs);
}

// The same for one element of an array field, which a pointer to an f64 member cannot name.
static f64 MedianOfResident(u32 subject, u32 share)
{
    f64 column[MaxRuns];
    for (u32 r = 0; r < Cell.Runs; r += 1) column[r] = Cell.Figures[r][subject].ShareRssMiB[share];
    return Median(column, Cell.Runs);
}

// Two heading lines. The column widths are those of PrintRow's format, and the three must be
// changed together.
static void PrintHeader()
{
    printf("%-4s %-9s %6s %8s %9s %9s %7s %7s %7s %7s %6s %6s %9s %8s %7s %7s\n", "run", "program", "frames", "period/",
           "mean", "p99|dev|", "max", "in swap", "work", "CPU", "CPU", "CPU", "launch to", "peak RSS", "anon", "file");
    printf("%-4s %-9s %6s %8s %9s %9s %7s %7s %7s %7s %6s %6s %9s %8s %7s %7s\n", "", "", "", "16.667", "period ms",
           "ms", "period", "ms", "ms", "ms/fr", "s/s", "whole", "frame ms", "MiB", "MiB", "MiB");
}

static void PrintRow(u32 run, const char* name, const FrameFigures& f)
{
    printf("%-4u %-9s %6u %8.4f %9.3f %9.3f %7.2f %7.3f %7.3f %7.3f %6.3f %6.3f %9.1f %8.1f %7.1f %7.1f\n", run, name,
           f.Periods, f.PeriodRatio, f.MeanPeriodMs, f.P99DeviationMs, f.MaxPeriodMs, f.MeanSwapMs, f.WorkMs,
           f.CpuMsPerFrame, f.CpuPerSecond, f.LifetimeCpuPerSecond, f.LaunchMs, f.PeakRssMiB, f.AnonRssMiB,
           f.FileRssMiB);
}

// Prints the label and the medians but no line end, so that the caller can add the comparison to
// the same line. `format` is handed to printf as it is and must hold exactly one conversion for a
// double.
static void PrintSummaryLine(const char* label, b32 paired, f64 FrameFigures::*field, const char* format)
{
    printf("%-30s", label);
    printf(format, MedianOfFigure(Lead, field));
    if (paired) printf(format, MedianOfFigure(Subject_Minimal, field));
}

// The shares whose difference (program minus minimal) is largest, as
// "name +x unit, name +y unit", for the line that gives a figure its cause.
static void PrintLargestShares(const f64* program, const f64* minimal, const char** names, const char* format)
{
    // One pass that keeps the two largest signed differences; a share in which the program takes
    // less than the minimal one ranks low. With differences 1, 3, 2 it starts at (0, 1). Share 1
    // beats share 0 and pushes it to second place, giving (1, 0), and share 2 then beats share 0,
    // giving (1, 2). Ties keep the earlier share.
    u32 first = 0, second = 1;
    for (u32 s = 0; s < Share_Count; s += 1)
    {
        f64 difference = program[s] - minimal[s];
        if (difference > program[first] - minimal[first])
        {
            second = first;
            first = s;
        }
        else if (s != first && difference > program[second] - minimal[second])
        {
            second = s;
        }
    }
    printf("%s ", names[first]);
    printf(format, program[first] - minimal[first]);
    printf(", %s ", names[second]);
    printf(format, program[second] - minimal[second]);
}

// Works entirely from Cell and Lead. Without a pair it prints the single column of the subject
// that ran; with one it adds the minimal column and, on most lines, the median of the per-run
// comparisons.
static void PrintSummary(b32 paired, b32 sends, b32 periodIsGoal)
{
    printf("\nMedian of %u runs               %8s%s\n", Cell.Runs, SubjectNames[Lead],
           paired ? "    minimal   lumarind vs minimal" : "");
    PrintSummaryLine("mean period / 16.667 ms", paired, &FrameFigures::PeriodRatio, " %10.4f");
    printf("\n");
    PrintSummaryLine("mean period (ms)", paired, &FrameFigures::MeanPeriodMs, " %10.3f");
    if (paired)
    {
        f64 period = MedianOfComparison(&Comparison::PeriodDifferenceMs);
        printf("   %+9.3f ms", period);
        // The goal holds in both directions: a period 0.3 ms shorter than the minimal program's is
        // a miss just as one 0.3 ms longer is.
        if (periodIsGoal) printf("     goal within 0.2 ms: %s", period <= 0.2 && period >= -0.2 ? "met" : "MISSED");
    }
    printf("\n");
    PrintSummaryLine("frame's own length (ms)", paired, &FrameFigures::WorkMs, " %10.3f");
    if (paired) printf("   x%-9.3f", MedianOfComparison(&Comparison::WorkRatio));
    printf("\n");
    PrintSummaryLine("p99 |period - 16.667| (ms)", paired, &FrameFigures::P99DeviationMs, " %10.3f");
    if (paired) printf("   %+9.3f ms", MedianOfComparison(&Comparison::P99DifferenceMs));
    printf("\n");
    PrintSummaryLine("CPU ms per frame", paired, &FrameFigures::CpuMsPerFrame, " %10.3f");
    printf("\n");
    PrintSummaryLine("CPU seconds per second", paired, &FrameFigures::CpuPerSecond, " %10.3f");
    if (paired) printf("   x%-9.3f", MedianOfComparison(&Comparison::CpuRatio));
    printf("\n");
    PrintSummaryLine("CPU whole launch (s/s)", paired, &FrameFigures::LifetimeCpuPerSecond, " %10.3f");
    printf("\n");
    PrintSummaryLine("exec to the window (ms)", paired, &FrameFigures::DisplayOpenMs, " %10.1f");
    printf("\n");
    PrintSummaryLine("launch to first frame (ms)", paired, &FrameFigures::LaunchMs, " %10.1f");
    if (paired) printf("   x%-9.3f", MedianOfComparison(&Comparison::LaunchRatio));
    printf("\n");
    PrintSummaryLine("peak RSS (MiB)", paired, &FrameFigures::PeakRssMiB, " %10.1f");
    if (paired) printf("   %+9.1f MiB", MedianOfComparison(&Comparison::RssDifferenceMiB));
    printf("\n");
    PrintSummaryLine("  of it anonymous (MiB)", paired, &FrameFigures::AnonRssMiB, " %10.1f");
    printf("\n");
    PrintSummaryLine("  of it file pages (MiB)", paired, &FrameFigures::FileRssMiB, " %10.1f");
    printf("\n");
    // The lines below mean something only when the program sends to the receivers. They have no
    // minimal column, since that program sends nothing.
    if (!sends) return;
    PrintSummaryLine("datagrams sent per second", false, &FrameFigures::SendsPerSecond, " %10.0f");
    printf("\n");
    PrintSummaryLine("datagrams sent per frame", false, &FrameFigures::SendsPerFrame, " %10.1f");
    printf("\n");
    PrintSummaryLine("received per second", false, &FrameFigures::ReceivedPerSecond, " %10.0f");
    printf("\n");
    PrintSummaryLine("sends refused (would wait)", false, &FrameFigures::SendsRefused, " %10.0f");
    printf("   in each run's measured frames\n");
    // Unlike the lines above this is no median: the kernel's counter is read before the first and
    // after the last measured run, so the drops cannot be told apart by run.
    printf("%-30s %10lld   in all runs\n", "dropped at the receivers", (long long)Cell.ReceiveDrops);
}

// Resident memory by what it belongs to, from the measured runs.
static void PrintResidentShares(b32 paired, f64* program, f64* minimal)
{
    // Prints the table and also fills the caller's two arrays, which PrintCauses needs afterwards.
    // It therefore has to run before PrintCauses.
    printf("\nResident memory at the last logged swap by mapping, MiB, median of %u runs\n", Cell.Runs);
    printf("%-30s %10s %10s %10s\n", "", SubjectNames[Lead], paired ? "minimal" : "", paired ? "difference" : "");
    for (u32 s = 0; s < Share_Count; s += 1)
    {
        // The kernel's share is not a part of this table. Its entries in both arrays keep the
        // zeros that RunCell gave them, so it shows no difference in PrintCauses either.
        if (s == Share_Kernel) continue;
        program[s] = MedianOfResident(Lead, s);
        minimal[s] = paired ? MedianOfResident(Subject_Minimal, s) : 0;
        printf("  %-28s %10.1f", MemoryShareNames[s], program[s]);
        if (paired) printf(" %10.1f %+10.1f", minimal[s], program[s] - minimal[s]);
        printf("\n");
    }
}

// No sample in the executable means that its samples were not found (a
// wrapper that forks, an executable perf names otherwise), not a share of 0.
static const char* OwnShareNote(const ProfileFigures& program)
{
    // Without this test a share of 0 for want of samples would read as a goal met.
    if (program.OwnFrameSamples == 0) return "not measured: no sample fell in the executable";
    return program.OwnShare <= 0.01 ? "met" : "MISSED";
}

// Where the CPU goes in the profiled launches, with the goal on the
// program's own share.
static void PrintProfile(u32 frames, b32 shareIsGoal)
{
    // Reads the profiles of both subjects, so RunCell calls it only when both were launched and
    // both profiles could be read.
    const ProfileFigures& program = Cell.Profiles[Subject_Program];
    const ProfileFigures& minimal = Cell.Profiles[Subject_Minimal];
    printf("\nWhere the CPU goes: one launch of each under perf record (1 kHz), %u frames\n", frames);
    printf("%-30s %31s   %31s\n", "", "frames, CPU s/s", "before the first frame, CPU ms");
    printf("%-30s %10s %10s %10s   %10s %10s %10s\n", "", "lumarind", "minimal", "difference", "lumarind", "minimal",
           "difference");
    // Totals for the last line, in column order: the program's and the minimal program's CPU over
    // the frames, then the same two for the time before the first frame.
    f64 sums[4] = {};
    for (u32 s = 0; s < Share_Count; s += 1)
    {
        f64 p = program.FrameCpuPerSecond[s], m = minimal.FrameCpuPerSecond[s];
        f64 ps = program.StartupCpuMs[s], ms = minimal.StartupCpuMs[s];
        printf("  %-28s %10.3f %10.3f %+10.3f   %10.1f %10.1f %+10.1f\n", CpuShareNames[s], p, m, p - m, ps, ms,
               ps - ms);
        sums[0] += p, sums[1] += m, sums[2] += ps, sums[3] += ms;
    }
    printf("  %-28s %10.3f %10.3f %+10.3f   %10.1f %10.1f %+10.1f\n", "all", sums[0], sums[1], sums[0] - sums[1],
           sums[2], sums[3], sums[2] - sums[3]);
    printf("\nown code's share of the program's CPU over the frames: %.2f %% (%u of %u samples; whole launch "
           "%.2f %%)",
           100.0 * program.OwnShare, program.OwnFrameSamples, program.FrameSamples, 100.0 * program.OwnShareWhole);
    // The goal is the cube's; other sizes print their share as a figure.
    if (shareIsGoal) printf("   goal at most 1 %%: %s", OwnShareNote(program));
    printf("\n");
    // perf's sampling adds CPU of its own, mostly in the kernel; the own code
    // against the CPU of the runs without perf shows how much that moves it.
    f64 unprofiled = MedianOfFigure(Subject_Program, &FrameFigures::CpuPerSecond);
    // The numerator comes from the launch under perf and the denominator from the runs without it.
    // Own code at 0.004 s/s against 0.500 s/s, for instance, is 0.80 %.
    printf("own code's CPU against the program's CPU without perf: %.4f of %.3f s/s, %.2f %%\n",
           program.FrameCpuPerSecond[Share_Program], unprofiled,
           unprofiled > 0 ? 100.0 * program.FrameCpuPerSecond[Share_Program] / unprofiled : 0);
}

// One line per figure that differs from the minimal program, naming the
// shares that make the difference.
static void PrintCauses(const f64* residentProgram, const f64* residentMinimal)
{
    printf("\nCauses (largest differences by share):\n");
    // The causes of CPU and launch time come from the profiles. With --no-profile only the memory
    // line is left, which rests on the measured runs.
    if (Cell.Profiled)
    {
        printf("  CPU:    ");
        PrintLargestShares(Cell.Profiles[Subject_Program].FrameCpuPerSecond,
                           Cell.Profiles[Subject_Minimal].FrameCpuPerSecond, CpuShareNames, "%+.3f s/s");
        printf("\n  launch: ");
        PrintLargestShares(Cell.Profiles[Subject_Program].StartupCpuMs, Cell.Profiles[Subject_Minimal].StartupCpuMs,
                           CpuShareNames, "%+.1f ms CPU");
        printf("\n");
    }
    printf("  memory: ");
    PrintLargestShares(residentProgram, residentMinimal, MemoryShareNames, "%+.1f MiB");
    printf("\n  The program draws its text unbatched in immediate mode (a textured quad per glyph) against a\n"
           "  program that does not: the driver's work and memory for that drawing, not the program's own\n"
           "  code, make much of the difference (docs/bench-frame.md).\n");
}

// Puts together the description of one launch from the options, which hold for the whole run, and
// the plan, which holds for one comparison. The result keeps pointers into both and to the
// caller's path buffers, so all of them must outlive the launch. A null `cache` leaves the
// environment's shader cache in use and a null `profilePath` means no perf.
static LaunchOptions MakeLaunch(const BenchOptions& options, const CellPlan& plan, u32 subject, const char* logPath,
                                const char* cache, u32 frames, const char* profilePath)
{
    LaunchOptions launch = {};
    launch.Program = subject == Subject_Program ? options.Program : options.Minimal;
    launch.WindowName = WindowNames[subject];
    launch.Shim = options.Shim;
    launch.LogPath = logPath;
    launch.ShaderCacheDir = cache;
    launch.Frames = frames;
    launch.MaxSeconds = options.MaxSeconds;
    // The limit on the whole launch. --max-seconds counts from the first swap, so 60 s are added
    // for starting and ending: 40 gives 100,000 ms. Without it 100 ms a swap and 30 s are allowed,
    // so 600 swaps give 90,000 ms.
    launch.TimeoutMs = options.MaxSeconds ? (s32)(options.MaxSeconds * 1000 + 60000) : (s32)(frames * 100 + 30000);
    launch.ProfilePath = profilePath;
    launch.Noop = plan.Noop;
    // Widened before the multiplication, as the product would otherwise be worked out in 32 bits.
    // The default of 4096 MiB becomes 4,194,304 KiB.
    launch.MemoryLimitKiB = (s64)options.MemoryLimitMiB * 1024;
    // The program's own arguments and click; the minimal program takes
    // only what it draws.
    launch.Arguments = subject == Subject_Program ? plan.ProgramArguments : plan.MinimalArguments;
    if (subject == Subject_Program)
    {
        launch.Click = options.Click;
        launch.ClickX = options.ClickX;
        launch.ClickY = options.ClickY;
    }
    return launch;
}

// Declared ahead of its definition because RunCell empties the shader cache with it.
static void RemoveTree(const char* path);

// The runs of one comparison, its table and its summary, into Cell.
static void RunCell(const BenchOptions& options, const CellPlan& plan, const char* folder)
{
    // Starts from zeros, so that nothing of the previous comparison shows through: subjects that
    // are not launched, profiles that are not taken and drops that are not counted all read as 0
    // later.
    memset(&Cell, 0, sizeof(Cell));
    Cell.Runs = options.Runs;
    // Other work on the machine shows in every figure; each comparison says
    // how much there was.
    f64 loads[3] = {};
    getloadavg(loads, 3);
    Cell.Load = loads[0];
    char logPath[4096], cachePath[4096];
    snprintf(logPath, sizeof(logPath), "%s/swaps.log", folder);
    snprintf(cachePath, sizeof(cachePath), "%s/shader-cache", folder);
    // The private cache lies in the benchmark's temporary folder and is removed with it. A null
    // pointer stands for the host's own cache.
    const char* cache = options.Cache == ShaderCache_Host ? nullptr : cachePath;
    // Comparisons, profile tables and causes need both programs. With only one, Lead is the
    // program that runs, and the tables show its column alone.
    b32 paired = plan.Launches[Subject_Minimal] && plan.Launches[Subject_Program];
    Lead = plan.Launches[Subject_Program] ? Subject_Program : Subject_Minimal;

    printf("%s", plan.Title);
    if (plan.Launches[Subject_Program])
    {
        printf("\n  lumarind: %s", options.Program);
        for (u32 i = 0; plan.ProgramArguments[i]; i += 1) printf(" %s", plan.ProgramArguments[i]);
        if (options.Click) printf("  (a click at %d,%d once its window shows)", options.ClickX, options.ClickY);
    }
    if (plan.Launches[Subject_Minimal])
    {
        printf("\n  minimal:  %s", options.Minimal);
        for (u32 i = 0; plan.MinimalArguments[i]; i += 1) printf(" %s", plan.MinimalArguments[i]);
    }
    printf("%s\n  load average %.2f %.2f %.2f\n\n", plan.Noop ? "\n  both under GALLIUM_NOOP=1" : "", loads[0],
           loads[1], loads[2]);
    // The launches take a while and report failures on standard error. Flushing first puts the
    // heading ahead of both, also when the output goes to a file or a pipe and is fully buffered.
    fflush(stdout);

    // Turns false at the first launch that fails. The loops below test it in their conditions, so
    // the rest of the comparison is skipped while the cleaning up at the end still happens.
    b32 measured = true;
    if (options.Cache == ShaderCache_Warm)
    {
        // One short unmeasured launch of each fills the cache with every
        // shader its frames need.
        for (u32 subject = 0; subject < Subject_Count && measured; subject += 1)
        {
            if (!plan.Launches[subject]) continue;
            LaunchOptions launch = MakeLaunch(options, plan, subject, logPath, cache, 60, nullptr);
            // Overrides the limits of the measured launches: at most 60 swaps or 5 s of them, and
            // 90 s for the launch as a whole.
            launch.MaxSeconds = 5, launch.TimeoutMs = 90000;
            LaunchRecord record = LaunchForFrames(launch);
            if (!record.Ok) fprintf(stderr, "frame bench: warming %s: %s\n", SubjectNames[subject], record.Failure);
            measured = record.Ok;
            // Comes after the message, which reads the record's Failure. Every record is freed
            // once, whether its launch succeeded or not.
            FreeLaunchRecord(&record);
        }
    }

    // The baseline is read after the warming launches, so that their drops are not charged to the
    // measured runs. If the counter stands at 12 here and at 15 afterwards, the comparison reports
    // 3.
    s64 dropsBefore = plan.Sends ? ReadReceiveDrops() : 0;
    if (measured) PrintHeader();
    for (u32 run = 0; run < options.Runs && measured; run += 1)
    {
        // Alternate which goes first, so that drift of the machine falls on both.
        for (u32 turn = 0; turn < Subject_Count && measured; turn += 1)
        {
            // Even runs go minimal, program; odd runs go program, minimal. In run 1, turn 0 gives
            // 2 - 1 - 0 = 1, the program, and turn 1 gives 0.
            u32 subject = run % 2 == 0 ? turn : Subject_Count - 1 - turn;
            if (!plan.Launches[subject]) continue;
            if (options.LogFolder)
            {
                snprintf(logPath, sizeof(logPath), "%s/run%u-%s.swaps", options.LogFolder, run + 1,
                         SubjectNames[subject]);
            }
            // Done before each launch rather than each run, as the second program of a run would
            // otherwise find what the first had compiled.
            if (options.Cache == ShaderCache_Cold) RemoveTree(cachePath);
            LaunchOptions launch = MakeLaunch(options, plan, subject, logPath, cache, options.Frames, nullptr);
            LaunchRecord record = LaunchForFrames(launch);
            if (!record.Ok)
            {
                fprintf(stderr, "frame bench: run %u, %s: %s\n", run + 1, SubjectNames[subject], record.Failure);
                measured = false;
            }
            else if (record.ExitCode != 0)
            {
                // An exit code other than 0 is reported but does not end the comparison: the swaps
                // were logged, so the figures are still taken.
                fprintf(stderr, "frame bench: run %u, %s exited with %d\n", run + 1, SubjectNames[subject],
                        record.ExitCode);
            }
            if (measured)
            {
                FrameFigures& figures = Cell.Figures[run][subject];
                figures = MeasureFrames(record, options.Warmup);
                // The measured stretch runs from the first swap after the warmup, as MeasureFrames
                // chose it, to the last one logged. Datagrams are counted over the same stretch,
                // so that the rates sent and received can be set side by side.
                const SwapRecord& from = record.Swaps[figures.From];
                const SwapRecord& to = record.Swaps[record.SwapCount - 1];
                f64 seconds = (f64)(to.ReturnNs - from.ReturnNs) * 1e-9;
                // Called after every measured launch, sending or not, so that no arrivals are
                // carried over to the next one. 9000 datagrams over 9 s would give 1000 a second.
                u64 received = TakeArrivals(from.ReturnNs, to.ReturnNs);
                figures.ReceivedPerSecond = seconds > 0 ? (f64)received / seconds : 0;
                PrintRow(run + 1, SubjectNames[subject], figures);
            }
            FreeLaunchRecord(&record);
        }
        // Only at the end of the run, when both subjects have their figures whichever of them went
        // first.
        if (measured && paired)
        {
            Cell.Comparisons[run] = Compare(Cell.Figures[run][Subject_Program], Cell.Figures[run][Subject_Minimal]);
            const Comparison& c = Cell.Comparisons[run];
            printf("     vs minimal: period %+.3f ms, frame's own length x%.3f, p99 %+.3f ms, CPU x%.3f, launch "
                   "x%.3f, RSS %+.1f MiB\n",
                   c.PeriodDifferenceMs, c.WorkRatio, c.P99DifferenceMs, c.CpuRatio, c.LaunchRatio, c.RssDifferenceMiB);
        }
        fflush(stdout);
    }
    // Read before the profiled launches, so the drops are those of the measured runs alone.
    if (plan.Sends) Cell.ReceiveDrops = ReadReceiveDrops() - dropsBefore;

    // The profiled launches come after the measured ones, so that perf's own
    // work does not fall on the timed figures.
    b32 profiled = measured && plan.Profile;
    for (u32 subject = 0; subject < Subject_Count && profiled; subject += 1)
    {
        if (!plan.Launches[subject]) continue;
        char profilePath[4096];
        snprintf(profilePath, sizeof(profilePath), "%s/%s.perf", folder, SubjectNames[subject]);
        // Takes --profile-frames instead of --frames, as the share of the program's own code needs
        // more samples than the timing needs swaps.
        LaunchOptions launch = MakeLaunch(options, plan, subject, logPath, cache, options.ProfileFrames, profilePath);
        LaunchRecord record = LaunchForFrames(launch);
        // The recording is read while the launch record is still there, as ReadProfile works from
        // both.
        if (record.Ok) Cell.Profiles[subject] = ReadProfile(profilePath, record, options.Warmup);
        if (!record.Ok || !Cell.Profiles[subject].Ok)
        {
            fprintf(stderr, "frame bench: profiling %s: %s\n", SubjectNames[subject],
                    record.Ok ? "perf script read no samples of the frames" : record.Failure);
            fprintf(stderr, "frame bench: --no-profile leaves out the launches under perf\n");
            // A failed profile also marks the comparison as not measured: no summary is printed
            // and the benchmark ends with exit code 1. The rows already printed for the runs stay.
            measured = profiled = false;
        }
        unlink(profilePath);
        FreeLaunchRecord(&record);
    }
    // Only the log in the temporary folder is removed; those in the folder given with --logs are
    // what the user asked to keep.
    if (!options.LogFolder) unlink(logPath);
    Cell.Measured = measured;
    Cell.Profiled = profiled;
    // The medians run over all Cell.Runs runs, and after a failure some of those hold zeros, so no
    // summary is made from them.
    if (!measured) return;
    PrintSummary(paired, plan.Sends, plan.PeriodIsGoal);
    // Filled by PrintResidentShares and then read by PrintCauses. They start at zero because the
    // kernel's share is never written.
    f64 residentProgram[Share_Count] = {}, residentMinimal[Share_Count] = {};
    PrintResidentShares(paired, residentProgram, residentMinimal);
    if (profiled && paired) PrintProfile(options.ProfileFrames, plan.ShareIsGoal);
    if (paired) PrintCauses(residentProgram, residentMinimal);
    printf("\n");
    fflush(stdout);
}

//~ Sizes

// The medians of one size and variant, for the table of them all.
struct ScaleRow
{
    // False for a comparison that failed. Such a row has only its size, variant and load and is
    // printed as not measured.
    b32 Measured;
    u32 Lights;
    Variant Kind;
    f64 PeriodMs, WorkMs, FloorPeriodMs, FloorWorkMs, CpuMsPerFrame;
    f64 OwnShare;
    u32 OwnSamples, Samples;
    b32 Profiled;
    f64 DisplayOpenMs, LaunchMs, PeakRssMiB;
    f64 SendsPerSecond, SendsPerFrame, ReceivedPerSecond, SendsRefused;
    s64 ReceiveDrops;
    f64 Load;
};

// One row for each size and variant. RunSizes adds at most one row for each pair, and the parser
// limits the sizes to MaxSizes, so the count cannot pass the end: 12 x 4 = 48 rows.
static ScaleRow ScaleRows[(u32)MaxSizes * (u32)Variant_Count];
static u32 ScaleRowCount;

// Copies the medians out of Cell before the next comparison overwrites it. It has to be called
// right after RunCell, as it also uses the Lead that RunCell set.
static void KeepScaleRow(u32 lights, Variant kind, b32 withMinimal)
{
    ScaleRow& row = ScaleRows[ScaleRowCount++];
    row.Measured = Cell.Measured;
    row.Lights = lights;
    row.Kind = kind;
    row.Load = Cell.Load;
    // The medians of a failed comparison would include zeros. The row lies in static storage, so
    // the fields left out read as 0.
    if (!Cell.Measured) return;
    row.PeriodMs = MedianOfFigure(Lead, &FrameFigures::MeanPeriodMs);
    row.WorkMs = MedianOfFigure(Lead, &FrameFigures::WorkMs);
    // 0 says that no minimal program ran beside this one. The table prints dashes for it and the
    // goals that need a floor are passed over.
    row.FloorPeriodMs = withMinimal ? MedianOfFigure(Subject_Minimal, &FrameFigures::MeanPeriodMs) : 0;
    row.FloorWorkMs = withMinimal ? MedianOfFigure(Subject_Minimal, &FrameFigures::WorkMs) : 0;
    row.CpuMsPerFrame = MedianOfFigure(Lead, &FrameFigures::CpuMsPerFrame);
    row.Profiled = Cell.Profiled;
    row.OwnShare = Cell.Profiles[Subject_Program].OwnShare;
    row.OwnSamples = Cell.Profiles[Subject_Program].OwnFrameSamples;
    row.Samples = Cell.Profiles[Subject_Program].FrameSamples;
    row.DisplayOpenMs = MedianOfFigure(Lead, &FrameFigures::DisplayOpenMs);
    row.LaunchMs = MedianOfFigure(Lead, &FrameFigures::LaunchMs);
    row.PeakRssMiB = MedianOfFigure(Lead, &FrameFigures::PeakRssMiB);
    row.SendsPerSecond = MedianOfFigure(Lead, &FrameFigures::SendsPerSecond);
    row.SendsPerFrame = MedianOfFigure(Lead, &FrameFigures::SendsPerFrame);
    row.ReceivedPerSecond = MedianOfFigure(Lead, &FrameFigures::ReceivedPerSecond);
    row.SendsRefused = MedianOfFigure(Lead, &FrameFigures::SendsRefused);
    row.ReceiveDrops = Cell.ReceiveDrops;
}

// Finds measured rows only, so a caller that gets a pointer can use all of its medians. Null when
// that size and variant was not run or failed.
static const ScaleRow* FindScaleRow(u32 lights, Variant kind)
{
    for (u32 i = 0; i < ScaleRowCount; i += 1)
        if (ScaleRows[i].Lights == lights && ScaleRows[i].Kind == kind && ScaleRows[i].Measured) return &ScaleRows[i];
    return nullptr;
}

// A frame of 16.667 ms gives 60; a length of 0 gives 0 instead of a division by zero.
static f64 Fps(f64 ms) { return ms > 0 ? 1000.0 / ms : 0; }

// Every size and variant side by side, each against the floor of its own run
// and the cube's (60 lights) start and memory.
static void PrintScaleTable(b32 floorOnly)
{
    // Null when 60 was not among the sizes, llvmpipe not among the variants, or that comparison
    // failed. The figures against the cube are then left out.
    const ScaleRow* cube = FindScaleRow(CubeLights, Variant_Llvmpipe);
    printf(
        "All sizes: medians of each size's runs; 'own length' is a frame from the end of its pacing sleep to its\n"
        "swap's return (what it would take unpaced), the floor is the minimal program drawing the same squares\n%s\n",
        floorOnly ? "These rows are the minimal program's own: it ran alone.\n" : "");
    printf("%9s %-8s %9s %8s %9s %8s %9s %9s %7s %8s %9s %9s %9s %10s %6s\n", "lights", "variant", "period", "fps",
           "own len", "(fps)", "floor own", "x floor", "CPU ms", "own code", "to window", "launch", "peak RSS",
           "B/light", "load");
    printf("%9s %-8s %9s %8s %9s %8s %9s %9s %7s %8s %9s %9s %9s %10s %6s\n", "", "", "ms", "", "ms", "", "ms", "",
           "a frame", "share %", "ms", "ms", "MiB", "vs cube", "");
    for (u32 i = 0; i < ScaleRowCount; i += 1)
    {
        const ScaleRow& r = ScaleRows[i];
        if (!r.Measured)
        {
            printf("%9u %-8s   not measured (see above), load %.1f\n", r.Lights, VariantNames[r.Kind], r.Load);
            continue;
        }
        // The first rate is the one reached with pacing; the second, from the frame's own length,
        // is what the program could reach without it. A paced frame of 16.667 ms that needs 4 ms
        // shows 60 and 250.
        printf("%9u %-8s %9.3f %8.1f %9.3f %8.1f", r.Lights, VariantNames[r.Kind], r.PeriodMs, Fps(r.PeriodMs),
               r.WorkMs, Fps(r.WorkMs));
        if (r.FloorWorkMs > 0) printf(" %9.3f %9.3f", r.FloorWorkMs, r.WorkMs / r.FloorWorkMs);
        else printf(" %9s %9s", "-", "-");
        printf(" %7.3f", r.CpuMsPerFrame);
        if (r.Profiled) printf(" %8.2f", 100.0 * r.OwnShare);
        else printf(" %8s", "-");
        printf(" %9.1f %9.1f %9.1f", r.DisplayOpenMs, r.LaunchMs, r.PeakRssMiB);
        // Only llvmpipe rows are set against the cube's llvmpipe row. The cube itself is left out,
        // which also keeps the division by the number of added lights from being one by zero. 10
        // MiB more at 100,000 lights is 10,485,760 / 99,940, about 105 bytes a light.
        b32 againstCube = !floorOnly && cube && r.Kind == Variant_Llvmpipe && r.Lights != CubeLights;
        if (againstCube)
            printf(" %10.0f", (r.PeakRssMiB - cube->PeakRssMiB) * 1048576.0 / (f64)(r.Lights - CubeLights));
        else printf(" %10s", "-");
        printf(" %6.1f\n", r.Load);
    }

    // The second table is printed only if an output variant was run. The test relies on the
    // outputs being the last of Variant.
    b32 anySends = false;
    for (u32 i = 0; i < ScaleRowCount; i += 1) anySends |= ScaleRows[i].Kind >= Variant_Sacn;
    if (anySends)
    {
        printf("\nThe outputs, against the llvmpipe runs of the same size without them\n");
        printf("%9s %-8s %9s %10s %10s %10s %10s %10s %10s %10s\n", "lights", "variant", "universes", "period +ms",
               "own len +", "sent/frame", "sent/s", "received/s", "refused", "lost");
        for (u32 i = 0; i < ScaleRowCount; i += 1)
        {
            const ScaleRow& r = ScaleRows[i];
            if (r.Kind < Variant_Sacn || !r.Measured) continue;
            const ScaleRow* plain = FindScaleRow(r.Lights, Variant_Llvmpipe);
            // The number of universes at 170 lights each, rounded up: 170 lights give 339 / 170 =
            // 1, 171 give 2, and 1000 give 1169 / 170 = 6.
            printf("%9u %-8s %9u", r.Lights, VariantNames[r.Kind], (r.Lights + 169) / 170);
            // The llvmpipe row of the same size is the run without sending. If there is none, the
            // differences show as dashes while the counts of datagrams are still printed.
            if (plain) printf(" %+10.3f %+10.3f", r.PeriodMs - plain->PeriodMs, r.WorkMs - plain->WorkMs);
            else printf(" %10s %10s", "-", "-");
            printf(" %10.1f %10.0f %10.0f %10.0f %10lld\n", r.SendsPerFrame, r.SendsPerSecond, r.ReceivedPerSecond,
                   r.SendsRefused, (long long)r.ReceiveDrops);
        }
        printf("  refused: sends the socket refused as it would have waited, median of a run's measured frames;\n"
               "  lost: datagrams the receivers' queues dropped in all runs of the row\n");
    }

    // The goals are about the program, which did not run.
    if (floorOnly) return;
    printf("\nGoals\n");
    for (u32 i = 0; i < ScaleRowCount; i += 1)
    {
        const ScaleRow& r = ScaleRows[i];
        if (!r.Measured) continue;
        // Up to 30,000 lights the paced period is judged, from 100,000 on the frame's own length;
        // sizes between the two print figures without either verdict. The floor must have been
        // measured, hence the test against 0.
        if (r.Kind == Variant_Llvmpipe && r.Lights <= 30000 && r.FloorPeriodMs > 0)
        {
            f64 d = r.PeriodMs - r.FloorPeriodMs;
            printf("  %7u lights: mean period %+.3f ms from the floor loop's (within 0.2 ms): %s\n", r.Lights, d,
                   d <= 0.2 ? "met" : "MISSED");
        }
        if (r.Kind == Variant_Llvmpipe && r.Lights >= 100000 && r.FloorWorkMs > 0)
            printf("  %7u lights: own length x%.3f the floor's (at most x1.2): %s\n", r.Lights,
                   r.WorkMs / r.FloorWorkMs, r.WorkMs <= 1.2 * r.FloorWorkMs ? "met" : "MISSED");
        if (r.Kind == Variant_Noop && r.Lights == 100000)
            printf("  %7u lights, no-op driver: own length %.3f ms (at most 2 ms): %s\n", r.Lights, r.WorkMs,
                   r.WorkMs <= 2.0 ? "met" : "MISSED");
        if (r.Kind == Variant_Llvmpipe && r.Lights == CubeLights && r.Profiled)
            printf("  the cube: own code %.2f %% of the program's CPU (at most 1 %%): %s\n", 100.0 * r.OwnShare,
                   r.OwnShare <= 0.01 ? "met" : "MISSED");
        // Start and memory are judged at exactly 100,000 lights and only with the cube measured in
        // the same invocation. A launch of 350 ms against the cube's 300 ms is +50 ms and meets
        // the goal.
        if (r.Kind == Variant_Llvmpipe && r.Lights == 100000 && cube)
        {
            f64 start = r.LaunchMs - cube->LaunchMs;
            f64 perLight = (r.PeakRssMiB - cube->PeakRssMiB) * 1048576.0 / (f64)(r.Lights - CubeLights);
            printf("  %7u lights: start %+.1f ms against the cube's (at most +100 ms): %s\n", r.Lights, start,
                   start <= 100 ? "met" : "MISSED");
            printf("  %7u lights: peak memory %+.0f bytes a light against the cube's (at most 200): %s\n", r.Lights,
                   perLight, perLight <= 200 ? "met" : "MISSED");
        }
        // An output is judged by how far it moves the period from that of the llvmpipe run of its
        // size, either way, so without that run there is no verdict.
        if (r.Kind >= Variant_Sacn)
        {
            const ScaleRow* plain = FindScaleRow(r.Lights, Variant_Llvmpipe);
            if (!plain) continue;
            f64 d = r.PeriodMs - plain->PeriodMs;
            printf("  %7u lights, %s: period %+.3f ms against the run without it (within 0.5 ms): %s; %s\n", r.Lights,
                   VariantNames[r.Kind], d, d <= 0.5 && d >= -0.5 ? "met" : "MISSED",
                   r.SendsRefused == 0 && r.ReceiveDrops == 0 ? "none dropped" : "DROPPED SOME");
        }
    }
}

//~ Main

static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// FTW_DEPTH visits a folder's contents before the folder, which remove() needs since it deletes
// only empty folders. FTW_PHYS does not follow symbolic links, so a link is deleted and not what
// it points to. A path that does not exist is no trouble: nftw fails and nothing happens, as
// before the first cold launch.
static void RemoveTree(const char* path) { nftw(path, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

// Appends the program's arguments: the user's, then the cell's own.
static void SetProgramArguments(CellPlan* plan, const BenchOptions& options, const char* sculpture, const char* output)
{
    // `sculpture` and `output` may be null and then take no slot. Coming last, they follow
    // whatever the user gave with --arg.
    u32 used = 0;
    for (u32 i = 0; i < options.ArgumentCount; i += 1) plan->ProgramArguments[used++] = options.Arguments[i];
    if (sculpture) plan->ProgramArguments[used++] = sculpture;
    if (output) plan->ProgramArguments[used++] = output;
    // The list is passed on without a count, so the null is what ends it for RunCell's heading and
    // for the launch.
    plan->ProgramArguments[used] = nullptr;
}

static void SetMinimalArguments(CellPlan* plan, const BenchOptions& options, const char* squares)
{
    // With the clear floor the list is empty and the minimal program draws no squares. --immediate
    // changes how the squares are drawn and so is given only together with them.
    u32 used = 0;
    if (options.FloorDrawing != Floor_Clear) plan->MinimalArguments[used++] = squares;
    if (options.FloorDrawing == Floor_Immediate) plan->MinimalArguments[used++] = "--immediate";
    plan->MinimalArguments[used] = nullptr;
}

// Runs every chosen variant at every size, one RunCell each, and gathers a row from each for the
// final table. A failed comparison does not stop the others, but makes the result false and with
// it the exit code 1. A sculpture file that cannot be written ends the whole run at once.
static b32 RunSizes(const BenchOptions& options, const char* folder)
{
    b32 allMeasured = true;
    for (u32 s = 0; s < options.SizeCount; s += 1)
    {
        u32 lights = options.Sizes[s];
        // The plan stores pointers to these, so they must last through RunCell; they are written
        // anew for each size or variant. The first is longer than `path` so that the option's name
        // fits in front of the longest path.
        static char sculptureArgument[4200], squaresArgument[64], title[200];
        snprintf(squaresArgument, sizeof(squaresArgument), "--squares=%u", lights);
        // The built-in cube has its own name in the minimal program's option, so the number
        // written just before is replaced.
        if (lights == CubeLights) snprintf(squaresArgument, sizeof(squaresArgument), "--squares=cube");
        const char* sculpture = nullptr;
        char path[4096];
        if (lights != CubeLights)
        {
            snprintf(path, sizeof(path), "%s/grid-%u.json", folder, lights);
            if (!WriteGridSculptureFile(path, (s32)lights))
            {
                fprintf(stderr, "frame bench: cannot write %s: %s\n", path, strerror(errno));
                return false;
            }
            snprintf(sculptureArgument, sizeof(sculptureArgument), "--sculpture=%s", path);
            sculpture = sculptureArgument;
        }
        for (u32 v = 0; v < Variant_Count; v += 1)
        {
            // The outputs are the program's alone.
            if (!options.Variants[v] || (options.FloorOnly && v >= Variant_Sacn)) continue;
            // Starts empty for each variant, so that an output's argument or the no-op driver does
            // not carry over to the next one.
            CellPlan plan = {};
            snprintf(title, sizeof(title), "== %u lights (%s), %s", lights,
                     lights == CubeLights ? "the built-in cube" : "a grid in a file", VariantNames[v]);
            plan.Title = title;
            const char* output = v == Variant_Sacn     ? "--sacn=127.0.0.1"
                                 : v == Variant_ArtNet ? "--artnet=127.0.0.1"
                                                       : nullptr;
            SetProgramArguments(&plan, options, sculpture, output);
            SetMinimalArguments(&plan, options, squaresArgument);
            // The outputs compare with the llvmpipe runs of the same size.
            plan.Launches[Subject_Minimal] = v == Variant_Llvmpipe || v == Variant_Noop;
            plan.Launches[Subject_Program] = !options.FloorOnly;
            // Profiling is limited to llvmpipe, the variant whose goals and table use the share of
            // the program's own code.
            plan.Profile = options.Profile && v == Variant_Llvmpipe && !options.FloorOnly;
            plan.Noop = v == Variant_Noop || options.Noop;
            plan.Sends = output != nullptr;
            plan.ShareIsGoal = lights == CubeLights;
            // The same limit of 30,000 lights stands in PrintScaleTable's goals; the two have to
            // be changed together, or the summary and the final table would judge different sizes.
            plan.PeriodIsGoal = lights <= 30000;
            RunCell(options, plan, folder);
            // Before the next RunCell, which clears Cell. Failed comparisons are kept too, so that
            // the table shows the gap.
            KeepScaleRow(lights, (Variant)v, plan.Launches[Subject_Minimal] && plan.Launches[Subject_Program]);
            allMeasured = allMeasured && Cell.Measured;
        }
        // The file serves all variants of its size and goes once they are done, so that large
        // sculptures do not pile up in /tmp.
        if (sculpture) unlink(path);
    }
    PrintScaleTable(options.FloorOnly);
    return allMeasured;
}

// Parses the command line, enters the private network if asked, makes the temporary folder, runs
// either the sizes or the single comparison, and removes the folder. The exit code is 0 when
// everything was measured or help was asked for, 1 when something could not be set up or measured,
// and 2 for a bad command line.
int main(int count, char** words)
{
    BenchOptions options = {};
    // The default paths of the three binaries are macros set by the build; --program, --minimal
    // and --shim replace them.
    options.Program = LUMARIND_FRAME_PROGRAM;
    options.Minimal = LUMARIND_FRAME_MINIMAL;
    options.Shim = LUMARIND_FRAME_SHIM;
    options.Frames = 600;
    options.Runs = 3;
    options.Cache = ShaderCache_Warm;
    options.Profile = true;
    options.ProfileFrames = 1800;
    options.MaxSeconds = 40;
    options.MemoryLimitMiB = 4096;
    options.Variants[Variant_Llvmpipe] = true;
    int parsed = ParseOptions(count, words, &options);
    if (parsed <= 0)
    {
        PrintUsage(words[0]);
        return parsed == 0 ? 0 : 2;
    }

    // At most index 16, the extra slot of the array.
    options.Arguments[options.ArgumentCount] = nullptr;
    // Before the folder is made, so that a failure leaves nothing to remove, and before any
    // launch, so that the programs start inside the namespace.
    if (options.PrivateNetwork && !EnterBenchNetwork()) return 1;

    // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the
    // X's.
    char folder[] = "/tmp/lumarind-frame-XXXXXX";
    if (!mkdtemp(folder))
    {
        fprintf(stderr, "frame bench: cannot make a folder in /tmp\n");
        return 1;
    }
    // A private cache must be used, not switched off from outside.
    if (options.Cache != ShaderCache_Host) unsetenv("MESA_SHADER_CACHE_DISABLE");

    double load[3] = {};
    getloadavg(load, 3);
    printf("Frame benchmark: %u swaps per launch (at most %u s), %u runs, periods and CPU from swap %u on, shader "
           "cache %s, floor %s, %ld processors, load average %.2f %.2f %.2f\n",
           options.Frames, options.MaxSeconds, options.Runs, options.Warmup, CacheNames[options.Cache],
           FloorNames[options.FloorDrawing], sysconf(_SC_NPROCESSORS_ONLN), load[0], load[1], load[2]);
    printf("  shim:     %s\n", options.Shim);
    if (options.PrivateNetwork) printf("  in a network namespace of its own, receivers on 127.0.0.1:5568 and :6454\n");
    printf("\n");

    b32 measured = true;
    if (options.SizeCount > 0)
    {
        measured = RunSizes(options, folder);
    }
    else
    {
        // Without --sizes there is one comparison at the built-in cube, so the goals on the period
        // and on the own code's share both apply.
        CellPlan plan = {};
        plan.Title = "The program against the minimal program";
        SetProgramArguments(&plan, options, nullptr, nullptr);
        SetMinimalArguments(&plan, options, "--squares=cube");
        plan.Launches[Subject_Minimal] = true;
        plan.Launches[Subject_Program] = !options.FloorOnly;
        plan.Profile = options.Profile && !options.FloorOnly;
        plan.Noop = options.Noop;
        plan.ShareIsGoal = plan.PeriodIsGoal = true;
        for (u32 i = 0; i < options.ArgumentCount; i += 1)
            plan.Sends |=
                strncmp(options.Arguments[i], "--sacn", 6) == 0 || strncmp(options.Arguments[i], "--artnet", 8) == 0;
        // Only the private network has the receivers and a drop counter that belongs to this run
        // alone, so the lines about sending are left out elsewhere.
        plan.Sends = plan.Sends && options.PrivateNetwork;
        RunCell(options, plan, folder);
        measured = Cell.Measured;
    }
    // Takes the shader cache and whatever else the launches left there. Logs kept with --logs lie
    // in the user's folder and are not touched.
    RemoveTree(folder);
    getloadavg(load, 3);
    printf("\nLoad average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    if (options.PrivateNetwork)
    {
        // The receiver threads are still running at this point and may be adding to the totals.
        std::lock_guard<std::mutex> hold(ArrivalLock);
        printf("The receivers on 127.0.0.1 took %llu datagrams on port 5568 and %llu on port 6454 in all launches.\n",
               (unsigned long long)DatagramsReceived[0], (unsigned long long)DatagramsReceived[1]);
    }
    return measured ? 0 : 1;
}
