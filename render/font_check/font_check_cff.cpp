// CFF outlines: stb_truetype's CFF set-up and its Type 2 charstring
// interpreter, replayed step for step on buffers whose every byte is checked
// against the CFF table. stb gives its CFF buffer a length of 512 MiB, so its
// own bounds protect nothing; its assertions (bad offset sizes, seeks out of
// range, missing font dicts) would stop the program, so they refuse here.
#include "render/font_check/font_check_internal.h"

#include <math.h>

// State shared by the reads of one replay. Ok goes from true to false and is not set back, so
// callers run a chain of reads and test it once at the end. Data and Limit are measured from the
// start of the file, as Base + Cursor is.
struct CffReader
{
    const u8* Data;
    u64 Limit; // end of the CFF table
    b32 Ok;
    u32 Steps; // charstring steps run so far
};

// Reads from it return 0 and leave Ok alone, because its cursor is already at its size. An empty
// result therefore means "absent", and the caller decides whether that is damage.
static const CffBuffer EmptyBuffer = {0, 0, 0};

// A failed read or assertion ends the buffer too, so that every loop of the
// replay stops as soon as something is wrong.
static void Fail(CffReader* reader, CffBuffer* b)
{
    reader->Ok = false;
    b->Cursor = b->Size;
}

// Callers compute in s64 first, so a result that would overflow stb's int is seen here instead of
// wrapping.
static b32 FitsInt(s64 value) { return value >= INT32_MIN && value <= INT32_MAX; }

// The two ends differ. Past the buffer's own size, stb returns 0 as well, so that is no failure;
// past the CFF table, stb would really read the byte, so that refuses the font or glyph.
static u32 Peek8(CffReader* reader, CffBuffer* b)
{
    if (b->Cursor >= b->Size)
    {
        return 0;
    }
    u64 at = (u64)(b->Base + b->Cursor);
    if (at >= reader->Limit)
    {
        Fail(reader, b);
        return 0;
    }
    return reader->Data[at];
}

// A read that fails leaves the cursor at the end, so nothing more is taken.
static u32 Get8(CffReader* reader, CffBuffer* b)
{
    u32 byte = Peek8(reader, b);
    if (b->Cursor < b->Size) ++b->Cursor;
    return byte;
}

// An offset equal to the size is allowed, as in stb: it puts the cursor at the end. The offset is
// s64 so that sums are tested before they are narrowed.
static void Seek(CffReader* reader, CffBuffer* b, s64 offset)
{
    if (offset > b->Size || offset < 0)
    {
        Fail(reader, b);
        return;
    }
    b->Cursor = (s32)offset;
}

// The count may be negative: RunCharstring steps back one byte to read a number again from its
// first byte.
static void Skip(CffReader* reader, CffBuffer* b, s64 count) { Seek(reader, b, (s64)b->Cursor + count); }

// Big-endian, 1 to 4 bytes: 0x01 0x2C gives 1 * 256 + 44 = 300. stb asserts on other widths, so
// they fail here.
static u32 GetN(CffReader* reader, CffBuffer* b, u32 n)
{
    if (n < 1 || n > 4)
    {
        Fail(reader, b);
        return 0;
    }
    u32 v = 0;
    for (u32 i = 0; i < n; ++i)
    {
        v = (v << 8) | Get8(reader, b);
    }
    return v;
}

// Bounds that don't fit give the empty buffer without clearing Ok, which is stb's behaviour too.
// Comparing size with b->Size - offset avoids a sum that could overflow.
static CffBuffer Range(const CffBuffer* b, s64 offset, s64 size)
{
    if (offset < 0 || size < 0 || offset > b->Size || size > b->Size - offset)
    {
        return EmptyBuffer;
    }
    CffBuffer r = {b->Base + offset, (s32)size, 0};
    return r;
}

// Returns the whole index, count included, and leaves b's cursor just past it, which is how
// CheckCffSetUp walks from one index to the next. An index with count 0 is its two count bytes
// alone.
static CffBuffer GetIndex(CffReader* reader, CffBuffer* b)
{
    s32 start = b->Cursor;
    u32 count = GetN(reader, b, 2);
    if (count)
    {
        u32 offsetSize = Get8(reader, b);
        if (offsetSize < 1 || offsetSize > 4)
        {
            Fail(reader, b);
            return EmptyBuffer;
        }
        // There are count + 1 offsets, so this lands on the last one. Offsets count from 1, so the
        // last less 1 is the data length. With count 2, offset size 1 and last offset 8, the
        // cursor goes 3, 5, 6 and then 13, the size of the index.
        Skip(reader, b, (s64)offsetSize * count);
        Skip(reader, b, (s32)(GetN(reader, b, offsetSize) - 1));
    }
    return Range(b, start, b->Cursor - start);
}

// Negative values come back wrapped in u32. The 28 form is not sign-extended: 0xFFFF gives 65535,
// and a caller that wants a signed 16-bit number must cast it.
static u32 CffInt(CffReader* reader, CffBuffer* b)
{
    u32 b0 = Get8(reader, b);
    if (b0 >= 32 && b0 <= 246)
    {
        // 32 to 246 stand for -107 to 107.
        return b0 - 139;
    }
    if (b0 >= 247 && b0 <= 250)
    {
        // Two bytes cover 108 to 1131: 250 followed by 255 gives 3 * 256 + 255 + 108. The next
        // form mirrors this for -108 to -1131.
        return (b0 - 247) * 256 + Get8(reader, b) + 108;
    }
    if (b0 >= 251 && b0 <= 254)
    {
        return 0u - (b0 - 251) * 256 - Get8(reader, b) - 108;
    }
    if (b0 == 28)
    {
        return GetN(reader, b, 2);
    }
    if (b0 == 29)
    {
        return GetN(reader, b, 4);
    }
    Fail(reader, b);
    return 0;
}

// Byte 30 starts a real number, packed two digits to a byte and ended by a nibble of 0xF. For
// integers CffInt is run just to move the cursor; its value is dropped.
static void SkipOperand(CffReader* reader, CffBuffer* b)
{
    if (Peek8(reader, b) == 30)
    {
        Skip(reader, b, 1);
        while (b->Cursor < b->Size)
        {
            u32 v = Get8(reader, b);
            if ((v & 0xF) == 0xF || (v >> 4) == 0xF)
            {
                break;
            }
        }
    }
    else
    {
        CffInt(reader, b);
    }
}

// In a dict the operands stand before their operator, so the start of each run is kept until the
// operator is known. The range returned holds the operands without the operator; a missing key
// gives an empty one.
static CffBuffer DictGet(CffReader* reader, CffBuffer* b, u32 key)
{
    Seek(reader, b, 0);
    while (b->Cursor < b->Size)
    {
        s32 start = b->Cursor;
        // Bytes from 28 up begin operands, lower ones are operators. At the end of the buffer
        // Peek8 gives 0, which ends this loop too.
        while (Peek8(reader, b) >= 28)
        {
            SkipOperand(reader, b);
        }
        s32 end = b->Cursor;
        u32 op = Get8(reader, b);
        if (op == 12)
        {
            // Two-byte operators are keyed as 0x100 plus their second byte, so 12 36 is looked up
            // as 0x100 | 36.
            op = Get8(reader, b) | 0x100;
        }
        if (op == key)
        {
            return Range(b, start, end - start);
        }
    }
    return Range(b, 0, 0);
}

// Entries of out with no operand keep the value the caller put there, which is how the dict
// defaults work.
static void DictGetInts(CffReader* reader, CffBuffer* b, u32 key, u32 count, u32* out)
{
    CffBuffer operands = DictGet(reader, b, key);
    for (u32 i = 0; i < count && operands.Cursor < operands.Size; ++i)
    {
        out[i] = CffInt(reader, &operands);
    }
}

static u32 IndexCount(CffReader* reader, CffBuffer* b)
{
    Seek(reader, b, 0);
    return GetN(reader, b, 2);
}

// b is a copy, so the caller's cursor stays put. Item i lies between offsets i and i + 1; a pair
// that runs backwards gives a negative size and so an empty buffer from Range.
static CffBuffer IndexGet(CffReader* reader, CffBuffer b, s32 i)
{
    Seek(reader, &b, 0);
    s32 count = (s32)GetN(reader, &b, 2);
    u32 offsetSize = Get8(reader, &b);
    if (i < 0 || i >= count || offsetSize < 1 || offsetSize > 4)
    {
        Fail(reader, &b);
        return EmptyBuffer;
    }
    Skip(reader, &b, (s64)i * offsetSize);
    s32 start = (s32)GetN(reader, &b, offsetSize);
    s32 end = (s32)GetN(reader, &b, offsetSize);
    // stb adds and subtracts these in int.
    s64 offset = 2 + ((s64)count + 1) * offsetSize + start;
    // The offset above starts from 2 rather than 3 because stored offsets count from 1. With count
    // 2 and offset size 1, the first item has start 1 and lies at 2 + 3 + 1 = 6, right after the
    // count, the size byte and three offsets.
    s64 size = (s64)end - start;
    if (!FitsInt(offset) || !FitsInt(size))
    {
        reader->Ok = false;
        return EmptyBuffer;
    }
    return Range(&b, offset, size);
}

// Local subroutines hang off the private dict that fontDict names. A font without a private dict
// or without subroutines is valid, so both cases return empty and leave Ok alone.
static CffBuffer GetSubrs(CffReader* reader, CffBuffer cff, CffBuffer fontDict)
{
    u32 privateDict[2] = {0, 0}; // size, offset
    u32 subrsOffset = 0;
    DictGetInts(reader, &fontDict, 18, 2, privateDict);
    if (!privateDict[1] || !privateDict[0])
    {
        return EmptyBuffer;
    }
    CffBuffer dict = Range(&cff, (s32)privateDict[1], (s32)privateDict[0]);
    DictGetInts(reader, &dict, 19, 1, &subrsOffset);
    if (!subrsOffset)
    {
        return EmptyBuffer;
    }
    // The subroutine offset counts from the start of the private dict, not of the table, hence the
    // sum.
    Seek(reader, &cff, (s32)(privateDict[1] + subrsOffset));
    return GetIndex(reader, &cff);
}

// Fills font->Cff, which CheckCffGlyph reads, so this must have succeeded before any glyph is
// checked. The indexes follow each other without stored positions: each GetIndex call starts where
// the last one stopped, and their order can't change.
b32 CheckCffSetUp(CheckedFont* font, u32 cffOffset)
{
    CffReader reader = {font->Data, font->CffTable.End, true, 0};
    CffFont* cff = &font->Cff;
    cff->Table = {cffOffset, 512 * 1024 * 1024, 0};
    cff->FontDicts = EmptyBuffer;
    cff->FdSelect = EmptyBuffer;
    CffBuffer b = cff->Table;

    Skip(&reader, &b, 2);
    // The third header byte tells where the first index begins, counted from the start of the
    // table.
    Seek(&reader, &b, Get8(&reader, &b)); // header size
    GetIndex(&reader, &b);                // names
    CffBuffer topDictIndex = GetIndex(&reader, &b);
    CffBuffer topDict = IndexGet(&reader, topDictIndex, 0);
    GetIndex(&reader, &b); // strings
    cff->Gsubrs = GetIndex(&reader, &b);

    // These defaults hold when the top dict lacks the key: a missing charstring type means 2,
    // while a missing charstrings offset stays 0 and is refused below.
    u32 charstrings = 0, charstringType = 2, fdArray = 0, fdSelect = 0;
    DictGetInts(&reader, &topDict, 17, 1, &charstrings);
    DictGetInts(&reader, &topDict, 0x100 | 6, 1, &charstringType);
    DictGetInts(&reader, &topDict, 0x100 | 36, 1, &fdArray);
    DictGetInts(&reader, &topDict, 0x100 | 37, 1, &fdSelect);
    cff->Subrs = GetSubrs(&reader, b, topDict);
    if (!reader.Ok || charstringType != 2 || charstrings == 0)
    {
        return false;
    }
    // A font dict array marks a CID-keyed font, whose glyphs pick their private dict through the
    // select table; one without the other can't be used.
    if (fdArray)
    {
        if (!fdSelect)
        {
            return false;
        }
        Seek(&reader, &b, (s32)fdArray);
        cff->FontDicts = GetIndex(&reader, &b);
        // The length of the select table isn't stored, so the range runs to the nominal end of the
        // buffer. An offset beyond that makes the size negative and the range empty.
        cff->FdSelect = Range(&b, (s32)fdSelect, (s32)((u32)b.Size - fdSelect));
    }
    Seek(&reader, &b, (s32)charstrings);
    cff->Charstrings = GetIndex(&reader, &b);
    return reader.Ok;
}

//- Charstrings

// stb's bounds-tracking context (stbtt__csctx with bounds set).
struct OutlineTracker
{
    b32 Started;
    // FirstX and FirstY are where the current contour began, X and Y the pen. They stay in floats,
    // so fractions add up as in stb; truncation happens per vertex.
    f32 FirstX, FirstY, X, Y;
    s32 MinX, MaxX, MinY, MaxY;
    u32 VertexCount;
};

// stb's own numbers for these vertex kinds. Its 3, the quadratic curve, doesn't occur in CFF
// outlines.
enum
{
    Vertex_Move = 1,
    Vertex_Line = 2,
    Vertex_Cubic = 4
};

// stb truncates to int and stores the vertex in shorts: the value must fit
// one, or the box it tracks and the vertex it draws would differ.
static b32 ToShort(f32 value, s32* out)
{
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    // -32768.9 passes because truncation makes it -32768.
    if (!(value > -32769.0f && value < 32768.0f))
    {
        return false;
    }
    *out = (s32)value;
    return true;
}

// Started is set last: the first point must set all four limits, or the box would wrongly take in
// the zeros it starts with.
static void TrackPoint(OutlineTracker* t, s32 x, s32 y)
{
    if (x > t->MaxX || !t->Started) t->MaxX = x;
    if (y > t->MaxY || !t->Started) t->MaxY = y;
    if (x < t->MinX || !t->Started) t->MinX = x;
    if (y < t->MinY || !t->Started) t->MinY = y;
    t->Started = true;
}

static void AddVertex(CffReader* reader, OutlineTracker* t, u32 type, f32 x, f32 y, f32 cx, f32 cy, f32 cx1, f32 cy1)
{
    s32 ix, iy, icx, icy, icx1, icy1;
    // Before the first move, the rasteriser would start a curve at (0, 0),
    // which need not lie in the box.
    if (!ToShort(x, &ix) || !ToShort(y, &iy) || (t->VertexCount == 0 && type != Vertex_Move) ||
        t->VertexCount >= FontCheckMaxGlyphPoints)
    {
        reader->Ok = false;
        return;
    }
    TrackPoint(t, ix, iy);
    if (type == Vertex_Cubic)
    {
        // A cubic lies within the hull of its end points and control points, so tracking the
        // controls keeps the whole curve in the box.
        if (!ToShort(cx, &icx) || !ToShort(cy, &icy) || !ToShort(cx1, &icx1) || !ToShort(cy1, &icy1))
        {
            reader->Ok = false;
            return;
        }
        TrackPoint(t, icx, icy);
        TrackPoint(t, icx1, icy1);
    }
    ++t->VertexCount;
}

// Adds the line back to the contour's start when the pen is elsewhere. The pen itself does not
// move: the next move counts from the last drawn point, so after ending at (10, 50) a move by (5,
// 5) starts at (15, 55).
static void CloseShape(CffReader* reader, OutlineTracker* t)
{
    if (t->FirstX != t->X || t->FirstY != t->Y)
    {
        AddVertex(reader, t, Vertex_Line, t->FirstX, t->FirstY, 0, 0, 0, 0);
    }
}

static void MoveTo(CffReader* reader, OutlineTracker* t, f32 dx, f32 dy)
{
    // Must come before FirstX and FirstY are overwritten, as the closing line goes to the old
    // start.
    CloseShape(reader, t);
    t->FirstX = t->X = t->X + dx;
    t->FirstY = t->Y = t->Y + dy;
    AddVertex(reader, t, Vertex_Move, t->X, t->Y, 0, 0, 0, 0);
}

static void LineTo(CffReader* reader, OutlineTracker* t, f32 dx, f32 dy)
{
    t->X += dx;
    t->Y += dy;
    AddVertex(reader, t, Vertex_Line, t->X, t->Y, 0, 0, 0, 0);
}

// Each pair counts from the point before it. From (0, 0), the deltas 10 0 5 5 0 10 give controls
// (10, 0) and (15, 5) and the end (15, 15).
static void CurveTo(CffReader* reader, OutlineTracker* t, f32 dx1, f32 dy1, f32 dx2, f32 dy2, f32 dx3, f32 dy3)
{
    f32 cx1 = t->X + dx1;
    f32 cy1 = t->Y + dy1;
    f32 cx2 = cx1 + dx2;
    f32 cy2 = cy1 + dy2;
    t->X = cx2 + dx3;
    t->Y = cy2 + dy3;
    AddVertex(reader, t, Vertex_Cubic, t->X, t->Y, cx1, cy1, cx2, cy2);
}

// Subroutine numbers are stored less a bias that depends on the count: with 200 subroutines,
// operand -107 means number 0. A number out of range returns empty, which RunCharstring refuses.
static CffBuffer GetSubr(CffReader* reader, CffBuffer index, s32 n)
{
    s32 count = (s32)IndexCount(reader, &index);
    s32 bias = count >= 33900 ? 32768 : count >= 1240 ? 1131 : 107;
    n += bias;
    if (n < 0 || n >= count)
    {
        return EmptyBuffer;
    }
    return IndexGet(reader, index, n);
}

// stbtt__cid_get_glyph_subrs. stb goes on with font dict -1 when the glyph is
// in no range, and then asserts.
static CffBuffer GlyphSubrs(CffReader* reader, const CffFont& cff, s32 glyphIndex)
{
    CffBuffer fdSelect = cff.FdSelect;
    s32 selector = -1;
    Seek(reader, &fdSelect, 0);
    u32 format = Get8(reader, &fdSelect);
    // Format 0 has one byte per glyph. Format 3 has ranges, each ended by the next one's first
    // glyph: with starts 0 and 20 and end 50, glyph 25 fails 0 to 20 and takes the second range's
    // dict.
    if (format == 0)
    {
        Skip(reader, &fdSelect, glyphIndex);
        selector = (s32)Get8(reader, &fdSelect);
    }
    else if (format == 3)
    {
        s32 rangeCount = (s32)GetN(reader, &fdSelect, 2);
        s32 start = (s32)GetN(reader, &fdSelect, 2);
        for (s32 i = 0; i < rangeCount && reader->Ok; ++i)
        {
            s32 v = (s32)Get8(reader, &fdSelect);
            s32 end = (s32)GetN(reader, &fdSelect, 2);
            if (glyphIndex >= start && glyphIndex < end)
            {
                selector = v;
                break;
            }
            start = end;
        }
    }
    // A selector still at -1, or beyond the last font dict, makes IndexGet clear Ok, so the glyph
    // is refused.
    return GetSubrs(reader, cff.Table, IndexGet(reader, cff.FontDicts, selector));
}

// stbtt__run_charstring. Returns true where stb returns 1 and the replay found
// nothing wrong; stb's own error returns (stack underflow, missing subr, no
// endchar) leave the glyph without an outline and are refused as damage.
static b32 RunCharstring(CffReader* reader, const CffFont& cff, s32 glyphIndex, OutlineTracker* t)
{
    s32 inHeader = 1, maskBits = 0, subrDepth = 0, sp = 0, i;
    b32 hasSubrs = false;
    // Not initialised: each operator tests sp before it reads an operand.
    f32 s[48];
    CffBuffer subrStack[10];
    CffBuffer subrs = cff.Subrs;

    CffBuffer b = IndexGet(reader, cff.Charstrings, glyphIndex);
    // Running off the end of any charstring, a subroutine's included, leaves the loop and refuses
    // the glyph.
    while (b.Cursor < b.Size && reader->Ok)
    {
        // Subroutines nest up to ten deep and may be called many times at each level, so a small
        // file could ask for an enormous run. The count goes on across calls and bounds the total
        // work.
        if (++reader->Steps > FontCheckMaxCharstringSteps)
        {
            return false;
        }
        i = 0;
        // Drawing and hint operators empty the stack. Numbers, calls and returns keep it, since a
        // subroutine may use operands pushed by its caller.
        b32 clearStack = true;
        u32 b0 = Get8(reader, &b);
        switch (b0)
        {
        case 0x13: // hintmask
        case 0x14: // cntrmask
            if (inHeader)
            {
                // Operands still on the stack at the first mask are stem hints whose operator was
                // left out, two operands per stem.
                maskBits += sp / 2;
            }
            inHeader = 0;
            // The mask has one bit per stem, rounded up to bytes: 9 stems take 2. A wrong count
            // here would run mask bytes as operators.
            Skip(reader, &b, (maskBits + 7) / 8);
            break;

        case 0x01: // hstem
        case 0x03: // vstem
        case 0x12: // hstemhm
        case 0x17: // vstemhm
            // An odd count carries the glyph width first; the division drops it, so 5 operands are
            // 2 stems.
            maskBits += sp / 2;
            break;

        case 0x15: // rmoveto
            inHeader = 0;
            if (sp < 2) return false;
            // Moves read from the top of the stack, so a width pushed below the operands is passed
            // over.
            MoveTo(reader, t, s[sp - 2], s[sp - 1]);
            break;
        case 0x04: // vmoveto
            inHeader = 0;
            if (sp < 1) return false;
            MoveTo(reader, t, 0, s[sp - 1]);
            break;
        case 0x16: // hmoveto
            inHeader = 0;
            if (sp < 1) return false;
            MoveTo(reader, t, s[sp - 1], 0);
            break;

        case 0x05: // rlineto
            if (sp < 2) return false;
            for (; i + 1 < sp; i += 2)
            {
                LineTo(reader, t, s[i], s[i + 1]);
            }
            break;

        case 0x06: // hlineto: horizontal and vertical lines alternate
        case 0x07: // vlineto
        {
            if (sp < 1) return false;
            b32 horizontal = b0 == 0x06;
            for (; i < sp; ++i, horizontal = !horizontal)
            {
                if (horizontal) LineTo(reader, t, s[i], 0);
                else LineTo(reader, t, 0, s[i]);
            }
        }
        break;

        case 0x1E: // vhcurveto: vertical and horizontal starts alternate
        case 0x1F: // hvcurveto
        {
            if (sp < 4) return false;
            b32 horizontal = b0 == 0x1F;
            for (; i + 3 < sp; i += 4, horizontal = !horizontal)
            {
                // With five operands left, this is the last curve and the fifth is its end's
                // offset on the axis that is otherwise 0. With 9 operands the first curve sees 9
                // left and the second 5, so it takes s[8].
                f32 last = (sp - i == 5) ? s[i + 4] : 0.0f;
                if (horizontal) CurveTo(reader, t, s[i], 0, s[i + 1], s[i + 2], last, s[i + 3]);
                else CurveTo(reader, t, 0, s[i], s[i + 1], s[i + 2], s[i + 3], last);
            }
        }
        break;

        case 0x08: // rrcurveto
            if (sp < 6) return false;
            for (; i + 5 < sp; i += 6)
            {
                CurveTo(reader, t, s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
            }
            break;

        case 0x18: // rcurveline
            if (sp < 8) return false;
            // The last two operands are kept for the line: with 8, one curve takes s[0] to s[5]
            // and the line s[6] and s[7].
            for (; i + 5 < sp - 2; i += 6)
            {
                CurveTo(reader, t, s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
            }
            if (i + 1 >= sp) return false;
            LineTo(reader, t, s[i], s[i + 1]);
            break;

        case 0x19: // rlinecurve
            if (sp < 8) return false;
            // The last six operands are kept for the curve.
            for (; i + 1 < sp - 6; i += 2)
            {
                LineTo(reader, t, s[i], s[i + 1]);
            }
            if (i + 5 >= sp) return false;
            CurveTo(reader, t, s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
            break;

        case 0x1A: // vvcurveto
        case 0x1B: // hhcurveto
        {
            if (sp < 4) return false;
            f32 f = 0.0f;
            // An odd count puts an offset on the other axis first. It applies to the first curve
            // alone, so f is cleared after use.
            if (sp & 1)
            {
                f = s[i];
                i++;
            }
            for (; i + 3 < sp; i += 4)
            {
                if (b0 == 0x1B) CurveTo(reader, t, s[i], f, s[i + 1], s[i + 2], s[i + 3], 0.0f);
                else CurveTo(reader, t, f, s[i], s[i + 1], s[i + 2], 0.0f, s[i + 3]);
                f = 0.0f;
            }
        }
        break;

        case 0x0A: // callsubr
        case 0x1D: // callgsubr
        {
            // Looked up at the first local call and kept for the rest of the glyph. A glyph that
            // makes no local call doesn't touch the select table.
            if (b0 == 0x0A && !hasSubrs)
            {
                if (cff.FdSelect.Size)
                {
                    subrs = GlyphSubrs(reader, cff, glyphIndex);
                }
                hasSubrs = true;
            }
            if (sp < 1) return false;
            s32 v = (s32)s[--sp];
            if (subrDepth >= 10) return false;
            subrStack[subrDepth++] = b;
            b = GetSubr(reader, b0 == 0x0A ? subrs : cff.Gsubrs, v);
            if (b.Size == 0) return false;
            b.Cursor = 0;
            clearStack = false;
        }
        break;

        case 0x0B: // return
            if (subrDepth <= 0) return false;
            // The saved buffer carries its cursor, so the caller resumes right after its call.
            b = subrStack[--subrDepth];
            clearStack = false;
            break;

        case 0x0E: // endchar
            CloseShape(reader, t);
            // endchar ends the glyph at any call depth. Ok is tested because the closing line may
            // have been refused.
            return reader->Ok;

        case 0x0C: // two-byte escape: the flex operators
        {
            u32 b1 = Get8(reader, &b);
            switch (b1)
            {
            case 0x22: // hflex
                if (sp < 7) return false;
                CurveTo(reader, t, s[0], 0, s[1], s[2], s[3], 0);
                CurveTo(reader, t, s[4], 0, s[5], -s[2], s[6], 0);
                break;
            case 0x23: // flex
                if (sp < 13) return false;
                CurveTo(reader, t, s[0], s[1], s[2], s[3], s[4], s[5]);
                CurveTo(reader, t, s[6], s[7], s[8], s[9], s[10], s[11]);
                // The thirteenth operand, the flex depth, must be present but doesn't shape the
                // curves.
                break;
            case 0x24: // hflex1
                if (sp < 9) return false;
                CurveTo(reader, t, s[0], s[1], s[2], s[3], s[4], 0);
                // The last offset cancels the other y steps, so the flex ends at the height it
                // began.
                CurveTo(reader, t, s[5], 0, s[6], s[7], s[8], -(s[1] + s[3] + s[7]));
                break;
            case 0x25: // flex1
            {
                if (sp < 11) return false;
                f32 dx = s[0] + s[2] + s[4] + s[6] + s[8];
                f32 dy = s[1] + s[3] + s[5] + s[7] + s[9];
                f32 dx6 = s[10], dy6 = s[10];
                // The last operand belongs to the longer axis and the other axis returns to its
                // start. With dx 50, dy 3 and operand 10, the final step is (10, -3).
                if (fabs((f64)dx) > fabs((f64)dy)) dy6 = -dy;
                else dx6 = -dx;
                CurveTo(reader, t, s[0], s[1], s[2], s[3], s[4], s[5]);
                CurveTo(reader, t, s[6], s[7], s[8], s[9], dx6, dy6);
            }
            break;
            default: return false;
            }
        }
        break;

        default:
        {
            if (b0 != 255 && b0 != 28 && b0 < 32) return false; // reserved operator
            f32 f;
            if (b0 == 255)
            {
                // 16.16 fixed point: 0x00018000 gives 1.5.
                f = (f32)(s32)GetN(reader, &b, 4) / 0x10000;
            }
            else
            {
                // CffInt reads the first byte itself, so it is put back. The s16 cast then
                // restores the sign of the 28 form: 0xFFFE becomes -2.
                Skip(reader, &b, -1);
                f = (f32)(s16)CffInt(reader, &b);
            }
            if (sp >= 48) return false;
            s[sp++] = f;
            clearStack = false;
        }
        break;
        }
        if (clearStack)
        {
            sp = 0;
        }
    }
    return false; // no endchar
}

// Needs the tables CheckCffSetUp left in font.Cff. Each glyph gets its own reader, so a damaged
// one neither spoils the next nor uses up its steps, and outline is written on success alone.
b32 CheckCffGlyph(const CheckedFont& font, s32 glyphIndex, GlyphOutline* outline)
{
    CffReader reader = {font.Data, font.CffTable.End, true, 0};
    OutlineTracker tracker = {};
    if (!RunCharstring(&reader, font.Cff, glyphIndex, &tracker) || !reader.Ok)
    {
        return false;
    }
    // stb's CFF glyph box is the tracked extent and is always reported.
    outline->HasBox = true;
    outline->BoxX0 = outline->MinX = tracker.MinX;
    outline->BoxY0 = outline->MinY = tracker.MinY;
    outline->BoxX1 = outline->MaxX = tracker.MaxX;
    outline->BoxY1 = outline->MaxY = tracker.MaxY;
    // A glyph with just an endchar, such as a space, passes with an all-zero box and no points.
    outline->HasPoints = tracker.VertexCount > 0;
    return true;
}
