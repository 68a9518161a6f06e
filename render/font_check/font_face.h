// The program's stb_truetype calls, written once: the font set-up, and for
// each glyph that the font check found sound its metrics, box and bitmap.
// The atlas bake, the tests' probe and the fuzz target all call stb through
// here, so that what the check vouches for is exactly what runs.
// stb_truetype.h stays behind this header.
#pragma once

#include "render/font_check/font_check.h"

enum
{
    FontFaceBytes = 192 // room for stbtt_fontinfo (160 bytes on 64-bit targets)
};

// stb_truetype's record of a font it has set up, opaque outside the font
// check. It points into the font's bytes, which must outlive it.
struct FontFace
{
    alignas(8) u8 Opaque[FontFaceBytes];
};

struct FontFaceMetrics
{
    f32 Scale; // font units to pixels at the pixel height
    s32 Ascent;
    s32 Descent;
    s32 LineGap;
};

// A glyph's horizontal metrics in font units and its bitmap box in pixels
// (y downwards from the baseline).
struct FontGlyphBox
{
    s32 Advance;
    s32 LeftSideBearing;
    s32 X0, Y0, X1, Y1;
};

// stbtt_GetFontOffsetForIndex and stbtt_InitFont, run only on a font that the
// check accepted; false when stb does not set it up where the check found it.
b32 OpenFontFace(const u8* data, const FontCheck& check, FontFace* face);
// stbtt_ScaleForPixelHeight and stbtt_GetFontVMetrics.
FontFaceMetrics GetFontFaceMetrics(const FontFace* face, f32 pixelHeight);
// For a character that the check found sound only, at the metrics' scale:
// stbtt_GetCodepointHMetrics and stbtt_GetCodepointBitmapBoxSubpixel with
// shifts of 0.
FontGlyphBox GetFontGlyphBox(const FontFace* face, s32 codepoint, f32 scale);
// stbtt_MakeCodepointBitmapSubpixel into a block of the box's width times its
// height, rows packed. stb writes only the pixels its outline reaches, so the
// caller clears the block first.
void RasteriseFontGlyph(const FontFace* face, s32 codepoint, f32 scale, const FontGlyphBox& box, u8* coverage);
