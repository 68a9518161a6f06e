// Draws nodes as yellow squares and lights as squares of their colour, in the
// 3-D pass with the camera's matrices loaded.
#pragma once

#include "sculpture/sculpture.h"

// The squares as OpenGL 1.1 client vertex arrays, set up once for the
// sculpture's counts: the nodes' squares first, then the lights' in index
// order, four corners each with a colour per corner, and a fixed list of two
// triangles per square that names the corners in the order the immediate-mode
// quads send them. The colours are floats, the values glColor4f would take:
// the rasteriser then interpolates exactly what it did for the immediate-mode
// squares, so the pixels are the same.
struct SculptureDrawing
{
    s32 NodeCount; // of the sculpture it was set up for
    s32 LightCount;
    f32* Positions; // 3 floats a corner (x, y, z), 4 corners a square
    f32* Colors;    // 4 floats a corner (r, g, b, a)
    u32* Corners;   // 6 corner numbers a square: triangles (0, 1, 2) and (0, 2, 3)
    b32 PositionsFilled;
};

enum
{
    SculptureDrawingAlignment = 16 // each array starts on this boundary, as drivers read vertices best
};

// Bytes that InitSculptureDrawing takes from the arena for these counts, so
// that an arena can be sized for a sculpture before it is built.
u64 SculptureDrawingSize(s32 nodeCount, s32 lightCount);
// Takes the arrays from the arena for the sculpture's node and light counts,
// writes the corner list and the nodes' yellow once. The positions are filled
// by the first draw.
void InitSculptureDrawing(SculptureDrawing* drawing, const Sculpture* sculpture, MemoryArena* arena);
// Draws the sculpture it was set up for in a few calls. The lights' colours are taken anew every
// time; the positions (nodes and lights) only when positionsMoved is set or
// on the first draw, so a sculpture that stands still passes 0. Texturing is
// off while the squares are drawn and on again after; the vertex and colour
// arrays are enabled only for the draw, and the current colour is left at the
// last square's, as the immediate-mode drawing left it.
void DrawSculpture(SculptureDrawing* drawing, const Sculpture* sculpture, b32 positionsMoved);
