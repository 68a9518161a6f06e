// Packing the lights into E1.31 packets, per light, beside a plain pass that
// reads and writes the same bytes without the arithmetic: the memory's limit
// of the work. Each benchmark times both passes in turn and reports their
// ratio, on synthetic sculptures of a thousand to a million lights.
#include "output/e131.h"
#include "output/light_slots.h"
#include "output/universe_stream.h"

#include <benchmark/benchmark.h>
#include <string.h>

#include <chrono>
#include <vector>

namespace
{

struct Packets
{
    std::vector<Led> Lights;
    s32 Universes;
    std::vector<u8> Bytes; // one laid packet per universe
    std::vector<UniverseStream> Streams;
    u8* Packet(s32 universe) { return Bytes.data() + (size_t)universe * E131_PacketCapacity; }
};

void Build(Packets* p, s32 lightCount)
{
    p->Lights.resize((size_t)lightCount);
    for (s32 i = 0; i < lightCount; i += 1)
    {
        f32 v = (f32)(i % 1000) / 999.0f;
        p->Lights[(size_t)i].Color = {v, 1 - v, v * 0.5f, 1};
        p->Lights[(size_t)i].Position = {(f32)i, 0, 0, 1};
    }
    p->Universes = UniverseCountForLights(lightCount);
    p->Bytes.assign((size_t)p->Universes * E131_PacketCapacity, 0);
    p->Streams.assign((size_t)p->Universes, UniverseStream{});
    const u8 cid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (s32 u = 0; u < p->Universes; u += 1)
        LayE131DataPacket(p->Packet(u), cid, "Lumarind", (u16)(1 + u % 63999),
                          (u32)(LightsInUniverse(lightCount, u) * SlotsPerLight));
}

//- The passes

// Each universe's slots straight into its packet, and its sequence number.
void PackIntoPackets(Packets* p, u8 sequence)
{
    for (s32 u = 0; u < p->Universes; u += 1)
    {
        u8* packet = p->Packet(u);
        PackUniverseSlots(p->Lights.data(), (s32)p->Lights.size(), u, packet + E131_SlotsOffset);
        packet[E131_SequenceOffset] = sequence;
    }
}

// The frame's way: the slots once, the stream's rule (compare, keep), then
// the packet's moving parts.
void PackThroughTheStreams(Packets* p, u8 sequence, f64 now)
{
    u8 slots[UniverseSlotCapacity];
    for (s32 u = 0; u < p->Universes; u += 1)
    {
        s32 count = PackUniverseSlots(p->Lights.data(), (s32)p->Lights.size(), u, slots);
        UniverseStream* stream = &p->Streams[(size_t)u];
        if (UniverseSendsNow(stream, slots, count, now)) UpdateE131DataPacket(p->Packet(u), sequence, 0, stream->Slots);
    }
}

// The same loads (three floats of each light) and stores (three bytes into
// the packets), no arithmetic: a byte of each float's bits.
void PlainPass(Packets* p, u8 sequence)
{
    const Led* lights = p->Lights.data();
    s32 lightCount = (s32)p->Lights.size();
    for (s32 u = 0; u < p->Universes; u += 1)
    {
        u8* slots = p->Packet(u) + E131_SlotsOffset;
        const Led* light = lights + (size_t)u * LightsPerUniverse;
        s32 count = LightsInUniverse(lightCount, u);
        for (s32 i = 0; i < count; i += 1)
        {
            vec4 color = light[i].Color;
            u32 r, g, b;
            memcpy(&r, &color.x, 4);
            memcpy(&g, &color.y, 4);
            memcpy(&b, &color.z, 4);
            slots[3 * i + 0] = (u8)r;
            slots[3 * i + 1] = (u8)g;
            slots[3 * i + 2] = (u8)b;
        }
        p->Packet(u)[E131_SequenceOffset] = sequence;
    }
}

f64 Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<f64>(to - from).count();
}

enum Way
{
    Way_IntoPackets,
    Way_ThroughTheStreams
};

void PackingAgainstPlainPass(benchmark::State& state, Way way)
{
    Packets p;
    Build(&p, (s32)state.range(0));
    f64 packTime = 0, plainTime = 0;
    u8 sequence = 0;
    f64 now = 0;
    for (auto _ : state)
    {
        sequence = NextE131Sequence(sequence);
        // A light changes in every universe each frame, so that every stream sends.
        for (s32 u = 0; u < p.Universes; u += 1)
            p.Lights[(size_t)u * LightsPerUniverse].Color.x = (f32)sequence / 255.0f;
        now += 1.0;
        auto begin = std::chrono::steady_clock::now();
        if (way == Way_IntoPackets) PackIntoPackets(&p, sequence);
        else PackThroughTheStreams(&p, sequence, now);
        benchmark::ClobberMemory();
        auto middle = std::chrono::steady_clock::now();
        PlainPass(&p, sequence);
        benchmark::ClobberMemory();
        auto end = std::chrono::steady_clock::now();
        packTime += Seconds(begin, middle);
        plainTime += Seconds(middle, end);
        state.SetIterationTime(Seconds(begin, middle));
    }
    f64 lights = (f64)p.Lights.size() * (f64)state.iterations();
    state.counters["lights"] = (f64)p.Lights.size();
    state.counters["packets"] = (f64)p.Universes;
    state.counters["pack_ns_per_light"] = packTime * 1e9 / lights;
    state.counters["plain_ns_per_light"] = plainTime * 1e9 / lights;
    state.counters["pack_over_plain"] = packTime / plainTime;
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(64000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(PackingAgainstPlainPass, IntoPackets, Way_IntoPackets)->Apply(Sizes);
BENCHMARK_CAPTURE(PackingAgainstPlainPass, ThroughTheStreams, Way_ThroughTheStreams)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
