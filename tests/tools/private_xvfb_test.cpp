// The private X server of the tests: stopping it always ends, even when the
// server does not answer SIGTERM.
#include "tools/testing/private_xvfb.h"

#include <gtest/gtest.h>

#include <errno.h>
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
