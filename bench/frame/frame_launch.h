// One measured run of a program: a private X server, the program started with
// the swap-timing library preloaded, its window closed as a window manager
// does once the wanted number of swaps is logged, and what the kernel says
// about the process.
#pragma once

#include "bench/frame/frame_shares.h"
#include "bench/frame/swap_log.h"

struct LaunchOptions
{
    const char* Program;        // the executable
    const char* WindowName;     // its window's WM_NAME, for the close request
    const char* Shim;           // the swap-timing library
    const char* LogPath;        // where the library writes its log
    const char* ShaderCacheDir; // Mesa's disk shader cache for the run (MESA_SHADER_CACHE_DIR)
    u32 Frames;                 // swaps to log before the window is closed
    s32 TimeoutMs;              // for the whole run, start to last swap
    const char* ProfilePath;    // when set, the program runs under `perf record`, which writes here
    // The program's own arguments (null-terminated), and a left click at
    // (ClickX, ClickY) in its coordinates (y upwards) once its window shows.
    const char* const* Arguments;
    b32 Click;
    s32 ClickX, ClickY;
    u32 MaxSeconds;     // when set, the log is written this long after the first swap if the swaps are not all in
    b32 Noop;           // under Mesa's no-op driver (GALLIUM_NOOP=1): the GL front end runs, nothing is drawn
    s64 MemoryLimitKiB; // a program that grows past this resident size is killed and the run fails
};

struct LaunchRecord
{
    b32 Ok;
    char Failure[200]; // why not, when not Ok
    SwapRecord* Swaps; // malloc'd, SwapCount of them; FreeLaunchRecord releases it
    u32 SwapCount;
    s64 ExecNs;                   // CLOCK_MONOTONIC just before execv
    s64 DisplayOpenedNs;          // its first XOpenDisplay, 0 when the log does not say
    s64 ReapedNs;                 // when the ended process was reaped
    s64 PeakRssKiB;               // VmHWM once the swaps were logged
    s64 AnonRssKiB;               // RssAnon then: the heap, the arenas and the driver's own memory
    s64 FileRssKiB;               // RssFile then: pages of the executable and the libraries
    s64 ShareRssKiB[Share_Count]; // the resident pages then, by what they belong to (smaps)
    char Executable[512];         // the program's executable as the kernel names it (/proc/<pid>/exe)
    s64 MaxRssKiB;                // ru_maxrss of the ended process
    f64 LifetimeCpuSeconds;       // user + system time of the whole process
    s32 ExitCode;                 // its exit status, 128 + signal when one ended it
    b32 Killed;                   // it did not end after the close request
};

// Runs the program once; the record says what happened. The X server is
// started for the run and stopped after it. Under perf, the exec time and the
// process figures are those of perf, which starts the program and waits for it.
LaunchRecord LaunchForFrames(const LaunchOptions& options);
void FreeLaunchRecord(LaunchRecord* record);
