// Coverage-guided fuzz target for the font check: any bytes go through
// CheckFontFile, and where it accepts, the program's own stb_truetype calls
// run on the same exactly sized copy, with stb's assertions on. A read outside
// the copy, undefined behaviour in stb, a failed assertion, or a box larger
// than the check promised stops the run. Not part of the CMake build; see
// tools/fuzz/README.md for the build and run commands.
#include "render/font_check.h"

#include <stdlib.h>
#include <string.h>

#define STBTT_assert(x) ((x) ? (void)0 : abort())
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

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
    int offset = stbtt_GetFontOffsetForIndex(data, 0);
    Require(offset == check.FontOffset);
    stbtt_fontinfo info;
    Require(stbtt_InitFont(&info, data, check.FontOffset) != 0);
    float scale = stbtt_ScaleForPixelHeight(&info, (float)FontCheckPixelHeight);
    int ascent, descent, lineGap;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    for (int i = 0; i < FontCharacterCount; ++i)
    {
        if (!check.GlyphSound[i])
        {
            continue;
        }
        int codepoint = FontFirstCharacter + i;
        int advance, bearing, x0, y0, x1, y1;
        stbtt_GetCodepointHMetrics(&info, codepoint, &advance, &bearing);
        stbtt_GetCodepointBitmapBoxSubpixel(&info, codepoint, scale, scale, 0.0f, 0.0f, &x0, &y0, &x1, &y1);
        long width = (long)x1 - x0;
        long height = (long)y1 - y0;
        Require(width >= 0 && height >= 0 && width <= FontCheckMaxGlyphPixels && height <= FontCheckMaxGlyphPixels);
        // Exactly sized; AddressSanitizer's malloc(0) is a real, empty block.
        unsigned char* bitmap = (unsigned char*)malloc((size_t)(width * height));
        stbtt_MakeCodepointBitmapSubpixel(&info, bitmap, (int)width, (int)height, (int)width, scale, scale, 0.0f, 0.0f,
                                          codepoint);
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
