// The "Library", "Patterns" and "Controls" panels along the lower left of the
// window: they add, remove and select patterns and set the current period.
#pragma once

#include "patterns/patterns.h"
#include "ui/ui.h"

void DrawPatternPanels(PatternSystem* system, Sculpture* sculpture, MemoryArena* arena, InterfaceConfig style,
                       const InputState* input);
