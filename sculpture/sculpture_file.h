// The user's sculpture from a file: JSON bytes read into a draft (every check
// done, the numbers kept compactly, nothing laid out), or into one problem
// with its line and column; then the draft built into the model, fitted to
// the view. Pure: no file, clock or GL call, so that any bytes can be tried.
//
// The format, version 1:
//   {"lumarind_sculpture": 1, "name": "Gate",
//    "nodes": [[0, 0, 0], [0, 200, 0], [120, 200]],
//    "strips": [{"from": 0, "to": 1, "lights": 120},
//               {"points": [[130, 190, 5], [131, 180, 5]]}]}
// or a pixel map, one strip of points: [[x, y], [x, y, z], ...].
// The lights are numbered strip by strip in the order of the file; light i
// of a strip of N between nodes A and B sits at A + (B - A) i / N.
#pragma once

#include "sculpture/sculpture.h"
#include "sculpture/sculpture_fit.h"

enum
{
    SculptureFileVersion = 1,
    SculptureLightLimit = 1000000,
    SculptureNodeLimit = 1000000,
    SculptureNameSize = 128,    // bytes kept of the name, its end included
    SculptureProblemSize = 320, // bytes of a problem's words, their end included
};

struct SculptureFileProblem
{
    s32 Line;   // from 1; 0 when the problem is the whole file's
    s32 Column; // from 1, in characters
    char Words[SculptureProblemSize];
};

struct DraftStrip
{
    s32 From; // the node it starts at; -1 for a strip of points
    s32 To;
    s32 LightCount;
} LUM_PACKED;

struct SculptureDraft
{
    char Name[SculptureNameSize]; // empty when the file names none; control characters become '?'
    b32 PixelMap;                 // the file is a bare array of points
    s32 NodeCount;
    vec3* Nodes;
    s32 StripCount;
    DraftStrip* Strips;
    s32 PointCount; // lights of the strips of points, in the order of the file
    vec3* Points;
    s32 LightCount;
    s32 NodeStripLightCount; // lights of the strips between nodes, which the nodes' lists hold
    SculptureBox Box;        // nodes and points, in the file's units
    s32 NodeRoom;
    s32 StripRoom;
    s32 PointRoom;
};

// Reads the file's bytes into `draft` (all zero on entry). False, with the
// draft empty and one problem, when the file is not a sculpture that can be
// shown. The draft's arrays are the heap's until FreeSculptureDraft.
b32 ReadSculptureFile(const u8* bytes, u32 size, SculptureDraft* draft, SculptureFileProblem* problem);
void FreeSculptureDraft(SculptureDraft* draft);

// The bytes that BuildSculpture takes from the arena, exactly.
u64 SculptureArenaNeeds(const SculptureDraft* draft);
// Lays the draft out into `sculpture` (all zero on entry), fitted to the
// view, every light white: the node array and each node's list, the strip
// array and each strip's indices, then the lights, as the demo cube takes
// them. A strip between nodes is laid out from its first node.
void BuildSculpture(const SculptureDraft* draft, Sculpture* sculpture, MemoryArena* arena);
