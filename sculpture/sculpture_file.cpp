// Reading a sculpture file: nlohmann's SAX parser (iterative, so no nesting
// can overflow the stack, and without exceptions) feeds a small machine that
// knows where in the format each value falls, checks it there and keeps it
// in the draft. The first problem stops the reading. The parser's events
// carry no position, so the bytes are handed to it through an iterator that
// notes how far it has read, and each event finds its token's start from the
// end of the one before.
#include "sculpture/sculpture_file.h"

#include "sculpture/sculpture_file_text.h"

#include <nlohmann/json.hpp>

#include <float.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <iterator>
#include <string>

//~ Where a value falls

namespace
{

// Turns the bytes of a JSON file into a SculptureDraft, or into one problem with its line and
// column. ReadSculptureFile checks the encoding and starts the parser, whose events become calls
// of TakeValue, TakeKey and TakeEnd on the innermost of a stack of frames, one per open array or
// object. A closing bracket pops its frame, and that is where nodes, points and strips enter the
// draft. A handler that returns false stops the parser. The draft's arrays belong to the caller
// after a success and are freed here after a failure.
enum ReadPlace
{
    ReadPlace_Sculpture,   // the top-level object
    ReadPlace_Nodes,       // its "nodes"
    ReadPlace_Strips,      // its "strips"
    ReadPlace_Strip,       // one strip
    ReadPlace_Points,      // a strip's "points", or the pixel map
    ReadPlace_Coordinates, // one node or point
};

// The order matters: FileKeyNames is indexed by it, and the keys before FirstStripKey belong to
// the sculpture, the rest to a strip. Each key is also a bit number in KeysSeen, so From, To and
// Lights together make 0x70 and Points makes 0x80.
enum FileKey
{
    FileKey_Version,
    FileKey_Name,
    FileKey_Nodes,
    FileKey_Strips,
    FileKey_From,
    FileKey_To,
    FileKey_Lights,
    FileKey_Points,
    FileKey_Count,
    FileKey_None = FileKey_Count
};

const char* const FileKeyNames[FileKey_Count] = {
    "lumarind_sculpture", "name", "nodes", "strips", "from", "to", "lights", "points"};
// The keys of the sculpture object, then those of a strip.
const FileKey FirstStripKey = FileKey_From;

enum ValueKind
{
    ValueKind_Number,
    ValueKind_Text,
    ValueKind_Truth,
    ValueKind_Null,
    ValueKind_Array,
    ValueKind_Object,
};

const char* const ValueKindNames[] = {"a number", "text", "true or false", "null", "an array", "an object"};

// One value as the parser reports it. An array or object arrives when it opens, so its token is
// the bracket alone, and its contents follow as values of their own. Number, Whole and Integer
// stay 0 unless Kind is a number.
struct FileValue
{
    ValueKind Kind;
    f64 Number;
    b32 Whole;   // a number without a fraction
    s64 Integer; // its value when whole, held at the ends of the range
    u32 At, End; // where its token starts and ends
};

enum
{
    // The deepest the format nests: the sculpture, its strips, a strip, its
    // points, a point. Anything deeper is refused where it begins.
    ReadDepthLimit = 5
};

// One open array or object. Which fields count depends on Place: Key and KeysSeen for the two
// kinds of object, Numbers and OfNode for coordinates, From, To and Lights for a strip.
struct ReadFrame
{
    ReadPlace Place;
    u32 At;       // its '[' or '{'
    s32 Count;    // the values of an array so far
    u32 KeysSeen; // a bit per FileKey
    FileKey Key;  // the key whose value comes next
    b32 OfNode;   // coordinates of a node, not of a point
    f32 Numbers[3];
    s64 From, To, Lights; // a strip's, -1 until given
};

// A node index read before the nodes: checked when their count is known.
struct PendingIndex
{
    // Kept in full 64 bits: the draft's strip holds the index cut to 32, so only this value can be
    // held against the node count.
    s64 Index;
    u32 At;
    FileKey Key;
};

struct SculptureReading
{
    const u8* Bytes;
    u32 Size;
    const char* Lexed; // one past the last byte the parser has taken
    u32 TokenEnd;      // where the last event's token ended
    SculptureDraft* Draft;
    SculptureFileProblem* Problem;
    b32 Failed;
    ReadFrame Frames[ReadDepthLimit];
    s32 Depth;
    b32 NodesRead;
    u32 StripsAt;
    // Owned by the reading and freed at the end of ReadSculptureFile, whether or not the file was
    // accepted.
    PendingIndex* Pending;
    s32 PendingCount;
    s32 PendingRoom;
};

//~ Problems

__attribute__((format(printf, 3, 4))) b32 Fail(SculptureReading* r, u32 at, const char* format, ...)
{
    // Tells ReadSculptureFile that the problem is already described, so its general "not JSON"
    // does not replace these words. The false returned below travels up through the handlers and
    // stops the parser.
    r->Failed = true;
    PlaceOfOffset(r->Bytes, r->Size, at, &r->Problem->Line, &r->Problem->Column);
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(r->Problem->Words, sizeof(r->Problem->Words), format, arguments);
    va_end(arguments);
    return false;
}

// A token of the file for a problem's words: short, and safe to print.
struct TokenText
{
    char Text[48];
};

TokenText TextOf(const char* text, u32 length)
{
    TokenText token;
    // The copy is kept 3 bytes short of the array so that the dots and the terminator still fit
    // when the text was cut.
    if (!CopyPrintableText(token.Text, sizeof(token.Text) - 3, text, length)) strcat(token.Text, "...");
    return token;
}

TokenText TokenOf(const SculptureReading* r, const FileValue& value)
{
    return TextOf((const char*)r->Bytes + value.At, value.End - value.At);
}

b32 IsBlank(u8 byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }
b32 IsNumberByte(u8 byte)
{
    // Looser than JSON's grammar for numbers, which is enough to find where a number that the
    // parser has already read ends.
    return (byte >= '0' && byte <= '9') || byte == '-' || byte == '+' || byte == '.' || byte == 'e' || byte == 'E';
}

//~ Growing arrays

// Doubles `*room` until `count` + 1 items fit. False when memory runs out.
template <typename T> b32 MakeRoom(T** items, s32* room, s32 count)
{
    if (count < *room) return true;
    // One doubling is enough because callers add one item at a time: a full array of 256 goes to
    // 512. The first call passes a null array, for which realloc allocates afresh.
    s32 grown = *room < 256 ? 256 : *room * 2;
    T* moved = (T*)realloc(*items, sizeof(T) * (size_t)grown);
    // A failed realloc leaves the old block alive and still in *items, so the normal clean-up
    // frees it.
    if (!moved) return false;
    *items = moved;
    *room = grown;
    return true;
}

b32 FailForMemory(SculptureReading* r, u32 at) { return Fail(r, at, "not enough memory to read the sculpture"); }

b32 FailPastLimit(SculptureReading* r, u32 at, const char* what, s32 limit)
{
    return Fail(r, at, "more than %d %s: a sculpture has at most %d", limit, what, limit);
}

//~ Node indices

// The number whose token starts at `at`, as the file writes it.
TokenText NumberAt(const SculptureReading* r, u32 at)
{
    u32 end = at;
    while (end < r->Size && IsNumberByte(r->Bytes[end])) end += 1;
    // Taken from the file's bytes and not from the parsed value, so 1e2 is quoted as 1e2 and not
    // as 100.
    return TextOf((const char*)r->Bytes + at, end - at);
}

b32 CheckNodeIndex(SculptureReading* r, s64 index, u32 at, FileKey key)
{
    s32 count = r->Draft->NodeCount;
    // Only the upper end is tested, since TakeNodeIndex has refused negative indices before an
    // index gets here.
    if (index < count) return true;
    const char* name = FileKeyNames[key];
    if (count == 0) return Fail(r, at, "\"%s\" is node %s, but the file has no nodes", name, NumberAt(r, at).Text);
    return Fail(r, at, "\"%s\" is node %s, but the file has %d node%s (0 to %d)", name, NumberAt(r, at).Text, count,
                count == 1 ? "" : "s", count - 1);
}

b32 CheckPendingIndices(SculptureReading* r)
{
    // Goes through the indices in file order, so the first bad one is the one reported.
    for (s32 i = 0; i < r->PendingCount; i += 1)
    {
        const PendingIndex& pending = r->Pending[i];
        if (!CheckNodeIndex(r, pending.Index, pending.At, pending.Key)) return false;
    }
    r->PendingCount = 0;
    return true;
}

b32 TakeNodeIndex(SculptureReading* r, ReadFrame* strip, FileKey key, const FileValue& value)
{
    const char* name = FileKeyNames[key];
    if (value.Kind != ValueKind_Number || !value.Whole || value.Integer < 0)
    {
        if (value.Kind == ValueKind_Number)
            return Fail(r, value.At, "\"%s\" is %s: a node's index is a whole number from 0", name,
                        TokenOf(r, value).Text);
        return Fail(r, value.At, "\"%s\" must be a node's index, not %s", name, ValueKindNames[value.Kind]);
    }
    s64* index = key == FileKey_From ? &strip->From : &strip->To;
    *index = value.Integer;
    // Both start at -1, so this waits until the second of the two is given, whichever comes first
    // in the file.
    if (strip->From >= 0 && strip->To >= 0 && strip->From == strip->To)
        return Fail(r, value.At, "\"from\" and \"to\" are both node %s: a strip runs between two nodes",
                    TokenOf(r, value).Text);
    // With "strips" before "nodes" the node count is not known yet, so the index waits in Pending
    // with its position for the later message.
    if (r->NodesRead) return CheckNodeIndex(r, value.Integer, value.At, key);
    if (!MakeRoom(&r->Pending, &r->PendingRoom, r->PendingCount)) return FailForMemory(r, value.At);
    r->Pending[r->PendingCount++] = {value.Integer, value.At, key};
    return true;
}

//~ Values

b32 Push(SculptureReading* r, ReadPlace place, u32 at)
{
    // Guards the fixed array of frames. The format's own places stop at this depth too:
    // coordinates are the innermost and accept numbers only.
    if (r->Depth >= ReadDepthLimit) return Fail(r, at, "nested deeper than a sculpture file nests");
    ReadFrame* frame = &r->Frames[r->Depth++];
    memset(frame, 0, sizeof(*frame));
    frame->Place = place;
    frame->At = at;
    frame->Key = FileKey_None;
    // The zeroing above would leave 0, which is a valid node index, so "not given" needs its own
    // value.
    frame->From = frame->To = frame->Lights = -1;
    return true;
}

b32 TakeCoordinate(SculptureReading* r, ReadFrame* frame, const FileValue& value)
{
    const char* what = frame->OfNode ? "a node" : "a point";
    if (value.Kind != ValueKind_Number)
        return Fail(r, value.At, "%s's coordinates must be numbers, not %s", what, ValueKindNames[value.Kind]);
    // Tested before the store below, so Count stays a valid index into the three Numbers.
    if (frame->Count >= 3) return Fail(r, value.At, "%s has more than 3 numbers: [x, y] or [x, y, z]", what);
    // Out of single precision's range the conversion is not even defined.
    if (!(fabs(value.Number) <= (f64)FLT_MAX))
        return Fail(r, value.At, "%s is too large: a coordinate lies within about 3.4e38 of 0 (single precision)",
                    TokenOf(r, value).Text);
    frame->Numbers[frame->Count++] = (f32)value.Number;
    return true;
}

b32 TakeSculptureValue(SculptureReading* r, ReadFrame* frame, const FileValue& value)
{
    const char* kind = ValueKindNames[value.Kind];
    switch (frame->Key)
    {
    case FileKey_Version:
        if (value.Kind != ValueKind_Number)
            return Fail(r, value.At, "\"lumarind_sculpture\" is the format's version, the number 1, not %s", kind);
        // Whole numbers count however they are written, so 1.0 is accepted as version 1 while 1.5
        // is not. The key may stand anywhere in the object; EndSculpture checks that it was there.
        if (!value.Whole || value.Integer != SculptureFileVersion)
            return Fail(r, value.At, "unknown version %s of the sculpture format: this program reads version 1",
                        TokenOf(r, value).Text);
        return true;
    case FileKey_Name:
    {
        if (value.Kind != ValueKind_Text) return Fail(r, value.At, "\"name\" must be text, not %s", kind);
        return true; // kept by TakeName
    }
    case FileKey_Nodes:
        if (value.Kind != ValueKind_Array)
            return Fail(r, value.At, "\"nodes\" must be an array of nodes, each [x, y] or [x, y, z], not %s", kind);
        return Push(r, ReadPlace_Nodes, value.At);
    case FileKey_Strips:
        if (value.Kind != ValueKind_Array)
            return Fail(r, value.At, "\"strips\" must be an array of strips, not %s", kind);
        // Kept for EndSculpture, which points here when the file turns out to have no lights; the
        // frame of the array is gone by then.
        r->StripsAt = value.At;
        return Push(r, ReadPlace_Strips, value.At);
    default: break;
    }
    return Fail(r, value.At, "a value without a key");
}

b32 TakeStripValue(SculptureReading* r, ReadFrame* frame, const FileValue& value)
{
    switch (frame->Key)
    {
    case FileKey_From:
    case FileKey_To: return TakeNodeIndex(r, frame, frame->Key, value);
    case FileKey_Lights:
    {
        if (value.Kind != ValueKind_Number)
            return Fail(r, value.At, "\"lights\" must be a number of lights, not %s", ValueKindNames[value.Kind]);
        if (!value.Whole || value.Integer < 1)
            return Fail(r, value.At, "\"lights\" is %s: a strip has a whole number of lights, 1 or more",
                        TokenOf(r, value).Text);
        // The first comparison also keeps the sum in the second from overflowing, since a huge
        // count is held at the end of the 64-bit range. The strip's lights join LightCount only in
        // EndStrip, so they are not counted twice here.
        if (value.Integer > SculptureLightLimit || r->Draft->LightCount + value.Integer > SculptureLightLimit)
            return FailPastLimit(r, value.At, "lights", SculptureLightLimit);
        frame->Lights = value.Integer;
        return true;
    }
    case FileKey_Points:
        if (value.Kind != ValueKind_Array)
            return Fail(r, value.At, "\"points\" must be an array of points, each [x, y] or [x, y, z], not %s",
                        ValueKindNames[value.Kind]);
        return Push(r, ReadPlace_Points, value.At);
    default: break;
    }
    return Fail(r, value.At, "a value without a key");
}

// Sends a value to the rules of the innermost open array or object. An accepted array or object
// pushes a frame, so the values after it are judged by that frame until TakeEnd pops it.
b32 TakeValue(SculptureReading* r, const FileValue& value)
{
    const char* kind = ValueKindNames[value.Kind];
    if (r->Depth == 0)
    {
        if (value.Kind == ValueKind_Object) return Push(r, ReadPlace_Sculpture, value.At);
        if (value.Kind == ValueKind_Array)
        {
            // A file that is a bare array shares the reading of "points"; TakeEnd tells the two
            // apart by the missing parent frame.
            r->Draft->PixelMap = true;
            return Push(r, ReadPlace_Points, value.At);
        }
        return Fail(r, value.At, "a sculpture file holds an object (a sculpture) or an array (a pixel map), not %s",
                    kind);
    }
    ReadFrame* frame = &r->Frames[r->Depth - 1];
    switch (frame->Place)
    {
    case ReadPlace_Sculpture: return TakeSculptureValue(r, frame, value);
    case ReadPlace_Strip: return TakeStripValue(r, frame, value);
    case ReadPlace_Coordinates: return TakeCoordinate(r, frame, value);
    case ReadPlace_Nodes:
        if (value.Kind != ValueKind_Array)
            return Fail(r, value.At, "a node must be an array, [x, y] or [x, y, z], not %s", kind);
        if (r->Draft->NodeCount >= SculptureNodeLimit) return FailPastLimit(r, value.At, "nodes", SculptureNodeLimit);
        if (!Push(r, ReadPlace_Coordinates, value.At)) return false;
        // Has to follow Push, which clears the new frame. The pointer to the parent stays good
        // across Push because the frames lie in a fixed array.
        r->Frames[r->Depth - 1].OfNode = true;
        frame->Count += 1;
        return true;
    case ReadPlace_Strips:
        if (value.Kind != ValueKind_Object)
            return Fail(r, value.At,
                        "a strip must be an object, {\"from\": A, \"to\": B, \"lights\": N} or {\"points\": [...]}, "
                        "not %s",
                        kind);
        frame->Count += 1;
        return Push(r, ReadPlace_Strip, value.At);
    case ReadPlace_Points:
        if (value.Kind != ValueKind_Array)
            return Fail(r, value.At, "a point must be an array, [x, y] or [x, y, z], not %s", kind);
        // LightCount grows as each point closes, so it already includes the earlier points of this
        // same array.
        if (r->Draft->LightCount >= SculptureLightLimit)
            return FailPastLimit(r, value.At, "lights", SculptureLightLimit);
        frame->Count += 1;
        return Push(r, ReadPlace_Coordinates, value.At);
    }
    return Fail(r, value.At, "a value out of place");
}

b32 TakeName(SculptureReading* r, const std::string& text)
{
    ReadFrame* frame = r->Depth > 0 ? &r->Frames[r->Depth - 1] : nullptr;
    // TakeValue has already accepted the text, and text opens no frame, so the innermost frame is
    // still the object that holds the key.
    if (frame && frame->Place == ReadPlace_Sculpture && frame->Key == FileKey_Name)
        CopyPrintableText(r->Draft->Name, sizeof(r->Draft->Name), text.data(), (u32)text.size());
    return true;
}

//~ Keys

b32 TakeKey(SculptureReading* r, const std::string& name, u32 at)
{
    ReadFrame* frame = &r->Frames[r->Depth - 1];
    b32 ofStrip = frame->Place == ReadPlace_Strip;
    FileKey first = ofStrip ? FirstStripKey : FileKey_Version;
    FileKey end = ofStrip ? FileKey_Count : FirstStripKey;
    FileKey key = FileKey_None;
    // A key is looked up only among those of its own object: "points" is unknown in the sculpture
    // and "name" is unknown in a strip. The comparison covers the whole length of the string, so a
    // key with an escaped zero after "name" does not match.
    for (s32 k = first; k < end; k += 1)
        if (name == FileKeyNames[k]) key = (FileKey)k;
    TokenText text = TextOf(name.data(), (u32)name.size());
    if (key == FileKey_None)
    {
        if (ofStrip)
            return Fail(r, at,
                        "unknown key \"%s\" in a strip (a strip has \"from\", \"to\" and \"lights\", or \"points\")",
                        text.Text);
        return Fail(r, at,
                    "unknown key \"%s\" (a sculpture has \"lumarind_sculpture\", \"name\", \"nodes\" and "
                    "\"strips\")",
                    text.Text);
    }
    // The parser passes repeated keys on, so they are caught here. Without this a second "nodes"
    // would append to the first, after its indices had been checked.
    if (frame->KeysSeen & (1u << key)) return Fail(r, at, "duplicate key \"%s\"", text.Text);
    const u32 betweenNodes = (1u << FileKey_From) | (1u << FileKey_To) | (1u << FileKey_Lights);
    const u32 ofPoints = 1u << FileKey_Points;
    // For "from" after "points", kind is 0x70 and other is 0x80, whose bit is set, so the strip is
    // refused. The order of the two forms in the file makes no difference.
    u32 kind = (1u << key) & ofPoints ? ofPoints : betweenNodes;
    u32 other = kind == ofPoints ? betweenNodes : ofPoints;
    if (ofStrip && (frame->KeysSeen & other))
        return Fail(r, at, "a strip has either \"from\", \"to\" and \"lights\", or \"points\", not both");
    frame->KeysSeen |= 1u << key;
    frame->Key = key;
    return true;
}

//~ The ends of arrays and objects

b32 EndCoordinates(SculptureReading* r, const ReadFrame* frame)
{
    SculptureDraft* draft = r->Draft;
    const char* what = frame->OfNode ? "a node" : "a point";
    if (frame->Count < 2)
        return Fail(r, frame->At, "%s needs 2 or 3 numbers, [x, y] or [x, y, z], and this one has %d", what,
                    frame->Count);
    vec3 point = {frame->Numbers[0], frame->Numbers[1], frame->Count == 3 ? frame->Numbers[2] : 0.0f};
    // Nodes that no strip uses count towards the box too, so they can affect how the sculpture is
    // fitted to the view.
    AddToSculptureBox(&draft->Box, point);
    if (frame->OfNode)
    {
        if (!MakeRoom(&draft->Nodes, &draft->NodeRoom, draft->NodeCount)) return FailForMemory(r, frame->At);
        draft->Nodes[draft->NodeCount++] = point;
        return true;
    }
    if (!MakeRoom(&draft->Points, &draft->PointRoom, draft->PointCount)) return FailForMemory(r, frame->At);
    // The points of all strips share one array without separators. BuildSculpture tells them apart
    // by walking the strips in the same order and taking each one's light count.
    draft->Points[draft->PointCount++] = point;
    draft->LightCount += 1;
    return true;
}

b32 AddStrip(SculptureReading* r, DraftStrip strip, u32 at)
{
    SculptureDraft* draft = r->Draft;
    // The strips need no limit of their own: each one passed in has at least one light, so the
    // limit on lights bounds them as well.
    if (!MakeRoom(&draft->Strips, &draft->StripRoom, draft->StripCount)) return FailForMemory(r, at);
    draft->Strips[draft->StripCount++] = strip;
    return true;
}

b32 EndStrip(SculptureReading* r, const ReadFrame* frame)
{
    SculptureDraft* draft = r->Draft;
    // Its lights were counted one by one in EndCoordinates, so LightCount is left alone. The -1
    // for both nodes marks a strip of points for BuildSculpture.
    if (frame->KeysSeen & (1u << FileKey_Points)) return AddStrip(r, {-1, -1, (s32)frame->Lights}, frame->At);
    if (frame->KeysSeen == 0) return Fail(r, frame->At, "a strip needs \"from\", \"to\" and \"lights\", or \"points\"");
    // The first missing key in this order is the one named: a strip with only "to" is told that
    // "from" is missing.
    for (FileKey key : {FileKey_From, FileKey_To, FileKey_Lights})
    {
        if (!(frame->KeysSeen & (1u << key)))
            return Fail(r, frame->At, "a strip between nodes needs \"from\", \"to\" and \"lights\": \"%s\" is missing",
                        FileKeyNames[key]);
    }
    draft->LightCount += (s32)frame->Lights;
    // Counted apart from LightCount because only these lights take a second place in a node's
    // list, which SculptureArenaNeeds has to allow for.
    draft->NodeStripLightCount += (s32)frame->Lights;
    // An index still waiting in Pending may be cut by this cast. Its later check uses the full
    // value, and a failure there discards the draft with this strip in it.
    return AddStrip(r, {(s32)frame->From, (s32)frame->To, (s32)frame->Lights}, frame->At);
}

b32 EndSculpture(SculptureReading* r, const ReadFrame* frame)
{
    if (!(frame->KeysSeen & (1u << FileKey_Version)))
        return Fail(r, frame->At, "not a sculpture file: \"lumarind_sculpture\", the format's version (1), is missing");
    if (!(frame->KeysSeen & (1u << FileKey_Strips)))
        return Fail(r, frame->At, "\"strips\" is missing: a sculpture has at least one strip");
    // Reached with indices waiting only when the file has no "nodes" at all. The node count is
    // then 0, so a single waiting index is enough to refuse the file.
    if (!r->NodesRead && !CheckPendingIndices(r)) return false;
    if (r->Draft->LightCount == 0)
        return Fail(r, r->StripsAt, "\"strips\" is empty: a sculpture has at least one light");
    return true;
}

b32 TakeEnd(SculptureReading* r)
{
    // Copied before the handlers run, because the popped slot no longer belongs to an open array
    // or object. With Depth already lowered, the top frame is the parent.
    ReadFrame frame = r->Frames[--r->Depth];
    ReadFrame* parent = r->Depth > 0 ? &r->Frames[r->Depth - 1] : nullptr;
    switch (frame.Place)
    {
    case ReadPlace_Coordinates: return EndCoordinates(r, &frame);
    case ReadPlace_Strip: return EndStrip(r, &frame);
    case ReadPlace_Sculpture: return EndSculpture(r, &frame);
    // From here on TakeNodeIndex checks each index at once, so Pending is not filled again.
    case ReadPlace_Nodes: r->NodesRead = true; return CheckPendingIndices(r);
    case ReadPlace_Strips: return true;
    case ReadPlace_Points:
        if (!parent)
        {
            if (frame.Count == 0)
                return Fail(r, frame.At, "the pixel map is empty: a sculpture has at least one light");
            // The whole pixel map becomes a single strip, with its lights in the order of the
            // points.
            return AddStrip(r, {-1, -1, frame.Count}, frame.At);
        }
        if (frame.Count == 0) return Fail(r, frame.At, "\"points\" is empty: a strip of points has at least one light");
        // The parent is the strip that holds "points"; EndStrip reads the count from there when
        // the strip closes.
        parent->Lights = frame.Count;
        return true;
    }
    return true;
}

//~ Positions

// The first byte after `at` that is no blank, passing over at most one
// separator (',' or ':'): where the token that follows a token ending at `at`
// starts.
u32 NextTokenStart(const SculptureReading* r, u32 at)
{
    while (at < r->Size && IsBlank(r->Bytes[at])) at += 1;
    // Stepping over one separator is enough, as the parser accepts no more than one between two
    // tokens. In "[12, 7]" the 12 ends at offset 3, and the comma and the blank lead to 5.
    if (at < r->Size && (r->Bytes[at] == ',' || r->Bytes[at] == ':')) at += 1;
    while (at < r->Size && IsBlank(r->Bytes[at])) at += 1;
    return at;
}

// Where the token of the event under way starts. The parser has read past a
// number by one byte, so a number's end is found from its start.
u32 StartToken(SculptureReading* r, b32 number)
{
    // Each event has to come through here exactly once. One that skipped it would leave TokenEnd
    // behind, and the positions after it would point at the wrong token.
    u32 at = NextTokenStart(r, r->TokenEnd);
    if (number)
    {
        u32 end = at;
        while (end < r->Size && IsNumberByte(r->Bytes[end])) end += 1;
        r->TokenEnd = end;
    }
    else
    {
        // For tokens other than numbers the parser stops right after the last byte, so its own
        // progress is the end.
        r->TokenEnd = (u32)(r->Lexed - (const char*)r->Bytes);
    }
    return at;
}

//~ The parser's side

// An input iterator over the file that notes how far it has been read.
struct LexedBytes
{
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* At;
    // Points into the reading and is shared by the copies the parser makes of the iterator, so
    // progress is noted whichever copy moves.
    const char** Furthest;

    char operator*() const { return *At; }
    // The iterator offers no jumps, so the parser has to come through here for each byte, and
    // Lexed cannot miss one.
    LexedBytes& operator++()
    {
        At += 1;
        *Furthest = At;
        return *this;
    }
    LexedBytes operator++(int)
    {
        LexedBytes before = *this;
        ++*this;
        return before;
    }
    bool operator==(const LexedBytes& other) const { return At == other.At; }
    bool operator!=(const LexedBytes& other) const { return At != other.At; }
};

// The events, each handed to the reading; nlohmann calls them by name.
struct SculptureEvents
{
    SculptureReading* Reading;

    bool Simple(ValueKind kind)
    {
        FileValue value = {};
        value.Kind = kind;
        value.At = StartToken(Reading, false);
        value.End = Reading->TokenEnd;
        return TakeValue(Reading, value);
    }
    bool Number(f64 number, b32 whole, s64 integer)
    {
        FileValue value = {};
        value.Kind = ValueKind_Number;
        value.At = StartToken(Reading, true);
        value.End = Reading->TokenEnd;
        value.Number = number;
        value.Whole = whole;
        value.Integer = integer;
        return TakeValue(Reading, value);
    }

    bool null() { return Simple(ValueKind_Null); }
    bool boolean(bool) { return Simple(ValueKind_Truth); }
    bool number_integer(nlohmann::json::number_integer_t number) { return Number((f64)number, true, number); }
    bool number_unsigned(nlohmann::json::number_unsigned_t number)
    {
        // Values past the signed range are held at its top. That is still far above the limits on
        // nodes and lights, so they are refused there and do not turn negative.
        return Number((f64)number, true, number > (u64)INT64_MAX ? INT64_MAX : (s64)number);
    }
    bool number_float(nlohmann::json::number_float_t number, const std::string&)
    {
        // Whole numbers written with a fraction or an exponent (120.0, 1e2)
        // count as whole; beyond 64 bits they are held at its ends.
        b32 whole = trunc(number) == number;
        // The bounds of 9.0e18 lie just inside the 64-bit range of about 9.22e18, so the cast is
        // made only where it is defined. 1e2 gives 100, while 120.5 is not whole and gives 0.
        s64 integer = !whole ? 0 : number >= 9.0e18 ? INT64_MAX : number <= -9.0e18 ? INT64_MIN : (s64)number;
        return Number(number, whole, integer);
    }
    // The order matters: TakeValue first refuses text that is out of place, and only then is the
    // name copied.
    bool string(std::string& text) { return Simple(ValueKind_Text) && TakeName(Reading, text); }
    bool binary(nlohmann::json::binary_t&) { return Simple(ValueKind_Null); } // not in JSON text
    bool start_object(std::size_t) { return Simple(ValueKind_Object); }
    bool start_array(std::size_t) { return Simple(ValueKind_Array); }
    bool key(std::string& name) { return TakeKey(Reading, name, StartToken(Reading, false)); }
    bool end_object()
    {
        // The start is not needed, but the call moves TokenEnd past the bracket for the next
        // event.
        StartToken(Reading, false);
        return TakeEnd(Reading);
    }
    bool end_array()
    {
        StartToken(Reading, false);
        return TakeEnd(Reading);
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& problem);
};

// The parser's own words without its prefix, its position and the token it
// last read (which may be long). The place is the start of the token that
// broke the rules, the token after the last one taken, except inside a
// string, where the parser's position is the very character.
bool SculptureEvents::parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& problem)
{
    SculptureReading* r = Reading;
    // No event was sent for the offending token, so TokenEnd is still the end of the last good
    // one. At the end of the file this gives the size, one past the last byte.
    u32 at = NextTokenStart(r, r->TokenEnd);
    std::string words = problem.what();
    if (problem.id == 406) // a number too large even for a double
    {
        u32 end = at;
        while (end < r->Size && IsNumberByte(r->Bytes[end])) end += 1;
        return Fail(r, at, "%s is too large: a coordinate lies within about 3.4e38 of 0 (single precision)",
                    TextOf((const char*)r->Bytes + at, end - at).Text);
    }
    if (words.find("; expected end of input") != std::string::npos)
        return Fail(r, at, "more after the end of the JSON value: the file holds one object or one array");
    // The parser's position counts the bytes it has read, so the last of them lies one before it.
    if (words.find("invalid string") != std::string::npos && position > 0)
        at = position - 1 < r->Size ? (u32)(position - 1) : r->Size;
    // The first colon with a blank ends the parser's prefix and position. From "syntax error while
    // parsing value - invalid literal; last read: ..." the steps below keep "invalid literal" and,
    // where there is one, the part on what was expected.
    size_t colon = words.find(": ");
    if (colon != std::string::npos) words.erase(0, colon + 2);
    const char parsing[] = "syntax error while parsing ";
    if (words.compare(0, sizeof(parsing) - 1, parsing) == 0)
    {
        size_t dash = words.find(" - ");
        if (dash != std::string::npos) words.erase(0, dash + 3);
    }
    size_t lastRead = words.find("; last read:");
    if (lastRead != std::string::npos)
    {
        // Searched from the back, because the quoted token may itself contain these words.
        size_t expected = words.rfind("; expected ");
        std::string rest = expected != std::string::npos && expected > lastRead ? words.substr(expected) : "";
        words = words.substr(0, lastRead) + rest;
    }
    // The 16 bytes held back cover the 10 characters of "not JSON: " put in front.
    char text[SculptureProblemSize - 16];
    CopyPrintableText(text, sizeof(text), words.data(), (u32)words.size());
    return Fail(r, at, "not JSON: %s", text);
}

b32 StartsWith(const u8* bytes, u32 size, const char* prefix, u32 length)
{
    return size >= length && memcmp(bytes, prefix, length) == 0;
}

} // namespace

//~ Reading

void FreeSculptureDraft(SculptureDraft* draft)
{
    free(draft->Nodes);
    free(draft->Strips);
    free(draft->Points);
    // Clears the pointers and counts with the memory, so a second call frees nothing twice.
    memset(draft, 0, sizeof(*draft));
}

b32 ReadSculptureFile(const u8* bytes, u32 size, SculptureDraft* draft, SculptureFileProblem* problem)
{
    memset(problem, 0, sizeof(*problem));
    // Overwrites the pointers without freeing them, so a draft that still holds arrays has to go
    // through FreeSculptureDraft first.
    memset(draft, 0, sizeof(*draft));
    draft->Box = EmptySculptureBox();
    SculptureReading reading = {};
    reading.Bytes = bytes;
    reading.Size = size;
    reading.Lexed = (const char*)bytes;
    reading.Draft = draft;
    reading.Problem = problem;
    static const u8 None[1] = {0};
    if (!bytes) reading.Bytes = bytes = None;

    b32 read = false;
    u32 bad = 0;
    // The checks run from the most specific to the general: a UTF-16 mark is also invalid UTF-8
    // and would otherwise be reported only as a bad byte.
    if (size == 0) Fail(&reading, 0, "the file is empty");
    else if (StartsWith(bytes, size, "\xFF\xFE", 2) || StartsWith(bytes, size, "\xFE\xFF", 2))
        Fail(&reading, 0, "not UTF-8: the file is UTF-16 (save it as UTF-8)");
    else if (!IsUtf8Text(bytes, size, &bad))
    {
        if (bytes[bad] == 0) Fail(&reading, bad, "a zero byte: the file is not text");
        else Fail(&reading, bad, "not UTF-8: the byte 0x%02X", bytes[bad]);
    }
    else
    {
        // The mark is no blank to NextTokenStart, so without this the first token would seem to
        // start at offset 0 and not after the mark.
        if (StartsWith(bytes, size, "\xEF\xBB\xBF", 3)) reading.TokenEnd = 3; // the parser skips it
        SculptureEvents events = {&reading};
        const char* text = (const char*)bytes;
        LexedBytes first = {text, &reading.Lexed};
        LexedBytes last = {text + size, &reading.Lexed};
        // The parser succeeds only when one complete value fills the file, with nothing but blanks
        // after it.
        read = nlohmann::json::sax_parse(first, last, &events) && !reading.Failed;
        if (!read && !reading.Failed) Fail(&reading, reading.TokenEnd, "not JSON");
    }
    free(reading.Pending);
    // A failure can come after many nodes and strips were stored, so the caller gets an empty
    // draft and never a partial one.
    if (!read) FreeSculptureDraft(draft);
    return read;
}
