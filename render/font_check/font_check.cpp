// The font check's entry: the font's place in the file, its table directory
// and the whole-font tables, then each printable glyph in turn. Every read
// mirrors one that stb_truetype makes, so a check that passes means stb finds
// the same bytes inside the file.
#include "render/font_check/font_check_internal.h"

#include <math.h>

//- Bounded reads

b32 SpanHolds(const SpanReader* reader, u64 offset, u64 count)
{
    return offset >= reader->Span.Start && offset <= reader->Span.End && count <= reader->Span.End - offset;
}

u32 ReadU8(SpanReader* reader, u64 offset)
{
    if (!SpanHolds(reader, offset, 1))
    {
        reader->Ok = false;
        return 0;
    }
    return reader->Data[offset];
}

u32 ReadU16(SpanReader* reader, u64 offset)
{
    if (!SpanHolds(reader, offset, 2))
    {
        reader->Ok = false;
        return 0;
    }
    const u8* p = reader->Data + offset;
    return ((u32)p[0] << 8) | p[1];
}

s32 ReadS16(SpanReader* reader, u64 offset) { return (s16)(u16)ReadU16(reader, offset); }

u32 ReadU32(SpanReader* reader, u64 offset)
{
    if (!SpanHolds(reader, offset, 4))
    {
        reader->Ok = false;
        return 0;
    }
    const u8* p = reader->Data + offset;
    return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | p[3];
}

//- Where the font starts (stbtt_GetFontOffsetForIndex with index 0)

static b32 IsFontTag(const u8* p)
{
    static const u8 Tags[5][4] = {
        {'1', 0, 0, 0}, {'t', 'y', 'p', '1'}, {'O', 'T', 'T', 'O'}, {0, 1, 0, 0}, {'t', 'r', 'u', 'e'}};
    for (u32 i = 0; i < ArrayCount(Tags); ++i)
    {
        if (p[0] == Tags[i][0] && p[1] == Tags[i][1] && p[2] == Tags[i][2] && p[3] == Tags[i][3])
        {
            return true;
        }
    }
    return false;
}

// The offset stb will return, or -1 when it returns none or one that does not
// lead to a font header inside the file. The caller has checked size >= 12.
static s64 FindFontStart(const u8* data, u32 size)
{
    SpanReader file = {data, {0, size}, true};
    if (IsFontTag(data))
    {
        return 0;
    }
    if (data[0] != 't' || data[1] != 't' || data[2] != 'c' || data[3] != 'f')
    {
        return -1;
    }
    u32 version = ReadU32(&file, 4);
    if (version != 0x00010000 && version != 0x00020000)
    {
        return -1;
    }
    s32 fontCount = (s32)ReadU32(&file, 8);
    if (fontCount <= 0)
    {
        return -1;
    }
    u32 offset = ReadU32(&file, 12);
    // stb hands the offset back as an int; a font header needs 12 bytes.
    if (!file.Ok || offset > 0x7FFFFFFF || (u64)offset + 12 > size || !IsFontTag(data + offset))
    {
        return -1;
    }
    return offset;
}

//- Table directory

// The first directory entry with the tag, as stb's table search finds it.
// Found but unusable (outside the file) gives false with *present set.
static b32 FindTable(const CheckedFont& font, u32 fontStart, u32 tableCount, const char* tag, FontSpan* span,
                     b32* present)
{
    *present = false;
    for (u32 i = 0; i < tableCount; ++i)
    {
        const u8* entry = font.Data + fontStart + 12 + 16 * (u64)i;
        if (entry[0] == (u8)tag[0] && entry[1] == (u8)tag[1] && entry[2] == (u8)tag[2] && entry[3] == (u8)tag[3])
        {
            SpanReader directory = {font.Data, {0, font.Size}, true};
            u64 offset = ReadU32(&directory, (u64)(entry - font.Data) + 8);
            u64 length = ReadU32(&directory, (u64)(entry - font.Data) + 12);
            // stb takes an offset of 0 for a missing table.
            if (offset == 0)
            {
                return false;
            }
            *present = true;
            // stb keeps table offsets in ints.
            if (offset + length > font.Size || offset + length > 0x7FFFFFFF)
            {
                return false;
            }
            span->Start = offset;
            span->End = offset + length;
            return true;
        }
    }
    return false;
}

static b32 FindRequiredTable(const CheckedFont& font, u32 fontStart, u32 tableCount, const char* tag, FontSpan* span)
{
    b32 present;
    return FindTable(font, fontStart, tableCount, tag, span, &present);
}

//- Whole-font tables

// head: stb reads only indexToLocFormat, but a head without its magic number
// or with an unknown loca format is not a font. unitsPerEm may be anything:
// none of the calls the program makes reads it.
static b32 CheckHead(const CheckedFont& font, FontSpan head, u32* indexToLocFormat)
{
    SpanReader reader = {font.Data, head, true};
    if (head.End - head.Start < 54)
    {
        return false;
    }
    u32 magic = ReadU32(&reader, head.Start + 12);
    *indexToLocFormat = ReadU16(&reader, head.Start + 50);
    return reader.Ok && magic == 0x5F0F3CF5 && *indexToLocFormat <= 1;
}

// hhea and hmtx: the vertical metrics give the scale, so ascent - descent must
// be positive; the long metrics must all lie in hmtx.
static b32 CheckHorizontalMetrics(CheckedFont* font, FontSpan hhea)
{
    SpanReader reader = {font->Data, hhea, true};
    if (hhea.End - hhea.Start < 36)
    {
        return false;
    }
    s32 ascent = ReadS16(&reader, hhea.Start + 4);
    s32 descent = ReadS16(&reader, hhea.Start + 6);
    font->NumLongHorMetrics = ReadU16(&reader, hhea.Start + 34);
    s32 height = ascent - descent;
    if (!reader.Ok || height <= 0 || font->NumLongHorMetrics == 0 ||
        4 * (u64)font->NumLongHorMetrics > font->Hmtx.End - font->Hmtx.Start)
    {
        return false;
    }
    // Exactly as stbtt_ScaleForPixelHeight computes it.
    font->Scale = (f32)FontPixelHeight / (f32)height;
    return isfinite(font->Scale) && font->Scale > 0.0f;
}

// The encoding records of cmap: stb keeps the last Unicode one it meets.
static b32 FindIndexMap(CheckedFont* font)
{
    SpanReader reader = {font->Data, font->Cmap, true};
    u64 cmap = font->Cmap.Start;
    u32 recordCount = ReadU16(&reader, cmap + 2);
    if (!reader.Ok || cmap + 4 + 8 * (u64)recordCount > font->Cmap.End)
    {
        return false;
    }
    font->IndexMap = 0;
    for (u32 i = 0; i < recordCount; ++i)
    {
        u64 record = cmap + 4 + 8 * (u64)i;
        u32 platform = ReadU16(&reader, record);
        u32 encoding = ReadU16(&reader, record + 2);
        b32 unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (unicode)
        {
            // stb adds in 32 bits.
            font->IndexMap = (u32)cmap + ReadU32(&reader, record + 4);
        }
    }
    return reader.Ok && font->IndexMap != 0 && CheckCmapSubtable(*font);
}

static b32 SetUpFont(const u8* data, u32 size, u32 fontStart, CheckedFont* font)
{
    font->Data = data;
    font->Size = size;
    SpanReader file = {data, {0, size}, true};
    u32 tableCount = ReadU16(&file, fontStart + 4);
    if (!file.Ok || tableCount == 0 || fontStart + 12 + 16 * (u64)tableCount > size)
    {
        return false;
    }

    FontSpan head = {}, hhea = {};
    if (!FindRequiredTable(*font, fontStart, tableCount, "cmap", &font->Cmap) ||
        !FindRequiredTable(*font, fontStart, tableCount, "head", &head) ||
        !FindRequiredTable(*font, fontStart, tableCount, "hhea", &hhea) ||
        !FindRequiredTable(*font, fontStart, tableCount, "hmtx", &font->Hmtx))
    {
        return false;
    }

    b32 hasGlyf;
    if (FindTable(*font, fontStart, tableCount, "glyf", &font->Glyf, &hasGlyf))
    {
        if (!FindRequiredTable(*font, fontStart, tableCount, "loca", &font->Loca))
        {
            return false;
        }
    }
    else if (hasGlyf)
    {
        return false;
    }
    else
    {
        font->IsCff = true;
        if (!FindRequiredTable(*font, fontStart, tableCount, "CFF ", &font->CffTable) ||
            !CheckCffSetUp(font, (u32)font->CffTable.Start))
        {
            return false;
        }
    }

    FontSpan maxp = {};
    b32 hasMaxp;
    if (FindTable(*font, fontStart, tableCount, "maxp", &maxp, &hasMaxp))
    {
        SpanReader reader = {data, maxp, true};
        font->NumGlyphs = ReadU16(&reader, maxp.Start + 4);
        if (!reader.Ok)
        {
            return false;
        }
    }
    else if (hasMaxp)
    {
        return false;
    }
    else
    {
        font->NumGlyphs = 0xFFFF; // stb's value without maxp
    }

    return FindIndexMap(font) && CheckHead(*font, head, &font->IndexToLocFormat) && CheckHorizontalMetrics(font, hhea);
}

//- One glyph

// stbtt_GetGlyphHMetrics: a long metric, or the last advance and a bearing
// from the array that follows the long metrics.
static b32 CheckHorizontalMetricsOfGlyph(const CheckedFont& font, s32 glyphIndex)
{
    SpanReader reader = {font.Data, font.Hmtx, true};
    u64 hmtx = font.Hmtx.Start;
    u64 longCount = font.NumLongHorMetrics;
    if ((u64)glyphIndex < longCount)
    {
        ReadU32(&reader, hmtx + 4 * (u64)glyphIndex);
    }
    else
    {
        ReadU16(&reader, hmtx + 4 * (longCount - 1));
        ReadU16(&reader, hmtx + 4 * longCount + 2 * ((u64)glyphIndex - longCount));
    }
    return reader.Ok;
}

// stbtt_GetGlyphBitmapBoxSubpixel with shifts of 0, as stb rounds it: x to
// the right, y downwards from the baseline, in pixels.
static void PixelBox(s32 x0, s32 y0, s32 x1, s32 y1, f32 scale, s32 box[4])
{
    box[0] = (s32)floor((f64)((f32)x0 * scale + 0.0f));
    box[1] = (s32)floor((f64)((f32)(-y1) * scale + 0.0f));
    box[2] = (s32)ceil((f64)((f32)x1 * scale + 0.0f));
    box[3] = (s32)ceil((f64)((f32)(-y0) * scale + 0.0f));
}

static b32 IsSmallBox(const s32 box[4])
{
    s32 width = box[2] - box[0];
    s32 height = box[3] - box[1];
    return width >= 0 && height >= 0 && width <= FontCheckMaxGlyphPixels && height <= FontCheckMaxGlyphPixels;
}

// The bitmap is sized from the glyph's box, and the outline need not lie in
// it: stb's rasteriser cuts every scanline to the bitmap's width and runs
// only the bitmap's rows, so points outside the box cost no memory safety.
// Two things still depend on where the outline lies. The rasteriser's work
// grows with the outline's size, so the box and the outline together keep the
// box's pixel limit. And an edge wholly above the first row is moved down to
// that row only when the box does not start at row 0; at row 0 it trips stb's
// assertions, so a box starting there takes no point above the baseline
// (pixel y < 0 is y > 0 in font units, and curves stay inside their control
// points, which the outline's extent takes in).
static b32 CheckOutlineAgainstBox(const GlyphOutline& outline, f32 scale)
{
    s32 box[4] = {};
    if (outline.HasBox)
    {
        PixelBox(outline.BoxX0, outline.BoxY0, outline.BoxX1, outline.BoxY1, scale, box);
    }
    if (!IsSmallBox(box))
    {
        return false;
    }
    // An empty bitmap gets no rasteriser run.
    if (!outline.HasPoints || box[2] == box[0] || box[3] == box[1])
    {
        return true;
    }
    s32 points[4];
    PixelBox(outline.MinX, outline.MinY, outline.MaxX, outline.MaxY, scale, points);
    s32 both[4] = {points[0] < box[0] ? points[0] : box[0], points[1] < box[1] ? points[1] : box[1],
                   points[2] > box[2] ? points[2] : box[2], points[3] > box[3] ? points[3] : box[3]};
    return IsSmallBox(both) && !(box[1] == 0 && outline.MaxY > 0);
}

static b32 CheckGlyph(const CheckedFont& font, s32 codepoint)
{
    s32 glyphIndex;
    if (!FindGlyphIndexChecked(font, codepoint, &glyphIndex) || glyphIndex < 0 ||
        !CheckHorizontalMetricsOfGlyph(font, glyphIndex))
    {
        return false;
    }

    GlyphOutline outline = {};
    b32 ok = font.IsCff ? CheckCffGlyph(font, glyphIndex, &outline) : CheckTrueTypeGlyph(font, glyphIndex, &outline);
    return ok && CheckOutlineAgainstBox(outline, font.Scale);
}

FontCheck CheckFontFile(const u8* data, u32 size)
{
    FontCheck result = {};
    if (!data || size < 12)
    {
        return result;
    }
    s64 fontStart = FindFontStart(data, size);
    CheckedFont font = {};
    if (fontStart < 0 || !SetUpFont(data, size, (u32)fontStart, &font))
    {
        return result;
    }
    result.Accepted = true;
    result.FontOffset = (s32)fontStart;
    result.PixelHeight = FontPixelHeight;
    for (s32 i = 0; i < FontCharacterCount; ++i)
    {
        result.GlyphSound[i] = (u8)CheckGlyph(font, FontFirstCharacter + i);
    }
    return result;
}
