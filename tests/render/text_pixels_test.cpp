// Text as it reaches the window: read back from a real GL window and held
// against the glyph coverage that stb_truetype itself gives for the font.
#include "render/font.h"

#include "tests/support/gl_test.h"
#include "tests/support/test_font.h"

#include <stb_truetype.h>

#include <math.h>
#include <stdlib.h>

#include <algorithm>

namespace
{

// One glyph's coverage straight from stb: the bitmap box relative to the pen
// (y downwards) and the values, top row first.
struct Coverage
{
    s32 X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    std::vector<u8> Values;
    s32 Width() const { return X1 - X0; }
    s32 Height() const { return Y1 - Y0; }
    u8 At(s32 column, s32 rowFromTop) const { return Values[(size_t)rowFromTop * Width() + column]; }
};

// A glyph to be drawn from a whole-pixel pen position.
struct PlacedGlyph
{
    char Character;
    s32 PenX, PenY;
};

using Image = std::vector<GLTestPixel>;

class TextPixelsTest : public GLTest
{
  protected:
    TextPixelsTest() : GLTest(512, 256) {}
    void SetUp() override
    {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(BakeTestFont(&Font)) << DefaultFontPath() << " (package fonts-dejavu-core)";
        const u8* bytes = Font.Bytes.data();
        ASSERT_TRUE(stbtt_InitFont(&Info, bytes, stbtt_GetFontOffsetForIndex(bytes, 0)));
        Scale = stbtt_ScaleForPixelHeight(&Info, (f32)FontPixelHeight);
        BeginOverlay();
    }
    void TearDown() override
    {
        FreeTestFont(&Font);
        GLTest::TearDown();
    }

    Coverage CoverageOf(char character) const
    {
        Coverage coverage;
        stbtt_GetCodepointBitmapBox(&Info, character, Scale, Scale, &coverage.X0, &coverage.Y0, &coverage.X1,
                                    &coverage.Y1);
        coverage.Values.assign((size_t)coverage.Width() * coverage.Height(), 0);
        if (!coverage.Values.empty())
            stbtt_MakeCodepointBitmap(&Info, coverage.Values.data(), coverage.Width(), coverage.Height(),
                                      coverage.Width(), Scale, Scale, character);
        return coverage;
    }

    Image ReadWindow() const
    {
        Image image((size_t)Width * Height);
        ReadGLTestPixels(0, 0, Width, Height, (u8*)image.data());
        return image;
    }

    void DrawBackdrop(vec4 color) const
    {
        glDisable(GL_TEXTURE_2D);
        glColor4f(color.x, color.y, color.z, color.w);
        DrawQuad2D(0, 0, (f32)Width, (f32)Height, 0, 0, 1, 1);
        glEnable(GL_TEXTURE_2D);
    }

    // Draws each glyph at the baked size and expects the window to be the
    // backdrop with each glyph's coverage blended in the colour inside its
    // box, and the backdrop untouched everywhere else.
    void ExpectGlyphsDrawnAsTheirCoverage(const std::vector<PlacedGlyph>& glyphs, vec4 color)
    {
        Image expected = ReadWindow();
        for (const PlacedGlyph& glyph : glyphs)
        {
            const char text[2] = {glyph.Character, 0};
            DrawString(text, &Font.Atlas, FontPixelHeight, {(f32)glyph.PenX, (f32)glyph.PenY}, color);
        }
        Image drawn = ReadWindow();

        std::vector<char> owner(expected.size(), 0);
        const f32 channels[3] = {color.x, color.y, color.z};
        for (const PlacedGlyph& glyph : glyphs)
        {
            Coverage coverage = CoverageOf(glyph.Character);
            // The box in the window, rows counted upwards.
            const s32 left = glyph.PenX + coverage.X0, top = glyph.PenY - coverage.Y0;
            ASSERT_GE(left, 0);
            ASSERT_LE(left + coverage.Width(), Width);
            ASSERT_GE(top - coverage.Height(), 0);
            ASSERT_LE(top, Height);
            for (s32 row = 0; row < coverage.Height(); ++row)
            {
                for (s32 column = 0; column < coverage.Width(); ++column)
                {
                    size_t at = (size_t)(top - 1 - row) * Width + left + column;
                    ASSERT_EQ(owner[at], 0) << "boxes of '" << owner[at] << "' and '" << glyph.Character << "' meet";
                    owner[at] = glyph.Character;
                    f32 alpha = (f32)coverage.At(column, row) / 255.0f;
                    u8* pixel = &expected[at].r;
                    for (s32 c = 0; c < 3; ++c)
                        pixel[c] = (u8)lroundf((f32)pixel[c] + (channels[c] * 255.0f - (f32)pixel[c]) * alpha);
                }
            }
        }

        s32 wrong = 0;
        for (size_t at = 0; at < expected.size(); ++at)
        {
            // Inside a box only the driver's rounding may differ; outside, nothing.
            s32 tolerance = owner[at] ? 2 : 0;
            const u8* want = &expected[at].r;
            const u8* got = &drawn[at].r;
            bool same = true;
            for (s32 c = 0; c < 3; ++c) same = same && abs((s32)got[c] - (s32)want[c]) <= tolerance;
            if (!same && wrong++ < 8)
            {
                ADD_FAILURE() << (owner[at] ? "inside the box of '" : "outside every box") << owner[at]
                              << (owner[at] ? "'" : "") << ": pixel (" << at % Width << ", " << at / Width << ") is "
                              << drawn[at] << ", expected " << expected[at];
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    TestFont Font;
    stbtt_fontinfo Info = {}; // the oracle: stb called directly
    f32 Scale = 0;
};

const vec4 Grey = {0.3f, 0.3f, 0.3f, 1};
const vec4 Amber = {1, 0.6f, 0.2f, 1};

TEST_F(TextPixelsTest, EveryGlyphAtTheBakedSizeIsItsCoverageInTheTextColour)
{
    // One cell of 32 by 32 pixels per character, 16 to a row.
    std::vector<PlacedGlyph> glyphs;
    for (s32 i = 0; i < FontCharacterCount; ++i)
    {
        ASSERT_EQ(Font.Atlas.Characters[i], 32 + i) << "every glyph of the font is baked";
        glyphs.push_back({(char)(32 + i), (i % 16) * 32 + 8, (i / 16) * 32 + 10});
    }
    DrawBackdrop(Grey);
    ExpectGlyphsDrawnAsTheirCoverage(glyphs, Amber);
}

// Searches every place of the atlas for the glyph's coverage (upside down,
// as alpha): the number of places that hold it, and the last one in x, y.
s32 FindInAtlas(const FontAtlas& atlas, const Coverage& coverage, s64* x, s64* y)
{
    s32 found = 0;
    const s32 width = coverage.Width(), height = coverage.Height();
    for (s64 top = 0; top + height <= atlas.Height; ++top)
    {
        for (s64 left = 0; left + width <= atlas.Width; ++left)
        {
            bool same = true;
            for (s32 row = 0; row < height && same; ++row)
            {
                for (s32 column = 0; column < width && same; ++column)
                {
                    u32 texel = atlas.Pixels[(top + row) * atlas.Width + left + column];
                    same = texel >> 24 == coverage.At(column, height - 1 - row);
                }
            }
            if (same)
            {
                *x = left;
                *y = top;
                found += 1;
            }
        }
    }
    return found;
}

// The atlas leaves 2 clear texels between glyphs; a neighbour whose ink
// reaches into that gap on any side must not show in the glyph.
TEST_F(TextPixelsTest, InkRightAroundAGlyphInTheAtlasDoesNotShowInIt)
{
    const char characters[] = {'W', 'g', '@', 'Q'};
    std::vector<PlacedGlyph> glyphs;
    s32 penX = 20;
    for (char character : characters)
    {
        SCOPED_TRACE(character);
        Coverage coverage = CoverageOf(character);
        s64 x = 0, y = 0;
        ASSERT_EQ(FindInAtlas(Font.Atlas, coverage, &x, &y), 1) << "the glyph is in the atlas once";
        // Before the first string: the texture is made from the texels as they are then.
        const s64 gap = 2;
        for (s64 row = y - gap; row < y + coverage.Height() + gap; ++row)
        {
            for (s64 column = x - gap; column < x + coverage.Width() + gap; ++column)
            {
                bool inside = row >= y && row < y + coverage.Height() && column >= x && column < x + coverage.Width();
                if (!inside) Font.Atlas.Pixels[row * Font.Atlas.Width + column] = 0xFFFFFFFFu;
            }
        }
        glyphs.push_back({character, penX, 40});
        penX += 40;
    }
    ASSERT_EQ(Font.Atlas.TextureHandle, 0u);
    DrawBackdrop(Grey);
    ExpectGlyphsDrawnAsTheirCoverage(glyphs, Amber);
}

// The lowest and highest inked row of each column of a picture drawn in
// white over black; -1 where the column holds no ink.
struct ColumnInk
{
    s32 Bottom = -1, Top = -1;
};

std::vector<ColumnInk> InkOfColumns(const Image& image, s32 width, s32 height)
{
    std::vector<ColumnInk> columns((size_t)width);
    for (s32 row = 0; row < height; ++row)
    {
        for (s32 column = 0; column < width; ++column)
        {
            if (image[(size_t)row * width + column].r == 0) continue;
            ColumnInk& ink = columns[(size_t)column];
            if (ink.Bottom < 0) ink.Bottom = row;
            ink.Top = row;
        }
    }
    return columns;
}

// The decimal point stands on the baseline as the digits do, wherever the
// pen is: the row of pixels just above the baseline nearest the pen holds its
// bottom ink, and it is as tall as its coverage. Its columns are the ones
// whose ink stays below the middle of the digits.
TEST_F(TextPixelsTest, TheDecimalPointStandsOnTheBaseline)
{
    const vec4 white = {1, 1, 1, 1};
    const vec2 pens[] = {
        {40, 100},
        {40.3f, 100.3f},
        {40.7f, 100.7f},
        {41.2f, 99.6f},
        // Where the overlay puts the camera line.
        {10, (f32)Height - (Font.Atlas.LineHeight + 5)},
    };
    Coverage point = CoverageOf('.');
    s32 pointRows = 0; // rows of the point's coverage that hold ink
    for (s32 row = 0; row < point.Height(); ++row)
    {
        bool ink = false;
        for (s32 column = 0; column < point.Width(); ++column) ink = ink || point.At(column, row) > 0;
        pointRows += ink;
    }
    ASSERT_GT(pointRows, 0);
    ASSERT_EQ(point.Y1, 0) << "the point's box ends on the baseline";
    const s32 digitHeight = -CoverageOf('0').Y0;
    for (vec2 pen : pens)
    {
        SCOPED_TRACE(::testing::Message() << "pen " << pen.x << ", " << pen.y);
        BeginOverlay();
        DrawString("0.000", &Font.Atlas, FontPixelHeight, pen, white);
        std::vector<ColumnInk> columns = InkOfColumns(ReadWindow(), Width, Height);
        const s32 baselineRow = (s32)floorf(pen.y + 0.5f);
        s32 pointColumns = 0, digitsBottom = Height;
        for (const ColumnInk& ink : columns)
        {
            if (ink.Bottom < 0) continue;
            digitsBottom = std::min(digitsBottom, ink.Bottom);
            if (ink.Top >= baselineRow + digitHeight / 2) continue;
            pointColumns += 1;
            EXPECT_EQ(ink.Bottom, baselineRow);
            EXPECT_EQ(ink.Top, baselineRow + pointRows - 1);
        }
        EXPECT_GT(pointColumns, 0) << "the point shows";
        EXPECT_LE(pointColumns, point.Width());
        // The digits reach down to the baseline too (or past it by their overshoot).
        EXPECT_LE(digitsBottom, baselineRow);
        EXPECT_GE(digitsBottom, baselineRow - 1);
    }
}

// Where the coverage is full the text is fully white: at least as many
// pixels of the camera line reach 250 as its glyphs have 255 texels.
TEST_F(TextPixelsTest, TheCameraLineReachesFullWhite)
{
    const char line[] = "Camera x=0.000 y=5.000 z=250.000   LookAt x=0.000 y=0.000 z=0.000";
    s32 fullTexels = 0;
    for (const char* at = line; *at; ++at)
    {
        Coverage coverage = CoverageOf(*at);
        fullTexels += (s32)std::count(coverage.Values.begin(), coverage.Values.end(), (u8)255);
    }
    ASSERT_GT(fullTexels, 10);

    DrawString(line, &Font.Atlas, FontPixelHeight, {10, (f32)Height - (Font.Atlas.LineHeight + 5)}, {1, 1, 1, 1});
    Image image = ReadWindow();
    s32 full = 0, brightest = 0;
    for (const GLTestPixel& pixel : image)
    {
        full += pixel.r >= 250;
        brightest = std::max(brightest, (s32)pixel.r);
    }
    EXPECT_EQ(brightest, 255);
    EXPECT_GE(full, fullTexels - fullTexels / 20) << "of " << fullTexels << " full texels";
}

} // namespace
