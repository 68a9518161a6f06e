// The font atlas: the 95 printable characters baked once into one texture of
// white texels whose alpha is coverage, and the text drawing that uses it.
#pragma once

#include "foundation/arena.h"
#include "foundation/vector_math.h"
#include "render/font_check/font_face.h"

struct GlyphInfo
{
    s32 Advance;
    s32 LeftSideBearing;
    s32 X0;
    s32 Y0;
    s32 X1;
    s32 Y1;
    vec2 BitmapSize;
    vec2 Offset; // (-Y1, X0)
    vec2 UvMin;
    vec2 UvMax;
} LUM_PACKED;

struct FontAtlas
{
    f32 BakedHeight;
    f32 Scale;
    s32 Ascent;
    s32 Descent;
    s32 LineGap;
    f32 LineHeight;
    u8* Characters;
    GlyphInfo* Glyphs;
    u32 TextureHandle;
    u32_unaligned* Pixels;
    u32 Width;
    u32 Height;
};

// Bakes the glyphs that the check found sound, at the height the check judged
// them; the others are left out.
FontAtlas BakeFontAtlas(const FontFace* font, u32 atlasSize, MemoryArena* permanentArena, MemoryArena* scratchArena,
                        const FontCheck& check);
// Index into Glyphs of the first entry of Characters equal to the character,
// or -1 when the atlas holds none.
s32 GetGlyphIndex(u8 character, const FontAtlas* atlas);
void DrawString(const char* text, FontAtlas* atlas, s32 size, vec2 position, const vec4& color);
