// The receivers themselves, before any test trusts them with the program's
// packets: one E1.31 packet (unicast and multicast) and one ArtDmx packet,
// laid out here byte by byte from the protocols' tables and sent from this
// process inside its own namespace, reach OLA with their slots, and tshark
// prints their fields.
#include "tests/net/net_namespace.h"
#include "tests/net/ola_daemon.h"
#include "tests/net/ola_reader.h"
#include "tests/net/wire_capture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Builds one E1.31 or ArtDmx packet by hand, sends it over UDP and checks that OLA and tshark both
// report its slots and that tshark decodes its header. Each case enters the namespace, then starts
// olad, the reader that registers with it, and tshark, and sends only when all three are up. The
// expected values restate constants of the two packet builders, so a change in a builder needs the
// same change in the test.
static void Put16(std::vector<uint8_t>* bytes, int value)
{
    bytes->push_back((uint8_t)(value >> 8));
    bytes->push_back((uint8_t)value);
}

static void Put32(std::vector<uint8_t>* bytes, long value)
{
    Put16(bytes, (int)(value >> 16));
    Put16(bytes, (int)(value & 0xffff));
}

// An E1.31 data packet: root layer, framing layer, DMP layer.
static std::vector<uint8_t> E131Packet(int universe, int sequence, const std::vector<uint8_t>& slots)
{
    int n = (int)slots.size();
    std::vector<uint8_t> p;
    Put16(&p, 0x0010);
    Put16(&p, 0);
    const char identifier[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};
    for (char c : identifier) p.push_back((uint8_t)c);
    // The low 12 bits hold the layer's length, counted from these two bytes to the packet's end.
    // With 180 slots the packet is 306 bytes and this field sits at 16, which gives 290; the
    // framing layer at 38 gives 268 and the DMP layer at 115 gives 191.
    Put16(&p, 0x7000 | (110 + n));
    Put32(&p, 4);
    // Bytes 6 and 8 carry the UUID's version and variant bits; the others are 0x11 * i, so that
    // the test can expect 00112233-4455-4077-8099-aabbccddeeff.
    for (int i = 0; i < 16; i += 1) p.push_back((uint8_t)(i == 6 ? 0x40 : i == 8 ? 0x80 : 0x11 * i));
    Put16(&p, 0x7000 | (88 + n));
    Put32(&p, 2);
    char name[64] = "Receiver check";
    for (char c : name) p.push_back((uint8_t)c);
    p.push_back(100);
    Put16(&p, 0);
    p.push_back((uint8_t)sequence);
    p.push_back(0);
    Put16(&p, universe);
    Put16(&p, 0x7000 | (11 + n));
    p.push_back(0x02);
    p.push_back(0xa1);
    Put16(&p, 0);
    Put16(&p, 1);
    // The count includes the start code: 180 slots give 181.
    Put16(&p, n + 1);
    p.push_back(0);
    p.insert(p.end(), slots.begin(), slots.end());
    return p;
}

static std::vector<uint8_t> ArtDmxPacket(int portAddress, int sequence, const std::vector<uint8_t>& slots)
{
    const char id[8] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
    std::vector<uint8_t> p;
    for (char c : id) p.push_back((uint8_t)c);
    // The opcode 0x5000 goes low byte first, unlike the version and the length below.
    p.push_back(0x00);
    p.push_back(0x50);
    Put16(&p, 14);
    p.push_back((uint8_t)sequence);
    p.push_back(0);
    p.push_back((uint8_t)(portAddress & 0xff));
    p.push_back((uint8_t)(portAddress >> 8));
    Put16(&p, (int)slots.size());
    p.insert(p.end(), slots.begin(), slots.end());
    return p;
}

static bool SendTo(const char* host, int port, const std::vector<uint8_t>& bytes)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)port);
    inet_pton(AF_INET, host, &address.sin_addr);
    // True means that the kernel took the whole datagram, not that anyone received it.
    bool sent = fd >= 0 && sendto(fd, bytes.data(), bytes.size(), 0, (sockaddr*)&address, sizeof(address)) ==
                               (ssize_t)bytes.size();
    if (fd >= 0) close(fd);
    return sent;
}

struct ReceiverCase
{
    const char* Name;
    bool E131;
    const char* Host;
    int Universe;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
static void PrintTo(const ReceiverCase& c, std::ostream* out) { *out << c.Name; }

class Receivers : public ::testing::TestWithParam<ReceiverCase>
{
  protected:
    void SetUp() override
    {
        std::string why;
        if (!EnterOwnNetworkNamespace(&why)) GTEST_SKIP() << why;
        ASSERT_TRUE(AddReceiverLink(&why)) << why;
        ASSERT_TRUE(AddMulticastRoute(&why)) << why;
    }
    // This runs after a skipped or failed SetUp too, when the members are still as their zero
    // initialisation left them.
    void TearDown() override
    {
        StopWireCapture(&Capture);
        StopOlaReader(&Reader);
        StopOlaDaemon(&Daemon);
    }
    OlaDaemon Daemon = {};
    OlaReader Reader = {};
    WireCapture Capture = {};
};

TEST_P(Receivers, SeeAPacketSentInTheNamespace)
{
    const ReceiverCase& c = GetParam();
    OlaSetup setup;
    (c.E131 ? setup.E131Universes : setup.ArtNetUniverses).push_back(c.Universe);
    std::string error;
    ASSERT_TRUE(StartOlaDaemon(&Daemon, setup, &error)) << error;
    ASSERT_TRUE(StartOlaReader(&Reader, {c.Universe}, &error)) << error;
    ASSERT_TRUE(StartWireCapture(&Capture, &error)) << error;

    std::vector<uint8_t> slots(180);
    // 7 is odd, so the values repeat only after 256 slots and all 180 differ (slot 36 is 255, slot
    // 37 wraps to 6): a shifted or swapped slot shows.
    for (size_t i = 0; i < slots.size(); i += 1) slots[i] = (uint8_t)(7 * i + 3);
    std::vector<uint8_t> packet = c.E131 ? E131Packet(c.Universe, 200, slots) : ArtDmxPacket(c.Universe, 9, slots);
    ASSERT_TRUE(SendTo(c.Host, c.E131 ? 5568 : 6454, packet));

    ASSERT_TRUE(WaitForOlaUpdates(&Reader, c.Universe, 1, 5000)) << OlaLog(Daemon);
    EXPECT_EQ(LastOlaUpdate(Reader, c.Universe)->Slots, slots);
    // OLA may hold the packet before tshark has printed it, so the capture is synchronised before
    // it is read.
    ASSERT_TRUE(SyncWireCapture(&Capture, &error)) << error;
    std::vector<WirePacket> seen = c.E131 ? E131Packets(Capture, c.Universe) : ArtDmxPackets(Capture, c.Universe);
    // One packet even for multicast, which the capture sees several times: ParseLine keeps only
    // the outgoing copy.
    ASSERT_EQ(seen.size(), 1u);
    const WirePacket& p = seen[0];
    EXPECT_EQ(p.Destination, c.Host);
    EXPECT_EQ(p.Slots, slots);
    if (c.E131)
    {
        EXPECT_EQ(p.PacketIdentifier, "ASC-E1.17");
        EXPECT_EQ(p.PduLengths, (std::vector<int>{290, 268, 191}));
        EXPECT_EQ(p.Cid, "00112233-4455-4077-8099-aabbccddeeff");
        EXPECT_EQ(p.SourceName, "Receiver check");
        EXPECT_EQ(p.Sequence, 200);
        EXPECT_EQ(p.PropertyCount, 181);
    }
    else
    {
        EXPECT_EQ(p.ArtSequence, 9);
        EXPECT_EQ(p.Length, 180);
        EXPECT_EQ(p.ProtocolVersion, 14);
    }
}

// The multicast group ends in the universe's high and low byte, so universe 1 goes to 239.255.0.1.
INSTANTIATE_TEST_SUITE_P(Receivers, Receivers,
                         ::testing::Values(ReceiverCase{"E131Unicast", true, "127.0.0.1", 1},
                                           ReceiverCase{"E131Multicast", true, "239.255.0.1", 1},
                                           ReceiverCase{"ArtDmx", false, "127.0.0.1", 0}),
                         [](const ::testing::TestParamInfo<ReceiverCase>& info) { return info.param.Name; });
