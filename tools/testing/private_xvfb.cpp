#include "tools/testing/private_xvfb.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

bool StartPrivateXvfb(PrivateXvfb* server, int width, int height)
{
    memset(server, 0, sizeof(*server));
    int fds[2];
    if (pipe(fds) != 0)
    {
        fprintf(stderr, "Xvfb: cannot make a pipe: %s\n", strerror(errno));
        return false;
    }
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0)
    {
        fprintf(stderr, "Xvfb: cannot fork: %s\n", strerror(errno));
        return false;
    }
    if (pid == 0)
    {
        // The server must not outlive the test that started it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);
        close(fds[0]);
        char fd[16], screen[32];
        snprintf(fd, sizeof(fd), "%d", fds[1]);
        snprintf(screen, sizeof(screen), "%dx%dx24", width, height);
        // Xvfb reports every display it finds taken while it picks a free one;
        // that chatter is not the test's output.
        int saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", screen, "+extension", "GLX",
               "-noreset", (char*)0);
        dprintf(saved >= 0 ? saved : 2, "Xvfb: cannot run Xvfb: %s (package xvfb)\n", strerror(errno));
        _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    size_t length = 0;
    while (length + 1 < sizeof(number))
    {
        ssize_t got = read(fds[0], number + length, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || number[length] == '\n') break;
        length += 1;
    }
    close(fds[0]);
    number[length] = 0;
    if (length == 0)
    {
        fprintf(stderr,
                "Xvfb: the server did not start or did not report a display (is the package xvfb installed?)\n");
        PrivateXvfb failed = {};
        failed.Pid = pid;
        StopPrivateXvfb(&failed);
        return false;
    }
    server->Pid = pid;
    snprintf(server->Display, sizeof(server->Display), ":%s", number);
    setenv("DISPLAY", server->Display, 1);
    return true;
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
    if (server->Pid <= 0) return;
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
}
