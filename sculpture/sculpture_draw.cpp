// Draws nodes as yellow squares and lights as squares of their colour, 2 by 2
// world units parallel to the x-y plane. Later squares cover earlier ones.
// The squares go to OpenGL as vertex arrays in one draw; the corners and
// their order are those of the renderer's immediate-mode quads.
#include "sculpture/sculpture_draw.h"

#include "render/gl.h"

enum
{
    CornersPerSquare = 4,
    FloatsPerPosition = 3,
    FloatsPerColor = 4,
    IndicesPerSquare = 6,
    // 6 indices a square must stay countable in a GLsizei.
    MostSquares = 0x7FFFFFFF / IndicesPerSquare
};

static const vec4 NodeColor = {1.0f, 1.0f, 0.0f, 1.0f};

static u64 PositionBytes(u64 squares) { return squares * CornersPerSquare * FloatsPerPosition * sizeof(f32); }
static u64 ColorBytes(u64 squares) { return squares * CornersPerSquare * FloatsPerColor * sizeof(f32); }
static u64 CornerBytes(u64 squares) { return squares * IndicesPerSquare * sizeof(u32); }
static u64 PaddedBytes(u64 bytes) { return bytes + SculptureDrawingAlignment - 1; }

u64 SculptureDrawingSize(s32 nodeCount, s32 lightCount)
{
    u64 squares = (u64)nodeCount + (u64)lightCount;
    return PaddedBytes(PositionBytes(squares)) + PaddedBytes(ColorBytes(squares)) + PaddedBytes(CornerBytes(squares));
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
    f32* corner = colors + (size_t)square * CornersPerSquare * FloatsPerColor;
    for (s32 k = 0; k < CornersPerSquare; ++k, corner += FloatsPerColor)
    {
        corner[0] = color.x;
        corner[1] = color.y;
        corner[2] = color.z;
        corner[3] = color.w;
    }
}

void InitSculptureDrawing(SculptureDrawing* drawing, const Sculpture* sculpture, MemoryArena* arena)
{
    Invariant(sculpture->NodeCount >= 0 && sculpture->LightCount >= 0, "negative count");
    u64 squares = (u64)sculpture->NodeCount + (u64)sculpture->LightCount;
    Invariant(squares <= MostSquares, "more squares than one draw can take");
    drawing->NodeCount = sculpture->NodeCount;
    drawing->LightCount = sculpture->LightCount;
    drawing->Positions = (f32*)PushAligned(arena, PositionBytes(squares));
    drawing->Colors = (f32*)PushAligned(arena, ColorBytes(squares));
    drawing->Corners = (u32*)PushAligned(arena, CornerBytes(squares));
    drawing->PositionsFilled = 0;

    // Two triangles a square, corners (0, 1, 2) and (0, 2, 3): the vertices
    // of DrawQuad3D in its order, so the rasteriser sets up the same
    // triangles.
    static const u32 Triangles[IndicesPerSquare] = {0, 1, 2, 0, 2, 3};
    u32* index = drawing->Corners;
    for (u64 square = 0; square < squares; ++square)
    {
        u32 first = (u32)(square * CornersPerSquare);
        for (s32 k = 0; k < IndicesPerSquare; ++k) *index++ = first + Triangles[k];
    }
    for (s32 node = 0; node < drawing->NodeCount; ++node) WriteSquareColor(drawing->Colors, node, NodeColor);
}

// Corners 0 to 3 of the square around position: (x - 1, y - 1), (x + 1,
// y - 1), (x + 1, y + 1), (x - 1, y + 1), all at depth z, computed as the
// immediate-mode quad's corners are.
static void WriteSquarePosition(f32* positions, s32 square, vec4 position)
{
    f32 x0 = position.x - 1.0f, y0 = position.y - 1.0f;
    f32 x1 = position.x + 1.0f, y1 = position.y + 1.0f;
    f32 z = position.z;
    f32* corner = positions + (size_t)square * CornersPerSquare * FloatsPerPosition;
    corner[0] = x0, corner[1] = y0, corner[2] = z;
    corner[3] = x1, corner[4] = y0, corner[5] = z;
    corner[6] = x1, corner[7] = y1, corner[8] = z;
    corner[9] = x0, corner[10] = y1, corner[11] = z;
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

static void FillLightColors(SculptureDrawing* drawing, const Sculpture* sculpture)
{
    s32 first = sculpture->NodeCount;
    for (s32 light = 0; light < sculpture->LightCount; ++light)
        WriteSquareColor(drawing->Colors, first + light, sculpture->Lights[light].Color);
}

void DrawSculpture(SculptureDrawing* drawing, const Sculpture* sculpture, b32 positionsMoved)
{
    Invariant(sculpture->NodeCount == drawing->NodeCount && sculpture->LightCount == drawing->LightCount,
              "drawing set up for another sculpture");
    if (positionsMoved || !drawing->PositionsFilled) FillPositions(drawing, sculpture);
    FillLightColors(drawing, sculpture);

    glDisable(GL_TEXTURE_2D);
    s32 squares = sculpture->NodeCount + sculpture->LightCount;
    if (squares > 0)
    {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(FloatsPerPosition, GL_FLOAT, 0, drawing->Positions);
        glColorPointer(FloatsPerColor, GL_FLOAT, 0, drawing->Colors);
        glDrawElements(GL_TRIANGLES, squares * IndicesPerSquare, GL_UNSIGNED_INT, drawing->Corners);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        // A draw from a colour array leaves the current colour undefined;
        // the drawing after may rely on the last square's, as before.
        const f32* last = drawing->Colors + (size_t)(squares - 1) * CornersPerSquare * FloatsPerColor;
        glColor4f(last[0], last[1], last[2], last[3]);
    }
    // The text drawing that follows relies on texturing being on.
    glEnable(GL_TEXTURE_2D);
}
