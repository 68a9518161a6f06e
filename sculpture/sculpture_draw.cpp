// Draws nodes as yellow squares and lights as squares of their colour, 2 by 2
// world units parallel to the x-y plane. Later squares cover earlier ones.
// The squares go to OpenGL as vertex arrays in one draw; the vertices and
// their order are those of the renderer's immediate-mode quads.
#include "sculpture/sculpture_draw.h"

#include "render/gl.h"

enum
{
    VerticesPerSquare = 6,
    FloatsPerPosition = 3,
    FloatsPerColor = 4,
    // Every vertex must stay countable in a GLsizei.
    MostSquares = 0x7FFFFFFF / VerticesPerSquare
};

static const vec4 NodeColor = {1.0f, 1.0f, 0.0f, 1.0f};

static u64 PositionBytes(u64 squares) { return squares * VerticesPerSquare * FloatsPerPosition * sizeof(f32); }
static u64 ColorBytes(u64 squares) { return squares * VerticesPerSquare * FloatsPerColor * sizeof(f32); }
static u64 PaddedBytes(u64 bytes) { return bytes + SculptureDrawingAlignment - 1; }

static s32 SquaresADraw(u64 squares, s32 most)
{
    Invariant(most > 0, "a draw of no squares");
    return squares < (u64)most ? (s32)squares : most;
}

u64 SculptureDrawingSize(s32 nodeCount, s32 lightCount, s32 squaresADraw)
{
    u64 squares = (u64)nodeCount + (u64)lightCount;
    u64 run = (u64)SquaresADraw(squares, squaresADraw);
    return PaddedBytes(PositionBytes(squares)) + PaddedBytes(ColorBytes(run));
}

// Arena blocks start anywhere; the arrays start on the alignment boundary.
static void* PushAligned(MemoryArena* arena, u64 bytes)
{
    u64 padded = PaddedBytes(bytes);
    Invariant(padded <= 0xFFFFFFFFu, "drawing arrays larger than any arena");
    uintptr_t block = (uintptr_t)PushSize(arena, (u32)padded);
    uintptr_t aligned = (block + SculptureDrawingAlignment - 1) & ~(uintptr_t)(SculptureDrawingAlignment - 1);
    return (void*)aligned;
}

static void WriteSquareColor(f32* colors, s32 square, vec4 color)
{
    f32* vertex = colors + (size_t)square * VerticesPerSquare * FloatsPerColor;
    for (s32 k = 0; k < VerticesPerSquare; ++k, vertex += FloatsPerColor)
    {
        vertex[0] = color.x;
        vertex[1] = color.y;
        vertex[2] = color.z;
        vertex[3] = color.w;
    }
}

void InitSculptureDrawing(SculptureDrawing* drawing, const Sculpture* sculpture, MemoryArena* arena, s32 squaresADraw)
{
    Invariant(sculpture->NodeCount >= 0 && sculpture->LightCount >= 0, "negative count");
    u64 squares = (u64)sculpture->NodeCount + (u64)sculpture->LightCount;
    Invariant(squares <= MostSquares, "more squares than one draw can take");
    drawing->NodeCount = sculpture->NodeCount;
    drawing->LightCount = sculpture->LightCount;
    drawing->SquaresADraw = SquaresADraw(squares, squaresADraw);
    drawing->Positions = (f32*)PushAligned(arena, PositionBytes(squares));
    drawing->Colors = (f32*)PushAligned(arena, ColorBytes((u64)drawing->SquaresADraw));
    drawing->PositionsFilled = 0;
}

// The two triangles of the square around position, as DrawQuad3D sends
// them: (x - 1, y - 1), (x + 1, y - 1), (x + 1, y + 1), then (x - 1, y - 1),
// (x + 1, y + 1), (x - 1, y + 1), all at depth z, with the same
// single-precision sums as the immediate-mode squares.
static void WriteSquarePosition(f32* positions, s32 square, vec4 position)
{
    f32 x0 = position.x - 1.0f, y0 = position.y - 1.0f;
    f32 x1 = position.x + 1.0f, y1 = position.y + 1.0f;
    f32 z = position.z;
    const f32 vertices[VerticesPerSquare * FloatsPerPosition] = {
        x0, y0, z, x1, y0, z, x1, y1, z, x0, y0, z, x1, y1, z, x0, y1, z,
    };
    f32* at = positions + (size_t)square * VerticesPerSquare * FloatsPerPosition;
    for (s32 k = 0; k < VerticesPerSquare * FloatsPerPosition; ++k) at[k] = vertices[k];
}

static void FillPositions(SculptureDrawing* drawing, const Sculpture* sculpture)
{
    for (s32 node = 0; node < sculpture->NodeCount; ++node)
        WriteSquarePosition(drawing->Positions, node, sculpture->Nodes[node].Position);
    s32 first = sculpture->NodeCount;
    for (s32 light = 0; light < sculpture->LightCount; ++light)
        WriteSquarePosition(drawing->Positions, first + light, sculpture->Lights[light].Position);
    drawing->PositionsFilled = 1;
}

// The colours of squares first to first + count - 1, into the colour array
// from its start.
static void FillColors(SculptureDrawing* drawing, const Sculpture* sculpture, s32 first, s32 count)
{
    for (s32 k = 0; k < count; ++k)
    {
        s32 square = first + k;
        vec4 color = square < sculpture->NodeCount ? NodeColor : sculpture->Lights[square - sculpture->NodeCount].Color;
        WriteSquareColor(drawing->Colors, k, color);
    }
}

void DrawSculpture(SculptureDrawing* drawing, const Sculpture* sculpture, b32 positionsMoved)
{
    Invariant(sculpture->NodeCount == drawing->NodeCount && sculpture->LightCount == drawing->LightCount,
              "drawing set up for another sculpture");
    if (positionsMoved || !drawing->PositionsFilled) FillPositions(drawing, sculpture);

    glDisable(GL_TEXTURE_2D);
    s32 squares = sculpture->NodeCount + sculpture->LightCount;
    if (squares > 0)
    {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(FloatsPerColor, GL_FLOAT, 0, drawing->Colors);
        s32 count = 0;
        for (s32 first = 0; first < squares; first += count)
        {
            count = squares - first < drawing->SquaresADraw ? squares - first : drawing->SquaresADraw;
            // A draw from client arrays reads them before it returns, so the
            // colours can be written over for the next run.
            FillColors(drawing, sculpture, first, count);
            glVertexPointer(FloatsPerPosition, GL_FLOAT, 0,
                            drawing->Positions + (size_t)first * VerticesPerSquare * FloatsPerPosition);
            glDrawArrays(GL_TRIANGLES, 0, count * VerticesPerSquare);
        }
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        // A draw from a colour array leaves the current colour undefined;
        // the drawing after may rely on the last square's, as before.
        const f32* last = drawing->Colors + (size_t)(count - 1) * VerticesPerSquare * FloatsPerColor;
        glColor4f(last[0], last[1], last[2], last[3]);
    }
    // The text drawing that follows relies on texturing being on.
    glEnable(GL_TEXTURE_2D);
}
