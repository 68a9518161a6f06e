// The pattern system: the active list, the controls and the sequencer that
// plays the active patterns in turn and lets the current one colour the lights.
#pragma once

#include "foundation/arena.h"
#include "sculpture/sculpture.h"

struct ActivePattern;
struct PatternSystem;

typedef void PatternInitFunction(ActivePattern* pattern, MemoryArena* arena, PatternSystem* system);
typedef void PatternUpdateFunction(Sculpture* sculpture, void* state, f32 dt);

struct PatternKind
{
    const char* Name;
    PatternInitFunction* Init;
    PatternUpdateFunction* Update;
};

enum
{
    PatternKindCount = 2,
    PatternControlType_Oscillator = 1,
    OscillatorMode_Sine = 0,
    OscillatorMode_Ramp = 1
};

// Row 0 "Sine", row 1 "Solid", in the order the Library panel shows them.
extern const PatternKind PatternKinds[PatternKindCount];

struct ActivePattern
{
    s32 Id;
    struct Sculpture* Sculpture;
    void* State;
    const PatternKind* Kind;
} LUM_PACKED;

struct PatternControl
{
    s32 PatternId;
    s32 Type;
    void* State;
} LUM_PACKED;

// Time is a double: a sum of frame lengths in single precision stops
// growing after a few days of running, and the boundary with it.
struct Oscillator
{
    s32 Mode;
    f32 Period;
    f64 Time;
    f32 Value;
} LUM_PACKED;

struct PatternSystem
{
    s32 LastId;
    s32 PatternCapacity;
    s32 PatternCount;
    ActivePattern* Patterns;
    s32 Current;
    f32 StepDuration;
    f32 StepTimer;
    s32 ControlCapacity;
    s32 ControlCount;
    PatternControl* Controls;
};

void InitPatternSystem(PatternSystem* system, s32 patternCapacity, s32 controlCapacity, MemoryArena* arena);
void AddPattern(const PatternKind* kind, PatternSystem* system, Sculpture* sculpture, MemoryArena* arena);
void RemovePattern(s32 index, PatternSystem* system);
void SelectPattern(s32 index, PatternSystem* system);
// Once the control list is full, a new control takes the slot of the oldest
// control whose pattern has left the active list.
void RegisterOscillatorControl(Oscillator* oscillator, s32 mode, f32 period, s32 patternId, PatternSystem* system);
void AdvanceOscillator(Oscillator* oscillator, f32 dt);
void UpdatePatternControls(PatternSystem* system, f32 dt);
// True when a pattern's update coloured the lights.
b32 StepSequencer(PatternSystem* system, f32 dt);
