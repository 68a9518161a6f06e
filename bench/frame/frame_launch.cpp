// Starting a program under the swap-timing library on its own X server,
// closing it as a window manager would and collecting its figures.
#include "bench/frame/frame_launch.h"

#include "tools/testing/private_xvfb.h"
#include "tools/testing/x_test_input.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static s64 ClockNs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (s64)now.tv_sec * 1000000000ll + (s64)now.tv_nsec;
}

static void SleepMs(s32 milliseconds)
{
    timespec wait = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000l};
    nanosleep(&wait, nullptr);
}

static void Fail(LaunchRecord* record, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(record->Failure, sizeof(record->Failure), format, arguments);
    va_end(arguments);
    record->Ok = false;
}

// VmHWM, RssAnon and RssFile of a live process in KiB; -1 where one cannot
// be read.
static void ReadResidentSizes(pid_t pid, LaunchRecord* record)
{
    record->PeakRssKiB = record->AnonRssKiB = record->FileRssKiB = -1;
    char path[64];
    snprintf(path, sizeof(path), "/proc/%d/status", (int)pid);
    FILE* file = fopen(path, "r");
    if (!file) return;
    char line[256];
    while (fgets(line, sizeof(line), file))
    {
        long long kib = 0;
        if (sscanf(line, "VmHWM: %lld kB", &kib) == 1) record->PeakRssKiB = kib;
        if (sscanf(line, "RssAnon: %lld kB", &kib) == 1) record->AnonRssKiB = kib;
        if (sscanf(line, "RssFile: %lld kB", &kib) == 1) record->FileRssKiB = kib;
    }
    fclose(file);
}

// The resident pages of a live process by what they belong to, from the
// mapping names in /proc/<pid>/smaps.
static void ReadResidentShares(pid_t pid, LaunchRecord* record)
{
    char path[64];
    snprintf(path, sizeof(path), "/proc/%d/smaps", (int)pid);
    FILE* file = fopen(path, "r");
    if (!file) return;
    char line[1024];
    Share current = Share_Generated;
    while (fgets(line, sizeof(line), file))
    {
        unsigned long long low = 0, high = 0;
        int nameAt = 0;
        long long kib = 0;
        if (sscanf(line, "%llx-%llx %*s %*s %*s %*s %n", &low, &high, &nameAt) == 2 && nameAt > 0)
        {
            char* name = line + nameAt;
            name[strcspn(name, "\n")] = 0;
            current = ShareOfMapping(name, record->Executable);
        }
        else if (sscanf(line, "Rss: %lld kB", &kib) == 1)
        {
            record->ShareRssKiB[current] += kib;
        }
    }
    fclose(file);
}

// The executable a live process runs, as the kernel names it.
static void ReadExecutable(pid_t pid, LaunchRecord* record)
{
    char path[64];
    snprintf(path, sizeof(path), "/proc/%d/exe", (int)pid);
    ssize_t length = readlink(path, record->Executable, sizeof(record->Executable) - 1);
    record->Executable[length > 0 ? length : 0] = 0;
}

// The first child of a process: the program that perf started.
static pid_t FirstChild(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof(path), "/proc/%d/task/%d/children", (int)pid, (int)pid);
    FILE* file = fopen(path, "r");
    int child = 0;
    if (file && fscanf(file, "%d", &child) != 1) child = 0;
    if (file) fclose(file);
    return (pid_t)child;
}

// The log as the library wrote it; false when it is missing or a line is
// neither its display line nor a swap's.
static b32 ReadSwapLog(const char* path, LaunchRecord* record)
{
    FILE* file = fopen(path, "r");
    if (!file) return false;
    u32 capacity = 1024;
    record->Swaps = (SwapRecord*)malloc(capacity * sizeof(SwapRecord));
    record->SwapCount = 0;
    b32 clean = record->Swaps != nullptr;
    char line[256];
    while (clean && fgets(line, sizeof(line), file))
    {
        long long opened = 0;
        if (record->SwapCount == 0 && sscanf(line, SwapLogDisplayFormat, &opened) == 1)
        {
            record->DisplayOpenedNs = opened;
            continue;
        }
        if (record->SwapCount == capacity)
        {
            capacity *= 2;
            SwapRecord* grown = (SwapRecord*)realloc(record->Swaps, capacity * sizeof(SwapRecord));
            if (!grown) break;
            record->Swaps = grown;
        }
        clean = ReadSwapLogLine(line, &record->Swaps[record->SwapCount]);
        record->SwapCount += clean ? 1 : 0;
    }
    clean = clean && feof(file);
    fclose(file);
    return clean;
}

// Waits up to `timeoutMs` for the child to end; false when it is still running.
static b32 Reap(pid_t pid, s32 timeoutMs, LaunchRecord* record)
{
    for (s32 waited = 0;; waited += 5)
    {
        int status = 0;
        rusage usage = {};
        pid_t ended = wait4(pid, &status, WNOHANG, &usage);
        if (ended == pid)
        {
            record->ReapedNs = ClockNs();
            record->MaxRssKiB = usage.ru_maxrss;
            record->LifetimeCpuSeconds = (f64)usage.ru_utime.tv_sec + (f64)usage.ru_utime.tv_usec * 1e-6 +
                                         (f64)usage.ru_stime.tv_sec + (f64)usage.ru_stime.tv_usec * 1e-6;
            record->ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        if (ended < 0 && errno != EINTR) return true; // nothing left to wait for
        if (waited >= timeoutMs) return false;
        SleepMs(5);
    }
}

// Puts the program's own arguments after the first `used` words of a command
// of 64 words at most, and the null that ends it.
static void AppendArguments(const char** command, u32 used, const char* const* arguments)
{
    for (u32 i = 0; arguments && arguments[i] && used < 63; i += 1) command[used++] = arguments[i];
    command[used] = nullptr;
}

static pid_t StartProgram(const LaunchOptions& options, volatile s64* execNs)
{
    char count[16], seconds[16];
    snprintf(count, sizeof(count), "%u", options.Frames);
    snprintf(seconds, sizeof(seconds), "%u", options.MaxSeconds);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0) return pid;

    // The program must not outlive the benchmark.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    // Under perf the library goes to the program only: perf itself would
    // write an empty log over the program's when it ends.
    char preload[600];
    snprintf(preload, sizeof(preload), "LD_PRELOAD=%s", options.Shim);
    if (!options.ProfilePath) setenv("LD_PRELOAD", options.Shim, 1);
    setenv(SwapLogPathVariable, options.LogPath, 1);
    setenv(SwapLogCountVariable, count, 1);
    if (options.MaxSeconds) setenv(SwapLogSecondsVariable, seconds, 1);
    if (options.Noop) setenv("GALLIUM_NOOP", "1", 1);
    if (options.ShaderCacheDir) setenv("MESA_SHADER_CACHE_DIR", options.ShaderCacheDir, 1);
    // A program built with AddressSanitizer wants its runtime first in the
    // library list; the preloaded library comes before it but is harmless.
    char sanitizer[512];
    const char* given = getenv("ASAN_OPTIONS");
    snprintf(sanitizer, sizeof(sanitizer), "%s%sverify_asan_link_order=0", given ? given : "", given ? ":" : "");
    setenv("ASAN_OPTIONS", sanitizer, 1);
    *execNs = ClockNs();
    if (options.ProfilePath)
    {
        // Samples of CPU time at 1 kHz (4 kHz adds about a third to the
        // program's CPU, mostly in the kernel) on CLOCK_MONOTONIC, the clock
        // of the swap log, so that they can be split into start-up and frames.
        const char* arguments[64] = {"perf",   "record", "--quiet",      "--clockid",         "monotonic",
                                     "--freq", "1000",   "--output",     options.ProfilePath, "--",
                                     "env",    preload,  options.Program};
        AppendArguments(arguments, 13, options.Arguments);
        execvp("perf", (char**)arguments);
        fprintf(stderr, "frame bench: cannot run perf: %s (package linux-perf)\n", strerror(errno));
        _exit(127);
    }
    const char* arguments[64] = {options.Program};
    AppendArguments(arguments, 1, options.Arguments);
    execv(options.Program, (char**)arguments);
    fprintf(stderr, "frame bench: cannot run %s: %s\n", options.Program, strerror(errno));
    _exit(127);
}

// The window manager's close request; false when the window was not found.
static b32 CloseWindow(const char* windowName)
{
    TestXDisplay* display = TestXOpenDisplay();
    if (!display) return false;
    TestXWindow window = TestXFindWindow(display, windowName, 2000);
    b32 sent = window && TestXSendClose(display, window);
    TestXSync(display);
    TestXCloseDisplay(display);
    return sent;
}

// The click, once the program's window shows and has drawn a few frames;
// true once it is done (or there is none to do).
static b32 ClickOnce(const LaunchOptions& options, TestXDisplay** display)
{
    if (!*display) *display = TestXOpenDisplay();
    if (!*display) return true;
    TestXWindow window = TestXFindWindow(*display, options.WindowName, 0);
    if (!window) return false;
    SleepMs(200);
    TestXMovePointerUp(*display, window, options.ClickX, options.ClickY);
    TestXClick(*display, 1, 50);
    TestXSync(*display);
    return true;
}

static void RunProgram(const LaunchOptions& options, LaunchRecord* record)
{
    // The exec time is taken in the child, just before execv, and read here.
    volatile s64* execNs =
        (volatile s64*)mmap(nullptr, sizeof(s64), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (execNs == MAP_FAILED) return Fail(record, "cannot map shared memory: %s", strerror(errno));
    *execNs = 0;
    unlink(options.LogPath);

    pid_t pid = StartProgram(options, execNs);
    if (pid < 0)
    {
        munmap((void*)execNs, sizeof(s64));
        return Fail(record, "cannot fork: %s", strerror(errno));
    }

    b32 logged = false, ended = false, clicked = !options.Click, tooBig = false;
    TestXDisplay* display = nullptr;
    s64 deadline = ClockNs() + (s64)options.TimeoutMs * 1000000ll, nextLook = 0;
    while (!logged && !ended && !tooBig && ClockNs() < deadline)
    {
        struct stat info;
        logged = stat(options.LogPath, &info) == 0;
        if (!logged)
        {
            ended = Reap(pid, 0, record);
            if (!clicked) clicked = ClickOnce(options, &display);
            // A program that grows without bound must not take the machine's
            // memory from everything else that runs on it.
            if (options.MemoryLimitKiB > 0 && ClockNs() >= nextLook)
            {
                pid_t watched = options.ProfilePath ? FirstChild(pid) : pid;
                LaunchRecord now = {};
                if (watched > 0) ReadResidentSizes(watched, &now);
                tooBig = now.AnonRssKiB + now.FileRssKiB > options.MemoryLimitKiB;
                nextLook = ClockNs() + 100000000ll;
            }
            SleepMs(2);
        }
    }
    if (display) TestXCloseDisplay(display);
    record->ExecNs = *execNs;
    munmap((void*)execNs, sizeof(s64));
    if (ended)
        return Fail(record, "%s ended (status %d) before %u swaps", options.Program, record->ExitCode, options.Frames);
    if (tooBig)
    {
        kill(pid, SIGKILL);
        Reap(pid, 10000, record);
        return Fail(record, "%s grew past %lld MiB and was stopped", options.Program,
                    (long long)(options.MemoryLimitKiB / 1024));
    }

    pid_t subject = options.ProfilePath ? FirstChild(pid) : pid;
    if (subject > 0)
    {
        ReadExecutable(subject, record);
        ReadResidentSizes(subject, record);
        ReadResidentShares(subject, record);
    }
    b32 closed = logged && CloseWindow(options.WindowName);
    if (!closed || !Reap(pid, 10000, record))
    {
        kill(pid, SIGKILL);
        Reap(pid, 10000, record);
        record->Killed = true;
    }
    if (!logged)
        return Fail(record, "%s logged no %u swaps in %d ms", options.Program, options.Frames, options.TimeoutMs);
    if (!ReadSwapLog(options.LogPath, record)) return Fail(record, "the swap log %s is unreadable", options.LogPath);
    // With a time limit the log may hold fewer swaps, never fewer than two.
    b32 enough = options.MaxSeconds ? record->SwapCount >= 2 && record->SwapCount <= options.Frames
                                    : record->SwapCount == options.Frames;
    if (!enough && record->ExitCode != 0)
        return Fail(record, "%s ended (status %d) after %u swaps", options.Program, record->ExitCode,
                    record->SwapCount);
    if (!enough) return Fail(record, "the swap log holds %u swaps, not %u", record->SwapCount, options.Frames);
    if (record->Killed) return Fail(record, "%s did not end after the close request", options.Program);
    record->Ok = true;
}

LaunchRecord LaunchForFrames(const LaunchOptions& options)
{
    LaunchRecord record;
    memset(&record, 0, sizeof(record));
    record.PeakRssKiB = -1;
    // Xvfb reports every display number it finds taken on its way to a free
    // one; those lines say nothing about the run, so its output is dropped.
    fflush(stderr);
    int savedError = dup(2);
    int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0) dup2(quiet, 2);
    PrivateXvfb server;
    b32 started = StartPrivateXvfb(&server);
    if (savedError >= 0) dup2(savedError, 2);
    if (savedError >= 0) close(savedError);
    if (quiet >= 0) close(quiet);
    if (!started)
    {
        Fail(&record, "cannot start Xvfb (package xvfb; Xvfb -displayfd 1 shows why)");
        return record;
    }
    RunProgram(options, &record);
    StopPrivateXvfb(&server);
    return record;
}

void FreeLaunchRecord(LaunchRecord* record)
{
    free(record->Swaps);
    record->Swaps = nullptr;
    record->SwapCount = 0;
}
