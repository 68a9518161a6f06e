// Real fonts with one structure damaged on purpose: whole-font damage refuses
// the font, damage to one glyph refuses that glyph and leaves the others
// sound, and stb runs cleanly on whatever the check lets through.
#include "font_fixtures.h"

#include <gtest/gtest.h>

#include <math.h>
#include <array>
#include <string.h>

//- Places in an intact font

static u32 TableAt(const Bytes& font, const char* tag)
{
    TableSpan table = FindTableSpan(font, tag);
    EXPECT_NE(table.Offset, 0u) << tag;
    return table.Offset;
}

static s32 GlyphOf(const Bytes& font, char character) { return GlyphIndexOf(font.data(), character); }

static u32 GlyphAt(const Bytes& font, char character)
{
    u32 start, end;
    GlyphDataSpan(font.data(), GlyphOf(font, character), &start, &end);
    EXPECT_GT(end, start) << character;
    return start;
}

static void MoveBoxOf(Bytes* font, char character, std::array<s32, 4> moves)
{
    u32 at = GlyphAt(*font, character);
    for (u32 k = 0; k < 4; ++k)
    {
        PutU16(font, at + 2 + 2 * k, (u16)(s16)((s16)GetU16(*font, at + 2 + 2 * k) + moves[k]));
    }
}

// Every cmap subtable that stb may pick.
template <typename Edit> static void ForEachCmapSubtable(Bytes* font, Edit edit)
{
    u32 cmap = TableAt(*font, "cmap");
    for (u32 i = 0; i < GetU16(*font, cmap + 2); ++i)
    {
        edit(cmap + 4 + 8 * i, cmap + GetU32(*font, cmap + 4 + 8 * i + 4));
    }
}

// A composite glyph written over the character's own glyph data.
static void WriteComposite(Bytes* font, char character, u32 flags, u32 component, u32 scale)
{
    u32 at = GlyphAt(*font, character);
    PutU16(font, at, 0xFFFF); // -1 contours: composite
    PutU16(font, at + 10, flags);
    PutU16(font, at + 12, component);
    font->at(at + 14) = 0; // x and y offsets, one byte each
    font->at(at + 15) = 0;
    if (flags & (1 << 3))
    {
        PutU16(font, at + 16, scale);
    }
}

//- TrueType damage

static void CmapRecordsPastFile(Bytes* f)
{
    ForEachCmapSubtable(f, [&](u32 record, u32) { PutU32(f, record + 4, 0x7FFFFFF0); });
}
static void CmapFormatTwo(Bytes* f)
{
    ForEachCmapSubtable(f, [&](u32, u32 subtable) { PutU16(f, subtable, 2); });
}
static void CmapGroupsPastTable(Bytes* f)
{
    ForEachCmapSubtable(f, [&](u32, u32 subtable) {
        if (GetU16(*f, subtable) == 12) PutU32(f, subtable + 12, 0x0FFFFFFF);
    });
}
static void CmapMissing(Bytes* f)
{
    u32 entry = 12;
    while (memcmp(&f->at(entry), "cmap", 4) != 0) entry += 16;
    memcpy(&f->at(entry), "cmaq", 4);
}
static void DirectoryTooLong(Bytes* f) { PutU16(f, 4, 0xFFFF); }
static void GlyfPastFile(Bytes* f)
{
    u32 entry = 12;
    while (memcmp(&f->at(entry), "glyf", 4) != 0) entry += 16;
    PutU32(f, entry + 12, 0x7FFFFF00);
}
static void IndexToLocFormatSeven(Bytes* f) { PutU16(f, TableAt(*f, "head") + 50, 7); }
// Nothing the program calls reads unitsPerEm: any value is harmless.
template <u32 Units> static void UnitsPerEmIs(Bytes* f) { PutU16(f, TableAt(*f, "head") + 18, Units); }
static void AscentEqualsDescent(Bytes* f)
{
    u32 hhea = TableAt(*f, "hhea");
    PutU16(f, hhea + 4, GetU16(*f, hhea + 6));
}
static void LongMetricsPastHmtx(Bytes* f)
{
    PutU16(f, TableAt(*f, "hhea") + 34, FindTableSpan(*f, "hmtx").Length / 4 + 1);
}
static void LocaOfAPastGlyf(Bytes* f)
{
    // A's end is B's start: both lose their data.
    PutU32(f, TableAt(*f, "loca") + 4 * (GlyphOf(*f, 'A') + 1), FindTableSpan(*f, "glyf").Length + 4);
}
static void ContourCountOfAHuge(Bytes* f) { PutU16(f, GlyphAt(*f, 'A'), 0x7FFF); }
static void EndPointsOfBBackwards(Bytes* f)
{
    u32 at = GlyphAt(*f, 'B');
    EXPECT_GE(GetU16(*f, at), 2u);
    PutU16(f, at + 12, GetU16(*f, at + 10));
}
static void FlagsOfAPastGlyph(Bytes* f)
{
    // Every flag repeats 255 times: far more points than the glyph holds.
    u32 at = GlyphAt(*f, 'A');
    u32 contours = GetU16(*f, at);
    u32 flags = at + 10 + 2 * contours + 2 + GetU16(*f, at + 10 + 2 * contours);
    PutU16(f, at + 10 + 2 * (contours - 1), 0xFFFE);
    f->at(flags) = 0x08 | 0x01;
    f->at(flags + 1) = 0xFF;
}
static void PointsOfAOutsideItsBox(Bytes* f)
{
    u32 at = GlyphAt(*f, 'A');
    PutU16(f, at + 6, GetU16(*f, at + 2)); // xMax = xMin: one column wide
}
// A's box with its sides moved (x0, y0, x1, y1), in font units.
template <s32 Left, s32 Bottom, s32 Right, s32 Top> static void BoxOfAMoved(Bytes* f)
{
    MoveBoxOf(f, 'A', {Left, Bottom, Right, Top});
}
static void BoxOfABelowTheBaseline(Bytes* f)
{
    // The bitmap starts at row 0 and the outline lies above it: stb asserts.
    u32 at = GlyphAt(*f, 'A');
    PutU16(f, at + 4, (u16)(s16)-200);
    PutU16(f, at + 8, 0);
}
static void BoxOfAHuge(Bytes* f)
{
    u32 at = GlyphAt(*f, 'A');
    PutU16(f, at + 2, 0x8000);
    PutU16(f, at + 6, 0x7FFF);
}
static void AContainsItself(Bytes* f) { WriteComposite(f, 'A', 0x0002, GlyphOf(*f, 'A'), 0); }
static void AByMatchingPoints(Bytes* f) { WriteComposite(f, 'A', 0x0000, GlyphOf(*f, 'B'), 0); }
static void AIsB(Bytes* f)
{
    u32 b = GlyphAt(*f, 'B');
    u32 a = GlyphAt(*f, 'A');
    memcpy(&f->at(a + 2), &f->at(b + 2), 8); // B's box
    WriteComposite(f, 'A', 0x0002, GlyphOf(*f, 'B'), 0);
}
static void AIsBScaledBeyondItsBox(Bytes* f)
{
    AIsB(f);
    WriteComposite(f, 'A', 0x0002 | (1 << 3), GlyphOf(*f, 'B'), 0x6000); // 1.5, applied twice by stb
}
static void AIsHyphenFarBelowTheOrigin(Bytes* f)
{
    // The hyphen scaled by about 2 (stb applies it twice) and moved down by
    // 16400 lands near y = -30700, inside a short, but stb moves the unused
    // control point (0, 0) of each line along with it, to y = -32799.
    u32 hyphen = GlyphAt(*f, '-');
    u32 a = GlyphAt(*f, 'A');
    f32 scale = 32767.0f / 16384.0f;
    for (u32 k = 0; k < 4; ++k)
    {
        f32 moved = scale * (scale * (f32)(s16)GetU16(*f, hyphen + 2 + 2 * k) - (k % 2 ? 16400.0f : 0.0f));
        PutU16(f, a + 2 + 2 * k, (u16)(s16)(k < 2 ? floorf(moved) - 1 : ceilf(moved) + 1)); // A's box holds it
    }
    PutU16(f, a, 0xFFFF);
    PutU16(f, a + 10, 0x0001 | 0x0002 | (1 << 3)); // word offsets, a scale
    PutU16(f, a + 12, GlyphOf(*f, '-'));
    PutU16(f, a + 14, 0);
    PutU16(f, a + 16, (u16)(s16)-16400);
    PutU16(f, a + 18, 0x7FFF);
}

//- CFF damage

static u32 CffIndexLength(const Bytes& f, u32 at)
{
    u32 count = GetU16(f, at);
    if (count == 0) return 2;
    u32 offsetSize = f.at(at + 2);
    u32 last = 0;
    for (u32 k = 0; k < offsetSize; ++k) last = (last << 8) | f.at(at + 3 + count * offsetSize + k);
    return 3 + (count + 1) * offsetSize + last - 1;
}
static u32 CffNameIndex(const Bytes& f)
{
    u32 cff = TableAt(f, "CFF ");
    return cff + f.at(cff + 2);
}

// The printable character with the longest charstring, to be rewritten.
static char LongestCharstring(const Bytes& f)
{
    char longest = '!';
    u32 longestLength = 0;
    for (char c = '!'; c <= '~'; ++c)
    {
        u32 start, end;
        CharstringSpan(f.data(), GlyphOf(f, c), &start, &end);
        if (end - start > longestLength)
        {
            longest = c;
            longestLength = end - start;
        }
    }
    return longest;
}
static void WriteCharstring(Bytes* f, const std::vector<u8>& program)
{
    u32 start, end;
    CharstringSpan(f->data(), GlyphOf(*f, LongestCharstring(*f)), &start, &end);
    EXPECT_GE(end - start, program.size());
    memcpy(&f->at(start), program.data(), program.size());
}

static void NameIndexOffsetSizeFive(Bytes* f) { f->at(CffNameIndex(*f) + 2) = 5; }
static void TopDictIndexEmpty(Bytes* f)
{
    u32 names = CffNameIndex(*f);
    PutU16(f, names + CffIndexLength(*f, names), 0);
}
static void CmapSegmentsPastTable(Bytes* f)
{
    ForEachCmapSubtable(f, [&](u32, u32 subtable) {
        if (GetU16(*f, subtable) == 4) PutU16(f, subtable + 6, 0xFFFE);
    });
}
static void HintMaskPastCharstring(Bytes* f)
{
    // 48 stems' worth of hints, then a hint mask whose bytes run off the end.
    u32 start, end;
    CharstringSpan(f->data(), GlyphOf(*f, LongestCharstring(*f)), &start, &end);
    std::vector<u8> program(end - start, 0x12);     // hstemhm with an empty stack
    for (u32 k = 0; k < 48; ++k) program[k] = 0x8B; // push 0
    program.back() = 0x13;
    WriteCharstring(f, program);
}
static void CoordinatesPastShort(Bytes* f)
{
    // rmoveto 0 0, rlineto 30000 0 30000 0, endchar.
    WriteCharstring(f, {0x8B, 0x8B, 0x15, 28, 0x75, 0x30, 0x8B, 28, 0x75, 0x30, 0x8B, 0x05, 0x0E});
}
static void GlobalSubrMissing(Bytes* f)
{
    WriteCharstring(f, {28, 0x03, 0xE8, 0x1D, 0x0E}); // callgsubr 1000
}
static void LineBeforeMove(Bytes* f)
{
    WriteCharstring(f, {0x8B, 0xEF, 0x05, 0x8B, 0x8B, 0x15, 0x0E}); // rlineto 0 100, rmoveto 0 0
}
static void SubrsCallThemselves(Bytes* f)
{
    // The first global subr calls itself: stb stops at ten levels, which
    // leaves every glyph that calls it without an outline.
    u32 names = CffNameIndex(*f);
    u32 topDicts = names + CffIndexLength(*f, names);
    u32 strings = topDicts + CffIndexLength(*f, topDicts);
    u32 subrs = strings + CffIndexLength(*f, strings);
    ASSERT_GT(GetU16(*f, subrs), 0u);
    u32 offsetSize = f->at(subrs + 2);
    u32 first = subrs + 3 + (GetU16(*f, subrs) + 1) * offsetSize; // subr 0's data, at offset 1
    f->at(first) = 0x8B - 107;                                    // push -107: subr 0 after the bias
    f->at(first + 1) = 0x1D;                                      // callgsubr
    WriteCharstring(f, {0x8B - 107, 0x1D, 0x0E});
}

struct Damage
{
    const char* Name;
    const char* Path;
    void (*Apply)(Bytes* font);
    b32 Accepted;
    // Characters that must be refused, the others sound; "*" for all, and a
    // leading '+' leaves the others unchecked.
    const char* Unsound;
};

static const Damage Damages[] = {
    {"CmapRecordsPastFile", TRUETYPE_FONT_PATH, CmapRecordsPastFile, 0, ""},
    {"CmapFormatTwo", TRUETYPE_FONT_PATH, CmapFormatTwo, 0, ""},
    {"CmapGroupsPastTable", TRUETYPE_FONT_PATH, CmapGroupsPastTable, 0, ""},
    {"CmapMissing", TRUETYPE_FONT_PATH, CmapMissing, 0, ""},
    {"DirectoryTooLong", TRUETYPE_FONT_PATH, DirectoryTooLong, 0, ""},
    {"GlyfPastFile", TRUETYPE_FONT_PATH, GlyfPastFile, 0, ""},
    {"IndexToLocFormatSeven", TRUETYPE_FONT_PATH, IndexToLocFormatSeven, 0, ""},
    {"UnitsPerEmZero", TRUETYPE_FONT_PATH, UnitsPerEmIs<0>, 1, ""},
    {"UnitsPerEmFifteen", TRUETYPE_FONT_PATH, UnitsPerEmIs<15>, 1, ""},
    {"UnitsPerEm16385", TRUETYPE_FONT_PATH, UnitsPerEmIs<16385>, 1, ""},
    {"UnitsPerEmLargest", TRUETYPE_FONT_PATH, UnitsPerEmIs<0xFFFF>, 1, ""},
    {"AscentEqualsDescent", TRUETYPE_FONT_PATH, AscentEqualsDescent, 0, ""},
    {"LongMetricsPastHmtx", TRUETYPE_FONT_PATH, LongMetricsPastHmtx, 0, ""},
    {"LocaOfAPastGlyf", TRUETYPE_FONT_PATH, LocaOfAPastGlyf, 1, "AB"},
    {"ContourCountOfAHuge", TRUETYPE_FONT_PATH, ContourCountOfAHuge, 1, "A"},
    {"EndPointsOfBBackwards", TRUETYPE_FONT_PATH, EndPointsOfBBackwards, 1, "B"},
    {"FlagsOfAPastGlyph", TRUETYPE_FONT_PATH, FlagsOfAPastGlyph, 1, "A"},
    {"PointsOfAOutsideItsBox", TRUETYPE_FONT_PATH, PointsOfAOutsideItsBox, 1, ""},
    {"BoxOfATopLoweredBy1", TRUETYPE_FONT_PATH, BoxOfAMoved<0, 0, 0, -1>, 1, ""},
    {"BoxOfATopLoweredBy40", TRUETYPE_FONT_PATH, BoxOfAMoved<0, 0, 0, -40>, 1, ""},
    {"BoxOfAInsetBy3", TRUETYPE_FONT_PATH, BoxOfAMoved<3, 3, -3, -3>, 1, ""},
    {"BoxOfAMovedFarFromItsOutline", TRUETYPE_FONT_PATH, BoxOfAMoved<30000, 0, 30000, 0>, 1, "A"},
    {"BoxOfABelowTheBaseline", TRUETYPE_FONT_PATH, BoxOfABelowTheBaseline, 1, "A"},
    {"BoxOfAHuge", TRUETYPE_FONT_PATH, BoxOfAHuge, 1, "A"},
    {"AContainsItself", TRUETYPE_FONT_PATH, AContainsItself, 1, "A"},
    {"AByMatchingPoints", TRUETYPE_FONT_PATH, AByMatchingPoints, 1, "A"},
    {"AIsB", TRUETYPE_FONT_PATH, AIsB, 1, ""},
    {"AIsBScaledBeyondItsBox", TRUETYPE_FONT_PATH, AIsBScaledBeyondItsBox, 1, ""},
    {"AIsHyphenFarBelowTheOrigin", TRUETYPE_FONT_PATH, AIsHyphenFarBelowTheOrigin, 1, "A"},
    {"NameIndexOffsetSizeFive", CFF_FONT_PATH, NameIndexOffsetSizeFive, 0, ""},
    {"TopDictIndexEmpty", CFF_FONT_PATH, TopDictIndexEmpty, 0, ""},
    {"CmapSegmentsPastTable", CFF_FONT_PATH, CmapSegmentsPastTable, 1, "*"},
    {"HintMaskPastCharstring", CFF_FONT_PATH, HintMaskPastCharstring, 1, "longest"},
    {"CoordinatesPastShort", CFF_FONT_PATH, CoordinatesPastShort, 1, "longest"},
    {"GlobalSubrMissing", CFF_FONT_PATH, GlobalSubrMissing, 1, "longest"},
    {"LineBeforeMove", CFF_FONT_PATH, LineBeforeMove, 1, "longest"},
    {"SubrsCallThemselves", CFF_FONT_PATH, SubrsCallThemselves, 1, "+longest"},
};

class FontDamageTest : public ::testing::TestWithParam<Damage>
{
};

static void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.Name; }

INSTANTIATE_TEST_SUITE_P(Damages, FontDamageTest, ::testing::ValuesIn(Damages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return info.param.Name; });

TEST_P(FontDamageTest, RefusesWhatIsDamagedAndKeepsTheRest)
{
    const Damage& damage = GetParam();
    Bytes font = ReadFontFile(damage.Path);
    if (font.empty())
    {
        GTEST_SKIP() << damage.Path << " is missing";
    }
    std::string unsound = damage.Unsound;
    b32 othersChecked = unsound.empty() || unsound[0] != '+';
    if (!othersChecked)
    {
        unsound.erase(0, 1);
    }
    if (unsound == "longest")
    {
        unsound = std::string(1, LongestCharstring(font));
    }
    damage.Apply(&font);
    CheckRun run = CheckAndBake(font);
    ASSERT_EQ(run.Check.Accepted, damage.Accepted);
    if (!damage.Accepted)
    {
        return;
    }
    for (char c = (char)FontFirstCharacter; c <= (char)FontLastCharacter; ++c)
    {
        b32 refused = unsound == "*" || unsound.find(c) != std::string::npos;
        if (refused || othersChecked)
        {
            EXPECT_EQ(IsSound(run.Check, c), !refused) << "'" << c << "'";
        }
    }
}

// A glyph whose outline leaves its box is drawn cut to the box: each pixel of
// its bitmap is the intact glyph's pixel at the same place.
TEST(FontDamage, GlyphOutsideItsBoxIsDrawnCutToTheBox)
{
    Bytes intact = ReadFontFile(TRUETYPE_FONT_PATH);
    ASSERT_FALSE(intact.empty()) << TRUETYPE_FONT_PATH << " is missing (package fonts-dejavu-core)";
    StbCoverage whole = CoverageWithStb(intact.data(), CheckFontFile(intact.data(), (u32)intact.size()), 'A');
    const std::array<s32, 4> Moves[] = {{0, 0, 0, -1},      {0, 0, 0, -40},    {3, 3, -3, -3},
                                        {40, 40, -40, -40}, {200, 0, 0, -300}, {0, 300, -200, 0}};
    for (const std::array<s32, 4>& moves : Moves)
    {
        SCOPED_TRACE(::testing::Message()
                     << "moves " << moves[0] << " " << moves[1] << " " << moves[2] << " " << moves[3]);
        Bytes font = intact;
        MoveBoxOf(&font, 'A', moves);
        CheckRun run = CheckAndBake(font);
        ASSERT_TRUE(IsSound(run.Check, 'A'));
        StbCoverage cut = CoverageWithStb(font.data(), run.Check, 'A');
        ASSERT_GT(cut.Width * cut.Height, 0);
        s32 inked = 0;
        for (s32 y = 0; y < cut.Height; ++y)
        {
            for (s32 x = 0; x < cut.Width; ++x)
            {
                s32 wholeX = cut.X0 + x - whole.X0;
                s32 wholeY = cut.Y0 + y - whole.Y0;
                ASSERT_TRUE(wholeX >= 0 && wholeX < whole.Width && wholeY >= 0 && wholeY < whole.Height);
                s32 expected = whole.Pixels[(u32)(wholeY * whole.Width + wholeX)];
                s32 got = cut.Pixels[(u32)(y * cut.Width + x)];
                EXPECT_EQ(got, expected) << "pixel " << x << ", " << y;
                inked += got != 0;
            }
        }
        EXPECT_GT(inked, 0);
    }
}
