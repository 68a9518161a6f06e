// Character to glyph mapping, read exactly as stbtt_FindGlyphIndex reads it,
// with every address it computes checked against the cmap table.
#include "render/font_check/font_check_internal.h"

// stb asserts on formats other than 0, 4, 6, 12 and 13, so those are refused,
// as is a subtable whose header does not lie in cmap.
b32 CheckCmapSubtable(const CheckedFont& font)
{
    // Reads are confined to cmap, not to the subtable's own stated length. The offsets are 64-bit
    // so that adding to map can't wrap.
    SpanReader reader = {font.Data, font.Cmap, true};
    u64 map = font.IndexMap;
    u32 format = ReadU16(&reader, map);
    if (!reader.Ok)
    {
        return false;
    }
    switch (format)
    {
    // These sizes cover the fixed header of each format; the arrays behind it are checked as
    // FindGlyphIndexChecked reads them.
    case 0: return SpanHolds(&reader, map, 6);
    case 6: return SpanHolds(&reader, map, 10);
    case 4: return SpanHolds(&reader, map, 14);
    case 12:
    case 13:
    {
        // The group search multiplies in int: all groups must lie in cmap.
        u64 groupCount = ReadU32(&reader, map + 12);
        return reader.Ok && SpanHolds(&reader, map, 16 + 12 * groupCount);
    }
    default: return false;
    }
}

// The header stores byte counts, hence the halving. With 4 segments the ends begin at 14, the
// starts at 24 after a 2-byte pad, the deltas at 32 and the range offsets at 40.
static s32 FindInSegments(SpanReader* reader, u32 indexMap, s32 codepoint)
{
    u16 segCount = (u16)(ReadU16(reader, (u64)indexMap + 6) >> 1);
    u16 searchRange = (u16)(ReadU16(reader, (u64)indexMap + 8) >> 1);
    u16 entrySelector = (u16)ReadU16(reader, (u64)indexMap + 10);
    u16 rangeShift = (u16)(ReadU16(reader, (u64)indexMap + 12) >> 1);
    u32 endCount = indexMap + 14;
    u32 search = endCount;
    if (codepoint > 0xFFFF)
    {
        return 0;
    }
    if (codepoint >= (s32)ReadU16(reader, (u64)search + rangeShift * 2u))
    {
        search += rangeShift * 2u;
    }
    search -= 2;
    // The search steps by the file's own searchRange and entrySelector, as stb does. Bisecting by
    // segCount could visit other addresses than stb when those fields disagree.
    while (entrySelector && reader->Ok)
    {
        searchRange >>= 1;
        u32 end = ReadU16(reader, (u64)search + searchRange * 2u);
        if (codepoint > (s32)end)
        {
            search += searchRange * 2u;
        }
        --entrySelector;
    }
    search += 2;

    u64 item = (u16)((search - endCount) >> 1);
    u64 arrays = (u64)indexMap + 14;
    s32 start = (s32)ReadU16(reader, arrays + segCount * 2u + 2 + 2 * item);
    s32 last = (s32)ReadU16(reader, (u64)endCount + 2 * item);
    if (codepoint < start || codepoint > last)
    {
        return 0;
    }
    u64 rangeOffsetAt = arrays + segCount * 6u + 2 + 2 * item;
    u32 offset = ReadU16(reader, rangeOffsetAt);
    if (offset == 0)
    {
        // The sum wraps at 16 bits: codepoint 65 with delta -29 gives glyph 36.
        return (u16)(codepoint + ReadS16(reader, arrays + segCount * 4u + 2 + 2 * item));
    }
    // The range offset counts from the place it is stored at. For codepoint 67 in a segment
    // starting at 65, the glyph is 4 bytes past that target, and it is returned without the delta.
    return (s32)ReadU16(reader, offset + (u64)(codepoint - start) * 2 + rangeOffsetAt);
}

static s32 FindInGroups(SpanReader* reader, u32 indexMap, u32 format, s32 codepoint)
{
    u32 groupCount = ReadU32(reader, (u64)indexMap + 12);
    s32 low = 0;
    // Fits an s32 because CheckCmapSubtable has already required 12 bytes in cmap for each group.
    s32 high = (s32)groupCount;
    while (low < high && reader->Ok)
    {
        s32 mid = low + ((high - low) >> 1);
        u64 group = (u64)indexMap + 16 + (u64)mid * 12;
        u32 startChar = ReadU32(reader, group);
        u32 endChar = ReadU32(reader, group + 4);
        if ((u32)codepoint < startChar)
        {
            high = mid;
        }
        else if ((u32)codepoint > endChar)
        {
            low = mid + 1;
        }
        else
        {
            u32 startGlyph = ReadU32(reader, group + 8);
            // Format 12 numbers glyphs on from the group's first, format 13 gives the group one
            // glyph: start 32 with glyph 3 maps codepoint 65 to 36 or to 3.
            return format == 12 ? (s32)(startGlyph + (u32)codepoint - startChar) : (s32)startGlyph;
        }
    }
    return 0;
}

// Glyph 0 with a true result means the character isn't mapped. On a failed read glyphIndex may
// still have been written, so test the result first.
b32 FindGlyphIndexChecked(const CheckedFont& font, s32 codepoint, s32* glyphIndex)
{
    SpanReader reader = {font.Data, font.Cmap, true};
    u32 map = font.IndexMap;
    u32 format = ReadU16(&reader, map);
    s32 glyph = 0;
    if (format == 0)
    {
        s32 bytes = (s32)ReadU16(&reader, (u64)map + 2);
        // The stored length includes the 6-byte header: 262 means 256 entries.
        if (codepoint < bytes - 6)
        {
            glyph = (s32)ReadU8(&reader, (u64)map + 6 + (u64)codepoint);
        }
    }
    else if (format == 6)
    {
        u32 first = ReadU16(&reader, (u64)map + 6);
        u32 count = ReadU16(&reader, (u64)map + 8);
        if ((u32)codepoint >= first && (u32)codepoint < first + count)
        {
            glyph = (s32)ReadU16(&reader, (u64)map + 10 + ((u64)codepoint - first) * 2);
        }
    }
    else if (format == 4)
    {
        glyph = FindInSegments(&reader, map, codepoint);
    }
    else if (format == 12 || format == 13)
    {
        glyph = FindInGroups(&reader, map, format, codepoint);
    }
    else
    {
        return false;
    }
    *glyphIndex = glyph;
    return reader.Ok;
}
