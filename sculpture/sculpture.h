// The sculpture model: lights along straight strips that start at nodes, all
// held in flat arrays. Lights are addressed by their index in the light array.
#pragma once

#include "foundation/arena.h"
#include "foundation/vector_math.h"

struct Led
{
    vec4 Color;
    vec4 Position;
} LUM_PACKED;

struct LedStrip
{
    s32 LightCount;
    s32_unaligned* LightIndices;
    vec4 StartPoint;
    vec4 EndPoint;
} LUM_PACKED;

struct LedNode
{
    vec4 Position;
    s32 Capacity;
    s32 Count;
    s32_unaligned* LightList;
} LUM_PACKED;

struct Sculpture
{
    s32 LightCount;
    Led* Lights;
    s32 StripCount;
    LedStrip* Strips;
    s32 NodeCount;
    LedNode* Nodes;
};

void InitLedNode(LedNode* node, vec4 position, s32 capacity, MemoryArena* arena);
void InitLedStrip(LedStrip* strip, vec4 start, vec4 end, s32 lightCount, MemoryArena* arena);
s32 LayOutLedStrip(LedStrip* strip, LedNode* node, Sculpture* sculpture, s32 firstLightIndex);
void SetLedStripEndpoints(LedStrip* strip, vec4 start, vec4 end);

// Places every light of the strip anew between its end points: the i-th of n
// lights at Lerp(start, end, i / n), so the first sits on the start point and
// none on the end point.
void PlaceLightsAlongStrip(const LedStrip* strip, Led* lights);
// The same for every strip: the per-frame placement of the demo cube.
void PlaceLightsAlongStrips(Sculpture* sculpture);
