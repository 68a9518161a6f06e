// Clock, sleep and the native file calls on POSIX: CLOCK_MONOTONIC in
// nanoseconds, nanosleep, open/fstat/read of a whole file, the standard
// streams at start-up, the console line, the program's arguments (main's
// own) and random bytes (getrandom).
#include "platform/posix_system.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

//~ Process start-up

void PrepareProcessStreams()
{
    // A stream closed at launch (`lumarind >&-`) would hand its number to the
    // next file opened, the X connection, and the console line would be
    // written into that connection.
    for (int stream = 0; stream <= 2; stream += 1)
    {
        if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
        int null = open("/dev/null", stream == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != stream)
        {
            dup2(null, stream);
            close(null);
        }
    }
    // A reader of standard output that has gone away makes the write fail
    // (EPIPE) instead of ending the program; the line is dropped.
    signal(SIGPIPE, SIG_IGN);
}

void WriteConsoleLine(const char* line, u32 length)
{
    // The frames must not wait for the console: a terminal paused with
    // Ctrl+S or a pipe that nobody reads would block the write. Standard
    // output may be a terminal that other processes share, so its blocking
    // mode stays as it is; a line is written only when the stream can take
    // it now, and is dropped otherwise. A line is far shorter than PIPE_BUF,
    // so a pipe that reports room takes all of it.
    pollfd out = {STDOUT_FILENO, POLLOUT, 0};
    if (poll(&out, 1, 0) != 1 || (out.revents & (POLLERR | POLLHUP | POLLNVAL)) || !(out.revents & POLLOUT)) return;
    ssize_t written = write(STDOUT_FILENO, line, length);
    (void)written; // a failed or short write drops the line (or its rest)
}

//~ Interrupts

static volatile sig_atomic_t Interrupted;

static void NoteInterrupt(int) { Interrupted = 1; }

void NoteInterrupts()
{
    struct sigaction action = {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    // Calls under way go on: the frame that takes the note ends the loop.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

b32 TakeInterrupt()
{
    if (!Interrupted) return false;
    Interrupted = 0;
    return true;
}

//~ The program's arguments and random bytes

void ReadProgramArguments(int mainCount, char** mainWords, int* count, char*** words)
{
    *count = mainCount;
    *words = mainWords;
}

// getrandom: the kernel's generator, which waits only until it is first
// seeded at boot.
b32 ReadSystemRandom(u8* buffer, u32 size)
{
    u32 filled = 0;
    while (filled < size)
    {
        ssize_t got = getrandom(buffer + filled, size - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        filled += (u32)got;
    }
    return true;
}

void EndProcess(s32 exitCode) { exit(exitCode); }

//~ Clock and sleep

s64 GetClockTicks()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (s64)now.tv_sec * 1000000000ll + (s64)now.tv_nsec;
}

s64 GetClockFrequency() { return 1000000000; }

void SleepMilliseconds(s32 milliseconds)
{
    if (milliseconds <= 0)
    {
        // Sleep(0) gives up the rest of the time slice.
        sched_yield();
        return;
    }
    timespec wait = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000l};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR)
    {
    }
}

//~ Program paths

// The folder two levels above the executable (<prefix> of <prefix>/bin/x).
static b32 ReadProgramPrefix(char* buffer, u32 bufferSize)
{
    char executable[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    if (length <= 0) return false;
    executable[length] = 0;
    for (s32 level = 0; level < 2; level += 1)
    {
        char* slash = strrchr(executable, '/');
        if (!slash) return false;
        *slash = 0;
    }
    size_t prefixLength = strlen(executable);
    if (prefixLength + 1 > bufferSize) return false;
    memcpy(buffer, executable, prefixLength + 1);
    return true;
}

b32 ResolveProgramPath(const char* path, char* buffer, u32 bufferSize)
{
    if (!path || !buffer || bufferSize == 0) return false;
    b32 programPath = (path[0] == 'P' || path[0] == 'p') && path[1] == ':' && path[2] == '\\';
    if (!programPath)
    {
        size_t length = strlen(path);
        if (length + 1 > bufferSize) return false;
        memcpy(buffer, path, length + 1);
        return true;
    }

    if (!ReadProgramPrefix(buffer, bufferSize)) return false;
    static const char DataRoot[] = "/share/lumarind/";
    size_t used = strlen(buffer);
    const char* rest = path + 3;
    size_t restLength = strlen(rest);
    if (used + sizeof(DataRoot) - 1 + restLength + 1 > bufferSize) return false;
    memcpy(buffer + used, DataRoot, sizeof(DataRoot) - 1);
    used += sizeof(DataRoot) - 1;
    for (size_t i = 0; i < restLength; i += 1) buffer[used + i] = rest[i] == '\\' ? '/' : rest[i];
    buffer[used + restLength] = 0;
    return true;
}

//~ Files

void FindProgramPlaces(const char* path, ProgramPlaces* places)
{
    // "P:\" already leads to the data root here: there is no second place.
    places->Count = 1;
    if (!ResolveProgramPath(path, places->Paths[0], sizeof(places->Paths[0])))
    {
        snprintf(places->Paths[0], sizeof(places->Paths[0]), "%s", path ? path : "");
    }
}

void DescribeSystemError(s32 error, char* buffer, u32 bufferSize)
{
    snprintf(buffer, bufferSize, "%s", strerror(error));
}

// Records why the open failed, for the user's line; closes what was opened.
static b32 FailOpen(OpenedFile* file, FileProblem problem, int error, int descriptor = -1)
{
    if (descriptor >= 0) close(descriptor);
    file->Problem = problem;
    file->SystemError = error;
    return false;
}

b32 OpenFileForRead(const char* path, OpenedFile* file)
{
    char resolved[PATH_MAX];
    if (!ResolveProgramPath(path, resolved, sizeof(resolved)))
        return FailOpen(file, FileProblem_Unreadable, ENAMETOOLONG);
    // Opening a FIFO, a device or a socket may wait for good (a FIFO until a
    // writer comes): the open must not block, and only a regular file is read.
    int descriptor = open(resolved, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
    {
        b32 missing = errno == ENOENT || errno == ENOTDIR;
        return FailOpen(file, missing ? FileProblem_NotFound : FileProblem_Unreadable, missing ? 0 : errno);
    }
    struct stat status = {};
    // Only regular files have a size to read; a directory or a pipe does not.
    if (fstat(descriptor, &status) != 0) return FailOpen(file, FileProblem_Unreadable, errno, descriptor);
    if (!S_ISREG(status.st_mode)) return FailOpen(file, FileProblem_NotRegular, 0, descriptor);
    if (status.st_size < 0 || (u64)status.st_size > 0xFFFFFFFFull)
        return FailOpen(file, FileProblem_TooLarge, 0, descriptor);
    // A regular file reads the same either way; the read is a plain one.
    int flags = fcntl(descriptor, F_GETFL);
    if (flags != -1) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    file->Size = (u32)status.st_size;
    file->Handle = descriptor;
    return true;
}

b32 ReadFileContents(OpenedFile file, FileContents* contents)
{
    // read() may return less than asked; keep going until the whole size is
    // in, which is the POSIX form of one complete read.
    u32 total = 0;
    while (total < file.Size)
    {
        ssize_t got = read((int)file.Handle, contents->Data + total, file.Size - total);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0)
        {
            // A file that ends before its size has no error number.
            contents->Problem = FileProblem_Unreadable;
            contents->SystemError = got < 0 ? errno : 0;
            return false;
        }
        total += (u32)got;
    }
    contents->Size = file.Size;
    return true;
}

void CloseOpenedFile(OpenedFile file) { close((int)file.Handle); }
