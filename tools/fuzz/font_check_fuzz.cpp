// Coverage-guided fuzz target for the font check: any bytes go through
// CheckFontFile, and where it accepts, the program's own stb_truetype calls
// (render/font_check/font_face.h) run on the same exactly sized copy, with
// stb compiled in, instrumented and with its assertions on. A read outside
// the copy, undefined behaviour in stb, a failed assertion, stb disagreeing
// with the check, or a box larger than the check promised stops the run.
// Built with LUMARIND_FUZZ; see tools/fuzz/README.md.
#include "render/font_check/font_face.h"

#include <stdlib.h>
#include <string.h>

// The check's promises that stb's answers can be held against.
static void Require(bool holds)
{
    if (!holds)
    {
        abort();
    }
}

static void BakeSoundGlyphs(const unsigned char* data, const FontCheck& check)
{
    FontFace face;
    Require(OpenFontFace(data, check, &face));
    FontFaceMetrics metrics = GetFontFaceMetrics(&face, (f32)check.PixelHeight);
    for (int i = 0; i < FontCharacterCount; ++i)
    {
        if (!check.GlyphSound[i])
        {
            continue;
        }
        int codepoint = FontFirstCharacter + i;
        FontGlyphBox box = GetFontGlyphBox(&face, codepoint, metrics.Scale);
        long width = (long)box.X1 - box.X0;
        long height = (long)box.Y1 - box.Y0;
        Require(width >= 0 && height >= 0 && width <= FontCheckMaxGlyphPixels && height <= FontCheckMaxGlyphPixels);
        // Exactly sized; AddressSanitizer's malloc(0) is a real, empty block.
        unsigned char* bitmap = (unsigned char*)malloc((size_t)(width * height));
        memset(bitmap, 0, (size_t)(width * height));
        RasteriseFontGlyph(&face, codepoint, metrics.Scale, box, bitmap);
        free(bitmap);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > 0x7FFFFFFF)
    {
        return 0;
    }
    // Exactly sized, so that AddressSanitizer sees the first byte past the end.
    unsigned char* copy = (unsigned char*)malloc(size ? size : 1);
    memcpy(copy, bytes, size);
    FontCheck check = CheckFontFile(size ? copy : nullptr, (u32)size);
    if (check.Accepted)
    {
        BakeSoundGlyphs(copy, check);
    }
    free(copy);
    return 0;
}
