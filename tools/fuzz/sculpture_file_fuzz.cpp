// Coverage-guided fuzz target for the reading of a sculpture file: any bytes
// go through ReadSculptureFile. A refusal must be one printable problem at a
// place inside the file; an accepted file is built into an arena of exactly
// the size it asked for, and every light must land inside the view, each on
// one strip and at most one node's list. Built with LUMARIND_FUZZ; see
// tools/fuzz/README.md.
#include "sculpture/sculpture_file.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

static void Require(bool holds)
{
    if (!holds) abort();
}

static void CheckProblem(const SculptureFileProblem& problem, size_t size)
{
    Require(problem.Line >= 1 && problem.Column >= 1);
    Require((size_t)problem.Line <= size + 1 && (size_t)problem.Column <= size + 1);
    size_t length = strlen(problem.Words);
    Require(length > 0 && length < sizeof(problem.Words));
    for (size_t i = 0; i < length; i += 1) Require((unsigned char)problem.Words[i] >= 0x20);
}

static void CheckModel(const SculptureDraft& draft, const Sculpture& model)
{
    Require(model.LightCount == draft.LightCount && model.LightCount >= 1);
    Require(model.LightCount <= SculptureLightLimit && model.NodeCount <= SculptureNodeLimit);
    // Half the view side, and a rounding step beside it.
    const f32 edge = 50.0f * (1.0f + 1e-5f);
    s32 next = 0;
    for (s32 j = 0; j < model.StripCount; j += 1)
    {
        const LedStrip& strip = model.Strips[j];
        Require(strip.LightCount >= 1);
        for (s32 i = 0; i < strip.LightCount; i += 1) Require(strip.LightIndices[i] == next + i);
        next += strip.LightCount;
    }
    Require(next == model.LightCount);
    for (s32 i = 0; i < model.LightCount; i += 1)
    {
        vec4 p = model.Lights[i].Position;
        Require(fabsf(p.x) <= edge && fabsf(p.y) <= edge && fabsf(p.z) <= edge && p.w == 1.0f);
    }
    s32 listed = 0;
    for (s32 k = 0; k < model.NodeCount; k += 1)
    {
        const LedNode& node = model.Nodes[k];
        Require(node.Count == node.Capacity);
        vec4 p = node.Position;
        Require(fabsf(p.x) <= edge && fabsf(p.y) <= edge && fabsf(p.z) <= edge);
        for (s32 i = 0; i < node.Count; i += 1) Require(node.LightList[i] >= 0 && node.LightList[i] < model.LightCount);
        listed += node.Count;
    }
    Require(listed == draft.NodeStripLightCount);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > 0x7FFFFFFF) return 0;
    // Exactly sized, so that AddressSanitizer sees the first byte past the end.
    u8* copy = (u8*)malloc(size ? size : 1);
    memcpy(copy, bytes, size);
    SculptureDraft draft = {};
    SculptureFileProblem problem = {};
    if (!ReadSculptureFile(size ? copy : nullptr, (u32)size, &draft, &problem))
    {
        CheckProblem(problem, size);
        Require(!draft.Nodes && !draft.Strips && !draft.Points);
        free(copy);
        return 0;
    }
    u64 needs = SculptureArenaNeeds(&draft);
    MemoryArena arena = {};
    InitMemoryArena(&arena, (u32)needs + 1);
    Sculpture model = {};
    BuildSculpture(&draft, &model, &arena);
    Require(arena.Used == needs);
    CheckModel(draft, model);
    free(arena.Base);
    FreeSculptureDraft(&draft);
    free(copy);
    return 0;
}
