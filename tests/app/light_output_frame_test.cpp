// The light output inside the frame loop, against the stand-in platform:
// which frames send, what each packet carries, the keep-alive, the lines of a
// failing destination and the end of the streams at the close.
#include "app/lumarind.h"
#include "app/lumarind_state.h"
#include "patterns/builtin_patterns.h"
#include "tests/app/fake_platform.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

// A pattern whose colours change every frame: every light grey, a little
// lighter each update.
static s32 GreyUpdates;
static void GreyInit(ActivePattern* pattern, MemoryArena*, PatternSystem*) { pattern->State = nullptr; }
static void GreyUpdate(Sculpture* sculpture, void*, f32)
{
    GreyUpdates += 1;
    f32 grey = (f32)(GreyUpdates % 256) / 255.0f;
    for (s32 i = 0; i < sculpture->LightCount; i += 1) sculpture->Lights[i].Color = {grey, grey * 0.5f, 1 - grey, 1};
}
static const PatternKind GreyKind = {"Grey", GreyInit, GreyUpdate};

// The fields of a packet, read at the offsets of the standards' tables.
static u8 E131Sequence(const FakeDatagram& d) { return d.Bytes[111]; }
static u8 E131Options(const FakeDatagram& d) { return d.Bytes[112]; }
static s32 E131Universe(const FakeDatagram& d) { return d.Bytes[113] << 8 | d.Bytes[114]; }
static const u8* E131Slots(const FakeDatagram& d) { return d.Bytes + 126; }
static bool IsE131(const FakeDatagram& d) { return d.Size >= 126 && memcmp(d.Bytes + 4, "ASC-E1.17", 10) == 0; }
static bool IsArtDmx(const FakeDatagram& d) { return d.Size >= 18 && memcmp(d.Bytes, "Art-Net", 8) == 0; }

class LightOutputFrames : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetFakePlatform();
        memset(&App, 0, sizeof(App));
        GreyUpdates = 0;
    }

    void TearDown() override
    {
        free(App.PermanentArena.Base);
        free(App.ScratchArena.Base);
        FreeFileContents(&App.FontContents);
    }

    // Reads the command line as the program does and starts the program.
    void Start(std::vector<std::string> arguments)
    {
        Words = arguments;
        Words.insert(Words.begin(), "lumarind");
        std::vector<char*> pointers;
        for (std::string& word : Words) pointers.push_back(word.data());
        pointers.push_back(nullptr);
        int exitCode = -1;
        ASSERT_TRUE(TakeCommandLine((int)Words.size(), pointers.data(), &App, &exitCode));
        StartLumarind(&App);
    }

    void RunFrames(s32 count)
    {
        for (s32 i = 0; i < count; ++i) RunLumarindFrame(&App);
    }

    // The slots the frame's colours give, light by light.
    std::vector<u8> SlotsOfTheLights() const
    {
        std::vector<u8> slots;
        for (s32 i = 0; i < App.Piece.LightCount; i += 1)
        {
            vec4 c = App.Piece.Lights[i].Color;
            for (f32 channel : {c.x, c.y, c.z})
                slots.push_back((u8)lround(fmin(fmax((double)channel, 0.0), 1.0) * 255.0));
        }
        return slots;
    }

    std::vector<std::string> Words;
    LumarindState App;
};

TEST_F(LightOutputFrames, WithoutAnOptionNothingIsResolvedOrSent)
{
    Start({});
    EXPECT_FALSE(LightOutputActive(&App.Output));
    AddPattern(&GreyKind, &App.Patterns, &App.Piece, &App.PermanentArena);
    RunFrames(30);
    EXPECT_EQ(GreyUpdates, 30);
    EXPECT_EQ(Fake.DatagramCount, 0);
}

// Nothing before the first pattern; then, while the colours change, one
// packet a frame, sent in the frame whose colours it carries, the sequence
// growing by one and wrapping from 255 to 0.
TEST_F(LightOutputFrames, OnePacketAFrameWhileTheColoursChangeAndNoneBeforeThePatterns)
{
    Start({"--sacn=192.0.2.7"});
    RunFrames(20);
    EXPECT_EQ(Fake.DatagramCount, 0) << "no pattern has coloured the lights";

    AddPattern(&GreyKind, &App.Patterns, &App.Piece, &App.PermanentArena);
    const s32 frames = 300; // past one wrap of the sequence
    for (s32 frame = 0; frame < frames; frame += 1)
    {
        s32 before = Fake.DatagramCount;
        RunFrames(1);
        ASSERT_EQ(Fake.DatagramCount, before + 1) << "frame " << frame;
        const FakeDatagram& d = Fake.Datagrams[before];
        ASSERT_TRUE(IsE131(d));
        EXPECT_STREQ(d.Destination, "192.0.2.7");
        EXPECT_EQ(d.Port, 5568);
        ASSERT_EQ(d.Size, 126u + 180u);
        EXPECT_EQ(d.Frame, 20 + frame) << "sent before the frame's present";
        EXPECT_EQ(E131Sequence(d), (u8)(frame + 1)) << "frame " << frame;
        EXPECT_EQ(E131Options(d), 0);
        EXPECT_EQ(E131Universe(d), 1);
        // Exactly the colours this frame draws.
        std::vector<u8> slots = SlotsOfTheLights();
        ASSERT_EQ(std::vector<u8>(E131Slots(d), E131Slots(d) + 180), slots) << "frame " << frame;
    }
}

// The rate rule holds on the wire: a frame whose pump waited 12 ms on the
// window system sends late in its frame, and the next, whose pump is quick,
// early in its own, a few milliseconds later. That packet waits for a later
// frame, so that no two packets of the universe are closer together than
// DMX512 refreshes its 180 slots: a break, a mark after break and 181 slots
// of 44 microseconds, 8068 microseconds.
static void SlowEveryOtherPump(InputState*, s32 pumpNumber)
{
    if (pumpNumber % 2 == 0) Fake.Now += 12000;
}

TEST_F(LightOutputFrames, PacketsOfAUniverseAreNeverCloserThanDmxRefreshesItsSlots)
{
    Start({"--sacn=192.0.2.7"});
    AddPattern(&GreyKind, &App.Patterns, &App.Piece, &App.PermanentArena);
    Fake.OnPump = SlowEveryOtherPump;
    RunFrames(60);
    ASSERT_GE(Fake.DatagramCount, 20);
    for (s32 i = 1; i < Fake.DatagramCount; i += 1)
    {
        s64 gap = Fake.Datagrams[i].Ticks - Fake.Datagrams[i - 1].Ticks;
        EXPECT_GE(gap, 8068) << "packets " << i - 1 << " and " << i;
    }
}

// Solid colours every light the same blue every frame: the first packet and
// three copies in the next frames, then one about every 0.9 s.
TEST_F(LightOutputFrames, UnchangedColoursGoThreeMoreTimesThenAsAKeepAlive)
{
    Start({"--sacn=192.0.2.7"});
    AddPattern(&PatternKinds[1], &App.Patterns, &App.Piece, &App.PermanentArena);
    RunFrames(6 * 60);
    ASSERT_GE(Fake.DatagramCount, 4 + 6);
    for (s32 i = 0; i < 4; i += 1) EXPECT_EQ(Fake.Datagrams[i].Frame, i) << "packet " << i;
    for (s32 i = 4; i < Fake.DatagramCount; i += 1)
    {
        f64 gap = (f64)(Fake.Datagrams[i].Ticks - Fake.Datagrams[i - 1].Ticks) / (f64)FakeClockFrequency;
        EXPECT_GE(gap, 0.8) << "packet " << i;
        EXPECT_LE(gap, 1.0) << "packet " << i;
        EXPECT_EQ(memcmp(Fake.Datagrams[i].Bytes + 126, Fake.Datagrams[0].Bytes + 126, 180), 0) << "packet " << i;
    }
    EXPECT_LE(Fake.DatagramCount, 4 + 7);
}

// Once a pattern has coloured the lights, the stream goes on whatever the
// pattern list does: emptied, or with no pattern current, the colours that
// the preview still shows go out three more times and then as the
// keep-alive, never as a terminating packet; a pattern added again sends at
// frame pace, the sequence going on.
TEST_F(LightOutputFrames, OnceColouredTheStreamGoesOnWhateverThePatternListDoes)
{
    Start({"--sacn=192.0.2.7"});
    AddPattern(&GreyKind, &App.Patterns, &App.Piece, &App.PermanentArena);
    AddPattern(&GreyKind, &App.Patterns, &App.Piece, &App.PermanentArena);
    RunFrames(5);
    ASSERT_EQ(Fake.DatagramCount, 5);
    std::vector<u8> shown = SlotsOfTheLights();

    // The current pattern at index 0 removed while another remains: none is
    // current. Then the list emptied.
    RemovePattern(0, &App.Patterns);
    ASSERT_EQ(App.Patterns.Current, -1);
    RunFrames(3 * 60);
    RemovePattern(0, &App.Patterns);
    ASSERT_EQ(App.Patterns.PatternCount, 0);
    RunFrames(3 * 60);
    EXPECT_EQ(GreyUpdates, 5) << "no pattern ran since";
    ASSERT_GE(Fake.DatagramCount, 5 + 3 + 6);
    for (s32 i = 5; i < Fake.DatagramCount; i += 1)
    {
        const FakeDatagram& d = Fake.Datagrams[i];
        EXPECT_EQ(E131Options(d), 0) << "packet " << i << ": no end of the stream";
        EXPECT_EQ(E131Sequence(d), (u8)(i + 1)) << "packet " << i;
        EXPECT_EQ(std::vector<u8>(E131Slots(d), E131Slots(d) + 180), shown) << "packet " << i;
        if (i < 5 + 3)
        {
            EXPECT_EQ(d.Frame, i) << "the three copies in the frames after the last change";
            continue;
        }
        f64 gap = (f64)(d.Ticks - Fake.Datagrams[i - 1].Ticks) / (f64)FakeClockFrequency;
        EXPECT_GE(gap, 0.8) << "keep-alive " << i;
        EXPECT_LE(gap, 1.0) << "keep-alive " << i;
    }
    EXPECT_LE(Fake.DatagramCount, 5 + 3 + 7);

    s32 before = Fake.DatagramCount;
    AddPattern(&GreyKind, &App.Patterns, &App.Piece, &App.PermanentArena);
    RunFrames(10);
    ASSERT_EQ(Fake.DatagramCount, before + 10) << "one packet a frame again";
    for (s32 i = before; i < Fake.DatagramCount; i += 1)
        EXPECT_EQ(E131Sequence(Fake.Datagrams[i]), (u8)(i + 1)) << "packet " << i;
}

// Multicast without a host: each universe to its group 239.255.hi.lo;
// Art-Net beside it, each output from the first universe given before it.
TEST_F(LightOutputFrames, EachOutputGoesWithItsOwnFirstUniverse)
{
    Start({"--universe=513", "--sacn", "--universe=17", "--artnet=10.0.0.255"});
    AddPattern(&GreyKind, &App.Patterns, &App.Piece, &App.PermanentArena);
    RunFrames(3);
    ASSERT_EQ(Fake.DatagramCount, 6) << "one packet per output a frame";
    for (s32 i = 0; i < 6; i += 1)
    {
        const FakeDatagram& d = Fake.Datagrams[i];
        if (IsE131(d))
        {
            EXPECT_STREQ(d.Destination, "239.255.2.1");
            EXPECT_EQ(d.Port, 5568);
            EXPECT_EQ(E131Universe(d), 513);
            continue;
        }
        ASSERT_TRUE(IsArtDmx(d)) << "datagram " << i;
        EXPECT_STREQ(d.Destination, "10.0.0.255");
        EXPECT_EQ(d.Port, 6454);
        EXPECT_EQ(d.Bytes[14], 17) << "SubUni";
        EXPECT_EQ(d.Bytes[15], 0) << "Net";
        EXPECT_EQ(d.Bytes[12], i / 2 + 1) << "Sequence";
        EXPECT_EQ(memcmp(d.Bytes + 18, Fake.Datagrams[i ^ 1].Bytes + 126, 180), 0) << "the same slots as sACN";
    }
}

// A universe applies to every output option after it; one with none before
// it starts at its protocol's default.
TEST_F(LightOutputFrames, AUniverseAppliesToEveryOutputAfterIt)
{
    struct Case
    {
        std::vector<std::string> Arguments;
        s32 SacnUniverse, ArtNetPortAddress;
    } cases[] = {
        {{"--universe=9", "--sacn", "--artnet=10.0.0.2"}, 9, 9},
        {{"--artnet=10.0.0.2", "--universe=9", "--sacn"}, 9, 0},
        {{"--sacn", "--universe=9", "--artnet=10.0.0.2"}, 1, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Arguments[0] + " " + c.Arguments[1] + " " + c.Arguments[2]);
        TearDown();
        SetUp();
        Start(c.Arguments);
        AddPattern(&GreyKind, &App.Patterns, &App.Piece, &App.PermanentArena);
        RunFrames(1);
        ASSERT_EQ(Fake.DatagramCount, 2);
        for (s32 i = 0; i < 2; i += 1)
        {
            const FakeDatagram& d = Fake.Datagrams[i];
            if (IsE131(d)) EXPECT_EQ(E131Universe(d), c.SacnUniverse);
            else EXPECT_EQ(d.Bytes[15] << 8 | d.Bytes[14], c.ArtNetPortAddress);
        }
    }
}

// A destination that refuses every other send (as a connected socket with
// nothing listening does) costs one line; three sends that work in a row
// cost one more. Frames go on at their pace meanwhile.
TEST_F(LightOutputFrames, AFailingDestinationCostsOneLineWhenItFailsAndOneWhenItSendsAgain)
{
    for (s32 i = 10; i < 40; i += 2) Fake.DatagramResults[i] = DatagramResult_Failed;
    Fake.DatagramResults[45] = DatagramResult_Dropped;
    Start({"--sacn=192.0.2.7"});
    AddPattern(&GreyKind, &App.Patterns, &App.Piece, &App.PermanentArena);
    testing::internal::CaptureStderr();
    RunFrames(60);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "Lumarind: sACN to 192.0.2.7: Connection refused; still trying\n"
                      "Lumarind: sACN to 192.0.2.7: sending again\n");
    EXPECT_EQ(Fake.DatagramCount, 60) << "one send a frame, none retried";
    EXPECT_EQ(App.Output.Outputs[LightProtocol_Sacn].PacketsFailed, 15u);
    EXPECT_EQ(App.Output.Outputs[LightProtocol_Sacn].PacketsDropped, 1u);
    EXPECT_EQ(Fake.SwapCount, 60);
}

// A host of several addresses (here "a,b" stands for a name that resolves to
// a and b, in that order): a failed send moves on to the next address with
// one line that names both, and the packets stay with the one that takes
// them.
TEST_F(LightOutputFrames, AHostOfSeveralAddressesMovesOnFromOneThatRefuses)
{
    Fake.DatagramResults[1] = DatagramResult_Failed; // ::1 refuses the first packet, on the second send
    Start({"--sacn=::1,127.0.0.1"});
    AddPattern(&GreyKind, &App.Patterns, &App.Piece, &App.PermanentArena);
    testing::internal::CaptureStderr();
    RunFrames(60);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "Lumarind: sACN to ::1,127.0.0.1: ::1 refused; sending to 127.0.0.1\n");
    ASSERT_EQ(Fake.DatagramCount, 60) << "one send a frame";
    for (s32 i = 0; i < 60; i += 1)
        EXPECT_STREQ(Fake.Datagrams[i].Destination, i < 2 ? "::1" : "127.0.0.1") << "datagram " << i;
}

// When every address has failed, one line says so (with each one's reason
// unless all refused); the addresses are then tried in turn without a line,
// until one takes three sends in a row, which costs one line more.
TEST_F(LightOutputFrames, EveryAddressFailingIsOneLineAndOneTakingItsPacketsAnother)
{
    const s32 Unreachable = 101;
    struct Case
    {
        s32 SecondError;
        const char* EveryAddress;
    } cases[] = {
        {0, "every address refused (::1, 127.0.0.1)"},
        {Unreachable, "every address failed (::1 refused, 127.0.0.1: error 101)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.EveryAddress);
        TearDown();
        SetUp();
        // Sends 0 and 1 go to ::1, 2 and 3 to 127.0.0.1, 4 and 5 to ::1,
        // 6 to 127.0.0.1; from 7 on ::1 takes them.
        for (s32 i : {1, 3, 5, 6}) Fake.DatagramResults[i] = DatagramResult_Failed;
        Fake.DatagramErrors[3] = c.SecondError;
        Start({"--sacn=::1,127.0.0.1"});
        AddPattern(&GreyKind, &App.Patterns, &App.Piece, &App.PermanentArena);
        testing::internal::CaptureStderr();
        RunFrames(30);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors, "Lumarind: sACN to ::1,127.0.0.1: ::1 refused; sending to 127.0.0.1\n"
                          "Lumarind: sACN to ::1,127.0.0.1: " +
                              std::string(c.EveryAddress) +
                              "; still trying\n"
                              "Lumarind: sACN to ::1,127.0.0.1: sending again to ::1\n");
        const char* expected[] = {"::1", "::1", "127.0.0.1", "127.0.0.1", "::1", "::1", "127.0.0.1"};
        ASSERT_EQ(Fake.DatagramCount, 30);
        for (s32 i = 0; i < 30; i += 1)
            EXPECT_STREQ(Fake.Datagrams[i].Destination, i < 7 ? expected[i] : "::1") << "datagram " << i;
    }
}

// Art-Net is IPv4 alone: of a host's addresses only the IPv4 ones are kept.
TEST_F(LightOutputFrames, ArtNetGoesToTheHostsIpv4AddressesOnly)
{
    Start({"--artnet=fe80::1,192.0.2.8"});
    AddPattern(&GreyKind, &App.Patterns, &App.Piece, &App.PermanentArena);
    RunFrames(3);
    ASSERT_EQ(Fake.DatagramCount, 3);
    for (s32 i = 0; i < 3; i += 1) EXPECT_STREQ(Fake.Datagrams[i].Destination, "192.0.2.8");
}

// The run that the program itself makes: a pattern added while it runs,
// then the window's close. After the last frame's packet, every stream that
// has begun ends with three packets with Stream_Terminated, the sequence
// going on, and nothing follows. Art-Net has no end of stream.
// RunLumarind keeps its state in static storage and never releases it; the
// test gives its blocks back, found through the input state of the pumps.
static void ReleaseTheRunsBlocks()
{
    const LumarindState* run = (const LumarindState*)((const u8*)Fake.PumpedInput - offsetof(LumarindState, Input));
    free(run->PermanentArena.Base);
    free(run->ScratchArena.Base);
    FileContents font = run->FontContents;
    FreeFileContents(&font);
}

// A whole run with these options, closed at pump `closePump`.
static void RunToTheClose(s32 closePump, std::vector<std::string> options)
{
    Fake.ClosePumpNumber = closePump;
    options.insert(options.begin(), "lumarind");
    std::vector<char*> words;
    for (std::string& word : options) words.push_back(word.data());
    words.push_back(nullptr);
    EXPECT_EQ(RunLumarind((int)options.size(), words.data()), 0);
    ReleaseTheRunsBlocks();
}

static void AddSolidAtPumpThree(InputState* input, s32 pumpNumber)
{
    if (pumpNumber != 3) return;
    LumarindState* run = (LumarindState*)((u8*)input - offsetof(LumarindState, Input));
    AddPattern(&PatternKinds[1], &run->Patterns, &run->Piece, &run->PermanentArena);
}

TEST_F(LightOutputFrames, TheCloseEndsEachStreamWithThreeTerminatingPackets)
{
    Fake.OnPump = AddSolidAtPumpThree;
    RunToTheClose(10, {"--sacn=192.0.2.7", "--artnet=192.0.2.8"});

    // Frames 3 to 6 send both outputs (the first packet and three copies),
    // frames 7 to 10 nothing, then the three ends.
    std::vector<const FakeDatagram*> sacn;
    for (s32 i = 0; i < Fake.DatagramCount; i += 1)
        if (IsE131(Fake.Datagrams[i])) sacn.push_back(&Fake.Datagrams[i]);
    ASSERT_EQ(Fake.DatagramCount, 4 * 2 + 3);
    ASSERT_EQ(sacn.size(), 4u + 3u);
    for (s32 i = 0; i < 7; i += 1)
    {
        EXPECT_EQ(E131Sequence(*sacn[(size_t)i]), i + 1) << "packet " << i;
        EXPECT_EQ(E131Options(*sacn[(size_t)i]), i < 4 ? 0x00 : 0x40) << "packet " << i;
        EXPECT_EQ(memcmp(E131Slots(*sacn[(size_t)i]), E131Slots(*sacn[0]), 180), 0) << "packet " << i;
    }
    for (s32 i = 8; i < Fake.DatagramCount; i += 1)
        EXPECT_TRUE(IsE131(Fake.Datagrams[i])) << "datagram " << i << ": after the close only the ends";
    EXPECT_EQ(sacn[4]->Frame, 10) << "after the last frame's present";
}

static void AddGreyAtPumpOne(InputState* input, s32 pumpNumber)
{
    if (pumpNumber != 1) return;
    LumarindState* run = (LumarindState*)((u8*)input - offsetof(LumarindState, Input));
    AddPattern(&GreyKind, &run->Patterns, &run->Piece, &run->PermanentArena);
}

// Where a thread starts (the stand-in's are real ones here; in the other
// tests none starts and the frames send themselves), the packets go out on
// it, and still every frame's colours go out, each frame's in its own
// packets, in order and before the frame is presented; the close ends the
// thread before the ends of the streams, which come last.
TEST_F(LightOutputFrames, OnTheSendersThreadEveryFrameStillGoesOutInOrderAndTheEndsComeLast)
{
    Fake.ThreadsStart = true;
    Fake.OnPump = AddGreyAtPumpOne;
    RunToTheClose(120, {"--sacn=192.0.2.7", "--artnet=192.0.2.8"});
    EXPECT_EQ(Fake.ThreadsStarted, 1);
    EXPECT_EQ(Fake.ThreadsJoined, 1);

    std::vector<const FakeDatagram*> sacn, artnet;
    for (s32 i = 0; i < Fake.DatagramCount; i += 1)
        (IsE131(Fake.Datagrams[i]) ? sacn : artnet).push_back(&Fake.Datagrams[i]);
    ASSERT_GT(GreyUpdates, 100);
    ASSERT_EQ(sacn.size(), (size_t)GreyUpdates + 3);
    ASSERT_EQ(artnet.size(), (size_t)GreyUpdates);
    for (s32 k = 0; k < GreyUpdates; k += 1)
    {
        // Update k + 1 made every light's red k + 1 and its blue 255 - (k + 1).
        const FakeDatagram& e131 = *sacn[(size_t)k];
        const FakeDatagram& dmx = *artnet[(size_t)k];
        EXPECT_EQ(E131Sequence(e131), (u8)(k + 1)) << "packet " << k;
        ASSERT_TRUE(IsArtDmx(dmx));
        EXPECT_EQ(e131.Frame, sacn[0]->Frame + k) << "packet " << k << ": sent before its frame's present";
        EXPECT_EQ(dmx.Frame, e131.Frame) << "packet " << k;
        for (s32 light = 0; light < 60; light += 1)
        {
            ASSERT_EQ(E131Slots(e131)[light * 3], (u8)(k + 1)) << "packet " << k << ", light " << light;
            ASSERT_EQ(E131Slots(e131)[light * 3 + 2], (u8)(255 - (k + 1))) << "packet " << k;
        }
        EXPECT_EQ(memcmp(dmx.Bytes + 18, E131Slots(e131), 180), 0) << "packet " << k;
    }
    for (s32 i = 0; i < 3; i += 1)
    {
        const FakeDatagram& end = Fake.Datagrams[Fake.DatagramCount - 3 + i];
        ASSERT_TRUE(IsE131(end));
        EXPECT_EQ(E131Options(end), 0x40) << "end " << i;
        EXPECT_EQ(E131Sequence(end), (u8)(GreyUpdates + 1 + i)) << "end " << i;
    }
}

TEST_F(LightOutputFrames, TheSourceIdentifierIsARandomVersion4Uuid)
{
    Fake.RandomSeed = 0xA0;
    Start({"--sacn=192.0.2.7"});
    AddPattern(&GreyKind, &App.Patterns, &App.Piece, &App.PermanentArena);
    RunFrames(1);
    ASSERT_EQ(Fake.DatagramCount, 1);
    const u8* cid = Fake.Datagrams[0].Bytes + 22;
    for (s32 i = 0; i < 16; i += 1)
    {
        u8 random = (u8)(0xA0 + i);
        u8 expected = i == 6 ? (u8)(0x40 | (random & 0x0F)) : i == 8 ? (u8)(0x80 | (random & 0x3F)) : random;
        EXPECT_EQ(cid[i], expected) << "octet " << i;
    }
}

TEST_F(LightOutputFrames, ARunThatColouredNothingEndsWithoutAPacket)
{
    RunToTheClose(5, {"--sacn"});
    EXPECT_EQ(Fake.DatagramCount, 0) << "no stream began, so none ends";
}
