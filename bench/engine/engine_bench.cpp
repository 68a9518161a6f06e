// Per-frame engine work per light, the placement of the lights along moving
// strips and the "Sine" update, beside a plain pass that reads and writes the
// same bytes without the arithmetic: the memory-bandwidth limit of the work.
// Each benchmark times both passes in turn and reports their ratio.
#include "patterns/builtin_patterns.h"
#include "sculpture/sculpture.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

const s32 LightsPerStrip = 5; // as on the demo cube

struct StripEnds
{
    vec4 Start;
    vec4 End;
} LUM_PACKED;

// A big sculpture built with the model operations, as the demo cube is: a
// grid of strips of five lights, each laid out from a node of its own, and
// the resting end points that the wobble moves every frame.
struct BigSculpture
{
    MemoryArena Arena;
    Sculpture Model;
    StripEnds* Rest;
};

void BuildBigSculpture(BigSculpture* big, s32 lightCount)
{
    s32 stripCount = lightCount / LightsPerStrip;
    u64 bytes = 95 + (u64)stripCount * (sizeof(LedNode) + sizeof(LedStrip) + sizeof(StripEnds) +
                                        2 * LightsPerStrip * sizeof(s32) + LightsPerStrip * sizeof(Led));
    InitMemoryArena(&big->Arena, (u32)(bytes + 1));
    PushSize(&big->Arena, 95); // records on odd addresses, as in the program
    Sculpture* model = &big->Model;
    *model = {};
    model->NodeCount = stripCount;
    model->Nodes = PushArray<LedNode>(&big->Arena, (u32)stripCount);
    model->StripCount = stripCount;
    model->Strips = PushArray<LedStrip>(&big->Arena, (u32)stripCount);
    big->Rest = PushArray<StripEnds>(&big->Arena, (u32)stripCount);
    model->LightCount = stripCount * LightsPerStrip;
    for (s32 j = 0; j < stripCount; ++j)
    {
        f32 x = (f32)(j % 1000) - 500.0f;
        f32 z = (f32)(j / 1000) - 500.0f;
        vec4 start = {x, -50, z, 1};
        vec4 end = {x + 0.5f, 50, z, 1};
        big->Rest[j] = {start, end};
        InitLedNode(&model->Nodes[j], start, LightsPerStrip, &big->Arena);
        InitLedStrip(&model->Strips[j], start, end, LightsPerStrip, &big->Arena);
    }
    model->Lights = PushArray<Led>(&big->Arena, (u32)model->LightCount);
    s32 index = 0;
    for (s32 j = 0; j < stripCount; ++j) index = LayOutLedStrip(&model->Strips[j], &model->Nodes[j], model, index);
}

//- The engine's passes

// The demo cube's frame: end points from the wobbling rest positions, then
// every light placed anew along its strip.
void EnginePlacement(BigSculpture* big, f32 t)
{
    vec4 offset = vec4{Sin(t), Cos(t), 0, 0} * 25.0f;
    Sculpture* model = &big->Model;
    for (s32 j = 0; j < model->StripCount; ++j)
        SetLedStripEndpoints(&model->Strips[j], big->Rest[j].Start + offset, big->Rest[j].End + offset);
    PlaceLightsAlongStrips(model);
}

void EngineSine(BigSculpture* big, Oscillator* oscillator) { SineUpdate(&big->Model, oscillator, 0.016f); }

//- The plain passes: the same loads and stores, no arithmetic

void PlainPlacement(BigSculpture* big)
{
    Sculpture* model = &big->Model;
    for (s32 j = 0; j < model->StripCount; ++j)
    {
        model->Strips[j].StartPoint = big->Rest[j].Start;
        model->Strips[j].EndPoint = big->Rest[j].End;
    }
    Led* lights = model->Lights;
    for (s32 j = 0; j < model->StripCount; ++j)
    {
        const LedStrip* strip = &model->Strips[j];
        vec4 start = strip->StartPoint;
        (void)strip->EndPoint;
        const s32_unaligned* indices = strip->LightIndices;
        for (s32 i = 0; i < strip->LightCount; ++i) lights[indices[i]].Position = start;
    }
}

void PlainSine(BigSculpture* big)
{
    Led* lights = big->Model.Lights;
    for (s32 i = 0; i < big->Model.LightCount; ++i) lights[i].Color = lights[i].Position;
}

//- Timing both in turn

enum Work
{
    Work_Placement,
    Work_Sine,
    Work_Frame
};

f64 Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<f64>(to - from).count();
}

void EngineAgainstPlainPass(benchmark::State& state, Work work)
{
    BigSculpture big;
    BuildBigSculpture(&big, (s32)state.range(0));
    PatternSystem none = {};
    Oscillator oscillator;
    RegisterOscillatorControl(&oscillator, OscillatorMode_Sine, 2.0f, 1, &none);
    AdvanceOscillator(&oscillator, 0.3f);

    f64 engineTime = 0;
    f64 plainTime = 0;
    f32 t = 0;
    for (auto _ : state)
    {
        auto begin = std::chrono::steady_clock::now();
        if (work != Work_Sine) EnginePlacement(&big, t);
        if (work != Work_Placement) EngineSine(&big, &oscillator);
        benchmark::ClobberMemory();
        auto middle = std::chrono::steady_clock::now();
        if (work != Work_Sine) PlainPlacement(&big);
        if (work != Work_Placement) PlainSine(&big);
        benchmark::ClobberMemory();
        auto end = std::chrono::steady_clock::now();

        engineTime += Seconds(begin, middle);
        plainTime += Seconds(middle, end);
        state.SetIterationTime(Seconds(begin, middle));
        t += 0.016f;
    }

    f64 lights = (f64)big.Model.LightCount * (f64)state.iterations();
    state.counters["lights"] = (f64)big.Model.LightCount;
    state.counters["engine_ns_per_light"] = engineTime * 1e9 / lights;
    state.counters["plain_ns_per_light"] = plainTime * 1e9 / lights;
    state.counters["engine_over_plain"] = engineTime / plainTime;
    free(big.Arena.Base);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(64000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(EngineAgainstPlainPass, Placement, Work_Placement)->Apply(Sizes);
BENCHMARK_CAPTURE(EngineAgainstPlainPass, Sine, Work_Sine)->Apply(Sizes);
BENCHMARK_CAPTURE(EngineAgainstPlainPass, Frame, Work_Frame)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
