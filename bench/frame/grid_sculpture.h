// The benchmark's sculptures of any size: lights on a square grid in the x-y
// plane, one strip a row, written as a sculpture file for the program and
// laid out the same way for the minimal program's squares.
#pragma once

#include "foundation/vector_math.h"

// Rows of PerRow lights (the last may be shorter), Spacing apart in both
// directions, centred on the origin, 100 units wide: the size the program
// fits a sculpture to, so that it draws the file's lights where they are.
struct GridLayout
{
    s32 Lights;
    s32 PerRow;
    s32 Rows;
    f32 Spacing;
};

GridLayout MakeGridLayout(s32 lightCount);
vec3 GridLightPosition(const GridLayout& grid, s32 index);
// Writes {"lumarind_sculpture": 1, "strips": [{"points": [...]}, ...]}, a
// strip of points for each row; false, with errno, when the file cannot be
// written whole.
b32 WriteGridSculptureFile(const char* path, s32 lightCount);
