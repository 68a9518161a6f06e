// Font bytes for the tests: the installed fonts, big-endian edits and table
// look-ups, and the check followed by stb on an exactly sized copy.
#pragma once

#include "render/font_check/font_check.h"
#include "stb_probe.h"

#include <vector>

// fonts-dejavu-core (TrueType outlines) and fonts-urw-base35 (CFF outlines).
#define TRUETYPE_FONT_PATH "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#define CFF_FONT_PATH "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"

typedef std::vector<u8> Bytes;

Bytes ReadFontFile(const char* path); // empty when the file is missing

u32 GetU16(const Bytes& bytes, u32 at);
u32 GetU32(const Bytes& bytes, u32 at);
void PutU16(Bytes* bytes, u32 at, u32 value);
void PutU32(Bytes* bytes, u32 at, u32 value);

struct TableSpan
{
    u32 Offset;
    u32 Length;
};

// The directory entry of a table in a font that starts at byte 0; {0, 0}
// when there is none.
TableSpan FindTableSpan(const Bytes& font, const char* tag);

struct CheckRun
{
    FontCheck Check;
    StbBake Bake;
};

// The check on an exactly sized heap copy of the first `size` bytes, then the
// stb set-up and bake on the same copy. Where the check accepts, stb must
// accept too, at the same offset, and every baked box must be within limits.
CheckRun CheckAndBake(const Bytes& bytes, u32 size);
CheckRun CheckAndBake(const Bytes& bytes);

u32 SoundGlyphCount(const FontCheck& check);
b32 IsSound(const FontCheck& check, char character);
