// The pattern-kind table and its two kinds: "Sine", lights below a moving
// plane red and the others blue, and "Solid", every light blue.
#include "patterns/builtin_patterns.h"

const PatternKind PatternKinds[PatternKindCount] = {
    {"Sine", SineInit, SineUpdate},
    {"Solid", SolidInit, SolidUpdate},
};

void SineInit(ActivePattern* pattern, MemoryArena* arena, PatternSystem* system)
{
    Oscillator* oscillator = PushStruct<Oscillator>(arena);
    pattern->State = oscillator;
    RegisterOscillatorControl(oscillator, OscillatorMode_Sine, 2.0f, pattern->Id, system);
}

void SineUpdate(Sculpture* sculpture, void* state, f32 dt)
{
    (void)dt;
    const vec4 red = {1, 0, 0, 1};
    const vec4 blue = {0, 0, 1, 1};
    f32 v = ((const Oscillator*)state)->Value;
    Led* lights = sculpture->Lights;
    for (s32 i = 0; i < sculpture->LightCount; ++i)
    {
        vec4 p = lights[i].Position;
        // The plane y = 100 v + 5 x - 2 z; a NaN threshold fails the test and
        // gives blue.
        f32 threshold = ((v + p.x * 0.05f) - p.z * 0.02f) * 100.0f;
        f32 t = (p.y < threshold) ? 0.0f : 1.0f;
        lights[i].Color = Lerp(red, blue, t);
    }
}

void SolidInit(ActivePattern* pattern, MemoryArena* arena, PatternSystem* system)
{
    (void)system;
    vec4* color = PushStruct<vec4>(arena);
    *color = {0, 0, 1, 1};
    pattern->State = color;
}

void SolidUpdate(Sculpture* sculpture, void* state, f32 dt)
{
    (void)dt;
    vec4 color = *(const vec4*)state;
    for (s32 i = 0; i < sculpture->LightCount; ++i) sculpture->Lights[i].Color = color;
}
