// A library for LD_PRELOAD: timestamps every glXSwapBuffers of the process it
// is loaded into and writes the times to the file named by LUMARIND_SWAP_LOG,
// after LUMARIND_SWAP_COUNT swaps or at exit, whichever comes first.
#include "bench/frame/swap_log.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

// Xlib and GLX types stay out: a Display* and a GLXDrawable (an XID) are all
// the call carries, and C linkage matches on the name alone.
typedef void SwapBuffersFunction(void* display, unsigned long drawable);

static SwapRecord Records[SwapLogCapacity];
static u32 RecordCount;
static u32 WriteAfter; // 0: at exit only
static char LogPath[4096];
static b32 Written;
static SwapBuffersFunction* RealSwapBuffers;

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
    b32 whole = true;
    char line[96];
    for (u32 i = 0; i < RecordCount && whole; i += 1)
    {
        int length = snprintf(line, sizeof(line), "%lld %lld %lld\n", (long long)Records[i].EnterNs,
                              (long long)Records[i].ReturnNs, (long long)Records[i].CpuNs);
        whole = WriteAll(fd, line, (size_t)length);
    }
    whole = close(fd) == 0 && whole;
    if (whole) rename(partPath, LogPath);
    else unlink(partPath);
}

__attribute__((constructor)) static void ReadSettings()
{
    const char* path = getenv(SwapLogPathVariable);
    if (path && strlen(path) < sizeof(LogPath)) strcpy(LogPath, path);
    const char* count = getenv(SwapLogCountVariable);
    if (count)
    {
        char* end = nullptr;
        long value = strtol(count, &end, 10);
        // A count that does not parse or does not fit leaves the write for
        // the exit.
        if (end != count && *end == 0 && value > 0 && value <= SwapLogCapacity) WriteAfter = (u32)value;
    }
}

__attribute__((destructor)) static void WriteAtExit()
{
    if (!Written) WriteLog();
}

extern "C" __attribute__((visibility("default"))) void glXSwapBuffers(void* display, unsigned long drawable)
{
    s64 enter = ReadClock(CLOCK_MONOTONIC);
    if (!RealSwapBuffers) RealSwapBuffers = (SwapBuffersFunction*)dlsym(RTLD_NEXT, "glXSwapBuffers");
    if (RealSwapBuffers) RealSwapBuffers(display, drawable);
    if (Written || RecordCount >= SwapLogCapacity) return;

    SwapRecord* record = &Records[RecordCount];
    record->EnterNs = enter;
    record->ReturnNs = ReadClock(CLOCK_MONOTONIC);
    record->CpuNs = ReadClock(CLOCK_PROCESS_CPUTIME_ID);
    RecordCount += 1;
    if (RecordCount == WriteAfter) WriteLog();
}
