// TrueType outlines: a glyph's place through loca, its header box, and the
// walk over contours, flags, coordinates and components that stb's shape
// builder makes, bounded to the glyph's own bytes.
#include "render/font_check/font_check_internal.h"

#include <math.h>

enum GlyphPlace
{
    GlyphPlace_Bad,
    GlyphPlace_Empty, // stb finds no outline: no box, no shape
    GlyphPlace_Data
};

struct PointBounds
{
    b32 Has;
    s32 MinX, MinY, MaxX, MaxY;
};

// What a shape's vertices hold: the outline the rasteriser draws, and every
// coordinate stb stores, which also takes in the unused control point (0, 0)
// of each line and move. A composite moves both, and both must fit a short.
struct ShapeBounds
{
    PointBounds Outline;
    PointBounds Stored;
};

struct OutlineWalk
{
    const CheckedFont* Font;
    u32 Budget; // points and components this glyph may still cost
};

static void AddPoint(PointBounds* bounds, s32 x, s32 y)
{
    if (!bounds->Has)
    {
        bounds->Has = true;
        bounds->MinX = bounds->MaxX = x;
        bounds->MinY = bounds->MaxY = y;
        return;
    }
    bounds->MinX = x < bounds->MinX ? x : bounds->MinX;
    bounds->MaxX = x > bounds->MaxX ? x : bounds->MaxX;
    bounds->MinY = y < bounds->MinY ? y : bounds->MinY;
    bounds->MaxY = y > bounds->MaxY ? y : bounds->MaxY;
}

static b32 Spend(OutlineWalk* walk, u32 cost)
{
    if (cost > walk->Budget)
    {
        return false;
    }
    walk->Budget -= cost;
    return true;
}

// stbtt__GetGlyfOffset. Only places that stb and this check compute alike are
// Data: both ends inside glyf, in order, below 2^31.
static GlyphPlace LocateGlyph(const CheckedFont& font, s32 glyphIndex, FontSpan* glyph)
{
    if ((u32)glyphIndex >= font.NumGlyphs)
    {
        return GlyphPlace_Empty;
    }
    SpanReader loca = {font.Data, font.Loca, true};
    u64 start, end;
    if (font.IndexToLocFormat == 0)
    {
        start = font.Glyf.Start + 2 * (u64)ReadU16(&loca, font.Loca.Start + 2 * (u64)glyphIndex);
        end = font.Glyf.Start + 2 * (u64)ReadU16(&loca, font.Loca.Start + 2 * (u64)glyphIndex + 2);
    }
    else
    {
        start = font.Glyf.Start + ReadU32(&loca, font.Loca.Start + 4 * (u64)glyphIndex);
        end = font.Glyf.Start + ReadU32(&loca, font.Loca.Start + 4 * (u64)glyphIndex + 4);
    }
    if (!loca.Ok)
    {
        return GlyphPlace_Bad;
    }
    if (start == end)
    {
        return GlyphPlace_Empty;
    }
    // The header (contour count and box) takes 10 bytes.
    if (start > end || end > font.Glyf.End || end - start < 10)
    {
        return GlyphPlace_Bad;
    }
    glyph->Start = start;
    glyph->End = end;
    return GlyphPlace_Data;
}

static u32 CoordinateBytes(u32 flags, u32 shortBit, u32 sameBit)
{
    return (flags & shortBit) ? 1 : (flags & sameBit) ? 0 : 2;
}

// Flags with their repeat counts, decoded as stb decodes them.
struct FlagStream
{
    u64 Position;
    u32 Flags;
    u32 Repeat;
};

static u32 NextFlags(SpanReader* reader, FlagStream* stream)
{
    if (stream->Repeat == 0)
    {
        stream->Flags = ReadU8(reader, stream->Position++);
        if (stream->Flags & 8)
        {
            stream->Repeat = ReadU8(reader, stream->Position++);
        }
    }
    else
    {
        --stream->Repeat;
    }
    return stream->Flags;
}

// A coordinate delta; stb sums in 32 bits and keeps the low 16 bits.
static u32 NextDelta(SpanReader* reader, u64* position, u32 flags, u32 shortBit, u32 sameBit)
{
    if (flags & shortBit)
    {
        u32 d = ReadU8(reader, (*position)++);
        return (flags & sameBit) ? d : 0u - d;
    }
    if (flags & sameBit)
    {
        return 0;
    }
    u32 d = (u32)ReadS16(reader, *position);
    *position += 2;
    return d;
}

static b32 WalkSimpleGlyph(OutlineWalk* walk, FontSpan glyph, u32 contourCount, ShapeBounds* bounds)
{
    SpanReader reader = {walk->Font->Data, glyph, true};
    u64 endPoints = glyph.Start + 10;
    // Contours end at strictly rising points: stb's vertex array is sized by
    // the contour count and would overflow if the ends ran backwards.
    s32 last = -1;
    for (u32 j = 0; j < contourCount; ++j)
    {
        s32 end = (s32)ReadU16(&reader, endPoints + 2 * j);
        if (end <= last)
        {
            return false;
        }
        last = end;
    }
    u32 pointCount = (u32)last + 1;
    u64 instructionLength = ReadU16(&reader, endPoints + 2 * (u64)contourCount);
    if (!reader.Ok || !Spend(walk, pointCount))
    {
        return false;
    }

    // First pass: the flags, which give the lengths of the x and y arrays.
    FlagStream flags = {endPoints + 2 * (u64)contourCount + 2 + instructionLength, 0, 0};
    u64 xBytes = 0, yBytes = 0;
    for (u32 i = 0; i < pointCount && reader.Ok; ++i)
    {
        u32 f = NextFlags(&reader, &flags);
        xBytes += CoordinateBytes(f, 2, 16);
        yBytes += CoordinateBytes(f, 4, 32);
    }
    u64 xAt = flags.Position;
    u64 yAt = xAt + xBytes;
    if (!reader.Ok || !SpanHolds(&reader, xAt, xBytes + yBytes))
    {
        return false;
    }

    // Second pass: every point, where it lies, and how its contour starts.
    flags = {endPoints + 2 * (u64)contourCount + 2 + instructionLength, 0, 0};
    u32 x = 0, y = 0;
    u32 contour = 0;
    u32 nextStart = 0;
    for (u32 i = 0; i < pointCount; ++i)
    {
        u32 f = NextFlags(&reader, &flags);
        x += NextDelta(&reader, &xAt, f, 2, 16);
        y += NextDelta(&reader, &yAt, f, 4, 32);
        AddPoint(&bounds->Outline, (s16)(u16)x, (s16)(u16)y);
        AddPoint(&bounds->Stored, (s16)(u16)x, (s16)(u16)y);
        if (i == nextStart)
        {
            u32 end = ReadU16(&reader, endPoints + 2 * contour);
            // A contour that starts off the curve makes stb look at the next
            // point; with one point only, that is past the last one.
            if (!(f & 1) && end == i)
            {
                return false;
            }
            nextStart = end + 1;
            ++contour;
        }
    }
    AddPoint(&bounds->Stored, 0, 0);
    return reader.Ok;
}

static b32 WalkGlyphShape(OutlineWalk* walk, s32 glyphIndex, u32 depth, ShapeBounds* bounds);

// One corner of a component's extent moved as stb moves its vertices; stb
// stores the result in a short, so it must fit one.
static b32 TransformCorner(const f32 mtx[6], f32 m, f32 n, s32 cornerX, s32 cornerY, PointBounds* bounds)
{
    f32 x = (f32)(s16)cornerX;
    f32 y = (f32)(s16)cornerY;
    f32 tx = m * (mtx[0] * x + mtx[2] * y + mtx[4]);
    f32 ty = n * (mtx[1] * x + mtx[3] * y + mtx[5]);
    if (!(tx > -32769.0f && tx < 32768.0f && ty > -32769.0f && ty < 32768.0f))
    {
        return false;
    }
    AddPoint(bounds, (s32)tx, (s32)ty);
    return true;
}

// The corners of a component's extent, moved.
static b32 TransformBounds(const f32 mtx[6], f32 m, f32 n, const PointBounds& part, PointBounds* bounds)
{
    return !part.Has || (TransformCorner(mtx, m, n, part.MinX, part.MinY, bounds) &&
                         TransformCorner(mtx, m, n, part.MinX, part.MaxY, bounds) &&
                         TransformCorner(mtx, m, n, part.MaxX, part.MinY, bounds) &&
                         TransformCorner(mtx, m, n, part.MaxX, part.MaxY, bounds));
}

static b32 WalkCompositeGlyph(OutlineWalk* walk, FontSpan glyph, u32 depth, ShapeBounds* bounds)
{
    // stb recurses without a limit: a glyph that contains itself never ends.
    if (depth >= FontCheckMaxCompositeDepth)
    {
        return false;
    }
    SpanReader reader = {walk->Font->Data, glyph, true};
    u64 at = glyph.Start + 10;
    u32 more = 1;
    while (more)
    {
        u32 flags = ReadU16(&reader, at);
        s32 component = (s32)ReadU16(&reader, at + 2);
        at += 4;
        // Components placed by matching points make stb assert.
        if (!(flags & 2) || !Spend(walk, 1))
        {
            return false;
        }
        f32 mtx[6] = {1, 0, 0, 1, 0, 0};
        if (flags & 1)
        {
            mtx[4] = (f32)ReadS16(&reader, at);
            mtx[5] = (f32)ReadS16(&reader, at + 2);
            at += 4;
        }
        else
        {
            mtx[4] = (f32)(s8)ReadU8(&reader, at);
            mtx[5] = (f32)(s8)ReadU8(&reader, at + 1);
            at += 2;
        }
        if (flags & (1 << 3))
        {
            mtx[0] = mtx[3] = (f32)ReadS16(&reader, at) / 16384.0f;
            mtx[1] = mtx[2] = 0;
            at += 2;
        }
        else if (flags & (1 << 6))
        {
            mtx[0] = (f32)ReadS16(&reader, at) / 16384.0f;
            mtx[1] = mtx[2] = 0;
            mtx[3] = (f32)ReadS16(&reader, at + 2) / 16384.0f;
            at += 4;
        }
        else if (flags & (1 << 7))
        {
            for (u32 k = 0; k < 4; ++k)
            {
                mtx[k] = (f32)ReadS16(&reader, at + 2 * k) / 16384.0f;
            }
            at += 8;
        }
        if (!reader.Ok)
        {
            return false;
        }
        f32 m = (f32)sqrt((f64)(mtx[0] * mtx[0] + mtx[1] * mtx[1]));
        f32 n = (f32)sqrt((f64)(mtx[2] * mtx[2] + mtx[3] * mtx[3]));

        ShapeBounds part = {};
        if (!WalkGlyphShape(walk, component, depth + 1, &part))
        {
            return false;
        }
        // The move is monotonic in x and in y, so the corners bound every
        // vertex of the component.
        if (!TransformBounds(mtx, m, n, part.Stored, &bounds->Stored) ||
            !TransformBounds(mtx, m, n, part.Outline, &bounds->Outline))
        {
            return false;
        }
        more = flags & (1 << 5);
    }
    return true;
}

static b32 WalkGlyphShape(OutlineWalk* walk, s32 glyphIndex, u32 depth, ShapeBounds* bounds)
{
    FontSpan glyph = {};
    GlyphPlace place = LocateGlyph(*walk->Font, glyphIndex, &glyph);
    if (place != GlyphPlace_Data)
    {
        return place == GlyphPlace_Empty;
    }
    SpanReader reader = {walk->Font->Data, glyph, true};
    s32 contourCount = ReadS16(&reader, glyph.Start);
    if (contourCount > 0)
    {
        return WalkSimpleGlyph(walk, glyph, (u32)contourCount, bounds);
    }
    if (contourCount < 0)
    {
        return WalkCompositeGlyph(walk, glyph, depth, bounds);
    }
    return true;
}

b32 CheckTrueTypeGlyph(const CheckedFont& font, s32 glyphIndex, GlyphOutline* outline)
{
    FontSpan glyph = {};
    GlyphPlace place = LocateGlyph(font, glyphIndex, &glyph);
    if (place != GlyphPlace_Data)
    {
        return place == GlyphPlace_Empty;
    }
    SpanReader reader = {font.Data, glyph, true};
    outline->HasBox = true;
    outline->BoxX0 = ReadS16(&reader, glyph.Start + 2);
    outline->BoxY0 = ReadS16(&reader, glyph.Start + 4);
    outline->BoxX1 = ReadS16(&reader, glyph.Start + 6);
    outline->BoxY1 = ReadS16(&reader, glyph.Start + 8);

    OutlineWalk walk = {&font, FontCheckMaxGlyphPoints};
    ShapeBounds shape = {};
    if (!reader.Ok || !WalkGlyphShape(&walk, glyphIndex, 0, &shape))
    {
        return false;
    }
    const PointBounds& points = shape.Outline;
    outline->HasPoints = points.Has;
    outline->MinX = points.MinX;
    outline->MinY = points.MinY;
    outline->MaxX = points.MaxX;
    outline->MaxY = points.MaxY;
    return true;
}
