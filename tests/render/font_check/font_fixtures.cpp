// Font bytes for the tests and the exactly sized check-and-bake run.
#include "font_fixtures.h"

#include "tests/support/test_file.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

Bytes ReadFontFile(const char* path) { return ReadTestFile(path); }

// The first byte is the high one, so bytes 01 02 read as 0x0102. A read past the end makes at()
// throw, which fails the test instead of returning stray memory.
u32 GetU16(const Bytes& bytes, u32 at) { return ((u32)bytes.at(at) << 8) | bytes.at(at + 1); }

u32 GetU32(const Bytes& bytes, u32 at) { return (GetU16(bytes, at) << 16) | GetU16(bytes, at + 2); }

void PutU16(Bytes* bytes, u32 at, u32 value)
{
    // The casts keep the low 16 bits only, so 0x1FFFF is stored as FF FF.
    bytes->at(at) = (u8)(value >> 8);
    bytes->at(at + 1) = (u8)value;
}

void PutU32(Bytes* bytes, u32 at, u32 value)
{
    PutU16(bytes, at, value >> 16);
    PutU16(bytes, at + 2, value & 0xFFFF);
}

TableSpan FindTableSpan(const Bytes& font, const char* tag)
{
    u32 count = GetU16(font, 4);
    for (u32 i = 0; i < count; ++i)
    {
        // A 12-byte header comes before 16-byte records, so record 2 starts at byte 44. In a
        // record the tag is at 0, the offset at 8 and the length at 12.
        u32 entry = 12 + 16 * i;
        if (memcmp(&font.at(entry), tag, 4) == 0)
        {
            return {GetU32(font, entry + 8), GetU32(font, entry + 12)};
        }
    }
    return {0, 0};
}

CheckRun CheckAndBake(const Bytes& bytes, u32 size)
{
    // Exactly sized, so that AddressSanitizer sees the first byte past the end.
    u8* copy = (u8*)malloc(size);
    // An empty vector's data() may be null, which memcpy must not be given even for 0 bytes.
    if (size)
    {
        memcpy(copy, bytes.data(), size);
    }
    CheckRun run = {};
    run.Check = CheckFontFile(copy, size);
    run.Bake = BakeWithStb(copy, size, run.Check);
    // Check and bake both read the copy, so it is freed only after both have run.
    free(copy);
    if (run.Check.Accepted)
    {
        EXPECT_TRUE(run.Bake.Initialised);
        EXPECT_EQ(run.Bake.Offset, run.Check.FontOffset);
        EXPECT_EQ(run.Bake.GlyphsBaked, SoundGlyphCount(run.Check));
        EXPECT_LE(run.Bake.LargestSide, (s32)FontCheckMaxGlyphPixels);
    }
    return run;
}

CheckRun CheckAndBake(const Bytes& bytes) { return CheckAndBake(bytes, (u32)bytes.size()); }

u32 SoundGlyphCount(const FontCheck& check)
{
    u32 count = 0;
    for (u32 i = 0; i < FontCharacterCount; ++i)
    {
        // Any non-zero mark counts once, whatever its value.
        count += check.GlyphSound[i] ? 1 : 0;
    }
    return count;
}

b32 IsSound(const FontCheck& check, char character) { return check.GlyphSound[character - FontFirstCharacter] != 0; }
