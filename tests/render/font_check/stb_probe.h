// The program's stb_truetype calls run on what the font check accepts, each
// bitmap in an exactly sized heap block, so that the sanitizer builds (which
// compile stb into the program) see every byte stb reads or writes. Also the
// few facts about intact fonts that the tests need to damage them in chosen
// places.
#pragma once

#include "render/font_check/font_check.h"

#include <vector>

struct StbBake
{
    b32 Initialised; // stbtt_InitFont returned non-zero
    s32 Offset;      // what stbtt_GetFontOffsetForIndex returned
    u32 GlyphsBaked;
    u32 GlyphsWithCoverage; // baked glyphs with at least one covered pixel
    s32 LargestSide;        // largest bitmap box side among baked glyphs
};

// The program's font set-up and bake on these bytes: the set-up when the check
// accepted the font, then metrics, box and bitmap of every sound glyph at
// the height the check judged. Every bitmap is an exactly sized heap block.
StbBake BakeWithStb(const u8* data, u32 size, const FontCheck& check);

// One sound glyph's box and bitmap at the height the check judged, as the bake makes
// them (the box's top-left corner, its size, and the coverage row by row).
struct StbCoverage
{
    s32 X0, Y0, Width, Height;
    std::vector<u8> Pixels;
};
StbCoverage CoverageWithStb(const u8* data, const FontCheck& check, s32 codepoint);

// On an intact font: the glyph of a character, where its glyf data lies (both
// 0 for an empty glyph), and where its CFF charstring lies.
s32 GlyphIndexOf(const u8* font, s32 codepoint);
void GlyphDataSpan(const u8* font, s32 glyphIndex, u32* start, u32* end);
void CharstringSpan(const u8* font, s32 glyphIndex, u32* start, u32* end);
