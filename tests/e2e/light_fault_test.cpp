// The light output when the network fails it: a destination with nothing
// listening, a multicast group with no route, the link taken down for two
// seconds and brought back. Each costs one line on standard error when it
// starts and one when packets flow again, the packets come back, and the
// preview goes on at its pace meanwhile. A name whose first address refuses
// reaches its receiver at the next; an IPv6 group given as the host is sent
// to.
#include "tests/e2e/light_run.h"
#include "tools/testing/private_network.h"

#include <arpa/inet.h>
#include <errno.h>
#include <net/if.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

enum LightFaultKind
{
    LightFault_Refused,  // nothing listens at the destination until OLA starts
    LightFault_NoRoute,  // no route for the multicast groups until one is added
    LightFault_LinkDown, // the receiver link goes down for two seconds
};

struct LightFault
{
    const char* Name;
    const LightOutput* Output;
    LightFaultKind Kind;
    int Error; // what the system says, on Linux
};

static void PrintTo(const LightFault& fault, std::ostream* out) { *out << fault.Name; }

class LightFaults : public LightRun, public ::testing::WithParamInterface<LightFault>
{
  protected:
    // Waits until standard error holds `count` lines; false after 10 s.
    bool WaitForErrorLines(int count)
    {
        for (int waited = 0; waited < 10000; waited += 20)
        {
            std::string errors = ProgramErrors();
            if (std::count(errors.begin(), errors.end(), '\n') >= count) return true;
            CaptureWait(20);
        }
        return false;
    }
};

static double PerSecond(int frames, int64_t fromNs, int64_t toNs) { return frames / ((double)(toNs - fromNs) / 1e9); }

TEST_P(LightFaults, CostOneLineEachWayAndThePreviewKeepsItsPace)
{
    const LightFault& fault = GetParam();
    const LightOutput& output = *fault.Output;
    ChecksOwnErrors = true;
    MakeLinks(fault.Kind != LightFault_NoRoute);
    if (fault.Kind != LightFault_Refused) StartOla(output);
    StartCaptureOfTheWire();
    StartProgram(output);
    if (HasFatalFailure()) return;
    // Sine changes the colours most frames: a packet nearly every frame.
    PressLibrary(0);

    int64_t faultStart = 0;
    std::string error;
    if (fault.Kind == LightFault_LinkDown)
    {
        ASSERT_TRUE(WaitForOlaUpdates(&Reader, output.Universe, 5, 10000)) << OlaLog(Daemon);
        faultStart = MonotonicNanoseconds();
        ASSERT_TRUE(SetLinkUp(ReceiverLinkName, false, &error)) << error;
        CaptureWait(2000);
        ASSERT_TRUE(SetLinkUp(ReceiverLinkName, true, &error)) << error;
        // The route went with the link; it comes back with it, as a network
        // manager brings it back.
        ASSERT_TRUE(AddMulticastRoute(&error)) << error;
    }
    else
    {
        faultStart = MonotonicNanoseconds();
        ASSERT_TRUE(WaitForErrorLines(1)) << "no line while the destination fails";
        CaptureWait(2000);
        if (fault.Kind == LightFault_Refused)
        {
            StartOla(output);
        }
        else
        {
            ASSERT_TRUE(AddMulticastRoute(&error)) << error;
        }
    }
    int64_t faultEnd = MonotonicNanoseconds();
    EXPECT_TRUE(WaitForErrorLines(1)) << "no line for the failure";

    // Packets again, at OLA and on the wire, and a line that says so.
    ReadOlaUpdates(&Reader);
    size_t updatesBefore = CountOlaUpdates(Reader, output.Universe);
    EXPECT_TRUE(WaitForOlaUpdates(&Reader, output.Universe, updatesBefore + 5, 10000)) << "OLA after the repair";
    EXPECT_TRUE(WaitForErrorLines(2)) << "no line when packets flow again";
    CaptureWait(1000);
    int64_t afterEnd = MonotonicNanoseconds();
    ReadFrames(&Frames);
    ASSERT_EQ(CloseCapture(&Session), 0);
    SyncWire();

    std::string errors = ProgramErrors();
    std::string named = std::string("Lumarind: ") + output.Named + ": ";
    std::string first = errors.substr(0, errors.find('\n') + 1);
    const std::string trying = "; still trying\n";
    ASSERT_EQ(first.rfind(named, 0), 0u) << errors;
    ASSERT_GT(first.size(), named.size() + trying.size()) << errors;
    EXPECT_EQ(first.substr(first.size() - trying.size()), trying) << errors;
    std::string words = first.substr(named.size(), first.size() - named.size() - trying.size());
    // Under Wine the words are Windows' own for the same failure.
    if (Program.LauncherCount == 0)
    {
        EXPECT_EQ(words, strerror(fault.Error));
    }
    EXPECT_FALSE(words.empty());
    EXPECT_EQ(errors.substr(first.size()), named + "sending again\n") << "standard error:\n" << errors;

    // The pace while the output failed and after, both counted by the X
    // server in the same run: a figure, not a judgement (the frame
    // benchmark measures the pace; the datagram tests show that no send
    // waits).
    int during = FramesBetween(Frames, faultStart, faultEnd);
    int after = FramesBetween(Frames, faultEnd, afterEnd);
    double duringRate = PerSecond(during, faultStart, faultEnd), afterRate = PerSecond(after, faultEnd, afterEnd);

    // Nothing was sent again and again within a frame while it failed: at
    // most one packet a frame reached the wire.
    std::vector<WirePacket> packets = OutputPackets(output);
    int duringPackets = 0, afterPackets = 0;
    for (const WirePacket& packet : packets)
    {
        duringPackets += packet.MonotonicNs >= faultStart && packet.MonotonicNs < faultEnd;
        afterPackets += packet.MonotonicNs >= faultEnd;
    }
    EXPECT_LE(duringPackets, during + 1) << "packets on the wire while failing, against frames";
    EXPECT_GE(afterPackets, 5) << "packets on the wire after the repair";
    printf("%s: \"%s\"; frames a second %.1f while failing (%d frames, %d packets on the wire), %.1f after (%d "
           "packets)\n",
           fault.Name, words.c_str(), duringRate, during, duringPackets, afterRate, afterPackets);
}

INSTANTIATE_TEST_SUITE_P(
    LightFault, LightFaults,
    ::testing::Values(LightFault{"RefusedSacn", &SacnUnicast, LightFault_Refused, ECONNREFUSED},
                      LightFault{"RefusedArtNet", &ArtNetUnicast, LightFault_Refused, ECONNREFUSED},
                      LightFault{"NoMulticastRoute", &SacnMulticast, LightFault_NoRoute, ENETUNREACH},
                      LightFault{"LinkDown", &SacnMulticast, LightFault_LinkDown, ENETUNREACH}),
    [](const ::testing::TestParamInfo<LightFault>& info) { return info.param.Name; });

// A name of two addresses, ::1 first and 127.0.0.1 second (as the hosts
// file of a Debian desktop gives localhost), and OLA, which listens on IPv4
// alone, as most receivers do: ::1 refuses the first packet, the packets go
// to 127.0.0.1 from a frame or two later on, and OLA gets every one of them;
// one line on standard error says so.
class LightAddresses : public LightRun
{
  protected:
    void TearDown() override
    {
        LightRun::TearDown();
        EndPrivateHostsFile();
    }
};

static const LightOutput SacnByName = {"SacnByName", {"--sacn=localhost"}, 1, LightProtocol_E131, 1,
                                       "127.0.0.1",  "sACN to localhost"};

TEST_F(LightAddresses, ANameWhoseFirstAddressRefusesReachesItsReceiverAtTheNext)
{
    ChecksOwnErrors = true;
    char why[256];
    if (!UsePrivateHostsFile("127.0.0.1 localhost\n::1 localhost\n", why, sizeof(why))) GTEST_SKIP() << why;
    StartWithReceivers(SacnByName);
    if (HasFatalFailure()) return;
    PressLibrary(0);
    ASSERT_TRUE(WaitForOlaUpdates(&Reader, SacnByName.Universe, 30, 10000)) << OlaLog(Daemon);
    ReadFrames(&Frames);
    ASSERT_EQ(CloseCapture(&Session), 0);
    SyncWire();

    std::vector<WirePacket> packets = OutputPackets(SacnByName);
    ASSERT_GT(packets.size(), 30u + 3u);
    size_t live = packets.size() - 3;
    ASSERT_EQ(packets[0].Destination, "::1") << "the resolver's first address";
    size_t moved = 0;
    while (moved < packets.size() && packets[moved].Destination == "::1") moved += 1;
    ASSERT_LT(moved, packets.size());
    for (size_t i = moved; i < packets.size(); i += 1)
    {
        EXPECT_EQ(packets[i].Destination, "127.0.0.1") << "packet " << i;
        EXPECT_EQ(packets[i].Options, i < live ? 0 : 0x40) << "packet " << i;
    }
    int frames = FramesBetween(Frames, packets[0].MonotonicNs, packets[moved].MonotonicNs);
    EXPECT_LE(frames, 4) << "frames from the first packet to ::1 to the first to 127.0.0.1";
    ReadOlaUpdates(&Reader);
    EXPECT_EQ(CountOlaUpdates(Reader, SacnByName.Universe), live - moved) << "updates at OLA";
    EXPECT_EQ(ProgramErrors(), "Lumarind: sACN to localhost: ::1 refused; sending to 127.0.0.1\n");
    printf("SacnByName: %zu packets to ::1, then %zu to 127.0.0.1 from %.3f s and %d frames after the first, %zu at "
           "OLA\n",
           moved, packets.size() - moved, (double)(packets[moved].MonotonicNs - packets[0].MonotonicNs) / 1e9, frames,
           CountOlaUpdates(Reader, SacnByName.Universe));
}

// E1.31's IPv6 groups are not offered, but a group given as the host is sent
// to as any host is: a receiver of the test's own that joined universe 1's
// group ff18::83:0:0:1 over the receiver link gets every packet, the three
// terminating ones too, and the program says nothing. (The loopback carries
// no IPv6 multicast, so the group is reached over the veth link.)
class LightIpv6Group : public LightRun
{
  protected:
    void TearDown() override
    {
        LightRun::TearDown();
        if (Receiver >= 0) close(Receiver);
    }
    int Receiver = -1;
};

static const LightOutput SacnToAnIpv6Group = {"SacnToAnIpv6Group", {"--sacn=ff18::83:0:0:1"}, 1, LightProtocol_E131, 1,
                                              "ff18::83:0:0:1",    "sACN to ff18::83:0:0:1"};

TEST_F(LightIpv6Group, AGroupGivenAsTheHostIsSentToAsAHost)
{
    MakeLinks(false);
    std::string error;
    ASSERT_TRUE(AddReceiverIpv6Address(&error)) << error;
    Receiver = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in6 where = {};
    where.sin6_family = AF_INET6;
    where.sin6_port = htons(5568);
    ASSERT_EQ(bind(Receiver, (sockaddr*)&where, sizeof(where)), 0) << strerror(errno);
    ipv6_mreq join = {};
    inet_pton(AF_INET6, "ff18::83:0:0:1", &join.ipv6mr_multiaddr);
    join.ipv6mr_interface = if_nametoindex(ReceiverLinkName);
    ASSERT_EQ(setsockopt(Receiver, IPPROTO_IPV6, IPV6_JOIN_GROUP, &join, sizeof(join)), 0) << strerror(errno);
    StartCaptureOfTheWire();
    StartProgram(SacnToAnIpv6Group);
    if (HasFatalFailure()) return;
    PressLibrary(1);
    std::vector<std::vector<uint8_t>> received;
    auto receive = [&] {
        uint8_t packet[700];
        ssize_t got;
        while ((got = recv(Receiver, packet, sizeof(packet), 0)) > 0) received.emplace_back(packet, packet + got);
    };
    for (int waited = 0; received.size() < 4 && waited < 10000; waited += 20)
    {
        receive();
        CaptureWait(20);
    }
    ASSERT_GE(received.size(), 4u) << "the first packet and its three copies at the group";
    ASSERT_EQ(CloseCapture(&Session), 0);
    for (int waited = 0; received.size() < 7 && waited < 2000; waited += 20)
    {
        receive();
        CaptureWait(20);
    }
    SyncWire();
    std::vector<WirePacket> packets = OutputPackets(SacnToAnIpv6Group);
    ASSERT_EQ(received.size(), packets.size()) << "every packet on the wire reached the group's member";
    for (size_t i = 0; i < packets.size(); i += 1)
    {
        SCOPED_TRACE("packet " + std::to_string(i));
        ExpectFieldsOf(SacnToAnIpv6Group, packets[i], CubeSlotCount);
        ASSERT_GT(received[i].size(), 126u);
        EXPECT_EQ(SlotsText(std::vector<uint8_t>(received[i].begin() + 126, received[i].end())),
                  SlotsText(packets[i].Slots));
        EXPECT_EQ(packets[i].Terminated, i + 3 >= packets.size());
    }
    EXPECT_EQ(ProgramErrors(), "");
    printf("SacnToAnIpv6Group: %zu packets on the wire to ff18::83:0:0:1, %zu at the group's member\n", packets.size(),
           received.size());
}
