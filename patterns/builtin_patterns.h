// The two built-in kinds: "Sine", a red/blue boundary moved by an oscillator,
// and "Solid", every light blue.
#pragma once

#include "patterns/patterns.h"

void SineInit(ActivePattern* pattern, MemoryArena* arena, PatternSystem* system);
void SineUpdate(Sculpture* sculpture, void* state, f32 dt);
void SolidInit(ActivePattern* pattern, MemoryArena* arena, PatternSystem* system);
void SolidUpdate(Sculpture* sculpture, void* state, f32 dt);
