// The active list, ids, the rules for the current pattern, the oscillator
// controls and the sequencer, driven through a recording test kind.
#include "patterns/builtin_patterns.h"

#include <gtest/gtest.h>

#include <string.h>
#include <vector>

namespace
{

// The test kind keeps its pattern's id as its state and logs every update.
std::vector<s32> UpdateLog;
std::vector<f32> UpdateDts;

void RecordingInit(ActivePattern* pattern, MemoryArena* arena, PatternSystem*)
{
    void* state = PushSize(arena, sizeof(s32));
    memcpy(state, &pattern->Id, sizeof(s32));
    pattern->State = state;
}

void RecordingUpdate(Sculpture*, void* state, f32 dt)
{
    s32 id;
    memcpy(&id, state, sizeof(s32));
    UpdateLog.push_back(id);
    UpdateDts.push_back(dt);
}

const PatternKind RecordingKind = {"Recording", RecordingInit, RecordingUpdate};

struct PatternSystemTest : testing::Test
{
    MemoryArena Arena = {};
    Sculpture Model = {};
    PatternSystem System = {};

    void SetUp() override
    {
        UpdateLog.clear();
        UpdateDts.clear();
        System = {};
        InitMemoryArena(&Arena, 1 << 16);
        PushSize(&Arena, 95);
        InitPatternSystem(&System, 32, 64, &Arena);
    }
    void TearDown() override { free(Arena.Base); }

    void AddRecording(s32 count)
    {
        for (s32 i = 0; i < count; ++i)
            AddPattern(&RecordingKind, &System, &Model, &Arena);
    }
    s32 IdAt(s32 index) { return System.Patterns[index].Id; }
};

TEST_F(PatternSystemTest, FreshSystemPlaysNothing)
{
    EXPECT_EQ(System.LastId, 0);
    EXPECT_EQ(System.PatternCapacity, 32);
    EXPECT_EQ(System.PatternCount, 0);
    EXPECT_EQ(System.Current, -1);
    EXPECT_EQ(System.StepDuration, 2.0f);
    EXPECT_EQ(System.StepTimer, 0.0f);
    EXPECT_EQ(System.ControlCapacity, 64);
    EXPECT_EQ(System.ControlCount, 0);
    // The lists follow each other in the arena: patterns, then controls.
    EXPECT_EQ((u8*)System.Patterns, Arena.Base + 95);
    EXPECT_EQ((u8*)System.Controls, Arena.Base + 95 + 32 * sizeof(ActivePattern));
    EXPECT_EQ(Arena.Used, 95 + 32 * sizeof(ActivePattern) + 64 * sizeof(PatternControl));

    for (int frame = 0; frame < 10; ++frame)
        StepSequencer(&System, 1.0f);
    EXPECT_TRUE(UpdateLog.empty());
    EXPECT_EQ(System.StepTimer, 0.0f);
}

TEST_F(PatternSystemTest, AddingSineToAnEmptySystem)
{
    AddPattern(&PatternKinds[0], &System, &Model, &Arena);
    ASSERT_EQ(System.PatternCount, 1);
    const ActivePattern& pattern = System.Patterns[0];
    EXPECT_EQ(pattern.Id, 1);
    EXPECT_EQ(pattern.Kind, &PatternKinds[0]);
    EXPECT_EQ(pattern.Sculpture, &Model);
    EXPECT_EQ(System.Current, 0);
    ASSERT_EQ(System.ControlCount, 1);
    EXPECT_EQ(System.Controls[0].PatternId, 1);
    EXPECT_EQ(System.Controls[0].Type, PatternControlType_Oscillator);
    EXPECT_EQ(System.Controls[0].State, pattern.State);
}

TEST_F(PatternSystemTest, SequencerPlaysEachPatternForTwoSeconds)
{
    AddRecording(3); // ids 1, 2, 3 at indices 0, 1, 2
    struct Frame
    {
        s32 Playing;
        s32 Current;
        f32 Timer;
    };
    const Frame frames[] = {
        {1, 0, 0.5f}, {1, 0, 1.0f}, {1, 0, 1.5f}, {2, 1, 0.0f}, {2, 1, 0.5f}, {2, 1, 1.0f},
        {2, 1, 1.5f}, {3, 2, 0.0f}, {3, 2, 0.5f}, {3, 2, 1.0f}, {3, 2, 1.5f}, {1, 0, 0.0f},
    };
    for (const Frame& expected : frames)
    {
        size_t before = UpdateLog.size();
        StepSequencer(&System, 0.5f);
        ASSERT_EQ(UpdateLog.size(), before + 1);
        EXPECT_EQ(UpdateLog.back(), expected.Playing);
        EXPECT_EQ(UpdateDts.back(), 0.5f);
        EXPECT_EQ(System.Current, expected.Current);
        EXPECT_EQ(System.StepTimer, expected.Timer);
    }
}

TEST_F(PatternSystemTest, TimeBeyondTheStepIsDropped)
{
    AddRecording(2);
    StepSequencer(&System, 1.9f);
    StepSequencer(&System, 0.5f); // 2.4 s: the next pattern starts from 0
    EXPECT_EQ(System.Current, 1);
    EXPECT_EQ(System.StepTimer, 0.0f);
    StepSequencer(&System, 1.9f);
    EXPECT_EQ(System.Current, 1);
}

TEST_F(PatternSystemTest, RemovalAndSelectionMoveTheCurrentPattern)
{
    struct Case
    {
        const char* Name;
        s32 Count, Current, Removed;
        s32 ExpectedCurrent;
        s32 ExpectedPlaying; // id updated by the next step, 0 for none
    };
    const Case cases[] = {
        {"below the current", 3, 1, 0, 0, 2},
        {"the current at 1", 3, 1, 1, 0, 1},
        {"the current at 0 with two more", 3, 0, 0, -1, 0},
        {"above the current", 3, 0, 2, 0, 1},
        {"the only pattern", 1, 0, 0, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TearDown(); // a fresh system for every case
        SetUp();
        AddRecording(c.Count);
        SelectPattern(c.Current, &System);
        RemovePattern(c.Removed, &System);
        EXPECT_EQ(System.PatternCount, c.Count - 1);
        EXPECT_EQ(System.Current, c.ExpectedCurrent);
        UpdateLog.clear();
        StepSequencer(&System, 0.1f);
        if (c.ExpectedPlaying == 0)
            EXPECT_TRUE(UpdateLog.empty());
        else
            EXPECT_EQ(UpdateLog, std::vector<s32>{c.ExpectedPlaying});
    }
}

TEST_F(PatternSystemTest, AddingWhileNothingPlaysStartsAtTheFirstRow)
{
    AddRecording(3);
    RemovePattern(0, &System);
    ASSERT_EQ(System.Current, -1);
    AddRecording(1);
    EXPECT_EQ(System.Current, 0);
    EXPECT_EQ(IdAt(0), 2);

    // With a pattern playing, an add leaves current and the timer alone.
    StepSequencer(&System, 0.5f);
    AddRecording(1);
    EXPECT_EQ(System.Current, 0);
    EXPECT_EQ(System.StepTimer, 0.5f);
}

TEST_F(PatternSystemTest, SelectionKeepsTheRunningStep)
{
    AddRecording(3);
    StepSequencer(&System, 1.5f);
    SelectPattern(2, &System);
    EXPECT_EQ(System.Current, 2);
    EXPECT_EQ(System.StepTimer, 1.5f);
    StepSequencer(&System, 0.5f); // the step ends: wrap from the last row to the first
    EXPECT_EQ(System.Current, 0);

    // Rows that are not listed cannot become current.
    const s32 outside[] = {3, 32, -1, -5};
    for (s32 index : outside)
        SelectPattern(index, &System);
    EXPECT_EQ(System.Current, 0);
}

TEST_F(PatternSystemTest, IdsAreNeverReused)
{
    AddRecording(3);
    RemovePattern(1, &System);
    AddRecording(1);
    ASSERT_EQ(System.PatternCount, 3);
    EXPECT_EQ(IdAt(0), 1);
    EXPECT_EQ(IdAt(1), 3);
    EXPECT_EQ(IdAt(2), 4);
}

TEST_F(PatternSystemTest, RemovalOutsideTheListStops)
{
    AddRecording(2);
    EXPECT_DEATH(RemovePattern(2, &System), "");
    EXPECT_DEATH(RemovePattern(7, &System), "");
    EXPECT_DEATH(RemovePattern(-1, &System), "");
    RemovePattern(1, &System);
    RemovePattern(0, &System);
    EXPECT_DEATH(RemovePattern(0, &System), "");
}

TEST_F(PatternSystemTest, FullPatternListTakesNoMore)
{
    AddRecording(32);
    u32 used = Arena.Used;
    PatternControl firstControl;
    memcpy(&firstControl, &System.Controls[0], sizeof(firstControl));

    AddRecording(1); // the 33rd
    EXPECT_EQ(System.PatternCount, 32);
    EXPECT_EQ(System.LastId, 32);
    EXPECT_EQ(Arena.Used, used);
    EXPECT_EQ(memcmp(&firstControl, &System.Controls[0], sizeof(firstControl)), 0);
    for (s32 i = 0; i < 32; ++i)
        EXPECT_EQ(IdAt(i), i + 1);
}

TEST_F(PatternSystemTest, FullControlListRegistersNothingButSetsTheOscillator)
{
    // The first patterns' oscillators come right after the control list, so
    // a registration past its end would overwrite them.
    u8* listEnd = (u8*)(System.Controls + System.ControlCapacity);
    ASSERT_EQ(listEnd, Arena.Base + Arena.Used);

    // 65 "Sine" patterns with removals in between: the list never holds more
    // than two patterns, but every add registers a control.
    for (s32 i = 0; i < 64; ++i)
    {
        AddPattern(&PatternKinds[0], &System, &Model, &Arena);
        if (System.PatternCount == 2) RemovePattern(0, &System);
    }
    EXPECT_EQ(System.ControlCount, 64);
    u8 afterList[32];
    memcpy(afterList, listEnd, sizeof(afterList));

    AddPattern(&PatternKinds[0], &System, &Model, &Arena);
    EXPECT_EQ(System.ControlCount, 64);
    EXPECT_EQ(System.LastId, 65);
    EXPECT_EQ(memcmp(afterList, listEnd, sizeof(afterList)), 0);
    for (s32 i = 0; i < 64; ++i)
        EXPECT_EQ(System.Controls[i].PatternId, i + 1);

    const ActivePattern& last = System.Patterns[System.PatternCount - 1];
    ASSERT_EQ(last.Id, 65);
    const Oscillator* oscillator = (const Oscillator*)last.State;
    EXPECT_EQ(oscillator->Mode, OscillatorMode_Sine);
    EXPECT_EQ(oscillator->Period, 2.0f);
    EXPECT_EQ(oscillator->Time, 0.0f);
    EXPECT_EQ(oscillator->Value, 0.0f);

    // It is never advanced, so its boundary stands still at v = 0.
    UpdatePatternControls(&System, 0.5f);
    EXPECT_EQ(oscillator->Time, 0.0f);
    EXPECT_EQ(oscillator->Value, 0.0f);
}

TEST(Oscillator, ValuesInBothModes)
{
    struct Case
    {
        s32 Mode;
        f32 Period, Elapsed, Expected, Tolerance;
    };
    const Case cases[] = {
        {OscillatorMode_Sine, 2.0f, 0.5f, 1.0f, 0},
        {OscillatorMode_Sine, 2.0f, 1.0f, 0.0f, 1e-6f},
        {OscillatorMode_Sine, 4.0f, 3.0f, -1.0f, 0},
        {OscillatorMode_Ramp, 2.0f, 3.0f, 1.5f, 0},
        {7, 2.0f, 3.0f, 1.5f, 0}, // every mode other than 0 ramps
    };
    for (const Case& c : cases)
    {
        Oscillator oscillator;
        PatternSystem none = {};
        RegisterOscillatorControl(&oscillator, c.Mode, c.Period, 1, &none);
        AdvanceOscillator(&oscillator, c.Elapsed);
        EXPECT_EQ(oscillator.Time, c.Elapsed);
        EXPECT_NEAR(oscillator.Value, c.Expected, c.Tolerance) << c.Mode << " " << c.Elapsed;
    }

    // The phase follows the accumulated time over the period in force.
    Oscillator oscillator;
    PatternSystem none = {};
    RegisterOscillatorControl(&oscillator, OscillatorMode_Ramp, 2.0f, 1, &none);
    AdvanceOscillator(&oscillator, 1.0f);
    oscillator.Period = 4.0f;
    AdvanceOscillator(&oscillator, 1.0f);
    EXPECT_EQ(oscillator.Value, 0.5f);

    oscillator.Period = 0.0f;
    oscillator.Mode = OscillatorMode_Sine;
    AdvanceOscillator(&oscillator, 0.0f);
    EXPECT_TRUE(isnan(oscillator.Value));
}

TEST_F(PatternSystemTest, ControlsOfEveryPatternAdvance)
{
    AddPattern(&PatternKinds[0], &System, &Model, &Arena);
    AddPattern(&PatternKinds[1], &System, &Model, &Arena);
    AddPattern(&PatternKinds[0], &System, &Model, &Arena);
    ASSERT_EQ(System.ControlCount, 2); // "Solid" has none
    EXPECT_EQ(System.Controls[1].PatternId, 3);
    const Oscillator* removed = (const Oscillator*)System.Patterns[0].State;
    RemovePattern(0, &System);

    UpdatePatternControls(&System, 0.25f);
    UpdatePatternControls(&System, 0.25f);
    EXPECT_EQ(removed->Time, 0.5f);
    EXPECT_EQ(removed->Value, 1.0f);
    EXPECT_EQ(((const Oscillator*)System.Patterns[1].State)->Time, 0.5f);
}

} // namespace
