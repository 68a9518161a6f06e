// The lights' colours out to LED controllers: per universe an E1.31 and an
// ArtDmx stream as the command line asks, sent through the platform's
// datagram sockets right after the patterns have coloured the lights, on a
// thread of the output's own.
#pragma once

#include "app/command_line.h"
#include "app/message_text.h"
#include "foundation/arena.h"
#include "output/e131.h"
#include "output/universe_stream.h"
#include "platform/platform.h"
#include "sculpture/sculpture.h"

// A universe of one output: its stream and its packet, laid once.
struct UniverseOutput
{
    UniverseStream Stream;
    u32 PacketLength;
    u8 Packet[E131_PacketCapacity]; // room for an ArtDmx packet too
} LUM_PACKED;

struct ProtocolOutput
{
    b32 Active;
    b32 Multicast; // E1.31 without a host: a group per universe
    s32 FirstUniverse;
    s32 UniverseCount;
    UniverseOutput* Universes;
    ShownValue HostName; // as the command line gives it (shortened when long), when not multicast
    // The host's addresses, resolved at start, in the resolver's order, and
    // the last failure of each (a system error number, 0 before any).
    s32 HostAddressCount;
    DatagramDestination HostAddresses[HostAddressCapacity];
    s32 HostErrors[HostAddressCapacity];
    s32 DestinationCount;              // the host's addresses, or UniverseCount groups for multicast
    DatagramDestination* Destinations; // the host's addresses, or the groups
    s32 RotaCount;                     // 1 for the host, one per group for multicast
    AddressRota* Rotas;                // the address each one's packets go to now
    u32 PacketsSent;
    u32 PacketsDropped; // their socket would have waited
    u32 PacketsFailed;
};

// The thread that packs and sends a frame's packets while the frame goes on
// drawing. A frame hands over its sculpture and its time; before it presents
// what it drew, the frame waits until those packets are out. So every
// frame's colours go out, exactly as drawn and no later than the screen
// shows them, the lights are not written while the thread reads them, and a
// frame waits only when its sends take longer than its drawing.
struct LightSender
{
    b32 Running;
    b32 StartTried; // a start that failed is not tried again: the frames send themselves
    b32 Handed;     // a frame was handed over, and its packets may not all be out
    b32 Stopping;
    const Sculpture* HandedSculpture; // whose colours the thread reads until its packets are out
    f64 HandedTime;                   // the handed frame's `now`
    s64 HandedTicks;                  // the platform's clock as it was handed over
    PlatformThread Thread;
    PlatformSemaphore FrameHanded; // raised by the frame, taken by the thread
    PlatformSemaphore FrameSent;   // raised by the thread when the frame's packets are out
};

struct LightOutput
{
    ProtocolOutput Outputs[LightProtocol_Count];
    u8 Cid[E131_CidSize];
    u8 Slots[UniverseSlotCapacity]; // one universe's slots of the frame being sent
    b32 LightsColoured;             // a pattern has coloured the lights: from then on every frame sends
    LightSender Sender;
};

// Takes the outputs the command line asks for and resolves their hosts, once:
// every address of an E1.31 host, the IPv4 ones of an Art-Net host. False,
// with the line that says why in `problem`, when a host does not resolve, or
// when an Art-Net host has no IPv4 address.
b32 ResolveLightOutputs(const CommandLine* line, LightOutput* output, char* problem, u32 problemSize);
b32 LightOutputActive(const LightOutput* output);
// The bytes that OpenLightOutput takes from the arena for `lightCount` lights.
u64 LightOutputArenaNeeds(const LightOutput* output, s32 lightCount);
// Lays every universe's packet for `lightCount` lights; the storage comes
// from the arena. Nothing is sent yet.
void OpenLightOutput(LightOutput* output, s32 lightCount, MemoryArena* arena);
// The frame's packets: each universe whose stream sends at time `now`
// (seconds) gets one packet per output with the lights' colours as they are.
// The packets are packed and sent on the sender's thread (started by the
// first call), which reads the colours until FinishLightOutput returns: they
// must not change before. Where no thread could be started, they are sent
// before the return.
void SendLightOutput(LightOutput* output, const Sculpture* sculpture, f64 now);
// Waits until every packet handed over has gone out (or failed); from then
// on the colours may change.
void FinishLightOutput(LightOutput* output);
// Finishes and ends the sender's thread; later frames send on the caller's.
void StopLightSender(LightOutput* output);
// On a normal close: stops the sender, then ends every E1.31 stream that has
// begun, three packets with Stream_Terminated each, after which nothing
// more is sent.
void EndLightOutput(LightOutput* output);
