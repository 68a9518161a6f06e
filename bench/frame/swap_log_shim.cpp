// A library for LD_PRELOAD: timestamps every glXSwapBuffers of the process it
// is loaded into and writes the times to the file named by LUMARIND_SWAP_LOG,
// after LUMARIND_SWAP_COUNT swaps, LUMARIND_SWAP_SECONDS after the first swap
// or at exit, whichever comes first. Beside each swap it keeps when the
// swapping thread last woke from its pacing sleep, and how many non-blocking
// sends went out or would have waited; and it notes the process's first
// XOpenDisplay. It only watches: every call is passed on unchanged.
#include "bench/frame/swap_log.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

// Xlib and GLX types stay out: a Display* and a GLXDrawable (an XID) are all
// the call carries, and C linkage matches on the name alone.
typedef void SwapBuffersFunction(void* display, unsigned long drawable);
typedef void* OpenDisplayFunction(const char* name);
typedef int NanosleepFunction(const timespec* wait, timespec* left);
typedef int ClockNanosleepFunction(clockid_t clock, int flags, const timespec* wait, timespec* left);
typedef int YieldFunction();
typedef ssize_t SendFunction(int fd, const void* data, size_t size, int flags);
typedef ssize_t SendToFunction(int fd, const void* data, size_t size, int flags, const sockaddr* to, socklen_t toSize);

static SwapRecord Records[SwapLogCapacity];
static u32 RecordCount;
static u32 WriteAfter;   // 0: no count
static s64 WriteAfterNs; // 0: no time limit
static char LogPath[4096];
static b32 Written;
static s64 DisplayOpenedNs; // 0 until the first XOpenDisplay
static s64 LastWokeNs;      // the swapping thread's last return from a sleep since the last swap
static s64 SendsDone, SendsRefused;
static thread_local b32 IsSwapThread;

template <typename Function> static Function* Next(Function** cached, const char* name)
{
    if (!*cached) *cached = (Function*)dlsym(RTLD_NEXT, name);
    return *cached;
}

static s64 ReadClock(clockid_t clock)
{
    timespec now = {};
    clock_gettime(clock, &now);
    return (s64)now.tv_sec * 1000000000ll + (s64)now.tv_nsec;
}

static b32 WriteAll(int fd, const char* bytes, size_t size)
{
    while (size > 0)
    {
        ssize_t wrote = write(fd, bytes, size);
        if (wrote <= 0) return false;
        bytes += wrote;
        size -= (size_t)wrote;
    }
    return true;
}

// Written beside the target and renamed onto it, so that a reader that sees
// the file sees all of it.
static void WriteLog()
{
    Written = true;
    if (!LogPath[0]) return;
    char partPath[sizeof(LogPath) + 8];
    snprintf(partPath, sizeof(partPath), "%s.part", LogPath);
    int fd = open(partPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[160];
    b32 whole = true;
    if (DisplayOpenedNs)
    {
        int length = snprintf(line, sizeof(line), SwapLogDisplayFormat, (long long)DisplayOpenedNs);
        whole = WriteAll(fd, line, (size_t)length);
    }
    for (u32 i = 0; i < RecordCount && whole; i += 1)
    {
        const SwapRecord& r = Records[i];
        int length =
            snprintf(line, sizeof(line), "%lld %lld %lld %lld %lld %lld\n", (long long)r.EnterNs, (long long)r.ReturnNs,
                     (long long)r.CpuNs, (long long)r.WokeNs, (long long)r.SendsDone, (long long)r.SendsRefused);
        whole = WriteAll(fd, line, (size_t)length);
    }
    whole = close(fd) == 0 && whole;
    if (whole) rename(partPath, LogPath);
    else unlink(partPath);
}

static long ReadPositive(const char* variable, long most)
{
    const char* text = getenv(variable);
    if (!text) return 0;
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    // A value that does not parse or does not fit leaves the write for the exit.
    return end != text && *end == 0 && value > 0 && value <= most ? value : 0;
}

__attribute__((constructor)) static void ReadSettings()
{
    const char* path = getenv(SwapLogPathVariable);
    if (path && strlen(path) < sizeof(LogPath)) strcpy(LogPath, path);
    WriteAfter = (u32)ReadPositive(SwapLogCountVariable, SwapLogCapacity);
    WriteAfterNs = (s64)ReadPositive(SwapLogSecondsVariable, 1000000) * 1000000000ll;
}

__attribute__((destructor)) static void WriteAtExit()
{
    if (!Written) WriteLog();
}

extern "C" __attribute__((visibility("default"))) void glXSwapBuffers(void* display, unsigned long drawable)
{
    static SwapBuffersFunction* real;
    s64 enter = ReadClock(CLOCK_MONOTONIC);
    IsSwapThread = true;
    if (Next(&real, "glXSwapBuffers")) real(display, drawable);
    s64 woke = LastWokeNs;
    LastWokeNs = 0;
    if (Written || RecordCount >= SwapLogCapacity) return;

    SwapRecord* record = &Records[RecordCount];
    record->EnterNs = enter;
    record->ReturnNs = ReadClock(CLOCK_MONOTONIC);
    record->CpuNs = ReadClock(CLOCK_PROCESS_CPUTIME_ID);
    record->WokeNs = woke;
    record->SendsDone = __atomic_load_n(&SendsDone, __ATOMIC_RELAXED);
    record->SendsRefused = __atomic_load_n(&SendsRefused, __ATOMIC_RELAXED);
    RecordCount += 1;
    b32 late = WriteAfterNs > 0 && enter - Records[0].EnterNs >= WriteAfterNs;
    if (RecordCount == WriteAfter || late) WriteLog();
}

extern "C" __attribute__((visibility("default"))) void* XOpenDisplay(const char* name)
{
    static OpenDisplayFunction* real;
    if (!DisplayOpenedNs) DisplayOpenedNs = ReadClock(CLOCK_MONOTONIC);
    return Next(&real, "XOpenDisplay") ? real(name) : nullptr;
}

//~ The pacing's sleeps, on the swapping thread only

static void NoteWake()
{
    if (IsSwapThread) LastWokeNs = ReadClock(CLOCK_MONOTONIC);
}

extern "C" __attribute__((visibility("default"))) int nanosleep(const timespec* wait, timespec* left)
{
    static NanosleepFunction* real;
    int result = Next(&real, "nanosleep") ? real(wait, left) : (errno = ENOSYS, -1);
    NoteWake();
    return result;
}

extern "C" __attribute__((visibility("default"))) int clock_nanosleep(clockid_t clock, int flags, const timespec* wait,
                                                                      timespec* left)
{
    static ClockNanosleepFunction* real;
    int result = Next(&real, "clock_nanosleep") ? real(clock, flags, wait, left) : ENOSYS;
    NoteWake();
    return result;
}

extern "C" __attribute__((visibility("default"))) int sched_yield()
{
    static YieldFunction* real;
    int result = Next(&real, "sched_yield") ? real() : 0;
    NoteWake();
    return result;
}

//~ Non-blocking sends: the light output's datagrams

// The program counts a datagram as dropped when its socket would have waited
// or had no buffer (or the call was interrupted); the same here.
static void CountSend(int flags, ssize_t sent)
{
    if (!(flags & MSG_DONTWAIT)) return;
    int error = errno;
    if (sent >= 0) __atomic_add_fetch(&SendsDone, 1, __ATOMIC_RELAXED);
    else if (error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS || error == EINTR)
        __atomic_add_fetch(&SendsRefused, 1, __ATOMIC_RELAXED);
    errno = error;
}

extern "C" __attribute__((visibility("default"))) ssize_t send(int fd, const void* data, size_t size, int flags)
{
    static SendFunction* real;
    ssize_t sent = Next(&real, "send") ? real(fd, data, size, flags) : (errno = ENOSYS, -1);
    CountSend(flags, sent);
    return sent;
}

extern "C" __attribute__((visibility("default"))) ssize_t sendto(int fd, const void* data, size_t size, int flags,
                                                                 const sockaddr* to, socklen_t toSize)
{
    static SendToFunction* real;
    ssize_t sent = Next(&real, "sendto") ? real(fd, data, size, flags, to, toSize) : (errno = ENOSYS, -1);
    CountSend(flags, sent);
    return sent;
}
