// stb_truetype trusts its input. Before a font file is handed to it, this
// check walks every structure that the font set-up and the bake will read and
// decides which of the 95 printable glyphs can be baked without reading
// outside the file's bytes.
#pragma once

#include "foundation/base.h"

enum
{
    FontFirstCharacter = 32,
    FontLastCharacter = 126,
    FontCharacterCount = 95,
    // The program's one text height in pixels: the check judges glyph boxes
    // at it and records it, and the bake takes its height from that record,
    // so no glyph is baked at a height the check did not judge. A sound
    // glyph's bitmap box is at most FontCheckMaxGlyphPixels on each side, so
    // the 95 bitmaps together stay far inside the bake's 4 MiB scratch arena.
    FontPixelHeight = 14,
    FontCheckMaxGlyphPixels = 128
};

// Accepted: stbtt_GetFontOffsetForIndex(data, 0), stbtt_InitFont(data,
// FontOffset), stbtt_ScaleForPixelHeight and stbtt_GetFontVMetrics stay inside
// the bytes, and the scale at FontPixelHeight is finite and positive.
// GlyphSound[i]: stbtt_GetCodepointHMetrics, stbtt_GetCodepointBitmapBoxSubpixel
// and stbtt_MakeCodepointBitmapSubpixel for character 32 + i, at that scale and
// with shifts of 0, stay inside the bytes, trip none of stb's assertions, and
// the box is well-formed and small (the outline may leave it: stb clips). A
// glyph that is not sound must get no stb call at all. Nothing is set when
// Accepted is false. These are the calls of font_face.h.
struct FontCheck
{
    b32 Accepted;                      // the font set-up may run on these bytes
    s32 FontOffset;                    // offset of the first font in the file
    u32 PixelHeight;                   // the height the glyphs were judged at
    u8 GlyphSound[FontCharacterCount]; // non-zero: character 32 + i may be baked
};

FontCheck CheckFontFile(const u8* data, u32 size);
