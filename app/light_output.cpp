// The light output: E1.31 and ArtDmx packets, once per frame, never waiting
// for the network. A destination that fails costs one line on standard
// error when it starts failing and one when it sends again; nothing is
// retried, the next frame simply sends its packets.
#include "app/light_output.h"

#include "output/artnet.h"

#include <stdio.h>
#include <string.h>

static const char SourceName[] = "Lumarind";

static const u16 OutputPorts[LightProtocol_Count] = {E131_Port, ArtNet_Port};
static const s32 LastUniverse[LightProtocol_Count] = {E131_LastUniverse, ArtNet_LastPortAddress};

b32 ResolveLightOutputs(const CommandLine* line, LightOutput* output, char* problem, u32 problemSize)
{
    for (s32 p = 0; p < LightProtocol_Count; p += 1)
    {
        const OutputRequest* request = &line->Outputs[p];
        ProtocolOutput* out = &output->Outputs[p];
        if (!request->Given) continue;
        out->Active = true;
        out->FirstUniverse = request->FirstUniverse;
        out->Multicast = request->Host == nullptr;
        if (out->Multicast) continue;
        // A broadcast address is the user's to give for Art-Net.
        char words[256];
        if (!ResolveDatagramHost(request->Host, OutputPorts[p], p == LightProtocol_ArtNet, &out->Host, words,
                                 sizeof(words)))
        {
            snprintf(problem, problemSize, "lumarind: option '%s': cannot resolve '%s': %s", OutputOptionNames[p],
                     request->Host, words);
            return false;
        }
    }
    return true;
}

b32 LightOutputActive(const LightOutput* output)
{
    for (const ProtocolOutput& out : output->Outputs)
        if (out.Active) return true;
    return false;
}

// The source's identifier (CID) is new for every run, from the system's
// random source. The program stores and reads nothing, so an identifier kept
// from run to run would have to be derived from the machine, and two runs on
// one machine (two sculptures) would then be one source to a receiver. A new
// one also means that a restart after a crash meets no stale sequence number
// at the receiver. A normal close terminates the streams, so a restart loses
// nothing either way.
static void MakeSourceIdentifier(LightOutput* output)
{
    u8 random[E131_CidSize];
    if (!ReadSystemRandom(random, sizeof(random)))
        StopWithError("sACN: the system gives no random bytes for the source's identifier");
    MakeRandomUuid(random, output->Cid);
}

// Universes beyond the protocol's last are not sent.
static s32 UniversesSent(const ProtocolOutput* out, s32 protocol, s32 lightCount)
{
    s32 count = UniverseCountForLights(lightCount);
    s32 room = LastUniverse[protocol] - out->FirstUniverse + 1;
    return count < room ? count : room;
}

u64 LightOutputArenaNeeds(const LightOutput* output, s32 lightCount)
{
    u64 needs = 0;
    for (s32 p = 0; p < LightProtocol_Count; p += 1)
    {
        const ProtocolOutput* out = &output->Outputs[p];
        if (!out->Active) continue;
        u64 universes = (u64)UniversesSent(out, p, lightCount);
        u64 destinations = out->Multicast ? universes : 1;
        needs += universes * sizeof(UniverseOutput) + destinations * sizeof(DestinationHealth);
        if (out->Multicast) needs += destinations * sizeof(DatagramDestination);
    }
    return needs;
}

void OpenLightOutput(LightOutput* output, s32 lightCount, MemoryArena* arena)
{
    if (output->Outputs[LightProtocol_Sacn].Active) MakeSourceIdentifier(output);
    for (s32 p = 0; p < LightProtocol_Count; p += 1)
    {
        ProtocolOutput* out = &output->Outputs[p];
        if (!out->Active) continue;
        out->UniverseCount = UniversesSent(out, p, lightCount);
        out->Universes = PushArray<UniverseOutput>(arena, (u32)out->UniverseCount);
        memset(out->Universes, 0, sizeof(UniverseOutput) * (size_t)out->UniverseCount);
        for (s32 u = 0; u < out->UniverseCount; u += 1)
        {
            UniverseOutput* universe = &out->Universes[u];
            u32 slotCount = (u32)(LightsInUniverse(lightCount, u) * SlotsPerLight);
            u16 number = (u16)(out->FirstUniverse + u);
            universe->PacketLength = p == LightProtocol_Sacn ? LayE131DataPacket(universe->Packet, output->Cid,
                                                                                 SourceName, number, slotCount)
                                                             : LayArtDmxPacket(universe->Packet, number, slotCount);
        }

        out->DestinationCount = out->Multicast ? out->UniverseCount : 1;
        out->Destinations = &out->Host;
        if (out->Multicast)
        {
            out->Destinations = PushArray<DatagramDestination>(arena, (u32)out->DestinationCount);
            for (s32 u = 0; u < out->UniverseCount; u += 1)
            {
                u8 group[4];
                E131MulticastGroup((u16)(out->FirstUniverse + u), group);
                SetIpv4Destination(&out->Destinations[u], group, OutputPorts[p]);
            }
        }
        out->Health = PushArray<DestinationHealth>(arena, (u32)out->DestinationCount);
        memset(out->Health, 0, sizeof(DestinationHealth) * (size_t)out->DestinationCount);
    }
}

// Sends one packet; a change of the destination's health is one line.
static void SendPacket(ProtocolOutput* out, LightProtocol protocol, s32 universe, const u8* packet, u32 length,
                       b32 report)
{
    s32 index = out->Multicast ? universe : 0;
    DatagramDestination* destination = &out->Destinations[index];
    s32 error = 0;
    DatagramResult result = SendDatagram(destination, packet, length, &error);
    if (result == DatagramResult_Dropped)
    {
        out->PacketsDropped += 1;
        return;
    }
    if (result == DatagramResult_Sent) out->PacketsSent += 1;
    else out->PacketsFailed += 1;
    HealthChange change = NoteSendOutcome(&out->Health[index], result == DatagramResult_Sent);
    if (!report || change == HealthChange_None) return;
    const char* name = OutputProtocolNames[protocol];
    if (change == HealthChange_Recovered)
    {
        fprintf(stderr, "Lumarind: %s to %s: sending again\n", name, destination->Text);
        return;
    }
    char words[256];
    DescribeNetworkError(error, words, sizeof(words));
    fprintf(stderr, "Lumarind: %s to %s: %s; still trying\n", name, destination->Text, words);
}

static void SendUniverse(ProtocolOutput* out, LightProtocol protocol, s32 u, const u8* slots, s32 slotCount, f64 now)
{
    UniverseOutput* universe = &out->Universes[u];
    UniverseStream* stream = &universe->Stream;
    if (!UniverseSendsNow(stream, slots, slotCount, now)) return;
    if (protocol == LightProtocol_Sacn)
    {
        stream->Sequence = NextE131Sequence(stream->Sequence);
        UpdateE131DataPacket(universe->Packet, stream->Sequence, 0, stream->Slots);
    }
    else
    {
        stream->Sequence = NextArtDmxSequence(stream->Sequence);
        UpdateArtDmxPacket(universe->Packet, stream->Sequence, stream->Slots, (u32)slotCount);
    }
    SendPacket(out, protocol, u, universe->Packet, universe->PacketLength, true);
}

void SendLightOutput(LightOutput* output, const Sculpture* sculpture, f64 now)
{
    s32 universes = 0;
    for (const ProtocolOutput& out : output->Outputs)
        if (out.Active && out.UniverseCount > universes) universes = out.UniverseCount;
    // Each universe's slots are packed once, for every output.
    for (s32 u = 0; u < universes; u += 1)
    {
        s32 slotCount = PackUniverseSlots(sculpture->Lights, sculpture->LightCount, u, output->Slots);
        for (s32 p = 0; p < LightProtocol_Count; p += 1)
        {
            ProtocolOutput* out = &output->Outputs[p];
            if (out->Active && u < out->UniverseCount)
                SendUniverse(out, (LightProtocol)p, u, output->Slots, slotCount, now);
        }
    }
}

void EndLightOutput(LightOutput* output)
{
    // ArtDmx has no end of stream: a node keeps the last data it was sent.
    ProtocolOutput* out = &output->Outputs[LightProtocol_Sacn];
    if (!out->Active) return;
    for (s32 u = 0; u < out->UniverseCount; u += 1)
    {
        UniverseOutput* universe = &out->Universes[u];
        UniverseStream* stream = &universe->Stream;
        if (!stream->Started) continue;
        for (s32 copy = 0; copy < E131_TerminatorCount; copy += 1)
        {
            stream->Sequence = NextE131Sequence(stream->Sequence);
            UpdateE131DataPacket(universe->Packet, stream->Sequence, E131_OptionStreamTerminated, stream->Slots);
            // The program is closing: a failure here is no news to report.
            SendPacket(out, LightProtocol_Sacn, u, universe->Packet, universe->PacketLength, false);
        }
    }
}
