// The light output's end-to-end fixture and the checks its suites share.
#include "tests/e2e/light_run.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

// Runs the program in a network namespace of its own, with an OLA daemon, a reader of OLA's
// updates and a capture of the wire as witnesses, and checks the packets they see.
// StartWithReceivers brings up links, OLA and capture before the program, so that its first packet
// finds them listening. The tests then press Library buttons, sync the wire and pick out one
// output's packets. The free functions below judge those packets by protocol, from single fields
// to runs of equal colours.
const LightOutput SacnUnicast = {"SacnUnicast", {"--sacn=127.0.0.1"}, 1, LightProtocol_E131, 1,
                                 "127.0.0.1",   "sACN to 127.0.0.1"};
// A universe other than the first: its own group, 239.255.0.7.
const LightOutput SacnMulticast = {"SacnMulticast", {"--universe=7", "--sacn"}, 2, LightProtocol_E131, 7,
                                   "239.255.0.7",   "sACN to 239.255.0.7"};
const LightOutput ArtNetUnicast = {"ArtNet",    {"--artnet=127.0.0.1"}, 1, LightProtocol_ArtDmx, 0,
                                   "127.0.0.1", "Art-Net to 127.0.0.1"};

// GoogleTest finds this by overload and prints the parameter's name in messages instead of its raw
// bytes.
void PrintTo(const LightOutput& output, std::ostream* out) { *out << output.Name; }

void LightRun::SetUp()
{
    LumarindRun::SetUp();
    if (HasFatalFailure()) return;
    std::string why;
    // A machine that does not permit the namespace skips the test rather than failing it.
    if (!EnterOwnNetworkNamespace(&why)) GTEST_SKIP() << why;
    InNamespace = true;
}

void LightRun::TearDown()
{
    // GoogleTest calls TearDown after a skipped or failed SetUp too, so these stops also run when
    // nothing was started. The program ends before its receivers do.
    StopFrameWatch(&Frames);
    LumarindRun::TearDown();
    StopWireCapture(&Wire);
    StopOlaReader(&Reader);
    StopOlaDaemon(&Daemon);
}

void LightRun::MakeLinks(bool multicastRoute)
{
    std::string error;
    ASSERT_TRUE(AddReceiverLink(&error)) << error;
    if (!multicastRoute) return;
    ASSERT_TRUE(AddMulticastRoute(&error)) << error;
}

void LightRun::StartOla(const LightOutput& output)
{
    OlaSetup setup;
    (output.Protocol == LightProtocol_E131 ? setup.E131Universes : setup.ArtNetUniverses).push_back(output.Universe);
    std::string error;
    ASSERT_TRUE(StartOlaDaemon(&Daemon, setup, &error)) << error;
    ASSERT_TRUE(StartOlaReader(&Reader, {output.Universe}, &error)) << error;
}

void LightRun::StartCaptureOfTheWire()
{
    std::string error;
    ASSERT_TRUE(StartWireCapture(&Wire, &error)) << error;
}

void LightRun::StartProgram(const LightOutput& output)
{
    // The options borrow pointers into the output and ArgumentText, so both must stay unchanged
    // until StartCapture has used them.
    CaptureOptions options = E2eCaptureOptions(Program);
    for (int i = 0; i < output.ArgumentCount; i += 1) options.Arguments[i] = output.Arguments[i];
    options.ArgumentCount = output.ArgumentCount;
    // The test's own words after the output's: a sculpture file, say.
    for (const std::string& word : ArgumentText) options.Arguments[options.ArgumentCount++] = word.c_str();
    ASSERT_TRUE(StartCapture(&Session, options)) << CaptureErrors(&Session);
    Started = true;
    ASSERT_TRUE(CaptureClientSize(&Session, &Width, &Height));
    // Button positions are derived from the line height, so it must be known before the wait below
    // looks for a button.
    LineHeight = FontLineHeight(Program.FontPath.c_str());
    ASSERT_GT(LineHeight, 0) << "font " << Program.FontPath;
    // A button drawn in its own colour shows that the interface is up; a click sent earlier could
    // be lost.
    ASSERT_TRUE(GrabUntil([&] {
        return DominantColorIn(Image, Inset(LibraryButtonRect(LineHeight, 1), 3)) == E2eColor_Black;
    })) << "the Library panel's buttons";
    ASSERT_TRUE(StartFrameWatch(&Frames, &Session)) << "the X server's DAMAGE extension";
}

void LightRun::StartWithReceivers(const LightOutput& output)
{
    MakeLinks();
    // A failed ASSERT returns only from the helper it stands in, hence the check before each
    // further step.
    if (!HasFatalFailure()) StartOla(output);
    if (!HasFatalFailure()) StartCaptureOfTheWire();
    if (!HasFatalFailure()) StartProgram(output);
}

void LightRun::EndProgram()
{
    // The watch reads the session's connection, which ends with it.
    StopFrameWatch(&Frames);
    EndCapture(&Session);
    Started = false;
}

void LightRun::PressLibrary(int row)
{
    E2eRect button = LibraryButtonRect(LineHeight, row);
    ASSERT_TRUE(CaptureClick(&Session, (int)((button.MinX + button.MaxX) / 2), (int)((button.MinY + button.MaxY) / 2)));
    MovePointerAway();
}

void LightRun::PressLibraryUntilOla(const LightOutput& output, int row)
{
    PressLibrary(row);
    if (HasFatalFailure()) return;
    // The count is of all updates since the reader started, so this wait proves something only for
    // the first press of a run.
    ASSERT_TRUE(WaitForOlaUpdates(&Reader, output.Universe, 1, 10000)) << "OLA got nothing; its log:\n"
                                                                       << OlaLog(Daemon);
}

void LightRun::SyncWire()
{
    std::string error;
    ASSERT_TRUE(SyncWireCapture(&Wire, &error)) << error;
}

std::vector<WirePacket> LightRun::OutputPackets(const LightOutput& output)
{
    return output.Protocol == LightProtocol_E131 ? E131Packets(Wire, output.Universe)
                                                 : ArtDmxPackets(Wire, output.Universe);
}

std::string LightRun::ProgramErrors()
{
    std::string errors = CaptureErrors(&Session);
    // With carriage returns gone, a test can compare the text with plain strings. Call this before
    // EndProgram, which ends the session it reads.
    std::erase(errors, '\r');
    return errors;
}

//~ Checks

static bool IsVersion4Uuid(const std::string& text)
{
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); i += 1)
    {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (text[i] == '-') || (!dash && !isxdigit((unsigned char)text[i]))) return false;
    }
    // The version digit is at index 14 and the variant at 19. strchr would also match a
    // terminating zero, but the loop has already made sure that this is a hex digit.
    return text[14] == '4' && strchr("89ab", tolower(text[19]));
}

// Options is left to the callers, because its value differs between live and terminating packets.
// A packet of the wrong protocol stops the check at the ASSERT.
void ExpectFieldsOf(const LightOutput& output, const WirePacket& p, int slotCount)
{
    EXPECT_EQ(p.Destination, output.Destination);
    // ArtDmx carries an even number of slots: 5 would go out as 6, while 180 stay 180.
    EXPECT_EQ((int)p.Slots.size(), slotCount + (output.Protocol == LightProtocol_ArtDmx ? slotCount % 2 : 0));
    if (output.Protocol == LightProtocol_E131)
    {
        ASSERT_TRUE(p.E131);
        EXPECT_EQ(p.DestinationPort, 5568);
        EXPECT_EQ(p.PreambleSize, 0x0010);
        EXPECT_EQ(p.PostambleSize, 0);
        EXPECT_EQ(p.PacketIdentifier, "ASC-E1.17");
        EXPECT_EQ(p.PduFlags, (std::vector<int>{0x70, 0x70, 0x70}));
        // Each length runs from its own layer to the packet's end, so the layers nest: 180 slots
        // give 290, 268 and 191.
        EXPECT_EQ(p.PduLengths, (std::vector<int>{110 + slotCount, 88 + slotCount, 11 + slotCount}));
        EXPECT_EQ(p.RootVector, 4);
        EXPECT_TRUE(IsVersion4Uuid(p.Cid)) << p.Cid;
        EXPECT_EQ(p.FramingVector, 2);
        EXPECT_EQ(p.SourceName, "Lumarind");
        EXPECT_EQ(p.Priority, 100);
        EXPECT_EQ(p.SyncAddress, 0);
        EXPECT_FALSE(p.Preview);
        EXPECT_EQ(p.Universe, output.Universe);
        EXPECT_EQ(p.DmpVector, 2);
        EXPECT_EQ(p.FirstAddress, 0);
        EXPECT_EQ(p.Increment, 1);
        // The start code counts as a property, so 180 slots make 181.
        EXPECT_EQ(p.PropertyCount, slotCount + 1);
        EXPECT_EQ(p.StartCode, 0);
    }
    else
    {
        ASSERT_TRUE(p.ArtDmx);
        EXPECT_EQ(p.DestinationPort, 6454);
        EXPECT_EQ(p.ArtId, "Art-Net");
        EXPECT_EQ(p.OpCode, 0x5000);
        EXPECT_EQ(p.ProtocolVersion, 14);
        EXPECT_EQ(p.Physical, 0);
        EXPECT_EQ(p.PortAddress, output.Universe);
        EXPECT_EQ(p.Length, slotCount + slotCount % 2);
    }
}

int SequenceOf(const LightOutput& output, const WirePacket& packet)
{
    return output.Protocol == LightProtocol_E131 ? packet.Sequence : packet.ArtSequence;
}

bool SequenceFollows(const LightOutput& output, int previous, int next)
{
    if (output.Protocol == LightProtocol_E131) return next == (previous + 1) % 256;
    // In ArtDmx a sequence of 0 means that sequencing is off, so it is refused even as a
    // successor.
    return next != 0 && next == (previous == 255 ? 1 : previous + 1);
}

bool SlotsArePatternColours(const std::vector<uint8_t>& slots)
{
    // The size check also keeps the reads at k + 1 and k + 2 within the slots.
    if (slots.size() != CubeSlotCount) return false;
    for (size_t k = 0; k < slots.size(); k += 3)
    {
        bool red = slots[k] == 255 && slots[k + 1] == 0 && slots[k + 2] == 0;
        bool blue = slots[k] == 0 && slots[k + 1] == 0 && slots[k + 2] == 255;
        if (!red && !blue) return false;
    }
    return true;
}

// Splits the live packets into runs of equal slots and compares the packets sent with those the
// frames call for. A run is one colouring, from its first packet to the next change.
SlotRuns CountSlotRuns(const std::vector<WirePacket>& packets, size_t from, size_t live, const FrameWatch& frames)
{
    SlotRuns runs = {};
    for (size_t start = from, next; start < live; start = next)
    {
        next = start + 1;
        while (next < live && packets[next].Slots == packets[start].Slots) next += 1;
        // No change closes the last run, so its frames cannot be bounded; its packets enter no
        // count.
        if (next == live) break;
        int framesOfRun = FramesBetween(frames, packets[start].MonotonicNs, packets[next].MonotonicNs);
        // A change and its three copies take one frame each: a run of 2 frames expects 2 packets,
        // one of 10 expects 4.
        runs.Expected += framesOfRun < 4 ? framesOfRun : 4;
        for (size_t i = start; i < next; i += 1)
        {
            // Packets at 0, 16, 33, 50 and 1050 ms count as four sent and one keep-alive. The
            // first of a run is never a keep-alive, however long the gap before it.
            bool keepAlive = i > start && packets[i].MonotonicNs - packets[i - 1].MonotonicNs > 500000000;
            runs.KeepAlives += keepAlive;
            runs.Sent += !keepAlive;
        }
        runs.Runs += 1;
    }
    return runs;
}

// Hex text with a space between lights makes a failed comparison readable: 0, 0, 255, 255, 0, 0
// becomes "0000ff ff0000".
std::string SlotsText(const std::vector<uint8_t>& slots)
{
    std::string text;
    char hex[4];
    for (size_t i = 0; i < slots.size(); i += 1)
    {
        if (i > 0 && i % 3 == 0) text += ' ';
        snprintf(hex, sizeof(hex), "%02x", slots[i]);
        text += hex;
    }
    return text;
}

E2eRect CubeView(int width, int height, float lineHeight)
{
    // The view ends two text lines and 12 pixels above the bottom: a height of 700 with lines of
    // 20 gives 648.
    return E2eRect{0, 201, (float)width, (float)height - 2 * lineHeight - 12};
}
