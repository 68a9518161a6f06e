// The real program with a light output, in a network namespace of the
// test's own, against receivers that no one here wrote: olad (read through
// OLA's Python client) and tshark. The X server, the program (and Wine's
// server under Wine) and the receivers all run inside the namespace.
#pragma once

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/frame_watch.h"
#include "tests/net/net_namespace.h"
#include "tests/net/ola_daemon.h"
#include "tests/net/ola_reader.h"
#include "tests/net/wire_capture.h"

#include <ostream>
#include <string>
#include <vector>

enum LightProtocol
{
    LightProtocol_E131,
    LightProtocol_ArtDmx,
};

// One output of the program as the command line names it and as the wire
// and the program's lines show it.
struct LightOutput
{
    const char* Name;
    const char* Arguments[2];
    int ArgumentCount;
    LightProtocol Protocol;
    int Universe;            // the E1.31 universe or the Art-Net Port-Address
    const char* Destination; // where its packets go
    const char* Named;       // how the program's lines name the output
};

void PrintTo(const LightOutput& output, std::ostream* out);

extern const LightOutput SacnUnicast, SacnMulticast, ArtNetUnicast;

// The demo cube's 60 lights, three slots each.
enum
{
    CubeSlotCount = 180
};

class LightRun : public LumarindRun
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the receiver link, and the multicast route unless told not to;
    // false (the test is skipped or failed) when they cannot be made.
    void MakeLinks(bool multicastRoute = true);
    void StartOla(const LightOutput& output);
    void StartCaptureOfTheWire();
    // Starts the program with the output's options (and ArgumentText) and
    // waits until its panels are drawn.
    void StartProgram(const LightOutput& output);
    // All of the above, for a program that sends to receivers that listen.
    void StartWithReceivers(const LightOutput& output);
    // Ends the program's run (after its close), so that another may start.
    void EndProgram();
    // Presses a Library button (0 "Sine", 1 "Solid") and moves the pointer off.
    void PressLibrary(int row);
    // The same, then waits until OLA has the output's first update.
    void PressLibraryUntilOla(const LightOutput& output, int row);
    // The program's packets of the output so far (after SyncWire).
    std::vector<WirePacket> OutputPackets(const LightOutput& output);
    void SyncWire();

    // The program's standard error, without the \r of a Windows build.
    std::string ProgramErrors();

    std::vector<std::string> ArgumentText; // words that StartProgram gives after the output's
    float LineHeight = 0;
    OlaDaemon Daemon = {};
    OlaReader Reader = {};
    WireCapture Wire = {};
    FrameWatch Frames = {};
    bool InNamespace = false;
};

// The packet's fields as the protocol sets them for the output and
// `slotCount` slots (the options aside, which the caller checks).
void ExpectFieldsOf(const LightOutput& output, const WirePacket& packet, int slotCount);
int SequenceOf(const LightOutput& output, const WirePacket& packet);
// Whether `next` follows `previous` in the protocol's sequence: E1.31 counts
// 0 to 255 and wraps; ArtDmx counts 1 to 255, never 0.
bool SequenceFollows(const LightOutput& output, int previous, int next);
// Whether the slots are the cube in the colours a pattern gives it: every
// light red (255, 0, 0) or blue (0, 0, 255).
bool SlotsArePatternColours(const std::vector<uint8_t>& slots);

// The live packets from `from` to `live` as runs of the same slots: each
// change, then a copy in each of the next three frames while the colours
// stay, then keep-alives. Expected counts the packets that the frames of
// each run call for (up to four, the last run left out: it has no end to
// count frames to); Sent those that came within half a second of the one
// before, the keep-alives left out.
struct SlotRuns
{
    int Runs, Sent, Expected, KeepAlives;
};
SlotRuns CountSlotRuns(const std::vector<WirePacket>& packets, size_t from, size_t live, const FrameWatch& frames);

// The slots as the lights' colours in hexadecimal, "0000ff 0000ff ...": short
// enough for a failure's message.
std::string SlotsText(const std::vector<uint8_t>& slots);

// The 3-D view of the window (above the panels, below the status lines).
E2eRect CubeView(int width, int height, float lineHeight);
