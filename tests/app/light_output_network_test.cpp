// The light output on the real sockets, in a network namespace that the test
// makes for itself: a host with nothing listening costs one line, and one
// more when packets flow again; a link that goes down and comes back, the
// same; a name whose first address refuses moves on to the next.
#include "app/light_output.h"
#include "tools/testing/private_network.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

class LightOutputNetwork : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char why[256];
        if (!EnterPrivateNetwork(why, sizeof(why))) GTEST_SKIP() << why;
        InitMemoryArena(&Arena, 4 * 1024 * 1024);
        Lights.resize(60);
        Model.LightCount = 60;
        Model.Lights = Lights.data();
    }

    void TearDown() override
    {
        StopLightSender(&Output);
        for (ProtocolOutput& out : Output.Outputs)
            for (s32 i = 0; i < out.DestinationCount; i += 1) CloseDatagramDestination(&out.Destinations[i]);
        free(Arena.Base);
    }

    void Open(const char* option)
    {
        char name[] = "lumarind";
        std::string word = option;
        char* words[] = {name, word.data(), nullptr};
        CommandLine line;
        ParseCommandLine(2, words, &line);
        ASSERT_EQ(line.Action, CommandLine_Run) << line.Problem;
        memset(&Output, 0, sizeof(Output));
        char problem[512] = "";
        ASSERT_TRUE(ResolveLightOutputs(&line, &Output, problem, sizeof(problem))) << problem;
        OpenLightOutput(&Output, Model.LightCount, &Arena);
    }

    // Frames of changing colours, 1/60 s apart; returns what went to
    // standard error meanwhile.
    std::string Frames(s32 count)
    {
        testing::internal::CaptureStderr();
        for (s32 i = 0; i < count; i += 1)
        {
            Frame += 1;
            FinishLightOutput(&Output); // the sender reads the colours until then
            for (Led& light : Lights) light.Color = {(f32)(Frame % 200) / 255.0f, 0, 1, 1};
            SendLightOutput(&Output, &Model, Frame / 60.0);
        }
        FinishLightOutput(&Output);
        return testing::internal::GetCapturedStderr();
    }

    MemoryArena Arena = {};
    std::vector<Led> Lights;
    Sculpture Model = {};
    LightOutput Output = {};
    s32 Frame = 0;
};

// A receiver of the test's own on the host's port.
static int Listen(int family, const char* address)
{
    int fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_storage where = {};
    socklen_t size = sizeof(sockaddr_in);
    if (family == AF_INET)
    {
        sockaddr_in* ipv4 = (sockaddr_in*)&where;
        ipv4->sin_family = AF_INET;
        ipv4->sin_port = htons(5568);
        inet_pton(AF_INET, address, &ipv4->sin_addr);
    }
    else
    {
        sockaddr_in6* ipv6 = (sockaddr_in6*)&where;
        ipv6->sin6_family = AF_INET6;
        ipv6->sin6_port = htons(5568);
        inet_pton(AF_INET6, address, &ipv6->sin6_addr);
        size = sizeof(sockaddr_in6);
    }
    EXPECT_EQ(bind(fd, (sockaddr*)&where, size), 0);
    return fd;
}

static s32 Drain(int fd)
{
    s32 count = 0;
    u8 buffer[700];
    while (recv(fd, buffer, sizeof(buffer), 0) > 0) count += 1;
    return count;
}

TEST_F(LightOutputNetwork, NothingListeningCostsOneLineAndListeningAgainOneMore)
{
    Open("--sacn=127.0.0.1");
    std::string refused = "Lumarind: sACN to 127.0.0.1: " + std::string(strerror(ECONNREFUSED)) + "; still trying\n";
    EXPECT_EQ(Frames(60), refused);
    EXPECT_EQ(Output.Outputs[LightProtocol_Sacn].PacketsFailed, 30u) << "every other send is refused";

    int receiver = Listen(AF_INET, "127.0.0.1");
    EXPECT_EQ(Frames(60), "Lumarind: sACN to 127.0.0.1: sending again\n");
    EXPECT_GE(Drain(receiver), 59) << "every frame's packet, from the first after the refusals";
    EXPECT_EQ(Frames(60), "");
    close(receiver);
}

// ::1 is unreachable while the loopback is down (127.0.0.1 is not: its
// route is the local table's).
TEST_F(LightOutputNetwork, ALinkThatGoesDownAndComesBackCostsOneLineEachWay)
{
    Open("--sacn=::1");
    int receiver = Listen(AF_INET6, "::1");
    EXPECT_EQ(Frames(30), "");
    EXPECT_EQ(Drain(receiver), 30);

    ASSERT_TRUE(SetLoopbackUp(false));
    std::string errors = Frames(120);
    ASSERT_TRUE(SetLoopbackUp(true));
    EXPECT_EQ(errors, "Lumarind: sACN to ::1: " + std::string(strerror(ENETUNREACH)) + "; still trying\n");
    // The address comes back with the link; its route a moment later.
    usleep(100 * 1000);
    EXPECT_EQ(Frames(30), "Lumarind: sACN to ::1: sending again\n");
    EXPECT_GE(Drain(receiver), 27);
    close(receiver);
}

// The hosts file of a Debian desktop, which gives localhost as ::1 first
// and 127.0.0.1 second, and a receiver that listens on IPv4 alone, as most
// controllers do: the refusal of ::1 moves the output on to 127.0.0.1 with
// one line, and every packet from then on arrives. With nothing listening at
// all, one line more says that every address refused; a receiver that comes
// later gets the packets, with one line more.
TEST_F(LightOutputNetwork, ANameWhoseFirstAddressRefusesMovesOnToTheNext)
{
    char why[256];
    if (!UsePrivateHostsFile("127.0.0.1 localhost\n::1 localhost\n", why, sizeof(why))) GTEST_SKIP() << why;
    struct HostsTakenAway
    {
        ~HostsTakenAway() { EndPrivateHostsFile(); }
    } takenAway;
    Open("--sacn=localhost");
    ProtocolOutput* sacn = &Output.Outputs[LightProtocol_Sacn];
    ASSERT_EQ(sacn->HostAddressCount, 2);
    ASSERT_STREQ(sacn->HostAddresses[0].Text, "::1") << "the resolver's order on this machine";
    ASSERT_STREQ(sacn->HostAddresses[1].Text, "127.0.0.1");

    int receiver = Listen(AF_INET, "127.0.0.1");
    EXPECT_EQ(Frames(60), "Lumarind: sACN to localhost: ::1 refused; sending to 127.0.0.1\n");
    EXPECT_EQ(Drain(receiver), 58) << "every packet after the one ::1 refused and the send that said so";
    close(receiver);

    // Nothing listens anywhere now.
    EXPECT_EQ(Frames(60), "Lumarind: sACN to localhost: 127.0.0.1 refused; sending to ::1\n"
                          "Lumarind: sACN to localhost: every address refused (::1, 127.0.0.1); still trying\n");
    receiver = Listen(AF_INET, "127.0.0.1");
    EXPECT_EQ(Frames(60), "Lumarind: sACN to localhost: sending again to 127.0.0.1\n");
    EXPECT_GE(Drain(receiver), 50);
    EXPECT_EQ(Frames(60), "");
    EXPECT_EQ(Drain(receiver), 60) << "it stays with the address that takes its packets";
    close(receiver);
}

// A name of 599 characters is named by its first 58 bytes, "..." and its
// last 58, so that the line ends with what happened.
TEST_F(LightOutputNetwork, ALongNameIsShortenedInItsMiddleSoThatTheLineEndsWithWhatHappened)
{
    std::string name;
    for (int label = 0; label < 60; label += 1)
    {
        char text[16];
        snprintf(text, sizeof(text), "%sx%08d", label > 0 ? "." : "", label);
        name += text;
    }
    ASSERT_EQ(name.size(), 599u);
    std::string hosts = "::1 " + name + "\n127.0.0.1 " + name + "\n";
    char why[256];
    if (!UsePrivateHostsFile(hosts.c_str(), why, sizeof(why))) GTEST_SKIP() << why;
    struct HostsTakenAway
    {
        ~HostsTakenAway() { EndPrivateHostsFile(); }
    } takenAway;
    Open(("--sacn=" + name).c_str());
    ASSERT_EQ(Output.Outputs[LightProtocol_Sacn].HostAddressCount, 2);
    int receiver = Listen(AF_INET, "127.0.0.1");
    std::string shown = name.substr(0, 58) + "..." + name.substr(name.size() - 58);
    EXPECT_EQ(Frames(10), "Lumarind: sACN to " + shown + ": ::1 refused; sending to 127.0.0.1\n");
    close(receiver);
}
