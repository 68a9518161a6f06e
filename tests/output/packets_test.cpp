// The packets against the field tables of the standards, written out here
// field by field (E1.31-2018 data packet: root, framing and DMP layers;
// Art-Net 4 ArtDmx), for sculptures of 1 to a million lights: every byte of
// every universe's packet.
#include "output/artnet.h"
#include "output/e131.h"
#include "output/light_slots.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

typedef std::vector<u8> Bytes;

//~ Slots

// round(clamp(c, 0, 1) * 255), the product taken exactly.
static u8 ExpectedSlot(f32 c)
{
    if (!(c > 0)) return 0;
    if (c > 1) return 255;
    return (u8)lround((double)c * 255.0);
}

TEST(LightSlots, EachChannelIsItsColourClampedTimes255RoundedToNearest)
{
    struct Case
    {
        f32 Channel;
        u8 Slot;
    } cases[] = {
        {0.0f, 0},
        {1.0f, 255},
        {0.5f, 128}, // 127.5: halves round up
        {0.3f, 77},  // 76.500003
        {1.0f / 255.0f, 1},
        {0.00196f, 0},         // 0.4998
        {0x1.020202p-1f, 128}, // 128.49999994, which a float product would make 128.5
        {-0.25f, 0},
        {-0.0f, 0},
        {1.5f, 255},
        {INFINITY, 255},
        {-INFINITY, 0},
        {NAN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SlotFromChannel(c.Channel), c.Slot) << "channel " << c.Channel;
    // Every channel value a pattern may write, by steps of a 4096th.
    for (s32 i = -100; i <= 4196; i += 1)
    {
        f32 channel = (f32)i / 4096.0f;
        ASSERT_EQ(SlotFromChannel(channel), ExpectedSlot(channel)) << "channel " << channel;
    }
}

//~ The sculptures

struct Lights
{
    std::vector<Led> Array;
    s32 Count() const { return (s32)Array.size(); }
};

// Light i's red, green and blue are i, 7i and 13i modulo 256 over 255, its
// position anything: each slot tells which light and channel it came from.
static Lights MakeLights(s32 count)
{
    Lights lights;
    lights.Array.resize((size_t)count);
    for (s32 i = 0; i < count; i += 1)
    {
        Led& led = lights.Array[(size_t)i];
        led.Color = {(f32)(i % 256) / 255.0f, (f32)((i * 7) % 256) / 255.0f, (f32)((i * 13) % 256) / 255.0f, 1};
        led.Position = {(f32)i, -1, 2, 1};
    }
    return lights;
}

// The 3 slots of each of the universe's lights, from the sculpture's order:
// universe u holds lights 170 u to 170 u + 169.
static Bytes ExpectedSlots(s32 lightCount, s32 universe)
{
    Bytes slots;
    for (s32 i = universe * 170; i < lightCount && i < (universe + 1) * 170; i += 1)
    {
        slots.push_back((u8)(i % 256));
        slots.push_back((u8)((i * 7) % 256));
        slots.push_back((u8)((i * 13) % 256));
    }
    return slots;
}

TEST(LightSlots, A170LightUniverseAndTheNextLightStartsTheNext)
{
    struct Case
    {
        s32 Lights;
        s32 Universes;
        s32 SlotsInLast;
    } cases[] = {{0, 0, 0}, {1, 1, 3}, {60, 1, 180}, {170, 1, 510}, {171, 2, 3}, {340, 2, 510}, {1000000, 5883, 180}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.Lights << " lights");
        Lights lights = MakeLights(c.Lights);
        ASSERT_EQ(UniverseCountForLights(c.Lights), c.Universes);
        u8 slots[512];
        for (s32 u = 0; u < c.Universes; u += 1)
        {
            memset(slots, 0xEE, sizeof(slots));
            s32 count = PackUniverseSlots(lights.Array.data(), c.Lights, u, slots);
            Bytes expected = ExpectedSlots(c.Lights, u);
            ASSERT_EQ(count, (s32)expected.size()) << "universe " << u;
            ASSERT_EQ(count, u + 1 < c.Universes ? 510 : c.SlotsInLast) << "universe " << u;
            ASSERT_EQ(Bytes(slots, slots + count), expected) << "universe " << u;
            ASSERT_EQ(slots[count], 0xEE) << "universe " << u << " writes past its slots";
        }
    }
}

//~ E1.31 data packets

// A field: where it starts in the packet and what it holds.
struct Field
{
    const char* Name;
    u32 Offset;
    Bytes Value;
};

static Bytes Be16(u32 value) { return {(u8)(value >> 8), (u8)value}; }
// A PDU's first two octets: flags 0x7 in the high nibble, then the length.
static Bytes FlagsAndLength(u32 length) { return Be16(0x7000 | length); }

static const u8 TestCid[16] = {0x6f, 0x1d, 0x52, 0x0a, 0x93, 0x4b, 0x4c, 0x1e,
                               0xa7, 0x70, 0x35, 0x5d, 0x0b, 0xc2, 0x88, 0x01};

// The data packet of E1.31-2018, section 4 (Table 4-1), with the root layer
// of section 5, the framing layer of section 6.2 and the DMP layer of 7.
static std::vector<Field> E131Fields(u32 slotCount, u16 universe, u8 sequence, u8 options, const Bytes& slots)
{
    Bytes name(64, 0);
    memcpy(name.data(), "Lumarind", 8);
    Bytes dmx = {0x00}; // the null start code
    dmx.insert(dmx.end(), slots.begin(), slots.end());
    return {
        {"preamble size", 0, {0x00, 0x10}},
        {"postamble size", 2, {0x00, 0x00}},
        {"ACN packet identifier", 4, {0x41, 0x53, 0x43, 0x2d, 0x45, 0x31, 0x2e, 0x31, 0x37, 0x00, 0x00, 0x00}},
        {"root flags and length", 16, FlagsAndLength(110 + slotCount)},
        {"root vector (VECTOR_ROOT_E131_DATA)", 18, {0x00, 0x00, 0x00, 0x04}},
        {"CID", 22, Bytes(TestCid, TestCid + 16)},
        {"framing flags and length", 38, FlagsAndLength(88 + slotCount)},
        {"framing vector (VECTOR_E131_DATA_PACKET)", 40, {0x00, 0x00, 0x00, 0x02}},
        {"source name", 44, name},
        {"priority", 108, {100}},
        {"synchronization address", 109, {0x00, 0x00}},
        {"sequence number", 111, {sequence}},
        {"options", 112, {options}},
        {"universe", 113, Be16(universe)},
        {"DMP flags and length", 115, FlagsAndLength(11 + slotCount)},
        {"DMP vector (VECTOR_DMP_SET_PROPERTY)", 117, {0x02}},
        {"address type and data type", 118, {0xa1}},
        {"first property address", 119, {0x00, 0x00}},
        {"address increment", 121, {0x00, 0x01}},
        {"property value count", 123, Be16(slotCount + 1)},
        {"start code and slots", 125, dmx},
    };
}

// The packet holds exactly the fields, one after the other, and nothing more.
static void ExpectPacket(const u8* packet, u32 length, const std::vector<Field>& fields, const std::string& what)
{
    u32 next = 0;
    for (const Field& field : fields)
    {
        ASSERT_EQ(field.Offset, next) << what << ": the table leaves a gap before " << field.Name;
        ASSERT_LE(field.Offset + field.Value.size(), length) << what << ": the packet ends inside " << field.Name;
        Bytes got(packet + field.Offset, packet + field.Offset + field.Value.size());
        ASSERT_EQ(got, field.Value) << what << ": " << field.Name << " at offset " << field.Offset;
        next = field.Offset + (u32)field.Value.size();
    }
    ASSERT_EQ(length, next) << what << ": the packet's length";
}

// The packets of a sculpture of each size, every universe's, each as the
// stream sends it: laid once, then the frame's sequence, options and slots.
TEST(E131Packets, EveryUniverseOfEverySculptureIsTheStandardsPacketByteForByte)
{
    struct Case
    {
        s32 Lights;
        u16 FirstUniverse;
        u8 Sequence;
        u8 Options;
    } cases[] = {
        {1, 1, 0, 0x00},        {60, 1, 1, 0x00},
        {170, 7, 200, 0x00},    {171, 63998, 255, 0x40}, // a terminating packet; the last universe is 63999
        {1000000, 1, 17, 0x00},
    };
    for (const Case& c : cases)
    {
        Lights lights = MakeLights(c.Lights);
        s32 universes = UniverseCountForLights(c.Lights);
        u8 slots[512];
        u8 packet[638 + 1];
        for (s32 u = 0; u < universes; u += 1)
        {
            std::string what = std::to_string(c.Lights) + " lights, universe " + std::to_string(c.FirstUniverse + u);
            s32 count = PackUniverseSlots(lights.Array.data(), c.Lights, u, slots);
            memset(packet, 0xEE, sizeof(packet));
            u32 length = LayE131DataPacket(packet, TestCid, "Lumarind", (u16)(c.FirstUniverse + u), (u32)count);
            // The header is laid once; what moves is written for each packet.
            UpdateE131DataPacket(packet, c.Sequence, c.Options, slots);
            ASSERT_EQ(E131PacketLength(packet), length) << what;
            ASSERT_NO_FATAL_FAILURE(ExpectPacket(
                packet, length,
                E131Fields((u32)count, (u16)(c.FirstUniverse + u), c.Sequence, c.Options, ExpectedSlots(c.Lights, u)),
                what));
            ASSERT_EQ(packet[length], 0xEE) << what << ": written past the packet";
        }
    }
}

TEST(E131Packets, ANewSequenceAndOptionsChangeOnlyTheirOwnOctetsAndTheSlots)
{
    Lights lights = MakeLights(60);
    u8 slots[512];
    s32 count = PackUniverseSlots(lights.Array.data(), 60, 0, slots);
    u8 packet[638];
    u32 length = LayE131DataPacket(packet, TestCid, "Lumarind", 1, (u32)count);
    UpdateE131DataPacket(packet, 1, 0, slots);
    u8 before[638];
    memcpy(before, packet, sizeof(packet));
    slots[5] ^= 0xFF;
    UpdateE131DataPacket(packet, 2, 0x40, slots);
    for (u32 i = 0; i < length; i += 1)
    {
        bool moves = i == 111 || i == 112 || i == 126 + 5;
        EXPECT_EQ(packet[i] != before[i], moves) << "octet " << i;
    }
}

TEST(E131Packets, SequenceNumbersWrapFrom255To0)
{
    EXPECT_EQ(NextE131Sequence(0), 1);
    EXPECT_EQ(NextE131Sequence(254), 255);
    EXPECT_EQ(NextE131Sequence(255), 0);
}

TEST(E131Packets, AUniversesGroupIs239_255_HighLow)
{
    struct Case
    {
        u16 Universe;
        u8 Group[4];
    } cases[] = {{1, {239, 255, 0, 1}},
                 {256, {239, 255, 1, 0}},
                 {0x1234, {239, 255, 0x12, 0x34}},
                 {63999, {239, 255, 0xF9, 0xFF}}};
    for (const Case& c : cases)
    {
        u8 group[4] = {};
        E131MulticastGroup(c.Universe, group);
        EXPECT_EQ(Bytes(group, group + 4), Bytes(c.Group, c.Group + 4)) << "universe " << c.Universe;
    }
}

// RFC 4122, 4.4: version 4 in the high nibble of octet 6, the variant 10 in
// the two high bits of octet 8, every other bit as the random bytes gave it.
TEST(E131Packets, TheSourceIdentifierIsAVersion4UuidOfTheRandomBytes)
{
    for (u8 fill : {0x00, 0xFF, 0x5A})
    {
        u8 random[16], uuid[16];
        memset(random, fill, sizeof(random));
        MakeRandomUuid(random, uuid);
        for (s32 i = 0; i < 16; i += 1)
        {
            u8 expected = i == 6 ? (u8)(0x40 | (fill & 0x0F)) : i == 8 ? (u8)(0x80 | (fill & 0x3F)) : fill;
            EXPECT_EQ(uuid[i], expected) << "octet " << i << " of random bytes " << (int)fill;
        }
    }
}

//~ ArtDmx packets

// ArtDmx of Art-Net 4: the ID, OpCode 0x5000 low byte first, protocol version
// 14 high byte first, Sequence, Physical, SubUni and Net of the 15-bit
// Port-Address, Length high byte first, then Length octets of data.
static std::vector<Field> ArtDmxFields(u16 portAddress, u8 sequence, const Bytes& data)
{
    return {
        {"ID", 0, {'A', 'r', 't', '-', 'N', 'e', 't', 0x00}},
        {"OpCode (OpDmx)", 8, {0x00, 0x50}},
        {"ProtVerHi, ProtVerLo", 10, {0x00, 14}},
        {"Sequence", 12, {sequence}},
        {"Physical", 13, {0x00}},
        {"SubUni", 14, {(u8)(portAddress & 0xFF)}},
        {"Net", 15, {(u8)((portAddress >> 8) & 0x7F)}},
        {"Length", 16, Be16((u32)data.size())},
        {"Data", 18, data},
    };
}

TEST(ArtDmxPackets, EveryUniverseOfEverySculptureIsTheStandardsPacketByteForByte)
{
    struct Case
    {
        s32 Lights;
        u16 FirstPortAddress;
        u8 Sequence;
    } cases[] = {{1, 0, 1}, {60, 0x0123, 2}, {170, 0x7F0F, 255}, {171, 32766, 128}, {1000000, 0, 9}};
    for (const Case& c : cases)
    {
        Lights lights = MakeLights(c.Lights);
        // Port-Addresses end at 32767; a million lights use 5883 of them.
        s32 universes = UniverseCountForLights(c.Lights);
        u8 slots[512];
        u8 packet[530 + 1];
        for (s32 u = 0; u < universes && c.FirstPortAddress + u <= 32767; u += 1)
        {
            u16 portAddress = (u16)(c.FirstPortAddress + u);
            std::string what = std::to_string(c.Lights) + " lights, Port-Address " + std::to_string(portAddress);
            s32 count = PackUniverseSlots(lights.Array.data(), c.Lights, u, slots);
            memset(packet, 0xEE, sizeof(packet));
            u32 length = LayArtDmxPacket(packet, portAddress, (u32)count);
            UpdateArtDmxPacket(packet, c.Sequence, slots, (u32)count);
            // An odd number of slots is padded with one zero slot: every
            // count here is a multiple of 3, so odd for an odd light count.
            Bytes data = ExpectedSlots(c.Lights, u);
            if (data.size() % 2) data.push_back(0);
            ASSERT_NO_FATAL_FAILURE(ExpectPacket(packet, length, ArtDmxFields(portAddress, c.Sequence, data), what));
            ASSERT_EQ(packet[length], 0xEE) << what << ": written past the packet";
        }
    }
}

TEST(ArtDmxPackets, LengthIsEvenFrom2To512)
{
    struct Case
    {
        u32 Slots;
        u32 Length;
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 4}, {179, 180}, {180, 180}, {509, 510}, {511, 512}, {512, 512}};
    for (const Case& c : cases)
    {
        u8 slots[512];
        memset(slots, 0xAB, sizeof(slots));
        u8 packet[530];
        memset(packet, 0xEE, sizeof(packet));
        u32 length = LayArtDmxPacket(packet, 5, c.Slots);
        UpdateArtDmxPacket(packet, 1, slots, c.Slots);
        EXPECT_EQ(length, 18 + c.Length) << c.Slots << " slots";
        EXPECT_EQ(packet[16] << 8 | packet[17], (int)c.Length) << c.Slots << " slots";
        for (u32 i = 0; i < c.Length; i += 1)
            EXPECT_EQ(packet[18 + i], i < c.Slots ? 0xAB : 0x00) << c.Slots << " slots, data octet " << i;
    }
}

TEST(ArtDmxPackets, SequenceRunsFrom1To255AndNeverTo0)
{
    EXPECT_EQ(NextArtDmxSequence(0), 1) << "the first packet";
    EXPECT_EQ(NextArtDmxSequence(1), 2);
    EXPECT_EQ(NextArtDmxSequence(254), 255);
    EXPECT_EQ(NextArtDmxSequence(255), 1);
    u8 sequence = 0;
    for (s32 i = 0; i < 1000; i += 1)
    {
        sequence = NextArtDmxSequence(sequence);
        ASSERT_NE(sequence, 0) << "packet " << i;
    }
}
