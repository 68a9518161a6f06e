// Fonts for tests: the build's default font (the file the program reads as
// its own) and a bake of a font file as the program does it at start-up.
#pragma once

#include "foundation/arena.h"
#include "render/font.h"

#include <vector>

// The build's default font, or "" when the build found none.
const char* DefaultFontPath();

// A font file read whole, checked, set up and baked at 14 pixels into 512 by
// 512 texels, as the program does it. Baked is false when the file is missing
// or refused. The arenas are the test's own, so that it can give them back.
struct TestFont
{
    b32 Baked = 0;
    std::vector<u8> Bytes;
    FontAtlas Atlas = {};
    MemoryArena Permanent = {};
    MemoryArena Scratch = {};
};

bool BakeTestFont(TestFont* font, const char* path = DefaultFontPath());
void FreeTestFont(TestFont* font);
