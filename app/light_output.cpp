// The light output: E1.31 and ArtDmx packets, once per frame, never waiting
// for the network, packed and sent beside the frame by a thread of their
// own. A destination that fails costs one line on standard error when it
// starts failing and one when it sends again; a host of several addresses
// moves on to the next with a line that names both (the rule is
// AddressRota's, output/universe_stream.h). Nothing is retried: the next
// frame simply sends its packets.
#include "app/light_output.h"

#include "output/artnet.h"

#include <stdio.h>
#include <string.h>

static const char SourceName[] = "Lumarind";

static const u16 OutputPorts[LightProtocol_Count] = {E131_Port, ArtNet_Port};
static const s32 LastUniverse[LightProtocol_Count] = {E131_LastUniverse, ArtNet_LastPortAddress};

// Art-Net nodes are addressed by IPv4 alone, so an Art-Net host is resolved
// to IPv4 addresses only.
static const AddressFamilies OutputFamilies[LightProtocol_Count] = {AddressFamilies_Any, AddressFamilies_Ipv4Only};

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
        out->HostName = ShowValue(request->Host);
        // A broadcast address is the user's to give for Art-Net.
        char words[256];
        ResolveResult resolved =
            ResolveDatagramHost(request->Host, OutputPorts[p], OutputFamilies[p], p == LightProtocol_ArtNet,
                                out->HostAddresses, HostAddressCapacity, &out->HostAddressCount, words, sizeof(words));
        const char* option = OutputOptionNames[p];
        const char* host = out->HostName.Text;
        if (resolved == ResolveResult_NotIpv4)
        {
            // A name holds no ':', so a host with one that resolved is an
            // IPv6 address.
            const char* what = strchr(request->Host, ':') ? "is an IPv6 address" : "has IPv6 addresses only";
            snprintf(problem, problemSize, "lumarind: option '%s': '%s' %s; %s needs an IPv4 address", option, host,
                     what, OutputProtocolNames[p]);
            return false;
        }
        if (resolved != ResolveResult_Resolved)
        {
            snprintf(problem, problemSize, "lumarind: option '%s': cannot resolve '%s': %s", option, host, words);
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
        // A multicast output has a group and a rota for each universe; a
        // host's addresses live in the output itself, with one rota.
        u64 rotas = out->Multicast ? universes : 1;
        needs += universes * sizeof(UniverseOutput) + rotas * sizeof(AddressRota);
        if (out->Multicast) needs += universes * sizeof(DatagramDestination);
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

        out->DestinationCount = out->Multicast ? out->UniverseCount : out->HostAddressCount;
        out->Destinations = out->HostAddresses;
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
        // Each group is a destination of one address; the host is one of
        // all its addresses.
        out->RotaCount = out->Multicast ? out->UniverseCount : 1;
        out->Rotas = PushArray<AddressRota>(arena, (u32)out->RotaCount);
        for (s32 r = 0; r < out->RotaCount; r += 1)
            StartAddressRota(&out->Rotas[r], out->Multicast ? 1 : out->HostAddressCount);
    }
}

//~ The lines of a failing destination

static void SayFailure(char* buffer, u32 size, s32 error, const DatagramDestination* address)
{
    if (NetworkErrorIsRefusal(error))
    {
        snprintf(buffer, size, "%s refused", address->Text);
        return;
    }
    char words[256];
    DescribeNetworkError(error, words, sizeof(words));
    snprintf(buffer, size, "%s: %s", address->Text, words);
}

// "every address refused (::1, 127.0.0.1)", or with each one's reason when
// not all were refusals.
static void SayEveryAddressFailed(const ProtocolOutput* out, char* buffer, u32 size)
{
    b32 allRefused = true;
    for (s32 i = 0; i < out->HostAddressCount; i += 1)
        allRefused = allRefused && NetworkErrorIsRefusal(out->HostErrors[i]);
    char list[HostAddressCapacity * (NetworkAddressTextSize + 64)];
    u32 used = 0;
    list[0] = 0;
    for (s32 i = 0; i < out->HostAddressCount && used < sizeof(list); i += 1)
    {
        char one[NetworkAddressTextSize + 300];
        if (allRefused) snprintf(one, sizeof(one), "%s", out->HostAddresses[i].Text);
        else SayFailure(one, sizeof(one), out->HostErrors[i], &out->HostAddresses[i]);
        int written = snprintf(list + used, sizeof(list) - used, "%s%s", i > 0 ? ", " : "", one);
        if (written > 0) used += (u32)written;
    }
    snprintf(buffer, size, "every address %s (%s)", allRefused ? "refused" : "failed", ShowValue(list).Text);
}

// One line when the destination's state changes. A host of one address is
// named by its address; a host of several by its name and the address.
static void SayRotaChange(const ProtocolOutput* out, LightProtocol protocol, RotaChange change, s32 left, s32 error,
                          const AddressRota* rota)
{
    const char* name = OutputProtocolNames[protocol];
    const DatagramDestination* address = &out->Destinations[left];
    const DatagramDestination* now = &out->Destinations[out->Multicast ? left : rota->Current];
    if (rota->Count == 1)
    {
        if (change == RotaChange_Recovered)
        {
            fprintf(stderr, "Lumarind: %s to %s: sending again\n", name, address->Text);
            return;
        }
        char words[256];
        DescribeNetworkError(error, words, sizeof(words));
        fprintf(stderr, "Lumarind: %s to %s: %s; still trying\n", name, address->Text, words);
        return;
    }
    const char* host = out->HostName.Text;
    char said[512]; // an address and its reason, or the shortened list of them
    switch (change)
    {
    case RotaChange_MovedOn:
        SayFailure(said, sizeof(said), error, address);
        fprintf(stderr, "Lumarind: %s to %s: %s; sending to %s\n", name, host, said, now->Text);
        break;
    case RotaChange_Failing:
        SayEveryAddressFailed(out, said, sizeof(said));
        fprintf(stderr, "Lumarind: %s to %s: %s; still trying\n", name, host, said);
        break;
    case RotaChange_Recovered:
        fprintf(stderr, "Lumarind: %s to %s: sending again to %s\n", name, host, now->Text);
        break;
    case RotaChange_None: break;
    }
}

// Sends one packet to the address its destination holds now. A failure
// moves a host of several addresses on to the next, whose socket the next
// send opens; the one it left is closed.
static void SendPacket(ProtocolOutput* out, LightProtocol protocol, s32 universe, const u8* packet, u32 length,
                       b32 report)
{
    AddressRota* rota = &out->Rotas[out->Multicast ? universe : 0];
    s32 index = out->Multicast ? universe : rota->Current;
    DatagramDestination* destination = &out->Destinations[index];
    s32 error = 0;
    DatagramResult result = SendDatagram(destination, packet, length, &error);
    if (result == DatagramResult_Dropped)
    {
        out->PacketsDropped += 1;
        return;
    }
    b32 sent = result == DatagramResult_Sent;
    if (sent) out->PacketsSent += 1;
    else out->PacketsFailed += 1;
    if (!sent && !out->Multicast) out->HostErrors[index] = error;
    RotaChange change = NoteRotaOutcome(rota, sent);
    if (!out->Multicast && rota->Current != index) CloseDatagramDestination(destination);
    if (report && change != RotaChange_None) SayRotaChange(out, protocol, change, index, error, rota);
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

// The frame's packets, each universe's slots packed once for every output.
static void SendFrame(LightOutput* output, const Sculpture* sculpture, f64 now)
{
    s32 universes = 0;
    for (const ProtocolOutput& out : output->Outputs)
        if (out.Active && out.UniverseCount > universes) universes = out.UniverseCount;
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

static void SendHandedFrames(void* data)
{
    LightOutput* output = (LightOutput*)data;
    LightSender* sender = &output->Sender;
    for (;;)
    {
        WaitSemaphore(&sender->FrameHanded);
        if (sender->Stopping) return;
        // The rate rule counts the time between packets on the wire: the
        // frame's time, moved on by however late the sends begin.
        f64 late = (f64)(GetClockTicks() - sender->HandedTicks) / (f64)GetClockFrequency();
        SendFrame(output, sender->HandedSculpture, sender->HandedTime + late);
        RaiseSemaphore(&sender->FrameSent);
    }
}

// True when the thread runs; a start that fails leaves the sends to the frames.
static b32 StartLightSender(LightOutput* output)
{
    LightSender* sender = &output->Sender;
    if (sender->Running || sender->StartTried) return sender->Running;
    sender->StartTried = true;
    if (!InitSemaphore(&sender->FrameHanded)) return false;
    if (!InitSemaphore(&sender->FrameSent))
    {
        FreeSemaphore(&sender->FrameHanded);
        return false;
    }
    sender->Running = StartThread(&sender->Thread, SendHandedFrames, output);
    if (!sender->Running)
    {
        FreeSemaphore(&sender->FrameHanded);
        FreeSemaphore(&sender->FrameSent);
    }
    return sender->Running;
}

void FinishLightOutput(LightOutput* output)
{
    LightSender* sender = &output->Sender;
    if (!sender->Handed) return;
    WaitSemaphore(&sender->FrameSent);
    sender->Handed = false;
}

void StopLightSender(LightOutput* output)
{
    LightSender* sender = &output->Sender;
    FinishLightOutput(output);
    if (!sender->Running) return;
    sender->Stopping = true;
    RaiseSemaphore(&sender->FrameHanded);
    JoinThread(&sender->Thread);
    FreeSemaphore(&sender->FrameHanded);
    FreeSemaphore(&sender->FrameSent);
    sender->Running = false;
}

void SendLightOutput(LightOutput* output, const Sculpture* sculpture, f64 now)
{
    FinishLightOutput(output);
    if (!StartLightSender(output))
    {
        SendFrame(output, sculpture, now);
        return;
    }
    LightSender* sender = &output->Sender;
    sender->HandedSculpture = sculpture;
    sender->HandedTime = now;
    sender->HandedTicks = GetClockTicks();
    sender->Handed = true;
    RaiseSemaphore(&sender->FrameHanded);
}

void EndLightOutput(LightOutput* output)
{
    StopLightSender(output);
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
