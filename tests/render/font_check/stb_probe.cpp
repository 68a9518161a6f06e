// The program's own stb_truetype calls (render/font_check/font_face.h) run on
// what the check accepts, with every bitmap in an exactly sized heap block.
// The sanitizer builds compile stb into the program from its header, so a
// read outside the font's bytes or a failed assertion in stb stops the test.
#include "stb_probe.h"

#include "render/font_check/font_face.h"

#include <stb_truetype.h>

#include <stdlib.h>
#include <string.h>

StbBake BakeWithStb(const u8* data, u32 size, const FontCheck& check)
{
    (void)size;
    StbBake bake = {};
    if (!check.Accepted)
    {
        return bake;
    }
    bake.Offset = stbtt_GetFontOffsetForIndex(data, 0);
    FontFace face;
    bake.Initialised = OpenFontFace(data, check, &face);
    if (!bake.Initialised)
    {
        return bake;
    }
    FontFaceMetrics metrics = GetFontFaceMetrics(&face, (f32)check.PixelHeight);
    for (s32 i = 0; i < FontCharacterCount; ++i)
    {
        if (!check.GlyphSound[i])
        {
            continue;
        }
        s32 codepoint = FontFirstCharacter + i;
        FontGlyphBox box = GetFontGlyphBox(&face, codepoint, metrics.Scale);
        s32 width = box.X1 - box.X0;
        s32 height = box.Y1 - box.Y0;
        // Exactly sized; AddressSanitizer's malloc(0) is a real, empty block.
        u8* bitmap = (u8*)malloc((size_t)width * (size_t)height);
        memset(bitmap, 0, (size_t)width * (size_t)height);
        RasteriseFontGlyph(&face, codepoint, metrics.Scale, box, bitmap);
        b32 covered = 0;
        for (s32 k = 0; k < width * height; ++k)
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
    FontFace face;
    if (!check.GlyphSound[codepoint - FontFirstCharacter] || !OpenFontFace(data, check, &face))
    {
        return coverage;
    }
    f32 scale = GetFontFaceMetrics(&face, (f32)check.PixelHeight).Scale;
    FontGlyphBox box = GetFontGlyphBox(&face, codepoint, scale);
    coverage = {box.X0, box.Y0, box.X1 - box.X0, box.Y1 - box.Y0,
                std::vector<u8>((size_t)(box.X1 - box.X0) * (size_t)(box.Y1 - box.Y0))};
    RasteriseFontGlyph(&face, codepoint, scale, box, coverage.Pixels.data());
    return coverage;
}

//- Facts about intact fonts, from stb's public record

static stbtt_fontinfo IntactFont(const u8* font)
{
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, font, stbtt_GetFontOffsetForIndex(font, 0)))
    {
        abort(); // the probes run on intact fonts only
    }
    return info;
}

static u32 BigEndian(const u8* p, u32 count)
{
    u32 value = 0;
    for (u32 k = 0; k < count; ++k)
    {
        value = (value << 8) | p[k];
    }
    return value;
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
    u32 entry = info.indexToLocFormat == 0 ? 2 : 4;
    u32 unit = info.indexToLocFormat == 0 ? 2 : 1;
    *start = info.glyf + unit * BigEndian(loca + entry * glyphIndex, entry);
    *end = info.glyf + unit * BigEndian(loca + entry * (glyphIndex + 1), entry);
    if (*start == *end)
    {
        *start = *end = 0;
    }
}

void CharstringSpan(const u8* font, s32 glyphIndex, u32* start, u32* end)
{
    // The charstrings INDEX: count, offset size, count + 1 offsets from 1,
    // then the data.
    stbtt_fontinfo info = IntactFont(font);
    const u8* index = info.charstrings.data;
    u32 count = BigEndian(index, 2);
    u32 offsetSize = index[2];
    const u8* objects = index + 3 + (count + 1) * offsetSize - 1;
    *start = (u32)(objects - font) + BigEndian(index + 3 + offsetSize * glyphIndex, offsetSize);
    *end = (u32)(objects - font) + BigEndian(index + 3 + offsetSize * (glyphIndex + 1), offsetSize);
}
