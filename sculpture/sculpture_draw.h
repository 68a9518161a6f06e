// Draws nodes as yellow squares and lights as squares of their colour, in the
// 3-D pass with the camera's matrices loaded.
#pragma once

#include "sculpture/sculpture.h"

void DrawSculpture(const Sculpture* sculpture);
