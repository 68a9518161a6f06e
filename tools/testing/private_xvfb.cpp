#include "tools/testing/private_xvfb.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// The display number is picked here, not by the server (-displayfd alone):
// the server takes the first number whose sockets are free, and in a network
// namespace of a test's own the abstract sockets are that namespace's, so
// every server started in one would take :0, share its socket file and
// compile its keymap into the same file (/tmp/server-0.xkm), which fails now
// and then when two start at once. A number is ours while we hold a lock on
// its file; one with another server's lock or socket file is passed over.
enum
{
    FirstDisplay = PrivateXvfbFirstDisplay,
    DisplayCount = PrivateXvfbDisplayCount,
    StartTries = 8
};

// Looks from the number `first` places past FirstDisplay onwards.
static int TakeDisplayNumber(int first, int* lockFd)
{
    for (int i = 0; i < DisplayCount; i += 1)
    {
        int display = FirstDisplay + (first + i) % DisplayCount;
        char path[64];
        snprintf(path, sizeof(path), "/tmp/.X%d-lock", display);
        if (access(path, F_OK) == 0) continue;
        snprintf(path, sizeof(path), "/tmp/.X11-unix/X%d", display);
        if (access(path, F_OK) == 0) continue;
        snprintf(path, sizeof(path), "/tmp/.lumarind-xvfb-%d.lock", display);
        int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        {
            close(fd);
            continue;
        }
        *lockFd = fd;
        return display;
    }
    return -1;
}

// Why the server ended, for a start that failed: the line after its
// "Fatal server error:", or else its last line of output.
static void PrintServerReason(int log, int display)
{
    char text[8192];
    ssize_t got = pread(log, text, sizeof(text) - 1, 0);
    if (got <= 0) return;
    text[got] = 0;
    const char* reason = strstr(text, "Fatal server error:\n");
    if (reason) reason += strlen("Fatal server error:\n");
    else
    {
        while (got > 0 && (text[got - 1] == '\n' || text[got - 1] == ' ')) text[--got] = 0;
        const char* last = strrchr(text, '\n');
        reason = last ? last + 1 : text;
    }
    if (strncmp(reason, "(EE) ", 5) == 0) reason += 5;
    int length = (int)strcspn(reason, "\n");
    // Its fatal line runs into the next "(EE)".
    const char* next = strstr(reason, "(EE)");
    if (next && next - reason < length) length = (int)(next - reason);
    fprintf(stderr, "Xvfb :%d ended before it reported a display: %.*s\n", display, length, reason);
}

// Starts Xvfb on `display` and returns the number it reports, "" when it
// did not start.
static bool StartXvfbOn(int display, int width, int height, pid_t* serverPid, char* number, size_t numberSize)
{
    int fds[2];
    if (pipe(fds) != 0)
    {
        fprintf(stderr, "Xvfb: cannot make a pipe: %s\n", strerror(errno));
        return false;
    }
    // The server's start-up chatter is not the test's output, but its last
    // line says why a start failed; it goes to a file that only we can find.
    char logPath[] = "/tmp/lumarind-xvfb-XXXXXX";
    int log = mkostemp(logPath, O_CLOEXEC);
    if (log >= 0) unlink(logPath);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0)
    {
        fprintf(stderr, "Xvfb: cannot fork: %s\n", strerror(errno));
        close(fds[0]);
        close(fds[1]);
        if (log >= 0) close(log);
        return false;
    }
    if (pid == 0)
    {
        // The server must not outlive the test that started it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);
        close(fds[0]);
        char fd[16], screen[32], name[16];
        snprintf(fd, sizeof(fd), "%d", fds[1]);
        snprintf(screen, sizeof(screen), "%dx%dx24", width, height);
        snprintf(name, sizeof(name), ":%d", display);
        int saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
        int quiet = log >= 0 ? log : open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, 2);
        execlp("Xvfb", "Xvfb", name, "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", screen, "+extension", "GLX",
               "-noreset", (char*)0);
        dprintf(saved >= 0 ? saved : 2, "Xvfb: cannot run Xvfb: %s (package xvfb)\n", strerror(errno));
        _exit(127);
    }
    close(fds[1]);
    size_t length = 0;
    while (length + 1 < numberSize)
    {
        ssize_t got = read(fds[0], number + length, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || number[length] == '\n') break;
        length += 1;
    }
    close(fds[0]);
    number[length] = 0;
    *serverPid = pid;
    if (length == 0 && log >= 0) PrintServerReason(log, display);
    if (log >= 0) close(log);
    return length > 0;
}

bool StartPrivateXvfb(PrivateXvfb* server, int width, int height)
{
    memset(server, 0, sizeof(*server));
    server->LockFd = -1;
    // A number may still be taken where we cannot see it: a server in a
    // root of its own /tmp (the clean-room check's) whose abstract socket
    // is in this network namespace. Then the numbers after it are tried,
    // not the same one again.
    int first = (int)(getpid() % DisplayCount);
    for (int attempt = 0; attempt < StartTries; attempt += 1)
    {
        int lockFd = -1;
        int display = TakeDisplayNumber(first, &lockFd);
        if (display < 0) break;
        first = (display - FirstDisplay + 1) % DisplayCount;
        pid_t pid = 0;
        char number[16] = {};
        if (StartXvfbOn(display, width, height, &pid, number, sizeof(number)))
        {
            server->Pid = pid;
            server->LockFd = lockFd;
            snprintf(server->Display, sizeof(server->Display), ":%s", number);
            setenv("DISPLAY", server->Display, 1);
            return true;
        }
        PrivateXvfb failed = {};
        failed.Pid = pid;
        failed.LockFd = lockFd;
        StopPrivateXvfb(&failed);
        if (pid <= 0) break; // no pipe or no fork: another number will not help
    }
    fprintf(stderr, "Xvfb: the server did not start or did not report a display (is the package xvfb installed?)\n");
    return false;
}

// Collects the server's exit; true once it has ended (or was never ours).
static bool ReapServer(pid_t pid, bool block)
{
    pid_t got;
    do
    {
        got = waitpid(pid, nullptr, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    return got == pid || (got < 0 && errno == ECHILD);
}

void StopPrivateXvfb(PrivateXvfb* server, int graceMilliseconds)
{
    if (server->Pid <= 0)
    {
        if (server->LockFd > 0) close(server->LockFd);
        server->LockFd = -1;
        return;
    }
    // A server that misses or ignores SIGTERM (under load a signal has been
    // seen to go unanswered) must not hold the test: it gets SIGKILL.
    kill(server->Pid, SIGTERM);
    bool ended = false;
    for (int waited = 0; !ended && waited < graceMilliseconds; waited += 10)
    {
        ended = ReapServer(server->Pid, false);
        if (!ended) usleep(10000);
    }
    if (!ended)
    {
        fprintf(stderr, "Xvfb: the server %d did not end within %d ms of SIGTERM; killing it\n", (int)server->Pid,
                graceMilliseconds);
        kill(server->Pid, SIGKILL);
        ReapServer(server->Pid, true);
    }
    server->Pid = 0;
    // The number is free again once its server is gone.
    if (server->LockFd > 0) close(server->LockFd);
    server->LockFd = -1;
}
