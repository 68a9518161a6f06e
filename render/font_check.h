// stb_truetype trusts its input. Before a font file is handed to it, this
// check walks every structure that the font set-up and the bake will read and
// decides which of the 95 printable glyphs can be baked without reading
// outside the file's bytes.
#pragma once

#include "foundation/base.h"

enum
{
    FontFirstCharacter = 32,
    FontLastCharacter = 126,
    FontCharacterCount = 95
};

struct FontCheck
{
    b32 Accepted;                        // the font set-up may run on these bytes
    s32 FontOffset;                      // offset of the first font in the file
    u8 GlyphSound[FontCharacterCount];   // non-zero: character 32 + i may be baked
};

FontCheck CheckFontFile(const u8* data, u32 size);
