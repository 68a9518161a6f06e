// The text side of reading a sculpture file: where a byte offset lies (line
// and column), the first byte that is not UTF-8, and text from the file made
// safe for one line of a terminal.
#pragma once

#include "foundation/base.h"

// 1-based line and column of the byte at `offset` (at most `size`). Columns
// count characters, as editors do; a byte-order mark counts for nothing.
void PlaceOfOffset(const u8* bytes, u32 size, u32 offset, s32* line, s32* column);

// False, with the offset of the first offending byte, when the bytes are not
// UTF-8 text: an ill-formed sequence, an overlong form, a surrogate, a code
// point past U+10FFFF, or a zero byte (which no JSON text holds).
b32 IsUtf8Text(const u8* bytes, u32 size, u32* badOffset);

// Copies up to `size` - 1 bytes of `text` into `out`, cut at a character's
// edge, with every control character turned into '?'; then the zero.
// `text` is UTF-8. Returns true when all of it fitted.
b32 CopyPrintableText(char* out, u32 size, const char* text, u32 length);
