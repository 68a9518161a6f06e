// A sculpture file's draft laid out into the model, fitted to the view.
#include "sculpture/sculpture_file.h"

// Turns a finished draft into the sculpture's flat arrays. SculptureArenaNeeds adds up in 64 bits
// the same blocks that BuildSculpture then pushes: nodes with their light lists, strips with
// theirs, and the lights, so a change to the pushes has to be made in both. BuildSculpture walks
// the strips three times, to count each node's lights, to set the end points and to place the
// lights, and the order of the strips fixes the light indices.
u64 SculptureArenaNeeds(const SculptureDraft* draft)
{
    return (u64)draft->NodeCount * sizeof(LedNode) + (u64)draft->NodeStripLightCount * sizeof(s32) +
           (u64)draft->StripCount * sizeof(LedStrip) + (u64)draft->LightCount * sizeof(s32) +
           (u64)draft->LightCount * sizeof(Led);
}

void BuildSculpture(const SculptureDraft* draft, Sculpture* sculpture, MemoryArena* arena)
{
    SculptureFit fit = FitSculptureBox(&draft->Box);

    // Each node's list holds the lights of the strips laid out from it.
    sculpture->NodeCount = draft->NodeCount;
    sculpture->Nodes = PushArray<LedNode>(arena, (u32)draft->NodeCount);
    LedNode* nodes = sculpture->Nodes;
    // Capacity serves as a counter here, before InitLedNode takes the sum and pushes a list of
    // just that length: two strips of 5 lights from one node give 10.
    for (s32 k = 0; k < draft->NodeCount; k += 1) nodes[k].Capacity = 0;
    for (s32 j = 0; j < draft->StripCount; j += 1)
    {
        const DraftStrip& strip = draft->Strips[j];
        if (strip.From >= 0) nodes[strip.From].Capacity += strip.LightCount;
    }
    for (s32 k = 0; k < draft->NodeCount; k += 1)
        InitLedNode(&nodes[k], FitSculpturePoint(&fit, draft->Nodes[k]), nodes[k].Capacity, arena);

    // A strip of points starts at its first light and ends at its last.
    sculpture->StripCount = draft->StripCount;
    sculpture->Strips = PushArray<LedStrip>(arena, (u32)draft->StripCount);
    s32 point = 0;
    for (s32 j = 0; j < draft->StripCount; j += 1)
    {
        const DraftStrip& from = draft->Strips[j];
        b32 betweenNodes = from.From >= 0;
        vec4 start = betweenNodes ? nodes[from.From].Position : FitSculpturePoint(&fit, draft->Points[point]);
        // Points are used up in strip order: with point at 4 and 3 lights, the strip spans points
        // 4 to 6. This needs at least one light in the strip.
        vec4 end = betweenNodes ? nodes[from.To].Position
                                : FitSculpturePoint(&fit, draft->Points[point + from.LightCount - 1]);
        InitLedStrip(&sculpture->Strips[j], start, end, from.LightCount, arena);
        if (!betweenNodes) point += from.LightCount;
    }

    sculpture->LightCount = draft->LightCount;
    sculpture->Lights = PushArray<Led>(arena, (u32)draft->LightCount);
    Led* lights = sculpture->Lights;
    s32 light = 0;
    point = 0;
    for (s32 j = 0; j < draft->StripCount; j += 1)
    {
        const DraftStrip& from = draft->Strips[j];
        LedStrip* strip = &sculpture->Strips[j];
        for (s32 i = 0; i < from.LightCount; i += 1)
        {
            strip->LightIndices[i] = light + i;
            lights[light + i].Color = {1, 1, 1, 1};
        }
        if (from.From >= 0)
        {
            // Placing goes through LightIndices, so the loop above has to fill them first.
            PlaceLightsAlongStrip(strip, lights);
            LedNode* node = &nodes[from.From];
            for (s32 i = 0; i < from.LightCount; i += 1) node->LightList[node->Count + i] = light + i;
            node->Count += from.LightCount;
        }
        else
        {
            for (s32 i = 0; i < from.LightCount; i += 1)
                lights[light + i].Position = FitSculpturePoint(&fit, draft->Points[point + i]);
            point += from.LightCount;
        }
        light += from.LightCount;
    }
}
