// The instrumented stb_truetype copy (static, so it cannot clash with the
// system library that the render target links) and the probes built on it.
#include "stb_probe.h"

#include <stdlib.h>
#include <string.h>

#define STBTT_assert(x) ((x) ? (void)0 : abort())
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

StbBake BakeWithStb(const u8* data, u32 size, const FontCheck& check)
{
    (void)size;
    StbBake bake = {};
    if (!check.Accepted)
    {
        return bake;
    }
    bake.Offset = stbtt_GetFontOffsetForIndex(data, 0);
    stbtt_fontinfo info;
    bake.Initialised = stbtt_InitFont(&info, data, bake.Offset);
    if (!bake.Initialised)
    {
        return bake;
    }
    float scale = stbtt_ScaleForPixelHeight(&info, (float)FontCheckPixelHeight);
    int ascent, descent, lineGap;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    for (int i = 0; i < FontCharacterCount; ++i)
    {
        if (!check.GlyphSound[i])
        {
            continue;
        }
        int codepoint = FontFirstCharacter + i;
        int advance, bearing, x0, y0, x1, y1;
        stbtt_GetCodepointHMetrics(&info, codepoint, &advance, &bearing);
        stbtt_GetCodepointBitmapBoxSubpixel(&info, codepoint, scale, scale, 0.0f, 0.0f, &x0, &y0, &x1, &y1);
        int width = x1 - x0;
        int height = y1 - y0;
        u8* bitmap = (u8*)malloc((size_t)width * (size_t)height);
        memset(bitmap, 0, (size_t)width * (size_t)height);
        stbtt_MakeCodepointBitmapSubpixel(&info, bitmap, width, height, width, scale, scale, 0.0f, 0.0f, codepoint);
        b32 covered = 0;
        for (int k = 0; k < width * height; ++k)
        {
            covered |= bitmap[k] != 0;
        }
        free(bitmap);
        bake.GlyphsBaked += 1;
        bake.GlyphsWithCoverage += covered ? 1 : 0;
        bake.LargestSide = width > bake.LargestSide ? width : bake.LargestSide;
        bake.LargestSide = height > bake.LargestSide ? height : bake.LargestSide;
    }
    return bake;
}

StbCoverage CoverageWithStb(const u8* data, const FontCheck& check, s32 codepoint)
{
    StbCoverage coverage = {};
    stbtt_fontinfo info;
    if (!check.Accepted || !check.GlyphSound[codepoint - FontFirstCharacter] ||
        !stbtt_InitFont(&info, data, check.FontOffset))
    {
        return coverage;
    }
    float scale = stbtt_ScaleForPixelHeight(&info, (float)FontCheckPixelHeight);
    int x0, y0, x1, y1;
    stbtt_GetCodepointBitmapBoxSubpixel(&info, codepoint, scale, scale, 0.0f, 0.0f, &x0, &y0, &x1, &y1);
    coverage = {x0, y0, x1 - x0, y1 - y0, std::vector<u8>((size_t)(x1 - x0) * (size_t)(y1 - y0))};
    stbtt_MakeCodepointBitmapSubpixel(&info, coverage.Pixels.data(), coverage.Width, coverage.Height, coverage.Width,
                                      scale, scale, 0.0f, 0.0f, codepoint);
    return coverage;
}

static stbtt_fontinfo IntactFont(const u8* font)
{
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, font, stbtt_GetFontOffsetForIndex(font, 0)))
    {
        abort(); // the probes run on intact fonts only
    }
    return info;
}

s32 GlyphIndexOf(const u8* font, s32 codepoint)
{
    stbtt_fontinfo info = IntactFont(font);
    return stbtt_FindGlyphIndex(&info, codepoint);
}

void GlyphDataSpan(const u8* font, s32 glyphIndex, u32* start, u32* end)
{
    stbtt_fontinfo info = IntactFont(font);
    const u8* loca = font + info.loca;
    if (info.indexToLocFormat == 0)
    {
        *start = info.glyf + 2u * ((loca[2 * glyphIndex] << 8) | loca[2 * glyphIndex + 1]);
        *end = info.glyf + 2u * ((loca[2 * glyphIndex + 2] << 8) | loca[2 * glyphIndex + 3]);
    }
    else
    {
        *start = info.glyf + ttULONG((stbtt_uint8*)loca + 4 * glyphIndex);
        *end = info.glyf + ttULONG((stbtt_uint8*)loca + 4 * glyphIndex + 4);
    }
    if (*start == *end)
    {
        *start = *end = 0;
    }
}

void CharstringSpan(const u8* font, s32 glyphIndex, u32* start, u32* end)
{
    stbtt_fontinfo info = IntactFont(font);
    stbtt__buf charstring = stbtt__cff_index_get(info.charstrings, glyphIndex);
    *start = (u32)(charstring.data - font);
    *end = *start + (u32)charstring.size;
}
