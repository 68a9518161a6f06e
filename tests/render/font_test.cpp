// The font atlas baked from the build's default font (DejaVu Sans): layout,
// texels, glyphs that are left out, arena use, and the quads that DrawString
// sends.
#include "render/font.h"

#include "tests/support/gl_test.h"
#include "tests/support/test_file.h"
#include "tests/support/test_font.h"

#include <stb_truetype.h>

#include <math.h>
#include <string.h>

#include <algorithm>

namespace
{

// The installed fonts are trusted: set them up directly and call every glyph
// sound.
struct TrustedFont
{
    // Info points into these bytes, so the vector must not be resized after loading. A copy of the
    // struct would still point into the original's bytes.
    std::vector<u8> Bytes;
    stbtt_fontinfo Info = {}; // stb called directly, as the oracle
    FontCheck Check = {};
    FontFace Face = {}; // what the bake is given
};

// A font whose line gap is not 0.
const char* const LineGapFontPath = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

// Returns false when the file is missing or empty, when stb finds no font in it, or when either
// set-up fails. The check is filled in by hand, without CheckFontFile, so a bake test can change
// single fields of it.
bool LoadTrustedFont(TrustedFont* font, const char* path = DefaultFontPath())
{
    font->Bytes = ReadTestFile(path);
    if (font->Bytes.empty()) return false;
    s32 offset = stbtt_GetFontOffsetForIndex(font->Bytes.data(), 0);
    // stb returns a negative offset for bytes it does not know as a font, so the offset is tested
    // before stbtt_InitFont uses it.
    if (offset < 0 || !stbtt_InitFont(&font->Info, font->Bytes.data(), offset)) return false;
    font->Check.Accepted = 1;
    font->Check.FontOffset = offset;
    font->Check.PixelHeight = FontPixelHeight;
    memset(font->Check.GlyphSound, 1, sizeof(font->Check.GlyphSound));
    return OpenFontFace(font->Bytes.data(), font->Check, &font->Face);
}

// The installed font trusted at another height than the program's.
FontAtlas BakeTrustedAt(const TrustedFont& font, u32 pixelHeight, u32 atlasSize, MemoryArena* permanent,
                        MemoryArena* scratch)
{
    // The height is changed in a copy, so the caller's font keeps FontPixelHeight and can be baked
    // again at another height.
    FontCheck check = font.Check;
    check.PixelHeight = pixelHeight;
    return BakeFontAtlas(&font.Face, atlasSize, permanent, scratch, check);
}

// A glyph's position in the atlas, read from its texture rectangle; the
// texel checks below hold it against where the coverage really lies.
struct GlyphPlace
{
    // Signed and 64 bits wide, so that sums with the unsigned sizes and comparisons with the atlas
    // width do not wrap.
    s64 X, Y;
    u32 Width, Height;
};

// Multiplying the texture coordinate by the atlas size undoes the division made by the bake, and
// rounding removes the float error: 2/512 in an atlas 512 wide gives 2. The size comes from the
// glyph's box, not from UvMax, so the tests can hold the two against each other.
GlyphPlace PlaceOf(const FontAtlas& atlas, s32 index)
{
    const GlyphInfo& glyph = atlas.Glyphs[index];
    return {lround(glyph.UvMin.x * (f64)atlas.Width), lround(glyph.UvMin.y * (f64)atlas.Height),
            (u32)(glyph.X1 - glyph.X0), (u32)(glyph.Y1 - glyph.Y0)};
}

s64 RowStep(const FontAtlas& atlas)
{
    // The line height in pixels plus 2, cut to a whole number: a line height of 14.4 gives a step
    // of 16. The cast comes after the addition, so the fraction is dropped only once.
    return (s64)((f32)(atlas.Ascent - atlas.Descent + atlas.LineGap) * atlas.Scale + 2.0f);
}

bool IsZeroGlyph(const GlyphInfo& glyph)
{
    // The comparison is by bytes, so one field left over from a partly filled record is enough to
    // fail it.
    GlyphInfo zero = {};
    return memcmp(&glyph, &zero, sizeof(zero)) == 0;
}

// Every baked glyph's texels are its stb_truetype coverage, upside down, as
// white with alpha; every texel outside the baked glyphs is 0.
void ExpectTexelsAreTheGlyphs(const FontAtlas& atlas, const TrustedFont& font)
{
    // One mark per texel. The first loop marks what the glyphs own, and the second expects 0 in
    // everything left unmarked.
    std::vector<u8> covered((size_t)atlas.Width * atlas.Height, 0);
    // Counts wrong texels in both loops. Only the first five are reported one by one, but the
    // total is checked at the end, so the silent ones still fail the test.
    int mismatches = 0;
    for (s32 i = 0; i < FontCharacterCount; ++i)
    {
        // A left-out glyph marks nothing. If the bake had drawn it anyway, its texels would be
        // found by the second loop.
        if (!atlas.Characters[i]) continue;
        GlyphPlace place = PlaceOf(atlas, i);
        // These two are fatal because the loops below index the atlas and the marks with this
        // place. They leave only this helper, not the calling test.
        ASSERT_LE(place.X + place.Width, atlas.Width) << "glyph " << i;
        ASSERT_LE(place.Y + place.Height, atlas.Height) << "glyph " << i;
        std::vector<u8> coverage((size_t)place.Width * place.Height + 1);
        if (place.Width && place.Height)
            stbtt_MakeCodepointBitmapSubpixel(&font.Info, coverage.data(), (int)place.Width, (int)place.Height,
                                              (int)place.Width, atlas.Scale, atlas.Scale, 0, 0, 32 + i);
        for (u32 row = 0; row < place.Height; ++row)
        {
            for (u32 column = 0; column < place.Width; ++column)
            {
                size_t texel = (size_t)(place.Y + row) * atlas.Width + place.X + column;
                // stb's first row is the top one and the atlas's first row is the bottom one, so
                // row 0 of a glyph 10 high is compared with coverage row 9. A coverage of 0x80
                // becomes 0x80FFFFFF: only alpha varies inside a glyph.
                u32 expected = 0x00FFFFFFu | (u32)coverage[(place.Height - 1 - row) * place.Width + column] << 24;
                covered[texel] = 1;
                if (atlas.Pixels[texel] != expected && mismatches++ < 5)
                    ADD_FAILURE() << "glyph " << (char)(32 + i) << " texel " << column << ", " << row;
            }
        }
    }
    for (size_t texel = 0; texel < covered.size(); ++texel)
    {
        // Outside the glyphs the whole texel must be 0. That differs from a clear texel inside a
        // glyph's box, which is 0x00FFFFFF.
        if (!covered[texel] && atlas.Pixels[texel] != 0 && mismatches++ < 5)
            ADD_FAILURE() << "texel " << texel << " outside every glyph is " << atlas.Pixels[texel];
    }
    EXPECT_EQ(mismatches, 0);
}

// The two arenas a bake needs, freed with the object. A baked atlas points into Permanent, so it
// must not be used after its Arenas. A copy would free the same blocks twice, so tests hand it on
// by pointer.
struct Arenas
{
    MemoryArena Permanent = {};
    MemoryArena Scratch = {};
    // By default 8 MiB and 4 MiB. The texels of a 512 by 512 atlas take 1 MiB, so a test can bake
    // several atlases into one permanent arena and compare them.
    Arenas(u32 permanentSize = 8u << 20, u32 scratchSize = 4u << 20)
    {
        InitMemoryArena(&Permanent, permanentSize);
        InitMemoryArena(&Scratch, scratchSize);
    }
    ~Arenas()
    {
        free(Permanent.Base);
        free(Scratch.Base);
    }
};

// The 95 characters, then their 95 glyph records.
const u32 AtlasBlockBytes = 95 + 95 * (u32)sizeof(GlyphInfo);

// Loads the font anew for each test, so a test may change its check or even its bytes without
// affecting the next. Bake sets the height and passes on the rest of Font.Check, including any
// marks the test has changed.
class FontBakeTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test bakes from a font
        // that did not load.
        ASSERT_TRUE(LoadTrustedFont(&Font)) << DefaultFontPath() << " (package fonts-dejavu-core)";
    }
    FontAtlas Bake(u32 pixelHeight, u32 atlasSize, Arenas* arenas) const
    {
        return BakeTrustedAt(Font, pixelHeight, atlasSize, &arenas->Permanent, &arenas->Scratch);
    }
    TrustedFont Font;
};

//~ Baking

TEST_F(FontBakeTest, TheAtlasHoldsEveryPrintableCharacterWithItsMetrics)
{
    // The expected values come from stb itself, called on the same bytes with the same scale and
    // no subpixel shift. That is why the floats can be compared exactly.
    Arenas arenas;
    FontAtlas atlas = Bake(14, 512, &arenas);
    EXPECT_EQ(atlas.BakedHeight, 14.0f);
    EXPECT_EQ(atlas.Width, 512u);
    EXPECT_EQ(atlas.Height, 512u);
    // Baking needs no OpenGL: the handle stays 0 until the first string is drawn.
    EXPECT_EQ(atlas.TextureHandle, 0u);
    EXPECT_EQ(atlas.Scale, stbtt_ScaleForPixelHeight(&Font.Info, 14.0f));
    int ascent, descent, lineGap;
    stbtt_GetFontVMetrics(&Font.Info, &ascent, &descent, &lineGap);
    EXPECT_EQ(atlas.Ascent, ascent);
    EXPECT_EQ(atlas.Descent, descent);
    EXPECT_EQ(atlas.LineGap, lineGap);
    EXPECT_EQ(atlas.LineHeight, (f32)(ascent - descent + lineGap) * atlas.Scale);

    for (s32 i = 0; i < FontCharacterCount; ++i)
    {
        SCOPED_TRACE(32 + i);
        ASSERT_EQ(atlas.Characters[i], 32 + i);
        const GlyphInfo& glyph = atlas.Glyphs[i];
        int advance, bearing, x0, y0, x1, y1;
        stbtt_GetCodepointHMetrics(&Font.Info, 32 + i, &advance, &bearing);
        stbtt_GetCodepointBitmapBoxSubpixel(&Font.Info, 32 + i, atlas.Scale, atlas.Scale, 0, 0, &x0, &y0, &x1, &y1);
        EXPECT_EQ(glyph.Advance, advance);
        EXPECT_EQ(glyph.LeftSideBearing, bearing);
        EXPECT_EQ(glyph.X0, x0);
        EXPECT_EQ(glyph.Y0, y0);
        EXPECT_EQ(glyph.X1, x1);
        EXPECT_EQ(glyph.Y1, y1);
        EXPECT_EQ(glyph.BitmapSize, (vec2{(f32)(x1 - x0), (f32)(y1 - y0)}));
        // The vertical part comes first, then the horizontal one. Box rows count downwards, so the
        // lower edge is negated: a descender with y1 = 3 gives -3.
        EXPECT_EQ(glyph.Offset, (vec2{(f32)-y1, (f32)x0}));
        EXPECT_EQ(GetGlyphIndex((u8)(32 + i), &atlas), i);
    }
}

// Rebuilds the layout glyph by glyph from the one before it. Each position is derived from the
// previous glyph's measured place, so an error shows at the glyph where it starts.
TEST_F(FontBakeTest, GlyphsArePackedAlongRowsByTheirAdvance)
{
    Arenas arenas;
    FontAtlas atlas = Bake(14, 512, &arenas);
    // The first glyph is written from texel (2, 2), and its rectangle starts there.
    EXPECT_EQ(atlas.Glyphs[0].UvMin, (vec2{2.0f / 512, 2.0f / 512}));
    s32 rows = 1;
    for (s32 i = 0; i < FontCharacterCount; ++i)
    {
        SCOPED_TRACE(32 + i);
        const GlyphInfo& glyph = atlas.Glyphs[i];
        GlyphPlace place = PlaceOf(atlas, i);
        // The rectangle spans exactly the glyph's texels.
        vec2 span = {(f32)place.Width / 512.0f, (f32)place.Height / 512.0f};
        EXPECT_EQ(glyph.UvMax, glyph.UvMin + span);
        if (i == 0) continue;
        GlyphPlace previous = PlaceOf(atlas, i - 1);
        // The cursor moves by the advance plus 2 texels, cut to a whole number, and not by the
        // bitmap's width: an advance of 8.9 pixels moves it 10 texels.
        s64 nextX = previous.X + (s64)((f32)atlas.Glyphs[i - 1].Advance * atlas.Scale + 2.0f);
        // Touching the atlas width already wraps: from x = 500 a glyph 11 wide stays on the row
        // and one 12 wide starts the next.
        if (nextX + place.Width >= 512)
        {
            EXPECT_EQ(place.X, 2);
            EXPECT_EQ(place.Y, previous.Y + RowStep(atlas));
            rows += 1;
        }
        else
        {
            EXPECT_EQ(place.X, nextX);
            EXPECT_EQ(place.Y, previous.Y);
        }
    }
    // Without a wrap the first branch above would not have been tested at all.
    EXPECT_GT(rows, 1) << "the layout should wrap at least once at 14 pixels";
    ExpectTexelsAreTheGlyphs(atlas, Font);
}

TEST_F(FontBakeTest, TheSpaceHasAnEmptyBoxAndAdvances)
{
    Arenas arenas;
    FontAtlas atlas = Bake(14, 512, &arenas);
    const GlyphInfo& space = atlas.Glyphs[0];
    EXPECT_EQ(space.BitmapSize, (vec2{0, 0}));
    // The space is the first character, so it sits at the start position (2, 2), with a rectangle
    // of no area.
    EXPECT_EQ(space.UvMin, (vec2{2.0f / 512, 2.0f / 512}));
    EXPECT_EQ(space.UvMax, space.UvMin);
    EXPECT_GT(space.Advance, 0);
    GlyphPlace bang = PlaceOf(atlas, 1);
    // An empty box still moves the cursor, so the exclamation mark starts one advance plus 2
    // texels further on.
    EXPECT_EQ(bang.X, 2 + (s64)((f32)space.Advance * atlas.Scale + 2.0f));
}

TEST_F(FontBakeTest, TheBakeTakesTheAtlasFromThePermanentArenaAndReturnsTheScratch)
{
    Arenas arenas;
    // Starting at 3 shows that the bake appends to what the arena already holds, and that it adds
    // no padding to align its blocks.
    arenas.Permanent.Used = 3;
    FontAtlas atlas = Bake(14, 512, &arenas);
    // The scratch arena is back at its starting level, although the bitmaps went through it.
    EXPECT_EQ(arenas.Scratch.Used, 0u);
    EXPECT_EQ(arenas.Permanent.Used, 3 + AtlasBlockBytes + 512u * 512u * 4u);
    // The three parts lie back to back in one run: characters, glyph records, texels. With the odd
    // start the records and texels have unaligned addresses, so here only their pointers are
    // compared.
    EXPECT_EQ(atlas.Characters, arenas.Permanent.Base + 3);
    EXPECT_EQ((u8*)atlas.Glyphs, arenas.Permanent.Base + 3 + FontCharacterCount);
    EXPECT_EQ((u8*)atlas.Pixels, arenas.Permanent.Base + 3 + AtlasBlockBytes);
}

// Tests the wrap condition at its exact edge. A first bake finds a suitable glyph, then two bakes
// into atlases that differ by one texel show it wrapping and staying.
TEST_F(FontBakeTest, AGlyphReachingExactlyTheAtlasWidthWraps)
{
    Arenas arenas;
    FontAtlas wide = Bake(14, 512, &arenas);
    // Pick a glyph of the first row whose right edge lies beyond every earlier
    // glyph's: an atlas exactly that wide keeps the earlier glyphs in place.
    s32 chosen = -1;
    // earlierRight is the furthest right edge among the glyphs before the current one. The widest
    // reach need not belong to the direct neighbour, so it is kept as a running maximum.
    s64 rightEdge = 0, earlierRight = 0;
    // The loop ends with the first row, whose glyphs have Y = 2.
    for (s32 i = 1; i < FontCharacterCount && PlaceOf(wide, i).Y == 2; ++i)
    {
        GlyphPlace place = PlaceOf(wide, i);
        earlierRight = std::max(earlierRight, PlaceOf(wide, i - 1).X + PlaceOf(wide, i - 1).Width);
        // Reaching past all earlier edges means the earlier glyphs still fit when the atlas is cut
        // at this one. Empty glyphs are passed over, and starting at 10 leaves a good part of a
        // row before the chosen one.
        if (i >= 10 && place.Width > 0 && place.X + place.Width > earlierRight)
        {
            chosen = i;
            rightEdge = place.X + place.Width;
            break;
        }
    }
    ASSERT_GE(chosen, 0);
    SCOPED_TRACE((char)(32 + chosen));

    // Here the position plus the glyph's width equals the atlas width, so the glyph must move to
    // the next row.
    FontAtlas exact = Bake(14, (u32)rightEdge, &arenas);
    GlyphPlace wrapped = PlaceOf(exact, chosen);
    EXPECT_EQ(wrapped.X, 2);
    EXPECT_EQ(wrapped.Y, 2 + RowStep(exact));
    // The glyph before it stays on the first row, so it is the chosen glyph that causes the wrap.
    EXPECT_EQ(PlaceOf(exact, chosen - 1).Y, 2);

    // With one more texel the right edge stays below the width, and the glyph keeps the place it
    // had in the wide atlas.
    FontAtlas oneWider = Bake(14, (u32)rightEdge + 1, &arenas);
    GlyphPlace kept = PlaceOf(oneWider, chosen);
    EXPECT_EQ(kept.X, PlaceOf(wide, chosen).X);
    EXPECT_EQ(kept.Y, 2);
    ExpectTexelsAreTheGlyphs(exact, Font);
    ExpectTexelsAreTheGlyphs(oneWider, Font);
}

TEST_F(FontBakeTest, AGlyphMarkedUnsoundIsLeftOut)
{
    Arenas arenas;
    FontAtlas full = Bake(14, 512, &arenas);
    // Indices count from the space: 'A' is 33 and '~' is 94, the last one. So one glyph is missing
    // in the middle and one at the end.
    const s32 a = 'A' - 32, b = 'B' - 32, tilde = '~' - 32;
    Font.Check.GlyphSound[a] = 0;
    Font.Check.GlyphSound[tilde] = 0;
    FontAtlas atlas = Bake(14, 512, &arenas);

    for (s32 left : {a, tilde})
    {
        EXPECT_EQ(atlas.Characters[left], 0);
        // The whole record must be zero, metrics included, so nothing of the glyph is left for
        // drawing.
        EXPECT_TRUE(IsZeroGlyph(atlas.Glyphs[left]));
        EXPECT_EQ(GetGlyphIndex((u8)(32 + left), &atlas), -1);
    }
    // The cursor did not move for 'A': 'B' takes its place.
    GlyphPlace placeA = PlaceOf(full, a);
    // A condition of the test, not of the bake: if 'B' were too wide for the place of 'A', it
    // would rightly go to the next row and the comparison below would fail.
    ASSERT_LT(placeA.X + PlaceOf(full, b).Width, 512) << "'B' would wrap in A's place";
    EXPECT_EQ(PlaceOf(atlas, b).X, placeA.X);
    EXPECT_EQ(PlaceOf(atlas, b).Y, placeA.Y);
    EXPECT_EQ(GetGlyphIndex('B', &atlas), b);
    // Indices depend on the character alone, so the neighbours of a missing glyph keep theirs.
    EXPECT_EQ(GetGlyphIndex('@', &atlas), '@' - 32);
    ExpectTexelsAreTheGlyphs(atlas, Font);
}

// A glyph whose box is not empty but whose outline is gets no pixel from the
// rasteriser: its texels must still be clear, whatever the scratch arena held.
TEST_F(FontBakeTest, AGlyphWithABoxButNoOutlineBakesClearTexels)
{
    // 'A' keeps the box in its glyph header; its contour count becomes 0.
    s32 glyph = stbtt_FindGlyphIndex(&Font.Info, 'A');
    // Index 0 is the font's missing-glyph shape. Without this check the edit below could damage
    // that glyph instead.
    ASSERT_GT(glyph, 0);
    const u8* loca = Font.Bytes.data() + Font.Info.loca;
    // The short loca format stores half the offset in two bytes, so bytes 01 20 mean 0x120 times
    // 2, or 0x240. The long format stores the full offset in four bytes.
    u32 offset = Font.Info.indexToLocFormat == 0 ? 2u * (u32)(loca[2 * glyph] << 8 | loca[2 * glyph + 1])
                                                 : (u32)loca[4 * glyph] << 24 | (u32)loca[4 * glyph + 1] << 16 |
                                                       (u32)loca[4 * glyph + 2] << 8 | (u32)loca[4 * glyph + 3];
    u8* header = Font.Bytes.data() + Font.Info.glyf + offset;
    // The first two bytes of glyf data are the contour count, and the box follows them. stb reads
    // the outline from these bytes whenever it is asked, so the edit takes effect although the
    // font is already loaded.
    header[0] = 0;
    header[1] = 0;

    Arenas arenas;
    // Old scratch contents would show as an alpha of 0xA5 if the bake did not clear the bitmap
    // before rasterising.
    memset(arenas.Scratch.Base, 0xA5, arenas.Scratch.Size);
    FontAtlas atlas = Bake(14, 512, &arenas);
    const s32 a = 'A' - 32;
    ASSERT_EQ(atlas.Characters[a], 'A');
    GlyphPlace place = PlaceOf(atlas, a);
    ASSERT_GT(place.Width, 0u);
    ASSERT_GT(place.Height, 0u);
    for (u32 row = 0; row < place.Height; ++row)
    {
        for (u32 column = 0; column < place.Width; ++column)
        {
            // A copy: the texels follow the character list at an odd address.
            u32 texel = atlas.Pixels[(size_t)(place.Y + row) * atlas.Width + place.X + column];
            // Inside the box the texels are white with alpha 0. A plain 0 would mean that the
            // glyph had not been written at all.
            ASSERT_EQ(texel, 0x00FFFFFFu) << "texel " << column << ", " << row;
        }
    }
    ExpectTexelsAreTheGlyphs(atlas, Font);
}

// Liberation Sans has a line gap (67 font units; DejaVu Sans has none): it
// counts in the line height and in the step from one atlas row to the next.
// At 40 pixels it is more than a pixel, so a step without it falls short.
TEST(FontLineGapTest, TheLineGapCountsInTheLineHeightAndTheRowStep)
{
    TrustedFont font;
    ASSERT_TRUE(LoadTrustedFont(&font, LineGapFontPath)) << LineGapFontPath << " (package fonts-liberation)";
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&font.Info, &ascent, &descent, &lineGap);
    // The test proves nothing with a font whose gap is 0, so the installed version is checked
    // first.
    ASSERT_GT(lineGap, 0);
    for (u32 pixelHeight : {14u, 40u})
    {
        SCOPED_TRACE(::testing::Message() << pixelHeight << " px");
        Arenas arenas;
        FontAtlas atlas = BakeTrustedAt(font, pixelHeight, 512, &arenas.Permanent, &arenas.Scratch);
        // The scale is taken from stb rather than from the atlas, so a wrong atlas scale cannot
        // cancel out in the expected values.
        const f32 scale = stbtt_ScaleForPixelHeight(&font.Info, (f32)pixelHeight);
        EXPECT_EQ(atlas.LineGap, lineGap);
        EXPECT_EQ(atlas.LineHeight, (f32)(ascent - descent + lineGap) * scale);
        const s64 rowStep = (s64)((f32)(ascent - descent + lineGap) * scale + 2.0f);
        s32 rows = 1;
        for (s32 i = 0; i < FontCharacterCount; ++i)
        {
            // Fatal, because the rows are found by comparing each glyph with the one before, and a
            // left-out glyph has no place.
            ASSERT_EQ(atlas.Characters[i], 32 + i) << "every glyph fits";
            // Only the first glyph of each new row goes on to the step check.
            if (i == 0 || PlaceOf(atlas, i).Y == PlaceOf(atlas, i - 1).Y) continue;
            EXPECT_EQ(PlaceOf(atlas, i).Y, PlaceOf(atlas, i - 1).Y + rowStep) << (char)(32 + i);
            rows += 1;
        }
        EXPECT_GT(rows, 1);
    }
}

TEST_F(FontBakeTest, ARefusedFontBakesNothing)
{
    Arenas arenas;
    Font.Check.Accepted = 0;
    FontAtlas atlas = Bake(14, 512, &arenas);
    FontAtlas zero = {};
    // The atlas is zero in every byte: no pointers, no sizes and no scale. Together with the two
    // unused arenas this shows that a refused font is turned away before anything is allocated.
    EXPECT_EQ(memcmp(&atlas, &zero, sizeof(atlas)), 0);
    EXPECT_EQ(arenas.Permanent.Used, 0u);
    EXPECT_EQ(arenas.Scratch.Used, 0u);
}

// The permanent arena ends a few guard bytes after the texels, so a write past
// them shows in the guard (and under AddressSanitizer past the block).
TEST_F(FontBakeTest, SmallAtlasesLeaveOutWhatDoesNotFit)
{
    struct Case
    {
        u32 PixelHeight, AtlasSize, ScratchSize;
        bool SomeLeftOut;
    };
    const Case cases[] = {
        {14, 64, 4u << 20, true},
        {14, 100, 4u << 20, true},
        {14, 16, 4u << 20, true},
        {14, 3, 4u << 20, true},
        {14, 0, 4u << 20, true},
        // Boxes far larger than the atlas never reach the small scratch arena.
        {400, 64, 64, true},
        {14, 512, 4u << 20, false},
    };
    const u32 guardBytes = 8;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.PixelHeight << " px into " << c.AtlasSize);
        // For a side of 64 this is 16384 bytes. For a side of 0 there are no texels and the guard
        // follows the glyph records directly.
        u32 texelBytes = c.AtlasSize * c.AtlasSize * 4;
        Arenas arenas(AtlasBlockBytes + texelBytes + guardBytes, c.ScratchSize);
        // The fill makes the guard recognisable. It also means that the empty parts of the atlas
        // are 0 only if the bake cleared them, which the texel check at the end relies on.
        memset(arenas.Permanent.Base, 0xA5, arenas.Permanent.Size);
        FontAtlas atlas = Bake(c.PixelHeight, c.AtlasSize, &arenas);

        const u8* guard = arenas.Permanent.Base + AtlasBlockBytes + texelBytes;
        for (u32 i = 0; i < guardBytes; ++i) EXPECT_EQ(guard[i], 0xA5) << "guard byte " << i;
        EXPECT_EQ(arenas.Scratch.Used, 0u);

        s32 leftOut = 0;
        for (s32 i = 0; i < FontCharacterCount; ++i)
        {
            if (atlas.Characters[i]) continue;
            leftOut += 1;
            // A glyph that does not fit leaves the same traces as one marked unsound: character 0,
            // a zero record and no index.
            EXPECT_TRUE(IsZeroGlyph(atlas.Glyphs[i])) << i;
            EXPECT_EQ(GetGlyphIndex((u8)(32 + i), &atlas), -1);
        }
        // Compared in both directions: the small atlases must lose glyphs, and the 512 one must
        // not lose any.
        EXPECT_EQ(leftOut > 0, c.SomeLeftOut) << leftOut << " left out";
        for (s32 i = 0; i < FontCharacterCount; ++i)
        {
            if (!atlas.Characters[i]) continue;
            // Exactly 1 is allowed, as UvMax is the edge behind the glyph's last texel.
            EXPECT_LE(atlas.Glyphs[i].UvMax.x, 1.0f) << i;
            EXPECT_LE(atlas.Glyphs[i].UvMax.y, 1.0f) << i;
        }
        ExpectTexelsAreTheGlyphs(atlas, Font);
    }
}

TEST_F(FontBakeTest, TheFileCheckOfTheTrustedFontBakesTheSameAtlas)
{
    FontCheck checked = CheckFontFile(Font.Bytes.data(), (u32)Font.Bytes.size());
    ASSERT_TRUE(checked.Accepted);
    EXPECT_EQ(checked.FontOffset, Font.Check.FontOffset);
    Arenas trustedArenas, checkedArenas;
    FontAtlas trusted = Bake(14, 512, &trustedArenas);
    // The first bake was given 14, while the second takes its height from the file check. The
    // atlases can be equal only while FontPixelHeight is 14.
    EXPECT_EQ(checked.PixelHeight, (u32)FontPixelHeight);
    FontAtlas atlas = BakeFontAtlas(&Font.Face, 512, &checkedArenas.Permanent, &checkedArenas.Scratch, checked);
    for (s32 i = 0; i < FontCharacterCount; ++i) EXPECT_TRUE(checked.GlyphSound[i]) << (char)(32 + i);
    EXPECT_EQ(memcmp(atlas.Characters, trusted.Characters, FontCharacterCount), 0);
    EXPECT_EQ(memcmp((const void*)atlas.Glyphs, (const void*)trusted.Glyphs, sizeof(GlyphInfo) * FontCharacterCount),
              0);
    EXPECT_EQ(memcmp((const void*)atlas.Pixels, (const void*)trusted.Pixels, 512 * 512 * 4), 0);
}

//~ Drawing

TEST(FontGlyphIndexTest, CharactersOutsideThePrintableRangeHaveNoGlyph)
{
    // In a zero atlas the character list is a null pointer, so the lookup has to answer -1 without
    // reading it.
    FontAtlas zero = {};
    EXPECT_EQ(GetGlyphIndex('A', &zero), -1);
    u8 characters[FontCharacterCount];
    for (s32 i = 0; i < FontCharacterCount; ++i) characters[i] = (u8)(32 + i);
    // Index 5 is character 37, the percent sign, which is why that case expects -1 although it is
    // printable.
    characters[5] = 0; // a glyph left out of the bake
    FontAtlas atlas = {};
    atlas.Characters = characters;
    struct Case
    {
        u8 Character;
        s32 Index;
    };
    // The cases sit on both sides of each limit: 31 and 32, 126 and 127. 128 and 255 would be
    // negative in a signed char and must not turn into an index.
    const Case cases[] = {{0, -1},   {1, -1},   {31, -1},  {32, 0},   {'%', -1},
                          {'A', 33}, {126, 94}, {127, -1}, {128, -1}, {255, -1}};
    for (const Case& c : cases) EXPECT_EQ(GetGlyphIndex(c.Character, &atlas), c.Index) << (int)c.Character;
}

// Draws into a 512 by 256 target with an atlas baked at FontPixelHeight. Most tests compare the
// vertices that OpenGL feedback returns, and the last two read pixels back.
class FontDrawTest : public GLTest
{
  protected:
    FontDrawTest() : GLTest(512, 256) {}
    void SetUp() override
    {
        // This override replaces the base class's SetUp, so that one has to be called by hand,
        // before any drawing.
        GLTest::SetUp();
        ASSERT_TRUE(LoadTrustedFont(&Font)) << DefaultFontPath();
        Atlas = BakeFontAtlas(&Font.Face, 512, &Memory.Permanent, &Memory.Scratch, Font.Check);
        BeginOverlay();
    }
    std::vector<FeedbackVertex> Draw(const char* text, s32 size, vec2 position)
    {
        vec4 white = {1, 1, 1, 1};
        return CaptureFeedback([&] { DrawString(text, &Atlas, size, position, white); });
    }
    TrustedFont Font;
    Arenas Memory;
    FontAtlas Atlas = {};
};

void ExpectSameVertices(const std::vector<FeedbackVertex>& got, const std::vector<FeedbackVertex>& expected)
{
    // Fatal, because the loop uses one index for both lists.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        // Positions pass through OpenGL's transformation and get a small tolerance. Texture
        // coordinates are expected back unchanged.
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-3) << i;
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-3) << i;
        EXPECT_EQ(got[i].u, expected[i].u) << i;
        EXPECT_EQ(got[i].v, expected[i].v) << i;
    }
}

// The texture rectangle of each quad is exactly its glyph's texels.
void ExpectExactRectangles(const std::vector<FeedbackVertex>& quads, const FontAtlas& atlas, const char* text)
{
    // Each character gives six vertices, even one without area. The text may hold baked printable
    // characters only, because each is used directly as an index less 32.
    ASSERT_EQ(quads.size(), 6 * strlen(text));
    for (size_t i = 0; i < strlen(text); ++i)
    {
        const GlyphInfo& glyph = atlas.Glyphs[text[i] - 32];
        const FeedbackVertex& low = quads[6 * i];
        // Vertices 0 and 2 of a quad are opposite corners. For the second character these are
        // vertices 6 and 8.
        const FeedbackVertex& high = quads[6 * i + 2];
        EXPECT_FLOAT_EQ(high.u - low.u, (f32)(glyph.X1 - glyph.X0) / (f32)atlas.Width) << text[i];
        EXPECT_FLOAT_EQ(high.v - low.v, (f32)(glyph.Y1 - glyph.Y0) / (f32)atlas.Height) << text[i];
    }
}

// The pen moves by the unrounded advance; each quad is the bitmap's size, its
// corner on the whole pixel nearest the pen plus the glyph's offset.
TEST_F(FontDrawTest, EachGlyphIsAQuadOnWholePixelsAndThePenMovesByItsAdvance)
{
    const char* text = "Hg!il1W";
    // One pen on whole pixels and two between them, with fractions that round both down and up.
    for (vec2 position : {vec2{100, 50}, vec2{100.3f, 50.6f}, vec2{99.7f, 50.2f}})
    {
        SCOPED_TRACE(::testing::Message() << "pen " << position.x << ", " << position.y);
        std::vector<FeedbackVertex> expected;
        f32 penX = position.x;
        for (const char* at = text; *at; ++at)
        {
            const GlyphInfo& glyph = Atlas.Glyphs[*at - 32];
            // The pen and the box edge are added before rounding: a pen at 100.3 with X0 = 1 gives
            // 101.3, so 101. Screen y grows upwards and box y downwards, hence the minus.
            f32 x0 = (f32)lroundf(penX + (f32)glyph.X0), y0 = (f32)lroundf(position.y - (f32)glyph.Y1);
            // The far corner is the rounded near corner plus the whole bitmap size. Rounding it
            // separately could make a quad one pixel too large or too small.
            f32 x1 = x0 + (f32)(glyph.X1 - glyph.X0), y1 = y0 + (f32)(glyph.Y1 - glyph.Y0);
            f32 u0 = glyph.UvMin.x, v0 = glyph.UvMin.y, u1 = glyph.UvMax.x, v1 = glyph.UvMax.y;
            // Two triangles that share the diagonal from (x0, y0) to (x1, y1).
            const FeedbackVertex quad[6] = {{x0, y0, 0, u0, v0}, {x1, y0, 0, u1, v0}, {x1, y1, 0, u1, v1},
                                            {x0, y0, 0, u0, v0}, {x1, y1, 0, u1, v1}, {x0, y1, 0, u0, v1}};
            expected.insert(expected.end(), quad, quad + 6);
            // The pen keeps its fraction. Adding up rounded advances would let the error grow
            // along the string.
            penX += (f32)glyph.Advance * Atlas.Scale;
        }
        std::vector<FeedbackVertex> drawn = Draw(text, 14, position);
        ExpectSameVertices(drawn, expected);
        ExpectExactRectangles(drawn, Atlas, text);
    }
    // Three strings were drawn, and the handle is still that of the first texture created.
    EXPECT_EQ(Atlas.TextureHandle, 1u);
}

TEST_F(FontDrawTest, TwiceTheSizeDoublesEveryQuadAndAdvance)
{
    const char* text = "Wave Hi";
    vec2 position = {64, 64};
    std::vector<FeedbackVertex> baked = Draw(text, 14, position);
    std::vector<FeedbackVertex> doubled = Draw(text, 28, position);
    ASSERT_EQ(baked.size(), 7u * 6u) << "one quad per character, the space's without area";
    ASSERT_EQ(doubled.size(), baked.size());
    ExpectExactRectangles(doubled, Atlas, text);
    f32 penOffset = 0; // from the position, at the baked size
    for (size_t i = 0; i < doubled.size(); ++i)
    {
        const GlyphInfo& glyph = Atlas.Glyphs[text[i / 6] - 32];
        // The first vertex of the same quad: for vertex 8 this is vertex 6.
        const FeedbackVertex& corner = doubled[6 * (i / 6)];
        SCOPED_TRACE(::testing::Message() << "vertex " << i << " of '" << text[i / 6] << "'");
        // The same texels, twice the size.
        EXPECT_EQ(doubled[i].u, baked[i].u);
        EXPECT_EQ(doubled[i].v, baked[i].v);
        // Distances are measured from each quad's own corner. The corners are rounded to whole
        // pixels at either size, so their absolute positions are not exactly in the ratio of two.
        EXPECT_NEAR(doubled[i].x - corner.x, 2 * (baked[i].x - baked[6 * (i / 6)].x), 1e-3);
        EXPECT_NEAR(doubled[i].y - corner.y, 2 * (baked[i].y - baked[6 * (i / 6)].y), 1e-3);
        // The corner is checked and the pen moved once per quad, at its last vertex, so all six
        // vertices see the same glyph.
        if (i % 6 != 5) continue;
        // The corner is on the whole pixel nearest twice the unrounded offset.
        EXPECT_NEAR(corner.x, position.x + 2 * (penOffset + (f32)glyph.X0), 0.5f + 1e-3f);
        EXPECT_NEAR(corner.y, position.y - 2 * (f32)glyph.Y1, 0.5f + 1e-3f);
        EXPECT_EQ(corner.x, floorf(corner.x));
        penOffset += (f32)glyph.Advance * Atlas.Scale;
    }
}

TEST_F(FontDrawTest, CharactersOutsideThePrintableRangeDrawNothingAndDoNotMoveThePen)
{
    vec2 position = {20, 100};
    std::vector<FeedbackVertex> plain = Draw("ABC", 14, position);
    // The literal is split after the escapes because B and C are hex digits: "\x1fB" would be read
    // as one longer escape.
    std::vector<FeedbackVertex> mixed = Draw("A\x01\x1f"
                                             "B\x7f\x80\xff"
                                             "C\n",
                                             14, position);
    // Three characters of six vertices each. Without this check two empty results would count as
    // equal.
    ASSERT_EQ(plain.size(), 18u);
    ExpectSameVertices(mixed, plain);
}

TEST_F(FontDrawTest, StringsShareOneTextureAndAnEmptyStringCreatesNone)
{
    EXPECT_TRUE(Draw("", 14, {10, 10}).empty());
    // The texture is made by the first string that has something to draw, not by the call itself.
    EXPECT_EQ(Atlas.TextureHandle, 0u);
    EXPECT_EQ(NextTextureHandle, 0u);
    Draw("first", 14, {10, 10});
    Draw("second", 14, {10, 40});
    EXPECT_EQ(Atlas.TextureHandle, 1u);
    // The counter stands at 1 after two strings, so the second reused the texture of the first.
    EXPECT_EQ(NextTextureHandle, 1u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 1);
}

TEST_F(FontDrawTest, AZeroAtlasDrawsNothingAndCreatesNoTexture)
{
    FontAtlas zero = {};
    vec4 white = {1, 1, 1, 1};
    std::vector<FeedbackVertex> vertices = CaptureFeedback([&] { DrawString("Hello", &zero, 14, {10, 10}, white); });
    EXPECT_TRUE(vertices.empty());
    EXPECT_EQ(zero.TextureHandle, 0u);
    EXPECT_EQ(NextTextureHandle, 0u);
}

TEST_F(FontDrawTest, ALeftOutGlyphIsSkippedLikeAnUnknownCharacter)
{
    Font.Check.GlyphSound['A' - 32] = 0;
    // Replaces the atlas from SetUp before anything is drawn, so no texture with the old texels
    // exists yet. The arena still holds the old atlas, and there is room for both.
    Atlas = BakeFontAtlas(&Font.Face, 512, &Memory.Permanent, &Memory.Scratch, Font.Check);
    vec2 position = {30, 30};
    std::vector<FeedbackVertex> onlyB = Draw("B", 14, position);
    ASSERT_EQ(onlyB.size(), 6u);
    // 'B' lands exactly where it does alone, so the missing 'A' adds neither a quad nor an
    // advance.
    ExpectSameVertices(Draw("AB", 14, position), onlyB);
}

// One channel of a texel (shift 16 red, 24 alpha) from 0 to 1.
f32 TexelChannel(const FontAtlas& atlas, s64 x, s64 y, s32 shift)
{
    // For the texel 0x80FFFFFF a shift of 24 gives 128/255, about 0.5, and a shift of 16 gives 1.
    return (f32)((atlas.Pixels[y * atlas.Width + x] >> shift) & 0xFF) / 255.0f;
}

// The texture keeps the coverage as alpha: read back from OpenGL, it holds
// the atlas texels as baked, and a glyph drawn over the black backdrop leaves
// the backdrop where its texels are white but clear (inside the glyph's box).
TEST_F(FontDrawTest, TheTextureKeepsTheCoverageAsAlpha)
{
    vec4 white = {1, 1, 1, 1};
    DrawString("H", &Atlas, 28, {100, 100}, white);
    ASSERT_NE(Atlas.TextureHandle, 0u);
    std::vector<u8> texels((size_t)Atlas.Width * Atlas.Height * 4);
    glBindTexture(GL_TEXTURE_2D, Atlas.TextureHandle);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // A texel is a 32-bit value with alpha in the top byte, which a little-endian machine stores
    // as blue, green, red, alpha. Reading in BGRA order therefore allows a direct comparison of
    // the bytes.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(memcmp(texels.data(), (const void*)Atlas.Pixels, texels.size()), 0);

    // Each pixel of the drawn quad is what the texture gives there, filtered
    // between its four nearest texels, blended over black: red is the filtered
    // red times the filtered alpha. Without alpha the clear texels inside the
    // glyph's box would show white.
    const GlyphInfo& glyph = Atlas.Glyphs['H' - 32];
    // The position and the box are whole numbers, so the corner needs no rounding and the quad
    // covers exactly width by height pixels.
    const f32 x0 = 100 + 2.0f * (f32)glyph.X0, y0 = 100 - 2.0f * (f32)glyph.Y1;
    const s32 width = 2 * (glyph.X1 - glyph.X0), height = 2 * (glyph.Y1 - glyph.Y0);
    std::vector<u8> pixels((size_t)width * height * 4);
    ReadGLTestPixels((s32)x0, (s32)y0, width, height, pixels.data());
    s32 wrong = 0, clearInsideTheBox = 0;
    for (s32 row = 0; row < height; ++row)
    {
        for (s32 column = 0; column < width; ++column)
        {
            // Samples are taken at pixel centres, hence the added half: in a quad 20 pixels wide,
            // column 0 lies 0.025 of the way across.
            f32 u = glyph.UvMin.x + (column + 0.5f) / (f32)width * (glyph.UvMax.x - glyph.UvMin.x);
            f32 v = glyph.UvMin.y + (row + 0.5f) / (f32)height * (glyph.UvMax.y - glyph.UvMin.y);
            // Texel centres lie at halves, so half a texel is taken off before splitting into
            // index and fraction. A glyph starting at texel 2 and drawn at twice its size has its
            // first sample at 2.25. That gives 1.75: index 1 with weight 0.25 and index 2 with
            // weight 0.75.
            f32 tx = u * (f32)Atlas.Width - 0.5f, ty = v * (f32)Atlas.Height - 0.5f;
            s64 ix = (s64)floorf(tx), iy = (s64)floorf(ty);
            f32 fx = tx - (f32)ix, fy = ty - (f32)iy;
            f32 red = 0, alpha = 0;
            for (s32 corner = 0; corner < 4; ++corner)
            {
                // Bit 0 of the corner number selects the right-hand texel and bit 1 the next row.
                // The four weights add up to 1.
                s64 cx = ix + (corner & 1), cy = iy + (corner >> 1);
                f32 weight = ((corner & 1) ? fx : 1 - fx) * ((corner >> 1) ? fy : 1 - fy);
                red += weight * TexelChannel(Atlas, cx, cy, 16);
                alpha += weight * TexelChannel(Atlas, cx, cy, 24);
            }
            // Counts the samples that are white in colour but clear. They are the ones where a
            // texture without alpha would give a different picture.
            clearInsideTheBox += red > 0.99f && alpha < 0.01f;
            s32 expected = (s32)lroundf(red * alpha * 255);
            s32 actual = pixels[((size_t)row * width + column) * 4];
            // Six levels of 255 are allowed for the precision of the filtering and blending.
            if (abs(actual - expected) > 6 && wrong++ < 5)
                ADD_FAILURE() << "pixel " << column << ", " << row << " is " << actual << ", expected " << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(clearInsideTheBox, 0) << "the H has clear texels between its bars";
}

TEST_F(FontDrawTest, TextIsDrawnInItsColourOverTheBackground)
{
    vec4 red = {1, 0, 0, 1};
    DrawString("H", &Atlas, 28, {100, 100}, red);
    const GlyphInfo& glyph = Atlas.Glyphs['H' - 32];
    // The quad at twice the baked size, and 3 pixels around it.
    s32 left = 100 + 2 * glyph.X0, right = 100 + 2 * glyph.X1;
    // Box rows count downwards, so Y1 gives the bottom edge on screen and Y0 the top one.
    s32 bottom = 100 - 2 * glyph.Y1, top = 100 - 2 * glyph.Y0;
    const s32 margin = 3;
    s32 width = right - left + 2 * margin, height = top - bottom + 2 * margin;
    std::vector<u8> pixels((size_t)width * height * 4);
    ReadGLTestPixels(left - margin, bottom - margin, width, height, pixels.data());
    int brightest = 0;
    for (s32 row = 0; row < height; ++row)
    {
        for (s32 column = 0; column < width; ++column)
        {
            const u8* pixel = &pixels[((size_t)row * width + column) * 4];
            bool inside = column >= margin && column < width - margin && row >= margin && row < height - margin;
            // The text is pure red and the backdrop black, so green and blue must stay 0 in every
            // pixel, the partly covered ones included.
            EXPECT_EQ(pixel[1], 0);
            EXPECT_EQ(pixel[2], 0);
            if (inside)
            {
                brightest = std::max(brightest, (int)pixel[0]);
            }
            else
            {
                // The margin must keep the backdrop, which shows that the quad is no larger than
                // the glyph's box.
                EXPECT_EQ(pixel[0], 0) << "outside the quad at " << column << ", " << row;
            }
        }
    }
    // The strokes have to be nearly full red somewhere. Without this a run that draws nothing
    // would pass all the checks above.
    EXPECT_GT(brightest, 200);
}

} // namespace
