// The font atlas: bakes the 95 printable characters, through the font check's
// stb_truetype calls, into one texture of white texels whose alpha is
// coverage, and draws strings from it.
#include "render/font.h"

#include "render/render.h"

#include <math.h>
#include <string.h>

//~ Baking

// Cursor steps are computed in single precision and truncated. A step that a
// sound font never produces (negative, NaN, beyond any atlas) is held to a
// range in which the cursor arithmetic below cannot wrap around.
static u64 TruncateCursorStep(f32 step)
{
    if (!(step >= 0.0f)) return 0;
    if (step >= 1099511627776.0f) return 1099511627776ull;
    return (u64)step;
}

FontAtlas BakeFontAtlas(const FontFace* font, u32 atlasSize, MemoryArena* permanentArena, MemoryArena* scratchArena,
                        const FontCheck& check)
{
    FontAtlas atlas = {};
    // A font that the check refused was never set up: nothing may read it.
    if (!check.Accepted) return atlas;

    TemporaryMemory scratchMark = BeginTemporaryMemory(scratchArena);

    atlas.BakedHeight = (f32)check.PixelHeight;
    atlas.Width = atlasSize;
    atlas.Height = atlasSize;
    u64 texelCount = (u64)atlas.Width * atlas.Height;
    Invariant(texelCount * 4 <= 0xFFFFFFFFull, "atlas larger than any arena");

    atlas.Characters = PushArray<u8>(permanentArena, FontCharacterCount);
    atlas.Glyphs = PushArray<GlyphInfo>(permanentArena, FontCharacterCount);
    // Texels are u32_unaligned: the block follows the 95-byte list at an odd address.
    atlas.Pixels = (u32_unaligned*)PushSize(permanentArena, (u32)(texelCount * 4));
    memset(atlas.Characters, 0, FontCharacterCount);
    memset((void*)atlas.Glyphs, 0, sizeof(GlyphInfo) * FontCharacterCount);
    memset((void*)atlas.Pixels, 0, (size_t)texelCount * 4);

    FontFaceMetrics metrics = GetFontFaceMetrics(font, atlas.BakedHeight);
    atlas.Scale = metrics.Scale;
    atlas.Ascent = metrics.Ascent;
    atlas.Descent = metrics.Descent;
    atlas.LineGap = metrics.LineGap;
    atlas.LineHeight = (f32)(atlas.Ascent - atlas.Descent + atlas.LineGap) * atlas.Scale;
    u64 rowStep = TruncateCursorStep((f32)(atlas.Ascent - atlas.Descent + atlas.LineGap) * atlas.Scale + 2.0f);

    u64 width = atlas.Width;
    u64 height = atlas.Height;
    u64 cursorX = 2;
    u64 cursorY = 2;
    for (s32 i = 0; i < FontCharacterCount; ++i)
    {
        s32 code = FontFirstCharacter + i;
        // Left-out glyphs keep a 0 entry and a zero record: never found, never drawn.
        if (!check.GlyphSound[i]) continue;

        GlyphInfo glyph = {};
        FontGlyphBox box = GetFontGlyphBox(font, code, atlas.Scale);
        glyph.Advance = box.Advance;
        glyph.LeftSideBearing = box.LeftSideBearing;
        glyph.X0 = box.X0;
        glyph.Y0 = box.Y0;
        glyph.X1 = box.X1;
        glyph.Y1 = box.Y1;
        u32 glyphWidth = (u32)(box.X1 - box.X0);
        u32 glyphHeight = (u32)(box.Y1 - box.Y0);
        glyph.Offset = {-(f32)box.Y1, (f32)box.X0};
        glyph.BitmapSize = {(f32)glyphWidth, (f32)glyphHeight};

        // Where the glyph would go, decided before any memory is taken for it.
        u64 glyphX = cursorX;
        u64 glyphY = cursorY;
        if (glyphX + glyphWidth >= width)
        {
            glyphX = 2;
            glyphY += rowStep;
        }
        b32 fits = glyphX + glyphWidth <= width && glyphY + glyphHeight <= height;
        if (!fits) continue;
        cursorX = glyphX;
        cursorY = glyphY;

        if (glyphWidth > 0 && glyphHeight > 0)
        {
            u8* coverage = PushArray<u8>(scratchArena, glyphWidth * glyphHeight);
            // A glyph with a box but no outline gets no pixel written by the
            // rasteriser; its coverage must still be defined.
            memset(coverage, 0, (size_t)glyphWidth * glyphHeight);
            RasteriseFontGlyph(font, code, atlas.Scale, box, coverage);
            // Upside down: the bitmap's bottom row goes to the lowest atlas row,
            // so the glyph stands upright with v counting upwards.
            for (u32 row = 0; row < glyphHeight; ++row)
            {
                const u8* source = coverage + (u64)(glyphHeight - 1 - row) * glyphWidth;
                u32_unaligned* target = atlas.Pixels + (cursorY + row) * width + cursorX;
                for (u32 column = 0; column < glyphWidth; ++column)
                {
                    target[column] = PackColor(255, 255, 255, source[column]);
                }
            }
        }

        // Exactly the glyph's own texels: no gap, no neighbour's edge.
        glyph.UvMin = {(f32)cursorX / (f32)atlas.Width, (f32)cursorY / (f32)atlas.Height};
        glyph.UvMax = glyph.UvMin + vec2{(f32)glyphWidth / (f32)atlas.Width, (f32)glyphHeight / (f32)atlas.Height};
        cursorX += TruncateCursorStep((f32)glyph.Advance * atlas.Scale + 2.0f);

        atlas.Characters[i] = (u8)code;
        atlas.Glyphs[i] = glyph;
    }

    EndTemporaryMemory(scratchArena, scratchMark);
    return atlas;
}

//~ Text

s32 GetGlyphIndex(u8 character, const FontAtlas* atlas)
{
    if (!atlas->Characters) return -1;
    if (character < FontFirstCharacter || character > FontLastCharacter) return -1;
    for (s32 i = 0; i < FontCharacterCount; ++i)
    {
        if (atlas->Characters[i] == character) return i;
    }
    return -1;
}

void DrawString(const char* text, FontAtlas* atlas, s32 size, vec2 position, const vec4& color)
{
    // Without a baked atlas there is nothing to draw from, and no texture is made.
    if (!text || !atlas->Characters || !atlas->Pixels) return;
    f32 ratio = (f32)size / atlas->BakedHeight;
    vec2 pen = position;
    for (const char* at = text; *at; ++at)
    {
        s32 index = GetGlyphIndex((u8)*at, atlas);
        if (index < 0) continue;
        GlyphInfo glyph = atlas->Glyphs[index];
        // The corner on a whole pixel, as stbtt_GetBakedQuad rounds it: at the
        // baked size every pixel centre then falls on one texel's centre.
        f32 x0 = floorf(pen.x + glyph.Offset.y * ratio + 0.5f);
        f32 y0 = floorf(pen.y + glyph.Offset.x * ratio + 0.5f);
        f32 x1 = x0 + (f32)(glyph.X1 - glyph.X0) * ratio;
        f32 y1 = y0 + (f32)(glyph.Y1 - glyph.Y0) * ratio;
        atlas->TextureHandle = DrawTexturedQuad(atlas->TextureHandle, (s32)atlas->Width, (s32)atlas->Height,
                                                (const void*)atlas->Pixels, color.x, color.y, color.z, color.w, x0, y0,
                                                x1, y1, glyph.UvMin.x, glyph.UvMin.y, glyph.UvMax.x, glyph.UvMax.y);
        pen.x += (f32)glyph.Advance * atlas->Scale * ratio;
    }
}
