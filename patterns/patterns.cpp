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
    for (s32 i = index + 1; i < system->PatternCount; ++i)
        system->Patterns[i - 1] = system->Patterns[i];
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

void RegisterOscillatorControl(Oscillator* oscillator, s32 mode, f32 period, s32 patternId,
                               PatternSystem* system)
{
    // The value starts at 0 so that an oscillator without a control (the
    // list is full and it is never advanced) still reads as a still boundary.
    oscillator->Mode = mode;
    oscillator->Period = period;
    oscillator->Time = 0.0f;
    oscillator->Value = 0.0f;
    if (system->ControlCount >= system->ControlCapacity) return;

    PatternControl* control = &system->Controls[system->ControlCount];
    control->PatternId = patternId;
    control->Type = PatternControlType_Oscillator;
    control->State = oscillator;
    system->ControlCount += 1;
}

void AdvanceOscillator(Oscillator* oscillator, f32 dt)
{
    // The value comes from the accumulated time over the current period, so a
    // new period moves the phase at once.
    oscillator->Time = oscillator->Time + dt;
    f32 x = oscillator->Time / oscillator->Period;
    if (oscillator->Mode == OscillatorMode_Sine)
        oscillator->Value = Sin(x * 6.2831855f);
    else
        oscillator->Value = x;
}

void UpdatePatternControls(PatternSystem* system, f32 dt)
{
    for (s32 i = 0; i < system->ControlCount; ++i)
    {
        PatternControl* control = &system->Controls[i];
        if (control->Type == PatternControlType_Oscillator)
            AdvanceOscillator((Oscillator*)control->State, dt);
    }
}

void StepSequencer(PatternSystem* system, f32 dt)
{
    if (system->Current < 0) return;

    system->StepTimer = system->StepTimer + dt;
    if (system->StepTimer >= system->StepDuration)
    {
        system->Current += 1;
        if (system->PatternCount == 0)
            system->Current = -1;
        else if (system->Current >= system->PatternCount)
            system->Current = 0;
        system->StepTimer = 0.0f;
    }

    if (system->Current >= 0 && system->Current < system->PatternCount)
    {
        ActivePattern* pattern = &system->Patterns[system->Current];
        pattern->Kind->Update(pattern->Sculpture, pattern->State, dt);
    }
}
