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
    AddPattern(&PatternKinds[0], &system, &cube, &arena);
    AddPattern(&PatternKinds[1], &system, &cube, &arena);
    AddPattern(&PatternKinds[0], &system, &cube, &arena);
    // The records the frames touch all lie on odd addresses (the sizes and
    // order they are taken in are the demo cube's and the pattern system's
    // own tests').
    const void* records[] = {cube.Nodes,
                             cube.Strips,
                             cube.Lights,
                             cube.Nodes[0].LightList,
                             system.Patterns,
                             system.Controls,
                             system.Patterns[0].State,
                             system.Patterns[1].State};
    for (const void* record : records) EXPECT_EQ((uintptr_t)record % 2, 1u) << record;
    const u32 used = arena.Used;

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
    EXPECT_EQ(arena.Used, used) << "the frames take no memory";
    free(arena.Base);
}

} // namespace
