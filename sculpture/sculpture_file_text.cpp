// Lines, columns and UTF-8 for the sculpture file's problems.
#include "sculpture/sculpture_file_text.h"

static b32 IsContinuation(u8 byte) { return (byte & 0xC0) == 0x80; }

static b32 StartsWithByteOrderMark(const u8* bytes, u32 size)
{
    return size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
}

void PlaceOfOffset(const u8* bytes, u32 size, u32 offset, s32* line, s32* column)
{
    if (offset > size) offset = size;
    u32 lineStart = StartsWithByteOrderMark(bytes, size) && offset >= 3 ? 3 : 0;
    s32 lines = 1;
    for (u32 i = lineStart; i < offset; i += 1)
    {
        if (bytes[i] != '\n') continue;
        lines += 1;
        lineStart = i + 1;
    }
    s32 characters = 0;
    for (u32 i = lineStart; i < offset; i += 1) characters += !IsContinuation(bytes[i]);
    *line = lines;
    *column = characters + 1;
}

// The length of the UTF-8 sequence at `bytes` (at most `left` bytes there),
// or 0 when it is not a well-formed one.
static u32 SequenceLength(const u8* bytes, u32 left)
{
    u8 lead = bytes[0];
    if (lead >= 0x01 && lead <= 0x7F) return 1;
    u32 length = 0;
    u8 low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        if (lead == 0xE0) low = 0xA0;  // no overlong forms
        if (lead == 0xED) high = 0x9F; // no surrogates
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F; // nothing past U+10FFFF
    }
    if (length == 0 || length > left) return 0;
    if (bytes[1] < low || bytes[1] > high) return 0;
    for (u32 i = 2; i < length; i += 1)
        if (!IsContinuation(bytes[i])) return 0;
    return length;
}

b32 IsUtf8Text(const u8* bytes, u32 size, u32* badOffset)
{
    u32 i = 0;
    while (i < size)
    {
        // Plain ASCII, the bulk of any file, one byte at a time without the table.
        if (bytes[i] >= 0x01 && bytes[i] <= 0x7F)
        {
            i += 1;
            continue;
        }
        u32 length = SequenceLength(bytes + i, size - i);
        if (length == 0)
        {
            *badOffset = i;
            return false;
        }
        i += length;
    }
    return true;
}

b32 CopyPrintableText(char* out, u32 size, const char* text, u32 length)
{
    if (size == 0) return length == 0;
    u32 used = 0;
    u32 i = 0;
    while (i < length)
    {
        u8 byte = (u8)text[i];
        u32 sequence = SequenceLength((const u8*)text + i, length - i);
        if (sequence == 0) sequence = 1; // not expected: the file was checked
        if (used + sequence > size - 1) break;
        b32 control = byte < 0x20 || byte == 0x7F || (byte == 0xC2 && sequence == 2 && (u8)text[i + 1] < 0xA0);
        if (control || byte == 0) out[used++] = '?';
        else
        {
            for (u32 k = 0; k < sequence; k += 1) out[used++] = text[i + k];
        }
        i += sequence;
    }
    out[used] = 0;
    return i == length;
}
