// The grid of lights as a layout and as a sculpture file.
#include "bench/frame/grid_sculpture.h"

#include <math.h>
#include <stdio.h>

// The row length is the square root rounded up: 10 lights give 4 a row, (10 + 3) / 4 = 3 rows and
// a spacing of 33.3.
GridLayout MakeGridLayout(s32 lightCount)
{
    GridLayout grid = {};
    grid.Lights = lightCount > 0 ? lightCount : 0;
    grid.PerRow = (s32)ceil(sqrt((f64)grid.Lights));
    // No lights would leave 0 here, and both the next line and GridLightPosition divide by it.
    if (grid.PerRow < 1) grid.PerRow = 1;
    grid.Rows = (grid.Lights + grid.PerRow - 1) / grid.PerRow;
    grid.Spacing = grid.PerRow > 1 ? 100.0f / (f32)(grid.PerRow - 1) : 0.0f;
    return grid;
}

vec3 GridLightPosition(const GridLayout& grid, s32 index)
{
    s32 row = index / grid.PerRow, column = index % grid.PerRow;
    // Rows from the top down, as a panel's strips are often wired.
    f32 x = ((f32)column - 0.5f * (f32)(grid.PerRow - 1)) * grid.Spacing;
    // In the grid of 10, light 9 is in row 2, column 1, at x -16.7 and y -33.3; a short last row
    // keeps to the left columns.
    f32 y = (0.5f * (f32)(grid.Rows - 1) - (f32)row) * grid.Spacing;
    return {x, y, 0.0f};
}

b32 WriteGridSculptureFile(const char* path, s32 lightCount)
{
    FILE* file = fopen(path, "w");
    if (!file) return false;
    GridLayout grid = MakeGridLayout(lightCount);
    fprintf(file, "{\"lumarind_sculpture\": 1, \"name\": \"grid of %d lights\", \"strips\": [", (int)grid.Lights);
    for (s32 i = 0; i < grid.Lights; ++i)
    {
        b32 rowStart = i % grid.PerRow == 0;
        b32 rowEnd = i % grid.PerRow == grid.PerRow - 1 || i == grid.Lights - 1;
        vec3 p = GridLightPosition(grid, i);
        // Nine significant digits bring a float back exactly.
        fprintf(file, "%s[%.9g, %.9g, %.9g]%s", rowStart ? (i > 0 ? ",\n{\"points\": [" : "\n{\"points\": [") : ", ",
                (f64)p.x, (f64)p.y, (f64)p.z, rowEnd ? "]}" : "");
    }
    fprintf(file, "\n]}\n");
    b32 written = !ferror(file);
    // fclose writes out what is still buffered and can fail too; called first, it closes the file
    // even after an earlier error.
    return fclose(file) == 0 && written;
}
