// The "Sine" boundary and its colours, and "Solid" taking over on the frame
// on which the sequencer switches to it.
#include "patterns/builtin_patterns.h"

#include <gtest/gtest.h>

#include <string.h>

namespace
{

const vec4 Red = {1, 0, 0, 1};
const vec4 Blue = {0, 0, 1, 1};

// Each test gets a small arena of its own with the lights and the pattern system in it. Init must
// run before MakeLights or AddPattern, because both take their memory from that arena, and
// pointers into it die with TearDown.
struct BuiltinPatternsTest : testing::Test
{
    MemoryArena Arena = {};
    Sculpture Model = {};
    PatternSystem System = {};

    void SetUp() override
    {
        InitMemoryArena(&Arena, 1 << 16);
        // An odd count taken first puts the records that follow on odd addresses, as they are in
        // the running program.
        PushSize(&Arena, 95);
        InitPatternSystem(&System, 32, 64, &Arena);
    }
    void TearDown() override { free(Arena.Base); }

    void MakeLights(const vec4* positions, s32 count)
    {
        Model.LightCount = count;
        Model.Lights = PushArray<Led>(&Arena, (u32)count);
        // The lights start grey, neither red nor blue, so a light that an update skips fails
        // either comparison.
        for (s32 i = 0; i < count; ++i) Model.Lights[i] = {{0.5f, 0.5f, 0.5f, 1}, positions[i]};
    }
};

// What each row of the table gives the user who adds it, by its name as the
// Library panel shows it: "Sine" a pattern with its period control that
// splits the lights red and blue, "Solid" one without a control that turns
// every light blue.
TEST_F(BuiltinPatternsTest, EachKindAddsThePatternItsNameSays)
{
    // At x = 0 and z = 0 the boundary swings between y = -100 and y = 100, so lights at -500 and
    // 500 keep their sides whatever the oscillator's value.
    const vec4 positions[] = {{0, -500, 0, 1}, {0, 500, 0, 1}};
    struct Case
    {
        const char* Name;
        s32 Controls;
        vec4 Low, High;
    };
    // The rows stand in the order of PatternKinds, since the loop reads both with the same index.
    const Case cases[PatternKindCount] = {{"Sine", 1, Red, Blue}, {"Solid", 0, Blue, Blue}};
    for (s32 kind = 0; kind < PatternKindCount; ++kind)
    {
        const Case& c = cases[kind];
        SCOPED_TRACE(c.Name);
        // Frees the arena of the previous round before SetUp takes a new one; the last one is
        // freed by the framework's own TearDown. The lights must therefore be made again after it.
        TearDown();
        SetUp();
        MakeLights(positions, 2);
        EXPECT_STREQ(PatternKinds[kind].Name, c.Name);
        AddPattern(&PatternKinds[kind], &System, &Model, &Arena);
        ASSERT_EQ(System.PatternCount, 1);
        EXPECT_EQ(System.ControlCount, c.Controls);
        if (c.Controls > 0)
        {
            EXPECT_EQ(System.Controls[0].Type, 1) << "an oscillator";
            // Control and pattern share one oscillator: advancing the control moves the value that
            // the pattern's update reads.
            EXPECT_EQ(System.Controls[0].State, System.Patterns[0].State);
        }
        UpdatePatternControls(&System, 0.25f);
        StepSequencer(&System, 0.25f);
        EXPECT_TRUE((Model.Lights[0].Color == c.Low));
        EXPECT_TRUE((Model.Lights[1].Color == c.High));
    }
}

TEST_F(BuiltinPatternsTest, SineColoursBelowTheBoundaryRedAndTheRestBlue)
{
    struct Case
    {
        f32 Value;
        vec4 Position;
        vec4 Expected;
    };
    // The rows fit a boundary at y = 100 * Value + 5 * x - 2 * z, with red strictly below it. For
    // x = 10 and Value 0 that is 50, so y 49 is red and y 50 is blue.
    const Case cases[] = {
        {0, {10, 49, 0, 1}, Red},    {0, {10, 50, 0, 1}, Blue}, // threshold exactly 50
        {0, {0, 0, 0, 1}, Blue},                                // y equal to the threshold
        {1, {0, 99, 0, 1}, Red},     {1, {0, 100, 0, 1}, Blue},
        {-1, {0, -101, 0, 1}, Red},  {-1, {0, -100, 0, 1}, Blue},
        {0, {0, -1.9f, 1, 1}, Blue}, {0, {0, -2.1f, 1, 1}, Red}, // z lowers the plane by 2 per unit
    };
    vec4 positions[ArrayCount(cases)];
    for (size_t i = 0; i < ArrayCount(cases); ++i) positions[i] = cases[i].Position;
    MakeLights(positions, (s32)ArrayCount(cases));

    // Every pass recolours the whole model for one row's value, so just the light of that row is
    // compared.
    for (size_t i = 0; i < ArrayCount(cases); ++i)
    {
        Oscillator oscillator = {OscillatorMode_Sine, 2.0f, 0.0f, cases[i].Value};
        SineUpdate(&Model, &oscillator, 0.016f);
        EXPECT_TRUE((Model.Lights[i].Color == cases[i].Expected))
            << "v " << cases[i].Value << " light " << cases[i].Position.x << " " << cases[i].Position.y;
    }
}

TEST_F(BuiltinPatternsTest, SineWithPeriodZeroTurnsEveryLightBlue)
{
    const vec4 positions[] = {{0, -500, 0, 1}, {0, 0, 0, 1}, {30, -80, -10, 1}};
    MakeLights(positions, 3);
    AddPattern(&PatternKinds[0], &System, &Model, &Arena);
    Oscillator* oscillator = (Oscillator*)System.Patterns[0].State;
    UpdatePatternControls(&System, 0.5f);
    StepSequencer(&System, 0.5f);
    // After 0.5 s of a 2 s period the value is 1 and the light is red, so the blue below comes
    // from the changed period.
    EXPECT_TRUE((Model.Lights[0].Color == Red));

    // Dividing the time by a zero period leaves the value NaN. No y compares as below a NaN
    // boundary, so the lights fall to the blue side.
    oscillator->Period = 0.0f;
    UpdatePatternControls(&System, 0.5f);
    StepSequencer(&System, 0.5f);
    for (s32 i = 0; i < 3; ++i) EXPECT_TRUE((Model.Lights[i].Color == Blue)) << i;
}

TEST_F(BuiltinPatternsTest, SolidTakesOverOnTheSwitchingFrame)
{
    const vec4 positions[] = {{0, -500, 0, 1}, {0, 500, 0, 1}};
    MakeLights(positions, 2);
    AddPattern(&PatternKinds[0], &System, &Model, &Arena);
    AddPattern(&PatternKinds[1], &System, &Model, &Arena);
    u32 used = Arena.Used;
    const vec4* solid = (const vec4*)System.Patterns[1].State;
    // The colour is the last thing taken from the arena, so it ends exactly at the used count.
    EXPECT_EQ((const u8*)solid + sizeof(vec4), Arena.Base + used);
    EXPECT_TRUE((*solid == Blue));

    // The step timer reaches 0.5, 1.0 and 1.5 s, still short of the 2 s step, so "Sine" plays on.
    for (int frame = 0; frame < 3; ++frame)
    {
        UpdatePatternControls(&System, 0.5f);
        StepSequencer(&System, 0.5f);
        EXPECT_TRUE((Model.Lights[0].Color == Red)) << frame;
        EXPECT_TRUE((Model.Lights[1].Color == Blue)) << frame;
    }
    // The timer reaches 2.0 s here: the sequencer moves on first and then updates the new pattern
    // in the same call, so no frame shows the old colours.
    UpdatePatternControls(&System, 0.5f);
    StepSequencer(&System, 0.5f);
    EXPECT_EQ(System.Current, 1);
    for (s32 i = 0; i < 2; ++i) EXPECT_TRUE((Model.Lights[i].Color == Blue)) << i;
    EXPECT_EQ(Arena.Used, used);
}

TEST_F(BuiltinPatternsTest, SinePatternsKeepTheirOwnClocks)
{
    const vec4 positions[] = {{0, 50, 0, 1}};
    MakeLights(positions, 1);
    AddPattern(&PatternKinds[0], &System, &Model, &Arena);
    // Advances the first oscillator alone, before the second exists, which puts their clocks 0.5 s
    // apart.
    UpdatePatternControls(&System, 0.5f);
    AddPattern(&PatternKinds[0], &System, &Model, &Arena);
    Oscillator* first = (Oscillator*)System.Patterns[0].State;
    Oscillator* second = (Oscillator*)System.Patterns[1].State;
    ASSERT_NE(first, second);
    second->Period = 4.0f;
    UpdatePatternControls(&System, 0.5f);
    EXPECT_EQ(first->Time, 1.0f);
    EXPECT_EQ(second->Time, 0.5f);
    // Time 1.0 of period 2 is half a turn, where the sine of a rounded pi is not exactly 0. The
    // second stands at 0.5 / 4 = 0.125 of a turn, about 0.707.
    EXPECT_NEAR(first->Value, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(second->Value, sinf(0.125f * 6.2831855f));
}

} // namespace
