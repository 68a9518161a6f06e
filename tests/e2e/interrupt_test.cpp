// SIGINT and SIGTERM to the real program: with a light output they close the
// window as its close box does, so that the program ends its E1.31 streams
// and exits with 0; without an option they end it at once, as they always
// did. The program runs in a network namespace of the test's own, with a
// receiver of the test's on 127.0.0.1.
#include "tests/e2e/e2e_support.h"
#include "tools/testing/private_network.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

class InterruptRun : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char why[256];
        if (!EnterPrivateNetwork(why, sizeof(why))) GTEST_SKIP() << why;
        ASSERT_TRUE(LoadE2eProgram(&Program));
        if (Program.LauncherCount > 0) GTEST_SKIP() << "the signal would reach the launcher, " << Program.Launcher[0];
        Receiver = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in where = {};
        where.sin_family = AF_INET;
        where.sin_port = htons(5568);
        inet_pton(AF_INET, "127.0.0.1", &where.sin_addr);
        ASSERT_EQ(bind(Receiver, (sockaddr*)&where, sizeof(where)), 0);
    }

    void TearDown() override
    {
        EndCapture(&Session);
        if (Receiver >= 0) close(Receiver);
    }

    // The options bytes of the packets received so far.
    std::vector<uint8_t> Options()
    {
        uint8_t packet[700];
        ssize_t got;
        while ((got = recv(Receiver, packet, sizeof(packet), 0)) > 0)
            if (got > 112) Received.push_back(packet[112]);
        return Received;
    }

    // Starts the program with `arguments`, presses "Sine" and, with an output,
    // waits until its packets arrive.
    void StartPlaying(std::vector<const char*> arguments)
    {
        CaptureOptions options = E2eCaptureOptions(Program);
        for (const char* argument : arguments) options.Arguments[options.ArgumentCount++] = argument;
        ASSERT_TRUE(StartCapture(&Session, options)) << CaptureErrors(&Session);
        float lineHeight = FontLineHeight(Program.FontPath.c_str());
        E2eRect sine = LibraryButtonRect(lineHeight, 0);
        ASSERT_TRUE(CaptureClick(&Session, (int)((sine.MinX + sine.MaxX) / 2), (int)((sine.MinY + sine.MaxY) / 2)));
        for (int waited = 0; !arguments.empty() && Options().empty() && waited < 5000; waited += 10) CaptureWait(10);
    }

    // Sends the signal and waits for the program to end; its exit code.
    int Interrupt(int signal)
    {
        kill(Session.Pid, signal);
        for (int waited = 0; CaptureIsRunning(&Session) && waited < 10000; waited += 5) CaptureWait(5);
        return CaptureIsRunning(&Session) ? -1 : Session.ExitCode;
    }

    E2eProgram Program;
    CaptureSession Session = {};
    int Receiver = -1;
    std::vector<uint8_t> Received;
};

TEST_F(InterruptRun, WithAnOutputAnInterruptEndsTheStreamsAsTheCloseBoxDoes)
{
    for (int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(strsignal(signal));
        Received.clear();
        ASSERT_NO_FATAL_FAILURE(StartPlaying({"--sacn=127.0.0.1"}));
        ASSERT_FALSE(Options().empty()) << "no packet arrived";
        EXPECT_EQ(Interrupt(signal), 0);
        std::vector<uint8_t> options = Options();
        ASSERT_GE(options.size(), 4u);
        // The data, then exactly three packets with Stream_Terminated.
        for (size_t i = 0; i < options.size(); i += 1)
            EXPECT_EQ(options[i], i + 3 < options.size() ? 0x00 : 0x40) << "packet " << i << " of " << options.size();
        EXPECT_STREQ(CaptureErrors(&Session), "");
        EndCapture(&Session);
    }
}

TEST_F(InterruptRun, WithoutAnOptionAnInterruptEndsTheProgramAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartPlaying({}));
    EXPECT_EQ(Interrupt(SIGTERM), 128 + SIGTERM);
    EXPECT_TRUE(Options().empty());
}
