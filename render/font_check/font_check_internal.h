// Pieces shared by the parts of the font check: reads that cannot leave a
// stretch of the file, and the font-wide facts the per-glyph checks build on.
#pragma once

#include "render/font_check/font_check.h"

// Limits on what one glyph may cost the rasteriser. Real fonts stay far below
// them; a damaged or hostile one that goes past is refused rather than run.
enum
{
    FontCheckMaxCompositeDepth = 8,     // nesting of composite glyphs (stb has no limit)
    FontCheckMaxGlyphPoints = 16384,    // outline points of one glyph, components included
    FontCheckMaxCharstringSteps = 65536 // operators and operands run for one CFF glyph
};

// A stretch of the file, [Start, End), that lies inside it.
struct FontSpan
{
    u64 Start;
    u64 End;
};

// Reads confined to a span: a read that would leave it gives 0 and clears Ok.
struct SpanReader
{
    const u8* Data;
    FontSpan Span;
    b32 Ok;
};

b32 SpanHolds(const SpanReader* reader, u64 offset, u64 count);
u32 ReadU8(SpanReader* reader, u64 offset);
u32 ReadU16(SpanReader* reader, u64 offset);
s32 ReadS16(SpanReader* reader, u64 offset);
u32 ReadU32(SpanReader* reader, u64 offset);

// stb's stbtt__buf over the CFF data, with the data pointer kept as an offset
// into the file so that every byte it hands out can be checked.
struct CffBuffer
{
    s64 Base;
    s32 Size;
    s32 Cursor;
};

struct CffFont
{
    CffBuffer Table; // the whole CFF buffer as stb sets it up (512 MiB long)
    CffBuffer Gsubrs;
    CffBuffer Subrs;
    CffBuffer FontDicts;
    CffBuffer FdSelect;
    CffBuffer Charstrings;
};

// The font as stb_truetype's set-up leaves it, after every table it reads
// was found inside the file.
struct CheckedFont
{
    const u8* Data;
    u32 Size;
    FontSpan Cmap;
    FontSpan Hmtx;
    FontSpan Loca;
    FontSpan Glyf;
    FontSpan CffTable;
    u32 IndexMap; // file offset of the cmap subtable in use
    u32 NumGlyphs;
    u32 NumLongHorMetrics;
    u32 IndexToLocFormat;
    f32 Scale; // font units to pixels at FontPixelHeight
    b32 IsCff;
    CffFont Cff;
};

// Glyph box in font units as stb_truetype's glyph box gives it, and the
// extent of every outline coordinate its shape will hold.
struct GlyphOutline
{
    b32 HasBox; // false: stb reports no box (all four coordinates 0)
    s32 BoxX0, BoxY0, BoxX1, BoxY1;
    b32 HasPoints;
    s32 MinX, MinY, MaxX, MaxY;
};

// cmap: the subtable's format and header (whole font), and the glyph index
// of one character, read exactly as stbtt_FindGlyphIndex reads it.
b32 CheckCmapSubtable(const CheckedFont& font);
b32 FindGlyphIndexChecked(const CheckedFont& font, s32 codepoint, s32* glyphIndex);

// TrueType outlines (glyf/loca) of one glyph.
b32 CheckTrueTypeGlyph(const CheckedFont& font, s32 glyphIndex, GlyphOutline* outline);

// CFF: the part of stbtt_InitFont that reads the CFF table, and the outline
// of one glyph run through stb's charstring interpreter.
b32 CheckCffSetUp(CheckedFont* font, u32 cffOffset);
b32 CheckCffGlyph(const CheckedFont& font, s32 glyphIndex, GlyphOutline* outline);
