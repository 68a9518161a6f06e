// The active list, ids, the rules for the current pattern, the oscillator
// controls and the sequencer, driven through a recording test kind.
#include "patterns/builtin_patterns.h"

#include "tests/support/invariant_stop.h"

#include <gtest/gtest.h>

#include <math.h>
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
        for (s32 i = 0; i < count; ++i) AddPattern(&RecordingKind, &System, &Model, &Arena);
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

    for (int frame = 0; frame < 10; ++frame) StepSequencer(&System, 1.0f);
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
        if (c.ExpectedPlaying == 0) EXPECT_TRUE(UpdateLog.empty());
        else EXPECT_EQ(UpdateLog, std::vector<s32>{c.ExpectedPlaying});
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

TEST_F(PatternSystemTest, StepStandsStillWhileNothingPlaysAndCarriesOnAfterAnAdd)
{
    AddRecording(2); // ids 1, 2
    struct Frame
    {
        s32 Action; // 0: none, -1: remove row 0, 1: add a pattern
        f32 Dt;
        s32 Current;
        f32 Timer;
        s32 Playing; // id updated, 0 for none
    };
    const Frame frames[] = {
        {0, 1.5f, 0, 1.5f, 1},   {-1, 1.0f, -1, 1.5f, 0}, // the current row 0 goes: nothing plays
        {0, 1.0f, -1, 1.5f, 0},  {0, 7.0f, -1, 1.5f, 0},
        {1, 0.25f, 0, 1.75f, 2}, // id 3 added: row 0 plays on in the same step
        {0, 0.25f, 1, 0.0f, 3},  // the step ends at 2.0 s
    };
    for (const Frame& f : frames)
    {
        SCOPED_TRACE(::testing::Message() << "frame " << (&f - frames));
        if (f.Action == -1) RemovePattern(0, &System);
        if (f.Action == 1) AddRecording(1);
        UpdateLog.clear();
        StepSequencer(&System, f.Dt);
        EXPECT_EQ(System.Current, f.Current);
        EXPECT_EQ(System.StepTimer, f.Timer);
        if (f.Playing == 0) EXPECT_TRUE(UpdateLog.empty());
        else EXPECT_EQ(UpdateLog, std::vector<s32>{f.Playing});
    }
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
    for (s32 index : outside) SelectPattern(index, &System);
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
    const std::string removalOutOfRange = InvariantStop("patterns\\.cpp", "removal index out of range");
    AddRecording(2);
    EXPECT_DEATH(RemovePattern(2, &System), removalOutOfRange);
    EXPECT_DEATH(RemovePattern(7, &System), removalOutOfRange);
    EXPECT_DEATH(RemovePattern(-1, &System), removalOutOfRange);
    RemovePattern(1, &System);
    RemovePattern(0, &System);
    EXPECT_DEATH(RemovePattern(0, &System), removalOutOfRange);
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
    for (s32 i = 0; i < 32; ++i) EXPECT_EQ(IdAt(i), i + 1);
}

const PatternControl* ControlOf(const PatternSystem& system, s32 patternId)
{
    for (s32 i = 0; i < system.ControlCount; ++i)
        if (system.Controls[i].PatternId == patternId) return &system.Controls[i];
    return nullptr;
}

TEST_F(PatternSystemTest, FullControlListReusesTheSlotOfTheOldestRemovedPattern)
{
    // The first patterns' oscillators come right after the control list, so
    // a registration past its end would overwrite them.
    u8* listEnd = (u8*)(System.Controls + System.ControlCapacity);
    ASSERT_EQ(listEnd, Arena.Base + Arena.Used);

    // 64 "Sine" patterns with removals in between: the list never holds more
    // than two patterns, but every add registers a control. Until the list
    // is full the removed patterns' controls keep their slots.
    for (s32 i = 0; i < 64; ++i)
    {
        AddPattern(&PatternKinds[0], &System, &Model, &Arena);
        if (System.PatternCount == 2) RemovePattern(0, &System);
    }
    ASSERT_EQ(System.ControlCount, 64);
    for (s32 i = 0; i < 64; ++i) EXPECT_EQ(System.Controls[i].PatternId, i + 1);
    ASSERT_EQ(System.PatternCount, 1);
    EXPECT_EQ(IdAt(0), 64);
    u8 afterList[32];
    memcpy(afterList, listEnd, sizeof(afterList));

    // Each step adds a "Sine" (after removing the listed pattern at an index,
    // -1 for none) and names the slot its control takes. Oldest means the
    // lowest pattern id, not the lowest slot: after id 65 has taken slot 0
    // and gone, slot 1 (id 2) is older.
    struct Step
    {
        s32 RemoveFirst;
        s32 Slot;
    };
    const Step steps[] = {
        {-1, 0}, // id 65 takes id 1's slot; id 64 stays listed
        {1, 1},  // id 65 removed: id 66 takes id 2's slot, not slot 0
        {-1, 2}, // id 67
        {0, 3},  // id 64 removed: id 68 takes id 4's slot; 64's and 65's are younger
    };
    for (const Step& step : steps)
    {
        if (step.RemoveFirst >= 0) RemovePattern(step.RemoveFirst, &System);
        AddPattern(&PatternKinds[0], &System, &Model, &Arena);
        const ActivePattern& added = System.Patterns[System.PatternCount - 1];
        SCOPED_TRACE(::testing::Message() << "id " << added.Id);
        EXPECT_EQ(System.ControlCount, 64);
        const PatternControl& control = System.Controls[step.Slot];
        EXPECT_EQ(control.PatternId, added.Id);
        EXPECT_EQ(control.Type, PatternControlType_Oscillator);
        EXPECT_EQ(control.State, added.State);
        // Set up as in a fresh slot: still at v = 0 until it is advanced.
        const Oscillator* oscillator = (const Oscillator*)added.State;
        EXPECT_EQ(oscillator->Mode, OscillatorMode_Sine);
        EXPECT_EQ(oscillator->Period, 2.0f);
        EXPECT_EQ(oscillator->Time, 0.0);
        EXPECT_EQ(oscillator->Value, 0.0f);
    }
    EXPECT_EQ(memcmp(afterList, listEnd, sizeof(afterList)), 0);
    for (s32 i = 4; i < 64; ++i) EXPECT_EQ(System.Controls[i].PatternId, i + 1) << "slot " << i;

    // Every listed "Sine" advances from 0 with its own control.
    UpdatePatternControls(&System, 0.5f);
    for (s32 i = 0; i < System.PatternCount; ++i)
    {
        const ActivePattern& pattern = System.Patterns[i];
        ASSERT_NE(ControlOf(System, pattern.Id), nullptr) << "id " << pattern.Id;
        const Oscillator* oscillator = (const Oscillator*)pattern.State;
        EXPECT_EQ(oscillator->Time, 0.5) << "id " << pattern.Id;
        EXPECT_EQ(oscillator->Value, 1.0f) << "id " << pattern.Id;
    }
}

TEST_F(PatternSystemTest, ControlListHeldByListedPatternsRegistersNothing)
{
    // The guard: with two slots, both of listed patterns, a third "Sine" gets
    // no control and its boundary stands still at v = 0.
    TearDown();
    InitMemoryArena(&Arena, 1 << 16);
    System = {};
    InitPatternSystem(&System, 32, 2, &Arena);
    AddPattern(&PatternKinds[0], &System, &Model, &Arena);
    AddPattern(&PatternKinds[0], &System, &Model, &Arena);
    PatternControl before[2];
    memcpy(before, System.Controls, sizeof(before));

    AddPattern(&PatternKinds[0], &System, &Model, &Arena);
    EXPECT_EQ(System.ControlCount, 2);
    EXPECT_EQ(memcmp(before, System.Controls, sizeof(before)), 0);
    const Oscillator* oscillator = (const Oscillator*)System.Patterns[2].State;
    UpdatePatternControls(&System, 0.5f);
    EXPECT_EQ(oscillator->Time, 0.0);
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

// An oscillator that has run for days keeps real time: 240 frames of 1/60 s
// add 4 s, the value moves on every frame, and it repeats with its period.
TEST(Oscillator, KeepsItsPaceAfterDaysOfRunning)
{
    const f64 hour = 3600.0, day = 24 * hour;
    const f64 starts[] = {0, 9 * hour, 73 * hour, 146 * hour, 30 * day, 365 * day};
    const f32 dt = 1.0f / 60.0f;
    for (f64 start : starts)
    {
        SCOPED_TRACE(::testing::Message() << "from " << start / hour << " h");
        Oscillator oscillator;
        PatternSystem none = {};
        RegisterOscillatorControl(&oscillator, OscillatorMode_Sine, 2.0f, 1, &none);
        oscillator.Time = start;
        f32 values[240];
        for (f32& value : values)
        {
            AdvanceOscillator(&oscillator, dt);
            value = oscillator.Value;
        }
        EXPECT_NEAR(oscillator.Time - start, 240 * (f64)dt, 1e-6);
        s32 still = 0, unlike = 0;
        f32 low = 1, high = -1;
        for (s32 k = 1; k < 240; ++k)
        {
            still += values[k] == values[k - 1];
            if (k >= 120) unlike += fabsf(values[k] - values[k - 120]) > 1e-4f; // 120 frames: one period
            low = fminf(low, values[k]);
            high = fmaxf(high, values[k]);
        }
        EXPECT_EQ(still, 0);
        EXPECT_EQ(unlike, 0);
        EXPECT_LT(low, -0.99f);
        EXPECT_GT(high, 0.99f);
    }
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
