// The pattern system: the active list, the oscillator controls and the
// sequencer that plays each active pattern in turn.
#include "patterns/patterns.h"

void InitPatternSystem(PatternSystem* system, s32 patternCapacity, s32 controlCapacity, MemoryArena* arena)
{
    system->PatternCapacity = patternCapacity;
    system->PatternCount = 0;
    system->Patterns = PushArray<ActivePattern>(arena, (u32)patternCapacity);
    system->ControlCapacity = controlCapacity;
    system->ControlCount = 0;
    system->Controls = PushArray<PatternControl>(arena, (u32)controlCapacity);
    system->Current = -1;
    system->StepDuration = 2.0f;
    system->StepTimer = 0.0f;
}

void AddPattern(const PatternKind* kind, PatternSystem* system, Sculpture* sculpture, MemoryArena* arena)
{
    // A full list takes no more patterns: nothing is added, no id is used up
    // and no state is taken.
    if (system->PatternCount >= system->PatternCapacity) return;

    ActivePattern* pattern = &system->Patterns[system->PatternCount];
    system->PatternCount += 1;
    system->LastId += 1;
    pattern->Id = system->LastId;
    pattern->Sculpture = sculpture;
    pattern->State = 0;
    pattern->Kind = kind;
    kind->Init(pattern, arena, system);
    if (system->Current == -1) system->Current = 0;
}

void RemovePattern(s32 index, PatternSystem* system)
{
    Invariant(index >= 0 && index < system->PatternCount, "removal index out of range");
    for (s32 i = index + 1; i < system->PatternCount; ++i) system->Patterns[i - 1] = system->Patterns[i];
    system->PatternCount -= 1;
    // The pattern below the removed one takes over; at index 0 nothing plays.
    if (system->Current >= index) system->Current -= 1;
}

void SelectPattern(s32 index, PatternSystem* system)
{
    // Only a listed row can become current; anything else changes nothing.
    if (index < 0 || index >= system->PatternCount) return;
    system->Current = index;
}

static b32 PatternIsListed(const PatternSystem* system, s32 patternId)
{
    for (s32 i = 0; i < system->PatternCount; ++i)
        if (system->Patterns[i].Id == patternId) return 1;
    return 0;
}

// The next free slot while the list has room. Once it is full, the slot of
// the oldest control whose pattern is no longer listed: ids grow with every
// add, so the lowest id is the oldest. At most 32 patterns are listed and a
// "Sine" registers one control, so such a slot always exists; -1 is a guard.
static s32 FindControlSlot(const PatternSystem* system)
{
    if (system->ControlCount < system->ControlCapacity) return system->ControlCount;
    s32 slot = -1;
    for (s32 i = 0; i < system->ControlCount; ++i)
    {
        s32 id = system->Controls[i].PatternId;
        if (PatternIsListed(system, id)) continue;
        if (slot < 0 || id < system->Controls[slot].PatternId) slot = i;
    }
    return slot;
}

void RegisterOscillatorControl(Oscillator* oscillator, s32 mode, f32 period, s32 patternId, PatternSystem* system)
{
    // The value starts at 0 so that an oscillator without a control (the
    // guard below) still reads as a still boundary.
    oscillator->Mode = mode;
    oscillator->Period = period;
    oscillator->Time = 0.0;
    oscillator->Value = 0.0f;
    s32 slot = FindControlSlot(system);
    if (slot < 0) return;

    PatternControl* control = &system->Controls[slot];
    control->PatternId = patternId;
    control->Type = PatternControlType_Oscillator;
    control->State = oscillator;
    if (slot == system->ControlCount) system->ControlCount += 1;
}

void AdvanceOscillator(Oscillator* oscillator, f32 dt)
{
    // The value comes from the accumulated time over the current period, so a
    // new period moves the phase at once. The phase is formed in double
    // precision from the double time, so it keeps moving after days.
    oscillator->Time = oscillator->Time + (f64)dt;
    f64 x = oscillator->Time / (f64)oscillator->Period;
    if (oscillator->Mode == OscillatorMode_Sine) oscillator->Value = (f32)sin(x * (f64)6.2831855f);
    else oscillator->Value = (f32)x;
}

void UpdatePatternControls(PatternSystem* system, f32 dt)
{
    for (s32 i = 0; i < system->ControlCount; ++i)
    {
        PatternControl* control = &system->Controls[i];
        if (control->Type == PatternControlType_Oscillator) AdvanceOscillator((Oscillator*)control->State, dt);
    }
}

b32 StepSequencer(PatternSystem* system, f32 dt)
{
    if (system->Current < 0) return false;

    system->StepTimer = system->StepTimer + dt;
    if (system->StepTimer >= system->StepDuration)
    {
        system->Current += 1;
        if (system->PatternCount == 0) system->Current = -1;
        else if (system->Current >= system->PatternCount) system->Current = 0;
        system->StepTimer = 0.0f;
    }

    if (system->Current >= 0 && system->Current < system->PatternCount)
    {
        ActivePattern* pattern = &system->Patterns[system->Current];
        pattern->Kind->Update(pattern->Sculpture, pattern->State, dt);
        return true;
    }
    return false;
}
