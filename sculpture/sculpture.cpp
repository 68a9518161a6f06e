// Nodes, strips and the layout of a strip's lights into the sculpture's
// light array. The callers keep every index inside its array.
#include "sculpture/sculpture.h"

// Index lists hold plain int32 read through s32_unaligned; a template argument
// would lose that typedef's alignment, so they are pushed by size. The size is
// formed in 64 bits, as PushArray does, so that a huge or negative count stops
// the program instead of wrapping around to a small block.
static s32_unaligned* PushIndexList(MemoryArena* arena, s32 count)
{
    u64 size = (u64)(u32)count * sizeof(s32);
    Invariant(size <= 0xFFFFFFFFu, "index list larger than any arena");
    return (s32_unaligned*)PushSize(arena, (u32)size);
}

void InitLedNode(LedNode* node, vec4 position, s32 capacity, MemoryArena* arena)
{
    node->Position = position;
    node->Capacity = capacity;
    node->Count = 0;
    node->LightList = PushIndexList(arena, capacity);
}

void InitLedStrip(LedStrip* strip, vec4 start, vec4 end, s32 lightCount, MemoryArena* arena)
{
    strip->LightCount = lightCount;
    strip->LightIndices = PushIndexList(arena, lightCount);
    strip->StartPoint = start;
    strip->EndPoint = end;
}

s32 LayOutLedStrip(LedStrip* strip, LedNode* node, Sculpture* sculpture, s32 firstLightIndex)
{
    s32 n = strip->LightCount;
    s32 nodeCount = node->Count;
    f32 step = 1.0f / (f32)n;
    // t is accumulated, not computed as (i + 1) / n, so the last light may sit
    // a rounding step past the end point.
    f32 t = 0.0f;
    for (s32 i = 0; i < n; ++i)
    {
        t = t + step;
        s32 index = firstLightIndex + i;
        Led* light = &sculpture->Lights[index];
        light->Position = Lerp(strip->StartPoint, strip->EndPoint, t);
        light->Color = {1, 1, 1, 1};
        strip->LightIndices[i] = index;
        node->LightList[nodeCount + i] = index;
    }
    node->Count = nodeCount + n;
    return firstLightIndex + n;
}

void SetLedStripEndpoints(LedStrip* strip, vec4 start, vec4 end)
{
    strip->StartPoint = start;
    strip->EndPoint = end;
}

void PlaceLightsAlongStrip(const LedStrip* strip, Led* lights)
{
    s32 n = strip->LightCount;
    vec4 start = strip->StartPoint;
    vec4 end = strip->EndPoint;
    const s32_unaligned* indices = strip->LightIndices;
    for (s32 i = 0; i < n; ++i)
    {
        // One single-precision division per light: i / n is exact at 0.
        f32 t = (f32)i / (f32)n;
        lights[indices[i]].Position = Lerp(start, end, t);
    }
}

void PlaceLightsAlongStrips(Sculpture* sculpture)
{
    for (s32 j = 0; j < sculpture->StripCount; ++j) PlaceLightsAlongStrip(&sculpture->Strips[j], sculpture->Lights);
}
