// The engine as the program runs it: the cube and the pattern system built
// after the font's 95-byte character list, so that every record sits on an
// odd address, then many frames of wobble, controls and sequencer.
#include "patterns/builtin_patterns.h"
#include "sculpture/demo_cube.h"

#include <gtest/gtest.h>

namespace
{

TEST(EngineFrames, RunOnAnArenaWithAnOddUsedCount)
{
    MemoryArena arena = {};
    InitMemoryArena(&arena, 64 * 1024 * 1024);
    PushSize(&arena, 95);
    Sculpture cube = {};
    CreateDemoCube(&cube, &arena);
    PatternSystem system = {};
    InitPatternSystem(&system, 32, 64, &arena);
    u32 startUpUsed = arena.Used;

    // Cube: 8 nodes, 60 node entries, 12 strips, 60 strip entries, 60 lights;
    // lists: 32 patterns, 64 controls.
    const size_t expected =
        95 + (8 * sizeof(LedNode) + 60 * sizeof(s32) + 12 * sizeof(LedStrip) + 60 * sizeof(s32) + 60 * sizeof(Led)) +
        (32 * sizeof(ActivePattern) + 64 * sizeof(PatternControl));
    EXPECT_EQ(startUpUsed, expected);
    EXPECT_EQ(startUpUsed % 2, 1u);

    AddPattern(&PatternKinds[0], &system, &cube, &arena);
    AddPattern(&PatternKinds[1], &system, &cube, &arena);
    AddPattern(&PatternKinds[0], &system, &cube, &arena);
    // "Sine" takes its oscillator, "Solid" its colour.
    const size_t added = sizeof(Oscillator) + sizeof(vec4) + sizeof(Oscillator);
    EXPECT_EQ(arena.Used, startUpUsed + added);

    const f32 dt = 1.0f / 60.0f;
    f64 t = 0.0;
    s32 redFrames = 0;
    for (int frame = 0; frame < 600; ++frame)
    {
        AnimateDemoCube(&cube, t);
        UpdatePatternControls(&system, dt);
        StepSequencer(&system, dt);
        bool anyRed = false;
        for (s32 i = 0; i < cube.LightCount; ++i)
        {
            vec4 color = cube.Lights[i].Color;
            ASSERT_TRUE((color == vec4{1, 0, 0, 1}) || (color == vec4{0, 0, 1, 1})) << frame << " " << i;
            anyRed = anyRed || color.x == 1;
        }
        redFrames += anyRed;
        t += dt;
    }
    // Ten seconds: "Sine", "Solid", "Sine", "Sine", "Solid" in turn.
    EXPECT_GT(redFrames, 0);
    EXPECT_LT(redFrames, 600);
    EXPECT_EQ(arena.Used, startUpUsed + added);
    free(arena.Base);
}

} // namespace
