// The program's light output against OLA and tshark: what OLA holds is what
// the screen shows at each light, the packets carry every field as the
// protocols set them, one per frame while the colours change, the
// keep-alive while they do not (also once the pattern list is emptied), and
// a close that OLA takes as the end of the stream.
#include "tests/e2e/cube_lights.h"
#include "tests/e2e/light_run.h"
#include "tests/support/emulator.h"

#include <stdio.h>

#include <algorithm>

static const float DefaultEye[3] = {0, 5, 250};

class LightOutputs : public LightRun, public ::testing::WithParamInterface<LightOutput>
{
  protected:
    // Reads the lights off the picture in Image.
    CubeLightsView ReadLights()
    {
        CubeLightsView lights = {};
        EXPECT_TRUE(ReadCubeLights(Image, DefaultEye, CubeView(Width, Height, LineHeight), &lights))
            << lights.LitCount << " of the " << lights.SeenCount << " lights in view show a light's colour";
        EXPECT_GE(lights.SeenCount, 40) << "lights whose colour the picture shows";
        return lights;
    }
};

// Every light the picture shows has the colour of its three slots, within one.
static int LightsUnlikeTheirSlots(const CubeLightsView& lights, const std::vector<uint8_t>& slots)
{
    int unlike = 0;
    for (int k = 0; k < CubeLightCount; k += 1)
    {
        const CubeLightView& light = lights.Lights[k];
        if (!light.Seen) continue;
        if (slots.size() < (size_t)(3 * k + 3)) return CubeLightCount;
        unlike += abs(light.Color.r - slots[3 * k]) > 1 || abs(light.Color.g - slots[3 * k + 1]) > 1 ||
                  abs(light.Color.b - slots[3 * k + 2]) > 1;
    }
    return unlike;
}

static double Seconds(int64_t ns) { return (double)ns / 1e9; }

TEST_P(LightOutputs, NothingBeforeAPatternThenSolidAsTheScreenShowsItKeptAliveAndEnded)
{
    const LightOutput& output = GetParam();
    StartWithReceivers(output);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(CaptureWaitForFrames(&Session, 10, 5000));
    SyncWire();
    EXPECT_TRUE(OutputPackets(output).empty()) << "packets before any pattern ran";

    PressLibraryUntilOla(output, 1);
    if (HasFatalFailure()) return;
    int64_t firstUpdate = Reader.Updates.front().MonotonicNs;
    CaptureWaitForFrames(&Session, 3);
    Grab();
    CubeLightsView lights = ReadLights();
    ReadOlaUpdates(&Reader);
    std::vector<uint8_t> held = LastOlaUpdate(Reader, output.Universe)->Slots;
    ASSERT_EQ(held.size(), (size_t)CubeSlotCount) << "the slots OLA holds";
    EXPECT_EQ(LightsUnlikeTheirSlots(lights, held), 0) << "of " << lights.SeenCount << " lights on screen";
    // Solid colours every light blue.
    std::vector<uint8_t> blue;
    for (int k = 0; k < CubeLightCount; k += 1) blue.insert(blue.end(), {0, 0, 255});
    EXPECT_EQ(SlotsText(held), SlotsText(blue));

    // Over two seconds of Solid, then the window closes as a window manager
    // closes it.
    while (MonotonicNanoseconds() < firstUpdate + 2300000000) CaptureWait(20);
    ReadFrames(&Frames);
    int64_t closing = MonotonicNanoseconds();
    ASSERT_EQ(CloseCapture(&Session), 0);
    SyncWire();
    std::vector<WirePacket> packets = OutputPackets(output);
    ASSERT_GE(packets.size(), 5u);

    // E1.31 ends every stream with three packets marked Stream_Terminated;
    // ArtDmx has no such mark.
    size_t terminators = output.Protocol == LightProtocol_E131 ? 3 : 0;
    ASSERT_GT(packets.size(), terminators + 4);
    size_t live = packets.size() - terminators;
    for (size_t i = 0; i < packets.size(); i += 1)
    {
        SCOPED_TRACE("packet " + std::to_string(i));
        ExpectFieldsOf(output, packets[i], CubeSlotCount);
        EXPECT_EQ(SlotsText(packets[i].Slots), SlotsText(held)) << "Solid's slots";
        if (i > 0)
        {
            EXPECT_TRUE(SequenceFollows(output, SequenceOf(output, packets[i - 1]), SequenceOf(output, packets[i])))
                << SequenceOf(output, packets[i - 1]) << " then " << SequenceOf(output, packets[i]);
        }
        if (output.Protocol == LightProtocol_E131)
        {
            EXPECT_EQ(packets[i].Options, i < live ? 0 : 0x40);
            EXPECT_EQ(packets[i].Cid, packets[0].Cid);
        }
    }

    // The change and three copies in the three frames after it (two frames
    // drawn within 3 ms count as one, see frame_watch.h, and a frame's report
    // may fall on either side of a packet: one off either way); then one
    // about every second.
    int framesToThirdCopy = FramesBetween(Frames, packets[0].MonotonicNs, packets[3].MonotonicNs);
    EXPECT_GE(framesToThirdCopy, 2) << "frames from the first packet to its third copy";
    EXPECT_LE(framesToThirdCopy, 4) << "frames from the first packet to its third copy";
    std::string intervals;
    for (size_t i = 4; i < live; i += 1)
    {
        double gap = Seconds(packets[i].MonotonicNs - packets[i - 1].MonotonicNs);
        char text[16];
        snprintf(text, sizeof(text), " %.3f", gap);
        intervals += text;
        EXPECT_GE(gap, 0.7) << "keep-alive " << i - 3;
        EXPECT_LE(gap, 1.3) << "keep-alive " << i - 3;
    }
    EXPECT_GE(live, 5u) << "a keep-alive in two seconds";
    for (size_t i = live; i < packets.size(); i += 1)
    {
        EXPECT_GT(packets[i].MonotonicNs, closing) << "a terminating packet before the close";
    }

    // OLA took every packet of the stream.
    ReadOlaUpdates(&Reader);
    EXPECT_GE(CountOlaUpdates(Reader, output.Universe), live) << "updates at OLA";
    printf("%s: %zu packets, %zu at OLA, sequence %d to %d, %d frames to the third copy, keep-alives after (s):%s\n",
           output.Name, packets.size(), CountOlaUpdates(Reader, output.Universe), SequenceOf(output, packets.front()),
           SequenceOf(output, packets.back()), framesToThirdCopy, intervals.c_str());
}

// Removing the last pattern leaves the lights as the preview shows them, and
// so the stream goes on: for five seconds the universe still arrives, at the
// keep-alive's pace, with Solid's blue and no end of the stream, and OLA
// keeps it; "Sine" added then sends its changes at frame pace, the sequence
// going on.
TEST_P(LightOutputs, AnEmptiedPatternListKeepsTheStreamAliveUntilSineChangesItAgain)
{
    const LightOutput& output = GetParam();
    StartWithReceivers(output);
    if (HasFatalFailure()) return;
    PressLibraryUntilOla(output, 1);
    if (HasFatalFailure()) return;
    E2eRect remove = PatternRemoveRect(LineHeight, 0);
    ASSERT_TRUE(GrabUntil([&] { return DominantColorIn(Image, Inset(remove, 3)) != E2eColor_Panel; })) << "Solid's row";
    ASSERT_TRUE(CaptureClick(&Session, (int)((remove.MinX + remove.MaxX) / 2), (int)((remove.MinY + remove.MaxY) / 2)));
    MovePointerAway();
    ASSERT_TRUE(GrabUntil([&] { return DominantColorIn(Image, Inset(remove, 3)) == E2eColor_Panel; }))
        << "no row once Solid is removed";
    int64_t emptied = MonotonicNanoseconds();
    while (MonotonicNanoseconds() < emptied + 5000000000) CaptureWait(20);
    int64_t sine = MonotonicNanoseconds();
    PressLibrary(0);
    ReadOlaUpdates(&Reader);
    size_t updatesBeforeSine = CountOlaUpdates(Reader, output.Universe);
    ASSERT_TRUE(WaitForOlaUpdates(&Reader, output.Universe, updatesBeforeSine + 20, 10000)) << "Sine at OLA";
    CaptureWait(1500);
    ReadFrames(&Frames);
    ASSERT_EQ(CloseCapture(&Session), 0);
    SyncWire();
    std::vector<WirePacket> packets = OutputPackets(output);
    size_t terminators = output.Protocol == LightProtocol_E131 ? 3 : 0;
    ASSERT_GT(packets.size(), terminators + 10);
    size_t live = packets.size() - terminators;

    std::vector<uint8_t> blue;
    for (int k = 0; k < CubeLightCount; k += 1) blue.insert(blue.end(), {0, 0, 255});
    std::string gaps;
    int whileEmpty = 0;
    size_t firstOfSine = live;
    for (size_t i = 0; i < packets.size(); i += 1)
    {
        SCOPED_TRACE("packet " + std::to_string(i));
        ExpectFieldsOf(output, packets[i], CubeSlotCount);
        if (i > 0)
        {
            EXPECT_TRUE(SequenceFollows(output, SequenceOf(output, packets[i - 1]), SequenceOf(output, packets[i])))
                << SequenceOf(output, packets[i - 1]) << " then " << SequenceOf(output, packets[i]);
        }
        if (output.Protocol == LightProtocol_E131)
        {
            EXPECT_EQ(packets[i].Options, i < live ? 0 : 0x40);
        }
        if (i >= live || packets[i].MonotonicNs < emptied) continue;
        if (packets[i].MonotonicNs >= sine)
        {
            firstOfSine = std::min(firstOfSine, i);
            continue;
        }
        // Emptied: Solid's blue, about every second.
        whileEmpty += 1;
        EXPECT_EQ(SlotsText(packets[i].Slots), SlotsText(blue));
        double gap = Seconds(packets[i].MonotonicNs - packets[i - 1].MonotonicNs);
        char text[16];
        snprintf(text, sizeof(text), " %.3f", gap);
        gaps += text;
        EXPECT_GE(gap, 0.7) << "keep-alive";
        EXPECT_LE(gap, 1.3) << "keep-alive";
    }
    EXPECT_GE(whileEmpty, 4) << "packets in the five seconds of the empty list";
    ASSERT_LT(firstOfSine, live) << "packets after Sine was added";
    EXPECT_LE(Seconds(packets[firstOfSine].MonotonicNs - packets[firstOfSine - 1].MonotonicNs), 1.3)
        << "the last keep-alive before Sine";
    SlotRuns runs = CountSlotRuns(packets, firstOfSine, live, Frames);
    EXPECT_GE(runs.Runs, 3) << "changes of colour after Sine was added";
    EXPECT_NEAR(runs.Sent, runs.Expected, 2 + runs.Expected / 10) << "packets in the frames after each change";

    // OLA took every packet, the keep-alives of the empty list among them.
    ReadOlaUpdates(&Reader);
    EXPECT_EQ(CountOlaUpdates(Reader, output.Universe), live) << "updates at OLA";
    printf("%s: %d packets while the list was empty, %.1f s, after (s):%s; then Sine: %d runs, %d sent against %d "
           "expected; %zu at OLA of %zu\n",
           output.Name, whileEmpty, Seconds(sine - emptied), gaps.c_str(), runs.Runs, runs.Sent, runs.Expected,
           CountOlaUpdates(Reader, output.Universe), live);
}

// A mark put into the server's reports right before a picture is read.
struct MarkedRead
{
    FrameWatch* Frames;
    int Mark;
};

static void MarkBeforeRead(void* context)
{
    MarkedRead* read = (MarkedRead*)context;
    read->Mark = MarkFrames(read->Frames);
}

TEST_P(LightOutputs, SineOnScreenAtOlaAndOnTheWireFollowsTheFrames)
{
    const LightOutput& output = GetParam();
    StartWithReceivers(output);
    if (HasFatalFailure()) return;
    PressLibraryUntilOla(output, 0);
    if (HasFatalFailure()) return;
    int64_t firstUpdate = Reader.Updates.front().MonotonicNs;

    // Pictures, each with the frame that was on screen as it was read.
    struct Look
    {
        CubeLightsView Lights;
        int Mark; // put into the server's reports right before the picture was read
    };
    std::vector<Look> looks;
    // Two seconds and more, and enough pictures for a sanitizer build too;
    // under an emulator a picture takes several frames, so it may look for
    // longer.
    int64_t lookedFor = 0;
    const int64_t lookLimit = RunsUnderEmulator() ? 30000000000 : 8000000000;
    while (looks.size() < 100 && (lookedFor < 2300000000 || looks.size() < 40) && lookedFor < lookLimit)
    {
        Look look = {};
        // The mark goes out with the read's own request, after the round
        // trips that come before it, so that no frame is drawn between them.
        MarkedRead read = {&Frames, -1};
        ASSERT_TRUE(CaptureGrab(&Session, &Image, MarkBeforeRead, &read)) << "read-back of the client area";
        look.Mark = read.Mark;
        look.Lights = ReadLights();
        looks.push_back(look);
        ReadFrames(&Frames);
        CaptureWait(15);
        lookedFor = MonotonicNanoseconds() - firstUpdate;
    }
    ReadFrames(&Frames);
    ASSERT_EQ(CloseCapture(&Session), 0);
    SyncWire();
    std::vector<WirePacket> packets = OutputPackets(output);
    size_t terminators = output.Protocol == LightProtocol_E131 ? 3 : 0;
    ASSERT_GT(packets.size(), terminators + 10);
    size_t live = packets.size() - terminators;

    // OLA passed on every packet, as it was sent.
    ReadOlaUpdates(&Reader);
    std::vector<const OlaUpdate*> updates;
    for (const OlaUpdate& update : Reader.Updates)
    {
        if (update.Universe == output.Universe) updates.push_back(&update);
    }
    ASSERT_EQ(updates.size(), live) << "updates at OLA against packets sent";
    for (size_t i = 0; i < live; i += 1)
    {
        EXPECT_EQ(SlotsText(updates[i]->Slots), SlotsText(packets[i].Slots)) << "update " << i << " at OLA";
    }

    // Each picture shows the colours that OLA got for the frame on screen,
    // the last one drawn before the picture was read. A frame sends its
    // packet before it is drawn: its packet is the last one sent before the
    // server's report of its drawing. A few pictures may find none: a frame
    // whose packet the rate rule held back.
    // A program that sent the colours of the frame before fails every
    // picture taken of a frame whose colours changed: one in six or seven.
    std::vector<std::string> colourings; // the different ones that pictures and OLA agree on
    int matched = 0;
    for (const Look& look : looks)
    {
        ASSERT_LT(look.Mark, (int)Frames.FramesBeforeMark.size()) << "a mark the server did not report";
        int frame = Frames.FramesBeforeMark[look.Mark] - 1;
        if (frame < 0) continue;
        size_t sent = 0;
        while (sent < live && packets[sent].MonotonicNs < Frames.FramesNs[frame]) sent += 1;
        if (sent == 0) continue;
        const std::vector<uint8_t>& slots = updates[sent - 1]->Slots;
        bool match = LightsUnlikeTheirSlots(look.Lights, slots) == 0;
        matched += match;
        if (match && std::find(colourings.begin(), colourings.end(), SlotsText(slots)) == colourings.end())
            colourings.push_back(SlotsText(slots));
    }
    EXPECT_GE(looks.size(), 20u);
    EXPECT_GE(matched, (int)looks.size() - 1 - (int)looks.size() / 20)
        << "pictures whose colours OLA got for the frame on screen, of " << looks.size();
    EXPECT_GE(colourings.size(), 3u) << "different colourings that pictures and OLA agree on";

    // DMX512 refreshes 180 slots (and the start code) at most every
    // 92 + 12 + 181 * 44 microseconds (break, mark after break, slots).
    const int64_t dmxRefreshNs = (92 + 12 + 181 * 44) * 1000;
    int64_t shortestGap = 1ll << 62;
    for (size_t i = 0; i < packets.size(); i += 1)
    {
        SCOPED_TRACE("packet " + std::to_string(i));
        ExpectFieldsOf(output, packets[i], CubeSlotCount);
        EXPECT_TRUE(SlotsArePatternColours(packets[i].Slots));
        if (i == 0) continue;
        EXPECT_TRUE(SequenceFollows(output, SequenceOf(output, packets[i - 1]), SequenceOf(output, packets[i])))
            << SequenceOf(output, packets[i - 1]) << " then " << SequenceOf(output, packets[i]);
        if (i < live) shortestGap = std::min(shortestGap, packets[i].MonotonicNs - packets[i - 1].MonotonicNs);
    }
    EXPECT_GE(shortestGap, dmxRefreshNs - 500000) << "packets closer than DMX512 refreshes 180 slots";

    SlotRuns runs = CountSlotRuns(packets, 0, live, Frames);
    EXPECT_GE(runs.Runs, 5) << "changes of colour";
    EXPECT_NEAR(runs.Sent, runs.Expected, 2 + runs.Expected / 10) << "packets in the frames after each change";
    printf("%s: %d looks, %d matched, %zu colourings; %zu packets, sequence %d to %d, %d runs, %d sent against %d "
           "expected, %d keep-alives, shortest gap %.1f ms, %d frames\n",
           output.Name, (int)looks.size(), matched, colourings.size(), packets.size(),
           SequenceOf(output, packets.front()), SequenceOf(output, packets.back()), runs.Runs, runs.Sent, runs.Expected,
           runs.KeepAlives, (double)shortestGap / 1e6,
           FramesBetween(Frames, packets.front().MonotonicNs, packets.back().MonotonicNs));
}

// A stream that OLA has taken as ended lets the next run of the program in
// at once: OLA passes on every packet of the new run, and holds its colours.
TEST_P(LightOutputs, RestartRightAfterACloseLosesNoPacketAtOla)
{
    const LightOutput& output = GetParam();
    StartWithReceivers(output);
    if (HasFatalFailure()) return;
    PressLibrary(0);
    ASSERT_TRUE(WaitForOlaUpdates(&Reader, output.Universe, 10, 10000)) << OlaLog(Daemon);
    ASSERT_EQ(CloseCapture(&Session), 0);
    EXPECT_EQ(ProgramErrors(), "");
    EndProgram();
    // The first run's last packets may still be on their way to the reader:
    // wait until it holds an update for every live packet the wire carried.
    SyncWire();
    size_t firstRunLive = 0;
    for (const WirePacket& packet : OutputPackets(output)) firstRunLive += !packet.Terminated;
    ASSERT_TRUE(WaitForOlaUpdates(&Reader, output.Universe, firstRunLive, 10000)) << OlaLog(Daemon);
    ReadOlaUpdates(&Reader);
    size_t firstRun = Reader.Updates.size();
    ASSERT_EQ(firstRun, firstRunLive) << "updates of the first run at OLA against its live packets";

    StartProgram(output);
    if (HasFatalFailure()) return;
    int64_t secondStart = MonotonicNanoseconds();
    PressLibrary(1);
    ASSERT_TRUE(WaitForOlaUpdates(&Reader, output.Universe, firstRun + 5, 10000)) << OlaLog(Daemon);
    CaptureWait(1200); // a keep-alive too
    SyncWire();
    std::vector<WirePacket> packets = OutputPackets(output);
    std::vector<const WirePacket*> second;
    for (const WirePacket& packet : packets)
    {
        if (packet.MonotonicNs > secondStart) second.push_back(&packet);
    }
    ASSERT_GE(second.size(), 5u);
    // Every packet the wire carried has had the time to reach the reader.
    WaitForOlaUpdates(&Reader, output.Universe, firstRun + second.size(), 2000);
    ReadOlaUpdates(&Reader);
    // A keep-alive sent after the wire was read may have reached OLA too.
    ASSERT_GE(Reader.Updates.size() - firstRun, second.size()) << "packets of the second run that OLA passed on";
    ASSERT_LE(Reader.Updates.size() - firstRun, second.size() + 1) << "packets of the second run that OLA passed on";
    for (size_t i = 0; i < second.size(); i += 1)
    {
        EXPECT_EQ(SlotsText(Reader.Updates[firstRun + i].Slots), SlotsText(second[i]->Slots))
            << "update " << i << " of the second run at OLA against its packet";
    }
    if (output.Protocol == LightProtocol_E131)
    {
        // The first run ended with its three terminating packets, and the
        // second is a stream of its own.
        size_t first = (size_t)(second[0] - packets.data());
        ASSERT_GE(first, 3u);
        for (size_t i = first - 3; i < first; i += 1) EXPECT_TRUE(packets[i].Terminated) << "the first run's end";
        EXPECT_NE(packets[0].Cid, second[0]->Cid) << "the CID of each run";
    }
    printf("%s: first run %zu updates at OLA; second run %zu packets, %zu updates\n", output.Name, firstRun,
           second.size(), Reader.Updates.size() - firstRun);
}

// Sequence numbers run on across their wrap: E1.31 from 255 to 0, ArtDmx
// from 255 to 1. The Sine pattern with a short period changes the colours
// nearly every frame.
TEST_P(LightOutputs, SequenceRunsOnAcrossItsWrap)
{
    const LightOutput& output = GetParam();
    StartWithReceivers(output);
    if (HasFatalFailure()) return;
    PressLibrary(0);
    E2eRect slider = SliderRect(LineHeight);
    int sliderX = (int)((slider.MinX + slider.MaxX) / 2);
    ASSERT_TRUE(CaptureDrag(&Session, sliderX, (int)((slider.MinY + slider.MaxY) / 2), sliderX, (int)slider.MinY + 4));
    MovePointerAway();
    // Under an emulator the program draws at half its pace or less.
    ASSERT_TRUE(WaitForOlaUpdates(&Reader, output.Universe, 270, RunsUnderEmulator() ? 60000 : 20000))
        << "updates at OLA";
    ASSERT_EQ(CloseCapture(&Session), 0);
    SyncWire();
    std::vector<WirePacket> packets = OutputPackets(output);
    ASSERT_GE(packets.size(), 270u);
    int wraps = 0;
    for (size_t i = 1; i < packets.size(); i += 1)
    {
        int previous = SequenceOf(output, packets[i - 1]), next = SequenceOf(output, packets[i]);
        EXPECT_TRUE(SequenceFollows(output, previous, next)) << previous << " then " << next << " at packet " << i;
        wraps += next < previous;
    }
    EXPECT_EQ(wraps, 1);
    ReadOlaUpdates(&Reader);
    size_t live = packets.size() - (output.Protocol == LightProtocol_E131 ? 3 : 0);
    EXPECT_EQ(CountOlaUpdates(Reader, output.Universe), live) << "packets that OLA passed on";
}

INSTANTIATE_TEST_SUITE_P(LightOutput, LightOutputs, ::testing::Values(SacnUnicast, SacnMulticast, ArtNetUnicast),
                         [](const ::testing::TestParamInfo<LightOutput>& info) { return info.param.Name; });
