// Draws nodes as yellow squares and lights as squares of their colour, in the
// 3-D pass with the camera's matrices loaded.
#pragma once

#include "sculpture/sculpture.h"

// The squares as OpenGL 1.1 client vertex arrays, set up once for the
// sculpture's counts: the nodes' squares first, then the lights' in index
// order, each two triangles of six vertices, the vertices DrawQuad3D sends in
// its order, each with the square's colour as floats, the values glColor4f
// would take. So the rasteriser sets up the same triangles and interpolates
// the same colours, and the pixels are those of the immediate-mode squares.
// No index list: Mesa copies a client index list at every draw, which costs
// more than the two vertices a square it saves (docs/bench-scale.md).
//
// The positions of every square are kept, since a sculpture that stands
// still fills them once. The colours change every frame anyway, so they are
// written a run of squares at a time into one small array and drawn from it
// before the next run: 96 bytes a light that a million lights do not keep.
// Later runs still cover earlier ones, as later squares did.
struct SculptureDrawing
{
    s32 NodeCount; // of the sculpture it was set up for
    s32 LightCount;
    s32 SquaresADraw; // the squares whose colours the colour array holds
    f32* Positions;   // 3 floats a vertex (x, y, z), 6 vertices a square, every square
    f32* Colors;      // 4 floats a vertex (r, g, b, a), for SquaresADraw squares
    b32 PositionsFilled;
};

enum
{
    SculptureDrawingAlignment = 16, // each array starts on this boundary, as drivers read vertices best
    // 384 KiB of colours a run; a draw's own cost is small beside that of
    // a few thousand squares.
    SculptureSquaresADraw = 4096
};

// Bytes that InitSculptureDrawing takes from the arena for these counts, so
// that an arena can be sized for a sculpture before it is built.
u64 SculptureDrawingSize(s32 nodeCount, s32 lightCount, s32 squaresADraw = SculptureSquaresADraw);
// Takes the arrays from the arena for the sculpture's node and light counts.
// The positions are filled by the first draw.
void InitSculptureDrawing(SculptureDrawing* drawing, const Sculpture* sculpture, MemoryArena* arena,
                          s32 squaresADraw = SculptureSquaresADraw);
// Draws the sculpture it was set up for in a few calls a run of squares.
// The lights' colours are taken anew every time; the positions (nodes and
// lights) only when positionsMoved is set or on the first draw, so a
// sculpture that stands still passes 0. Texturing is off while the squares
// are drawn and on again after; the vertex and colour arrays are enabled
// only for the draw, and the current colour is left at the last square's,
// as the immediate-mode drawing left it.
void DrawSculpture(SculptureDrawing* drawing, const Sculpture* sculpture, b32 positionsMoved);
