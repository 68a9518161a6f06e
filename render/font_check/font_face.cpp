// The program's stb_truetype calls, each with the arguments that the font
// check judged them at.
#include "render/font_check/font_face.h"

#include <stb_truetype.h>

#include <string.h>

// Keeps stb_truetype's font record inside the caller's FontFace and passes each request on to the
// library through it. OpenFontFace has to succeed first, since the other calls read the record
// that it fills. A glyph is then measured with GetFontGlyphBox and drawn with RasteriseFontGlyph
// at the same scale, because the box sets the size of the bitmap.
static_assert(sizeof(stbtt_fontinfo) <= sizeof(FontFace::Opaque), "FontFace too small for stbtt_fontinfo");
static_assert(alignof(stbtt_fontinfo) <= alignof(FontFace), "FontFace less aligned than stbtt_fontinfo");

static const stbtt_fontinfo* Info(const FontFace* face) { return (const stbtt_fontinfo*)(const void*)face->Opaque; }

b32 OpenFontFace(const u8* data, const FontCheck& check, FontFace* face)
{
    // Cleared ahead of the early returns, so that a refused font leaves zeros and not an earlier
    // font's pointers.
    memset(face, 0, sizeof(*face));
    // stb_truetype trusts its input: parse only the font that the check walked.
    if (!check.Accepted) return false;
    // A file with a single font gives offset 0, a collection the offset of its first font.
    s32 offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset != check.FontOffset) return false;
    return stbtt_InitFont((stbtt_fontinfo*)(void*)face->Opaque, data, offset) != 0;
}

FontFaceMetrics GetFontFaceMetrics(const FontFace* face, f32 pixelHeight)
{
    FontFaceMetrics metrics = {};
    metrics.Scale = stbtt_ScaleForPixelHeight(Info(face), pixelHeight);
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(Info(face), &ascent, &descent, &lineGap);
    metrics.Ascent = ascent;
    metrics.Descent = descent;
    metrics.LineGap = lineGap;
    return metrics;
}

FontGlyphBox GetFontGlyphBox(const FontFace* face, s32 codepoint, f32 scale)
{
    FontGlyphBox glyph = {};
    int advance = 0, leftSideBearing = 0;
    stbtt_GetCodepointHMetrics(Info(face), codepoint, &advance, &leftSideBearing);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBoxSubpixel(Info(face), codepoint, scale, scale, 0.0f, 0.0f, &x0, &y0, &x1, &y1);
    glyph.Advance = advance;
    glyph.LeftSideBearing = leftSideBearing;
    glyph.X0 = x0;
    glyph.Y0 = y0;
    glyph.X1 = x1;
    glyph.Y1 = y1;
    return glyph;
}

void RasteriseFontGlyph(const FontFace* face, s32 codepoint, f32 scale, const FontGlyphBox& box, u8* coverage)
{
    // X1 and Y1 lie one past the last pixel: X0 = -1 and X1 = 7 give 8 columns.
    int width = box.X1 - box.X0;
    int height = box.Y1 - box.Y0;
    stbtt_MakeCodepointBitmapSubpixel(Info(face), coverage, width, height, width, scale, scale, 0.0f, 0.0f, codepoint);
}
