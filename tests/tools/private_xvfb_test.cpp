// The private X server of the tests: stopping it always ends, even when the
// server does not answer SIGTERM.
#include "tools/testing/private_xvfb.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <string>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// A stand-in server that ignores SIGTERM, as one that missed the signal.
static pid_t StartDeafServer()
{
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0)
    {
        // Gone with the test, whatever becomes of it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        signal(SIGTERM, SIG_IGN);
        char byte = 1;
        (void)!write(ready[1], &byte, 1);
        for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    // Once the byte is in, SIGTERM is ignored.
    (void)!read(ready[0], &byte, 1);
    close(ready[0]);
    return pid;
}

TEST(PrivateXvfb, StopEndsAServerThatIgnoresSigterm)
{
    PrivateXvfb server = {};
    server.Pid = StartDeafServer();
    ASSERT_GT(server.Pid, 0);
    pid_t pid = server.Pid;
    // Without the bounded wait this never returns and the test times out.
    StopPrivateXvfb(&server, 200);
    EXPECT_EQ(server.Pid, 0);
    // Gone and reaped: no such child is left.
    errno = 0;
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(PrivateXvfb, StartsAndStopsARealServer)
{
    PrivateXvfb server = {};
    ASSERT_TRUE(StartPrivateXvfb(&server, 64, 64));
    EXPECT_EQ(server.Display[0], ':');
    pid_t pid = server.Pid;
    StopPrivateXvfb(&server);
    EXPECT_EQ(server.Pid, 0);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
}

// A server that cannot start (no screen of 0 by 0 pixels) is reported with
// the server's own last line, which is what tells a failed start apart.
TEST(PrivateXvfb, AStartThatFailsSaysWhatTheServerSaid)
{
    PrivateXvfb server = {};
    ::testing::internal::CaptureStderr();
    bool started = StartPrivateXvfb(&server, 0, 0);
    std::string said = ::testing::internal::GetCapturedStderr();
    if (started) StopPrivateXvfb(&server);
    ASSERT_FALSE(started);
    EXPECT_NE(said.find("ended before it reported a display: "), std::string::npos) << said;
    EXPECT_NE(said.find("the server did not start"), std::string::npos) << said;
}

// Whether an X server listens on `display`'s abstract socket in this
// network namespace, where a server of another /tmp leaves no file to see.
static bool AbstractSocketListens(int display)
{
    char name[64];
    snprintf(name, sizeof(name), "@/tmp/.X11-unix/X%d\n", display);
    FILE* table = fopen("/proc/net/unix", "r");
    if (!table) return false;
    char line[512];
    bool found = false;
    while (!found && fgets(line, sizeof(line), table)) found = strstr(line, name) != nullptr;
    fclose(table);
    return found;
}

// The clean-room check runs its servers in roots of their own /tmp but in
// this network namespace: the number a test tries first may be taken where
// its files cannot show it. The start moves on to the numbers after it.
TEST(PrivateXvfb, ANumberTakenInAnotherTmpIsPassedOver)
{
    if (geteuid() != 0) GTEST_SKIP() << "a mount namespace of its own needs root";
    int display = PrivateXvfbFirstDisplay + (int)(getpid() % PrivateXvfbDisplayCount);
    pid_t other = fork();
    if (other == 0)
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        char script[160];
        snprintf(script, sizeof(script), "mount -t tmpfs tmp /tmp && exec Xvfb :%d -nolisten tcp", display);
        execlp("unshare", "unshare", "--mount", "sh", "-c", script, (char*)0);
        _exit(127);
    }
    ASSERT_GT(other, 0);
    PrivateXvfb blocker = {};
    blocker.Pid = other;
    blocker.LockFd = -1;
    for (int i = 0; i < 500 && !AbstractSocketListens(display); i += 1)
    {
        timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    ASSERT_TRUE(AbstractSocketListens(display)) << "the other server on :" << display << " did not start";

    PrivateXvfb server = {};
    bool started = StartPrivateXvfb(&server, 64, 64);
    char taken[32];
    snprintf(taken, sizeof(taken), ":%d", display);
    if (started)
    {
        EXPECT_STRNE(server.Display, taken);
    }
    StopPrivateXvfb(&server);
    StopPrivateXvfb(&blocker);
    EXPECT_TRUE(started);
}
