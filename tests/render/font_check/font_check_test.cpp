// The font check on intact, short, random, truncated and randomly damaged
// files: it never reads outside them, and whatever it accepts, stb sets up and
// bakes cleanly on the same exactly sized bytes.
#include "font_fixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <string.h>

struct InstalledFont
{
    const char* Name;
    const char* Path;
    const char* Package;
    std::vector<const char*> UsedTables; // every table the check and stb read
};

static const InstalledFont Fonts[] = {
    {"TrueType", TRUETYPE_FONT_PATH, "fonts-dejavu-core", {"cmap", "head", "hhea", "hmtx", "loca", "glyf", "maxp"}},
    {"Cff", CFF_FONT_PATH, "fonts-urw-base35", {"cmap", "head", "hhea", "hmtx", "CFF ", "maxp"}},
};

#define LOAD_FONT_OR_SKIP(bytes, font)                                                                                 \
    Bytes bytes = ReadFontFile((font).Path);                                                                           \
    if (bytes.empty())                                                                                                 \
    {                                                                                                                  \
        GTEST_SKIP() << (font).Path << " is missing (package " << (font).Package << ")";                               \
    }

class InstalledFontTest : public ::testing::TestWithParam<InstalledFont>
{
};

// Test names show the font's name, not its bytes.
static void PrintTo(const InstalledFont& font, std::ostream* out) { *out << font.Name; }

INSTANTIATE_TEST_SUITE_P(Fonts, InstalledFontTest, ::testing::ValuesIn(Fonts),
                         [](const ::testing::TestParamInfo<InstalledFont>& info) { return info.param.Name; });

TEST_P(InstalledFontTest, IntactFontIsAcceptedWithEveryGlyph)
{
    LOAD_FONT_OR_SKIP(font, GetParam());
    CheckRun run = CheckAndBake(font);
    EXPECT_TRUE(run.Check.Accepted);
    EXPECT_EQ(run.Check.FontOffset, 0);
    EXPECT_EQ(SoundGlyphCount(run.Check), (u32)FontCharacterCount);
    // Every glyph but the space leaves ink.
    EXPECT_EQ(run.Bake.GlyphsWithCoverage, (u32)FontCharacterCount - 1);
}

TEST_P(InstalledFontTest, TruncatedFontIsRefusedUntilEveryTableItReadsIsWhole)
{
    LOAD_FONT_OR_SKIP(font, GetParam());
    u32 usedEnd = 0;
    for (const char* tag : GetParam().UsedTables)
    {
        TableSpan table = FindTableSpan(font, tag);
        ASSERT_NE(table.Offset, 0u) << tag;
        usedEnd = std::max(usedEnd, table.Offset + table.Length);
    }
    // Cuts at the header, the directory, and the start, middle and end of
    // every table.
    u32 tableCount = GetU16(font, 4);
    std::vector<u32> cuts = {12,          13,      12 + 16 * tableCount - 1, 12 + 16 * tableCount,
                             usedEnd - 1, usedEnd, (u32)font.size() - 1};
    for (u32 i = 0; i < tableCount; ++i)
    {
        u32 offset = GetU32(font, 12 + 16 * i + 8);
        u32 length = GetU32(font, 12 + 16 * i + 12);
        for (u32 cut : {offset, offset + 1, offset + length / 2, offset + length - 1, offset + length})
        {
            cuts.push_back(cut);
        }
    }
    for (u32 cut : cuts)
    {
        if (cut > font.size())
        {
            continue;
        }
        CheckRun run = CheckAndBake(font, cut);
        EXPECT_EQ(run.Check.Accepted, cut >= usedEnd ? 1 : 0) << "cut at " << cut;
        if (run.Check.Accepted)
        {
            EXPECT_EQ(SoundGlyphCount(run.Check), (u32)FontCharacterCount) << "cut at " << cut;
        }
    }
}

// Byte flips in the tables the check reads, weighted towards the printable
// glyphs' own data: the check must stay inside, and stb must run cleanly on
// whatever it lets through.
TEST_P(InstalledFontTest, RandomByteFlipsNeverLeadOutsideTheFile)
{
    LOAD_FONT_OR_SKIP(font, GetParam());
    std::vector<TableSpan> targets;
    for (const char* tag : GetParam().UsedTables)
    {
        TableSpan table = FindTableSpan(font, tag);
        if (strcmp(tag, "glyf") == 0 || strcmp(tag, "CFF ") == 0)
        {
            // The outline table's head (CFF header, names, top dict, strings)
            // and the printable glyphs' outlines.
            targets.push_back({table.Offset, std::min(table.Length, 2048u)});
            for (s32 c = FontFirstCharacter; c <= FontLastCharacter; ++c)
            {
                s32 glyph = GlyphIndexOf(font.data(), c);
                u32 start, end;
                if (tag[0] == 'g') GlyphDataSpan(font.data(), glyph, &start, &end);
                else CharstringSpan(font.data(), glyph, &start, &end);
                if (end > start)
                {
                    targets.push_back({start, end - start});
                }
            }
            continue;
        }
        targets.push_back(table);
    }

    std::mt19937 random(20240611);
    u32 accepted = 0, partlySound = 0;
    for (u32 round = 0; round < 400; ++round)
    {
        Bytes damaged = font;
        u32 flips = 1 + random() % 8;
        for (u32 k = 0; k < flips; ++k)
        {
            TableSpan target = targets[random() % targets.size()];
            u32 at = target.Offset + random() % target.Length;
            damaged[at] = (random() % 2) ? (u8)random() : (u8)(damaged[at] ^ (1u << (random() % 8)));
        }
        CheckRun run = CheckAndBake(damaged);
        if (run.Check.Accepted)
        {
            accepted += 1;
            u32 sound = SoundGlyphCount(run.Check);
            partlySound += (sound > 0 && sound < (u32)FontCharacterCount) ? 1 : 0;
        }
        if (HasFailure())
        {
            FAIL() << "round " << round;
        }
    }
    // The loop must reach both outcomes, or it tests nothing.
    EXPECT_GT(accepted, 0u);
    EXPECT_GT(partlySound, 0u);
    RecordProperty("accepted", (int)accepted);
    RecordProperty("partly_sound", (int)partlySound);
}

TEST(FontCheck, ShortFilesAreRefused)
{
    Bytes font = ReadFontFile(TRUETYPE_FONT_PATH);
    ASSERT_FALSE(font.empty()) << TRUETYPE_FONT_PATH << " is missing (package fonts-dejavu-core)";
    EXPECT_FALSE(CheckFontFile(nullptr, 0).Accepted);
    EXPECT_FALSE(CheckFontFile(nullptr, 100).Accepted);
    // Every prefix up to a header with its directory cut off.
    for (u32 size = 0; size <= 12 + 16; ++size)
    {
        EXPECT_FALSE(CheckAndBake(font, size).Check.Accepted) << size << " bytes";
    }
}

TEST(FontCheck, RandomBytesAreRefused)
{
    std::mt19937 random(7);
    static const char* Openings[] = {"", "\x00\x01\x00\x00", "OTTO", "true", "ttcf\x00\x01\x00\x00\x00\x00\x00\x01"};
    static const u32 OpeningLengths[] = {0, 4, 4, 4, 12};
    for (u32 size : {12u, 100u, 4096u, 65536u})
    {
        for (u32 o = 0; o < ArrayCount(Openings); ++o)
        {
            Bytes bytes(size);
            for (u8& b : bytes)
            {
                b = (u8)random();
            }
            memcpy(bytes.data(), Openings[o], OpeningLengths[o]);
            EXPECT_FALSE(CheckAndBake(bytes).Check.Accepted) << size << " bytes, opening " << o;
        }
    }
}

// A collection holding the TrueType font: the check follows its first entry.
static Bytes MakeCollection(const Bytes& font, u32 version, u32 fontCount, u32 firstOffset)
{
    Bytes collection(16);
    memcpy(collection.data(), "ttcf", 4);
    PutU32(&collection, 4, version);
    PutU32(&collection, 8, fontCount);
    PutU32(&collection, 12, firstOffset);
    collection.insert(collection.end(), font.begin(), font.end());
    // Table offsets count from the start of the collection.
    for (u32 i = 0; i < GetU16(font, 4); ++i)
    {
        u32 entry = 16 + 12 + 16 * i + 8;
        PutU32(&collection, entry, GetU32(collection, entry) + 16);
    }
    return collection;
}

TEST(FontCheck, CollectionIsCheckedAtItsFirstFont)
{
    Bytes font = ReadFontFile(TRUETYPE_FONT_PATH);
    ASSERT_FALSE(font.empty()) << TRUETYPE_FONT_PATH << " is missing (package fonts-dejavu-core)";

    CheckRun run = CheckAndBake(MakeCollection(font, 0x00010000, 1, 16));
    EXPECT_TRUE(run.Check.Accepted);
    EXPECT_EQ(run.Check.FontOffset, 16);
    EXPECT_EQ(SoundGlyphCount(run.Check), (u32)FontCharacterCount);

    struct BadCollection
    {
        u32 Version, FontCount, FirstOffset;
    };
    const BadCollection Cases[] = {
        {0x00030000, 1, 16},                   // unknown version
        {0x00020000, 0, 16},                   // no fonts
        {0x00010000, 1, 0x80000010},           // offset that stb turns negative
        {0x00010000, 1, (u32)font.size() + 8}, // offset past the end
        {0x00010000, 1, 20},                   // no font header there
    };
    for (const BadCollection& c : Cases)
    {
        EXPECT_FALSE(CheckAndBake(MakeCollection(font, c.Version, c.FontCount, c.FirstOffset)).Check.Accepted)
            << std::hex << c.Version << " " << c.FontCount << " " << c.FirstOffset;
    }
}
