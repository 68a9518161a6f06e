// Fonts for tests (see test_font.h).
#include "tests/support/test_font.h"

#include "tests/support/test_file.h"

#include <stdlib.h>

#ifndef LUMARIND_TEST_FONT
// Bakes a font file into arenas that the TestFont owns, so each bake is paired with FreeTestFont.
#define LUMARIND_TEST_FONT ""
#endif

const char* DefaultFontPath() { return LUMARIND_TEST_FONT; }

bool BakeTestFont(TestFont* font, const char* path)
{
    // Releases an earlier bake's arenas before they are overwritten; a fresh TestFont has null
    // bases, which free ignores.
    FreeTestFont(font);
    font->Bytes = ReadTestFile(path);
    // A return here or at the face check leaves Baked 0 and both arenas unallocated.
    if (font->Bytes.empty()) return false;
    FontCheck check = CheckFontFile(font->Bytes.data(), (u32)font->Bytes.size());
    FontFace face;
    if (!OpenFontFace(font->Bytes.data(), check, &face)) return false;
    InitMemoryArena(&font->Permanent, 4u << 20);
    InitMemoryArena(&font->Scratch, 4u << 20);
    font->Atlas = BakeFontAtlas(&face, 512, &font->Permanent, &font->Scratch, check);
    font->Baked = 1;
    return true;
}

void FreeTestFont(TestFont* font)
{
    free(font->Permanent.Base);
    free(font->Scratch.Base);
    *font = {};
}
