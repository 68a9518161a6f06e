// The frame loop against the stand-in platform: start-up, the running time and
// frame time, the pacing sleeps, closing, and client areas of any size.
#include "app/lumarind.h"
#include "app/lumarind_state.h"
#include "patterns/builtin_patterns.h"
#include "tests/app/fake_platform.h"
#include "tests/support/test_file.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <vector>

static const f32 TargetFrameTime = 1.0f / 60.0f;

class FrameLoopTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetFakePlatform();
        memset(&App, 0, sizeof(App));
        Fake.App = &App;
    }

    // The program never releases its state; the tests do, between runs.
    void TearDown() override
    {
        free(App.PermanentArena.Base);
        free(App.ScratchArena.Base);
        FreeFileContents(&App.FontContents);
    }

    void RunFrames(s32 count)
    {
        for (s32 i = 0; i < count; ++i) RunLumarindFrame(&App);
    }

    // The sleeps of the pacing that ended the last frame.
    std::vector<s32> SleepsSinceLastSwap() const
    {
        std::vector<s32> sleeps;
        s32 lastSwap = -1;
        for (s32 i = 0; i < Fake.EventCount; ++i)
            if (Fake.Events[i].Type == FakeEvent_Swap) lastSwap = i;
        for (s32 i = lastSwap + 1; i < Fake.EventCount; ++i)
            if (Fake.Events[i].Type == FakeEvent_Sleep) sleeps.push_back(Fake.Events[i].Milliseconds);
        return sleeps;
    }

    LumarindState App;
};

TEST_F(FrameLoopTest, StartUpBuildsTheWindowCameraAndArenasInPlace)
{
    StartLumarind(&App);

    EXPECT_EQ(Running, 1);
    EXPECT_STREQ(Fake.Title, "Lumarind");
    EXPECT_STREQ(Fake.ClassName, "Lumarind");
    EXPECT_EQ(Fake.RequestedWidth, 1080);
    EXPECT_EQ(Fake.RequestedHeight, 768);
    EXPECT_EQ(Fake.ContextsCreated, 1);
    ASSERT_NE(App.Window, nullptr);
    EXPECT_EQ(App.Window->CloseCallback, &HandleWindowClose);
    EXPECT_EQ(App.Input.TranslateCharacters, 1);
    EXPECT_EQ(App.Input.MapNumpadKeys, 0);

    EXPECT_EQ(App.PermanentArena.Size, 67108864u);
    EXPECT_EQ(App.ScratchArena.Size, 4194304u);
    EXPECT_STREQ(Fake.PathRead, "P:\\data\\Gotham-Light.otf");

    const Camera& camera = App.ViewCamera;
    EXPECT_EQ(camera.FieldOfView, 0.78539819f);
    EXPECT_EQ(camera.AspectRatio, 1.40625f);
    EXPECT_EQ(camera.Near, 1.0f);
    EXPECT_EQ(camera.Far, 100.0f);
    EXPECT_TRUE(camera.Position == (vec4{0, 5, 250, 1}));
    EXPECT_TRUE(camera.LookAt == (vec4{0, 0, 0, 1}));
    EXPECT_TRUE(App.OrbitStartPosition == (vec4{0, 0, 0, 0}));

    EXPECT_EQ(App.Piece.NodeCount, 8);
    EXPECT_EQ(App.Piece.LightCount, 60);
    EXPECT_EQ(App.Patterns.PatternCapacity, 32);
    EXPECT_EQ(App.Patterns.ControlCapacity, 64);

    EXPECT_EQ(App.Timing.TargetFrameRate, 60);
    EXPECT_EQ(App.Timing.TargetFrameTime, 0.016666668f);
    EXPECT_EQ(App.Timing.RunningTime, 0.0f);
    EXPECT_EQ(App.Timing.FrameTime, 0.0f);
    EXPECT_EQ(App.Timing.FrameStart, Fake.Now);
}

TEST_F(FrameLoopTest, RunningTimeIsTheSumOfTheMeasuredFrames)
{
    Fake.WorkTicksPerFrame = 5000;
    Fake.SleepOvershootTicks = 300; // sleeps end a little late, as real ones do
    StartLumarind(&App);
    RunFrames(4);

    // First frame: nothing has been measured yet.
    EXPECT_EQ(Fake.PumpTime[0], 0.0f);
    EXPECT_EQ(Fake.PumpFrameTime[0], 0.0f);

    f64 sum = 0;
    for (s32 frame = 1; frame < 4; ++frame)
    {
        f32 dt = Fake.PumpFrameTime[frame];
        EXPECT_GE(dt, TargetFrameTime) << "frame " << frame;
        EXPECT_LT(dt, TargetFrameTime + 0.002f) << "frame " << frame;
        sum += dt;
        EXPECT_EQ(Fake.PumpTime[frame], sum) << "frame " << frame;
    }
    EXPECT_EQ(Fake.PumpCount, 4);
}

TEST_F(FrameLoopTest, FirstFrameDrawsTheCubeAtTimeZero)
{
    StartLumarind(&App);
    RunFrames(1);
    ASSERT_GE(App.Piece.LightCount, 1);
    vec4 first = App.Piece.Lights[0].Position;
    EXPECT_EQ(first.x, 50.0f);
    EXPECT_EQ(first.y, 75.0f);
    EXPECT_EQ(first.z, 50.0f);
}

TEST_F(FrameLoopTest, LongFrameIsFollowedByNoSleepAndBecomesTheFrameTime)
{
    Fake.WorkTicksPerFrame = 40000;
    StartLumarind(&App);
    RunFrames(1);
    EXPECT_TRUE(SleepsSinceLastSwap().empty());
    EXPECT_NEAR(App.Timing.FrameTime, 0.040f, 1e-6f);
    RunFrames(1);
    EXPECT_NEAR(Fake.PumpFrameTime[1], 0.040f, 1e-6f);
}

// Each case: how long the frame's own steps take, and the sleeps that follow
// with exact sleeps and 0 ms sleeps that yield for 100 microseconds.
struct PacingCase
{
    s64 WorkTicks;
    std::vector<s32> Sleeps;
};

TEST_F(FrameLoopTest, SleepsTheTruncatedRestAndMeasuresAgainUntilTheTarget)
{
    const PacingCase cases[] = {
        // 11.666 ms left: 11 ms, then 0.666 ms left: seven yields of 0.1 ms.
        {5000, {11, 0, 0, 0, 0, 0, 0, 0}},
        // 0.4 ms left: sleeps of 0 ms until the target is reached.
        {16267, {0, 0, 0, 0}},
        // 16.666 ms left: 16 ms, then yields.
        {0, {16, 0, 0, 0, 0, 0, 0, 0}},
        // Exactly the target: a little under it in single precision, one yield.
        {16666, {0}},
        {16667, {}},
        {17000, {}},
    };
    for (const PacingCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "work " << c.WorkTicks << " us");
        TearDown();
        SetUp();
        Fake.WorkTicksPerFrame = c.WorkTicks;
        StartLumarind(&App);
        RunFrames(1);
        EXPECT_EQ(SleepsSinceLastSwap(), c.Sleeps);
        EXPECT_GE(App.Timing.FrameTime, TargetFrameTime);
        EXPECT_LT(App.Timing.FrameTime, (f32)(c.WorkTicks > 16667 ? c.WorkTicks : 16667) / 1e6f + 0.0002f);
    }
}

TEST_F(FrameLoopTest, NextFrameIsMeasuredFromANewReadingAfterThePacing)
{
    Fake.WorkTicksPerFrame = 5000;
    StartLumarind(&App);
    RunFrames(1);
    // The last clock reading of the frame is the next frame's start, taken
    // after the measurement that gave dt.
    ASSERT_GE(Fake.EventCount, 2);
    const FakeEvent& last = Fake.Events[Fake.EventCount - 1];
    const FakeEvent& measurement = Fake.Events[Fake.EventCount - 2];
    EXPECT_EQ(last.Type, FakeEvent_ClockRead);
    EXPECT_EQ(measurement.Type, FakeEvent_ClockRead);
    EXPECT_EQ(App.Timing.FrameStart, last.Ticks);
}

TEST_F(FrameLoopTest, CloseEndsTheFrameUnderWayThenTheLoopReturnsZero)
{
    Fake.WorkTicksPerFrame = 2000;
    Fake.ClosePumpNumber = 3;
    Fake.App = nullptr; // RunLumarind keeps its own state
    char name[] = "lumarind";
    char* words[] = {name, nullptr};
    EXPECT_EQ(RunLumarind(1, words), 0);
    // That state lives in static storage and is never released. The test
    // gives back its blocks, found through the input state the pump was
    // handed, so that a repeated run does not lose the earlier run's blocks.
    ASSERT_NE(Fake.PumpedInput, nullptr);
    const LumarindState* run = (const LumarindState*)((const u8*)Fake.PumpedInput - offsetof(LumarindState, Input));
    EXPECT_EQ(run->Window->CloseCallback, &HandleWindowClose);
    free(run->PermanentArena.Base);
    free(run->ScratchArena.Base);
    FileContents font = run->FontContents;
    FreeFileContents(&font);
    EXPECT_EQ(Running, 0);
    EXPECT_EQ(Fake.PumpCount, 3);
    EXPECT_EQ(Fake.SwapCount, 3);

    s32 close = -1;
    for (s32 i = 0; i < Fake.EventCount; ++i)
        if (Fake.Events[i].Type == FakeEvent_Close) close = i;
    ASSERT_GE(close, 0);
    // After the close: one present, then the pacing (sleeps and readings),
    // the last reading being the start of a frame that never comes.
    s32 swaps = 0, sleeps = 0;
    for (s32 i = close + 1; i < Fake.EventCount; ++i)
    {
        FakeEventType type = Fake.Events[i].Type;
        EXPECT_NE(type, FakeEvent_Pump);
        if (type == FakeEvent_Swap) swaps += 1;
        if (type == FakeEvent_Sleep) sleeps += 1;
    }
    EXPECT_EQ(swaps, 1);
    EXPECT_GE(sleeps, 1);
    EXPECT_EQ(Fake.Events[Fake.EventCount - 1].Type, FakeEvent_ClockRead);
}

TEST_F(FrameLoopTest, AspectFollowsTheClientSizeFromTheNextFrameOn)
{
    StartLumarind(&App);
    RunFrames(1);
    EXPECT_EQ(App.ViewCamera.AspectRatio, 1.40625f);

    // A resize arrives during the pump; the size was read before it, so the
    // frame of the pump keeps the old aspect.
    Fake.ResizePumpNumber = Fake.PumpCount + 1;
    Fake.ResizeWidth = 800;
    Fake.ResizeHeight = 400;
    RunFrames(1);
    EXPECT_EQ(App.ViewCamera.AspectRatio, 1.40625f);
    RunFrames(1);
    EXPECT_EQ(App.ViewCamera.AspectRatio, 2.0f);

    // A minimised window: the aspect is not finite, the loop goes on.
    Fake.ClientWidth = 0;
    Fake.ClientHeight = 0;
    RunFrames(2);
    EXPECT_FALSE(isfinite(App.ViewCamera.AspectRatio));
    Fake.ClientWidth = 1080;
    Fake.ClientHeight = 0;
    RunFrames(2);
    EXPECT_FALSE(isfinite(App.ViewCamera.AspectRatio));
    EXPECT_EQ(Fake.SwapCount, 7);
    EXPECT_EQ(Running, 1);

    Fake.ClientWidth = 1080;
    Fake.ClientHeight = 768;
    RunFrames(1);
    EXPECT_EQ(App.ViewCamera.AspectRatio, 1.40625f);
}

//- The engine's steps within the frame

// Every frame, of whatever length, shows the cube where it is at the running
// time of that frame (light 0 on corner 0: (50 + 25 sin t, 50 + 25 cos t,
// 50)), coloured by the "Sine" plane y = 100 v + 5 x - 2 z at the oscillator
// value of that frame: the time grows, the cube moves and the control
// advances before the lights are coloured. A step run late or early colours
// the lights by the last frame's positions or value.
TEST_F(FrameLoopTest, EachFrameColoursTheCubeWhereItIsAtThatFramesTime)
{
    StartLumarind(&App);
    AddPattern(&PatternKinds[0], &App.Patterns, &App.Piece, &App.PermanentArena);
    const Oscillator* oscillator = (const Oscillator*)App.Patterns.Patterns[0].State;
    const vec4 red = {1, 0, 0, 1}, blue = {0, 0, 1, 1};

    const s64 workTicks[] = {0, 40000, 5000, 25000, 16667, 100000};
    f64 t = 0;
    s32 changes = 0;
    std::vector<vec4> lastColors(App.Piece.LightCount, vec4{1, 1, 1, 1});
    for (s32 frame = 0; frame < 150; ++frame)
    {
        Fake.WorkTicksPerFrame = workTicks[frame % ArrayCount(workTicks)];
        f32 dt = App.Timing.FrameTime;
        RunLumarindFrame(&App);
        t += dt;
        EXPECT_NEAR(oscillator->Time, t, 1e-6) << "frame " << frame;

        vec4 corner = App.Piece.Lights[0].Position;
        ASSERT_NEAR(corner.x, 50 + 25 * sin(t), 1e-3) << "frame " << frame;
        ASSERT_NEAR(corner.y, 50 + 25 * cos(t), 1e-3) << "frame " << frame;
        for (s32 i = 0; i < App.Piece.LightCount; ++i)
        {
            const Led& light = App.Piece.Lights[i];
            vec4 p = light.Position;
            f32 plane = 100 * oscillator->Value + 5 * p.x - 2 * p.z;
            // Lights within rounding of the plane may go either way.
            if (fabsf(p.y - plane) < 1e-2f) continue;
            ASSERT_TRUE(light.Color == (p.y < plane ? red : blue)) << "frame " << frame << ", light " << i;
            changes += !(light.Color == lastColors[(size_t)i]);
            lastColors[(size_t)i] = light.Color;
        }
    }
    EXPECT_GT(t, 5.0);
    // The plane swept across lights many times: the check saw something.
    EXPECT_GT(changes, 100);
}

// Started as if it had run for 30 days, the loop keeps t and the "Sine"
// oscillator's time growing by the measured frames, the cube's first corner
// on its circle at t, and the boundary moving on every frame.
TEST_F(FrameLoopTest, AfterThirtyDaysTheWobbleAndTheBoundaryKeepRealTime)
{
    const f64 start = 30 * 86400.0;
    StartLumarind(&App);
    App.Timing.RunningTime = start;
    AddPattern(&PatternKinds[0], &App.Patterns, &App.Piece, &App.PermanentArena);
    Oscillator* oscillator = (Oscillator*)App.Patterns.Patterns[0].State;
    oscillator->Time = start;

    f64 elapsed = 0;
    s32 stillBoundary = 0;
    f32 lastValue = 0;
    for (s32 frame = 0; frame < 600; ++frame)
    {
        f32 dt = App.Timing.FrameTime;
        RunLumarindFrame(&App);
        elapsed += dt;
        // Light 0 sits on corner 0: (50 + 25 sin t, 50 + 25 cos t, 50).
        f64 t = start + elapsed;
        vec4 corner = App.Piece.Lights[0].Position;
        ASSERT_NEAR(corner.x, 50 + 25 * sin(t), 1e-3) << "frame " << frame;
        ASSERT_NEAR(corner.y, 50 + 25 * cos(t), 1e-3) << "frame " << frame;
        if (frame > 0) stillBoundary += oscillator->Value == lastValue;
        lastValue = oscillator->Value;
    }
    EXPECT_NEAR(elapsed, 10.0, 0.1);
    EXPECT_NEAR(App.Timing.RunningTime - start, elapsed, 1e-6);
    EXPECT_NEAR(oscillator->Time - start, elapsed, 1e-6);
    EXPECT_EQ(stillBoundary, 0);
}

//- The font file

TEST_F(FrameLoopTest, ReadableFontIsBakedIntoTheAtlas)
{
#ifndef LUMARIND_TEST_FONT
    GTEST_SKIP() << "no test font was found at configure time";
#else
    std::vector<u8> font = ReadTestFile(LUMARIND_TEST_FONT);
    ASSERT_FALSE(font.empty());
    Fake.FileData = font.data();
    Fake.FileSize = (u32)font.size();
    StartLumarind(&App);
    EXPECT_EQ(App.FontContents.Size, font.size());
    EXPECT_NE(App.Font.Glyphs, nullptr);
    EXPECT_GT(App.Font.LineHeight, 0.0f);
    EXPECT_EQ(App.Font.BakedHeight, 14.0f);
    EXPECT_EQ(App.Font.Width, 512u);
    RunFrames(2);
    EXPECT_EQ(Fake.SwapCount, 2);
#endif
}

TEST_F(FrameLoopTest, MissingOrBrokenFontLeavesTheAtlasEmptyAndFramesRun)
{
    std::vector<u8> truncated;
#ifdef LUMARIND_TEST_FONT
    truncated = ReadTestFile(LUMARIND_TEST_FONT);
    truncated.resize(truncated.size() / 3);
#endif
    const u8 garbage[] = "this is not a font, only some bytes";
    const u8 header[] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00}; // a TrueType tag with a lying table count
    struct
    {
        const char* Name;
        const u8* Data;
        u32 Size;
    } cases[] = {
        {"missing", nullptr, 0},
        {"text", garbage, sizeof(garbage)},
        {"header only", header, sizeof(header)},
        {"truncated font", truncated.data(), (u32)truncated.size()},
    };
    for (const auto& c : cases)
    {
        if (c.Data == nullptr && c.Size == 0 && strcmp(c.Name, "missing") != 0) continue;
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Fake.FileData = c.Data;
        Fake.FileSize = c.Size;
        StartLumarind(&App);
        EXPECT_EQ(App.Font.Glyphs, nullptr);
        EXPECT_EQ(App.Font.LineHeight, 0.0f);
        EXPECT_EQ(App.Font.TextureHandle, 0u);
        RunFrames(2);
        EXPECT_EQ(Fake.SwapCount, 2);
    }
}

//- One user action through whole frames

// Pressing "Sine" in the Library panel: the press is below the orbit floor,
// so the camera stays; the row appears in the frame of the press; the lights
// turn red and blue from the next frame on. The frames themselves take no
// arena memory; only the added pattern takes its state, once.
TEST_F(FrameLoopTest, PressingSineAddsOnePatternThatColoursTheLightsFromTheNextFrame)
{
    std::vector<u8> font;
#ifdef LUMARIND_TEST_FONT
    font = ReadTestFile(LUMARIND_TEST_FONT);
#endif
    Fake.FileData = font.empty() ? nullptr : font.data();
    Fake.FileSize = (u32)font.size();
    StartLumarind(&App);
    const u32 startUsed = App.PermanentArena.Used;
    EXPECT_EQ(App.ScratchArena.Used, 0u) << "the bake gives its working storage back";

    // A drag above the floor turns the camera in the frame of each movement
    // and takes no memory.
    Fake.MouseX = 500, Fake.MouseY = 400, Fake.MouseLeftDown = 1;
    RunFrames(1);
    Fake.MouseX = 600;
    RunFrames(1);
    EXPECT_FALSE(App.ViewCamera.Position == (vec4{0, 5, 250, 1})) << "the frame is drawn from the turned camera";
    Fake.MouseX = 500;
    RunFrames(1);
    EXPECT_TRUE(App.ViewCamera.Position == (vec4{0, 5, 250, 1}));
    Fake.MouseLeftDown = 0;
    RunFrames(2);
    EXPECT_EQ(App.PermanentArena.Used, startUsed);

    // The "Sine" button: the Library panel's first row, one line and a margin
    // below its top edge at y 200.
    const f32 lineHeight = App.Font.LineHeight, margin = 2;
    const f32 buttonTop = 200 - lineHeight - 2 * margin, buttonHeight = lineHeight + 2 * margin;
    Fake.MouseX = 175;
    Fake.MouseY = (s32)(buttonTop - buttonHeight / 2);
    Fake.MouseLeftDown = 1;
    RunFrames(1);
    ASSERT_EQ(App.Patterns.PatternCount, 1) << "the row is added in the frame of the press";
    EXPECT_EQ(App.Patterns.Current, 0);
    EXPECT_TRUE(App.ViewCamera.Position == (vec4{0, 5, 250, 1})) << "a press below the floor turns nothing";
    const u32 withSine = App.PermanentArena.Used;
    EXPECT_GT(withSine, startUsed) << "the pattern's oscillator";
    for (s32 i = 0; i < App.Piece.LightCount; ++i)
    {
        vec4 c = App.Piece.Lights[i].Color;
        EXPECT_TRUE(c.x == 1 && c.y == 1 && c.z == 1) << "light " << i << " is coloured only from the next frame";
    }

    // Holding the button adds nothing more; the next frames play Sine.
    RunFrames(3);
    Fake.MouseLeftDown = 0;
    RunFrames(2);
    EXPECT_EQ(App.Patterns.PatternCount, 1);
    EXPECT_EQ(App.PermanentArena.Used, withSine);
    for (s32 i = 0; i < App.Piece.LightCount; ++i)
    {
        vec4 c = App.Piece.Lights[i].Color;
        bool red = c.x == 1 && c.y == 0 && c.z == 0, blue = c.x == 0 && c.y == 0 && c.z == 1;
        EXPECT_TRUE(red || blue) << "light " << i;
    }
}
