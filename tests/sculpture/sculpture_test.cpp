// The model operations: node and strip set-up, the layout of a strip's lights
// and the per-frame placement along the strips.
#include "sculpture/sculpture.h"

#include "tests/support/invariant_stop.h"

#include <gtest/gtest.h>

#include <string.h>

namespace
{

// Records start on an odd address, as they do in the program's permanent
// arena after the font's 95-byte character list.
struct SculptureTest : testing::Test
{
    MemoryArena Arena = {};
    Sculpture Model = {};

    void SetUp() override
    {
        InitMemoryArena(&Arena, 1 << 16);
        PushSize(&Arena, 95);
    }
    void TearDown() override { free(Arena.Base); }

    void MakeLights(s32 count)
    {
        Model.LightCount = count;
        Model.Lights = PushArray<Led>(&Arena, (u32)count);
        for (s32 i = 0; i < count; ++i) Model.Lights[i] = {{0.5f, 0.5f, 0.5f, 0.5f}, {-7, -7, -7, -7}};
    }
};

bool IsWhite(const Led& light) { return light.Color == vec4{1, 1, 1, 1}; }

TEST_F(SculptureTest, InitialisationStoresEverythingAndTakesTheLists)
{
    LedNode node;
    u32 before = Arena.Used;
    InitLedNode(&node, {1, 2, 3, 4}, 10, &Arena);
    EXPECT_TRUE((node.Position == vec4{1, 2, 3, 4}));
    EXPECT_EQ(node.Capacity, 10);
    EXPECT_EQ(node.Count, 0);
    EXPECT_EQ((u8*)node.LightList, Arena.Base + before);

    LedStrip strip;
    InitLedStrip(&strip, {1, 0, 0, 1}, {0, 1, 0, 1}, 5, &Arena);
    EXPECT_EQ(strip.LightCount, 5);
    EXPECT_EQ((u8*)strip.LightIndices, Arena.Base + before + 10 * sizeof(s32));
    EXPECT_TRUE((strip.StartPoint == vec4{1, 0, 0, 1}));
    EXPECT_TRUE((strip.EndPoint == vec4{0, 1, 0, 1}));
    EXPECT_EQ(Arena.Used, before + 10 * sizeof(s32) + 5 * sizeof(s32));
}

TEST_F(SculptureTest, ListsTooLongForAnyArenaStop)
{
    // 0x40000001 entries of 4 bytes would wrap around to a 4-byte block in
    // 32 bits; a negative count would wrap to a small or empty one.
    const s32 counts[] = {0x40000001, -0x40000000, -1};
    const std::string tooLarge = InvariantStop("sculpture\\.cpp", "index list larger than any arena");
    for (s32 count : counts)
    {
        LedNode node;
        LedStrip strip;
        EXPECT_DEATH(InitLedNode(&node, {}, count, &Arena), tooLarge) << count;
        EXPECT_DEATH(InitLedStrip(&strip, {}, {}, count, &Arena), tooLarge) << count;
    }
}

TEST_F(SculptureTest, LayoutPlacesLightsFromOneStepAlongToTheEndPoint)
{
    MakeLights(5);
    LedNode node;
    LedStrip strip;
    InitLedNode(&node, {0, 0, 0, 1}, 5, &Arena);
    InitLedStrip(&strip, {0, 0, 0, 1}, {10, 0, 0, 1}, 5, &Arena);
    EXPECT_EQ(LayOutLedStrip(&strip, &node, &Model, 0), 5);

    const f32 expectedX[5] = {2, 4, 6, 8, 10};
    for (s32 i = 0; i < 5; ++i)
    {
        EXPECT_EQ(Model.Lights[i].Position.x, expectedX[i]) << i;
        EXPECT_EQ(Model.Lights[i].Position.y, 0.0f);
        EXPECT_TRUE(IsWhite(Model.Lights[i])) << i;
        EXPECT_EQ((s32)strip.LightIndices[i], i);
        EXPECT_EQ((s32)node.LightList[i], i);
    }
    EXPECT_EQ(node.Count, 5);
}

TEST_F(SculptureTest, LayoutAccumulatesTheStep)
{
    // Ten steps of 0.1 add up to 1.0000001, so the last light overshoots the
    // end point by a rounding step; (i + 1) / n would land on it exactly.
    MakeLights(10);
    LedNode node;
    LedStrip strip;
    InitLedNode(&node, {}, 10, &Arena);
    InitLedStrip(&strip, {0, 0, 0, 0}, {10, 0, 0, 0}, 10, &Arena);
    LayOutLedStrip(&strip, &node, &Model, 0);
    f32 t = 0;
    for (s32 i = 0; i < 10; ++i)
    {
        t += 0.1f;
        EXPECT_EQ(Model.Lights[i].Position.x, 10.0f * t) << i;
    }
    EXPECT_GT(Model.Lights[9].Position.x, 10.0f);
}

TEST_F(SculptureTest, LayoutOfOneAndOfNoLights)
{
    MakeLights(3);
    LedNode node;
    LedStrip one, none;
    InitLedNode(&node, {}, 1, &Arena);
    const vec4 start = {0.3f, -1.7f, 9.1f, 1};
    const vec4 end = {-4.1f, 2.9f, 0.7f, 50};
    InitLedStrip(&one, start, end, 1, &Arena);
    InitLedStrip(&none, start, end, 0, &Arena);

    EXPECT_EQ(LayOutLedStrip(&none, &node, &Model, 2), 2);
    EXPECT_EQ(node.Count, 0);
    for (s32 i = 0; i < 3; ++i) EXPECT_FALSE(IsWhite(Model.Lights[i])) << i;

    EXPECT_EQ(LayOutLedStrip(&one, &node, &Model, 2), 3);
    EXPECT_TRUE((Model.Lights[2].Position == end));
    EXPECT_TRUE(IsWhite(Model.Lights[2]));
    EXPECT_FALSE(IsWhite(Model.Lights[1]));
    EXPECT_EQ((s32)node.LightList[0], 2);
}

TEST_F(SculptureTest, StripsFromOneNodeAppendToItsList)
{
    MakeLights(10);
    LedNode node;
    LedStrip first, second;
    InitLedNode(&node, {}, 10, &Arena);
    InitLedStrip(&first, {}, {1, 0, 0, 0}, 5, &Arena);
    InitLedStrip(&second, {}, {0, 1, 0, 0}, 5, &Arena);
    s32 next = LayOutLedStrip(&first, &node, &Model, 0);
    EXPECT_EQ(LayOutLedStrip(&second, &node, &Model, next), 10);
    EXPECT_EQ(node.Count, 10);
    for (s32 i = 0; i < 10; ++i) EXPECT_EQ((s32)node.LightList[i], i);
    for (s32 i = 0; i < 5; ++i) EXPECT_EQ((s32)second.LightIndices[i], 5 + i);
}

TEST_F(SculptureTest, ChainedStripsFillConsecutiveRuns)
{
    MakeLights(60);
    Model.NodeCount = 12;
    Model.Nodes = PushArray<LedNode>(&Arena, 12);
    Model.StripCount = 12;
    Model.Strips = PushArray<LedStrip>(&Arena, 12);
    s32 index = 0;
    for (s32 j = 0; j < 12; ++j)
    {
        InitLedNode(&Model.Nodes[j], {}, 5, &Arena);
        InitLedStrip(&Model.Strips[j], {(f32)j, 0, 0, 1}, {(f32)j, 5, 0, 1}, 5, &Arena);
        index = LayOutLedStrip(&Model.Strips[j], &Model.Nodes[j], &Model, index);
    }
    EXPECT_EQ(index, 60);
    for (s32 i = 0; i < 60; ++i)
    {
        EXPECT_TRUE(IsWhite(Model.Lights[i])) << i;
        EXPECT_FLOAT_EQ(Model.Lights[i].Position.x, (f32)(i / 5)) << i;
    }

    // Moving the end points leaves the lights alone; the placement then puts
    // light i of n at i / n of the way, the first on the start point.
    Led before[60];
    memcpy(before, Model.Lights, sizeof(before));
    for (s32 j = 0; j < 12; ++j) SetLedStripEndpoints(&Model.Strips[j], {0, (f32)j, 0, 1}, {10, (f32)j, 0, 1});
    EXPECT_EQ(memcmp(before, Model.Lights, sizeof(before)), 0);
    EXPECT_TRUE((Model.Strips[3].StartPoint == vec4{0, 3, 0, 1}));
    EXPECT_TRUE((Model.Strips[3].EndPoint == vec4{10, 3, 0, 1}));

    PlaceLightsAlongStrips(&Model);
    for (s32 i = 0; i < 60; ++i)
    {
        EXPECT_EQ(Model.Lights[i].Position.x, Lerp(0.0f, 10.0f, (f32)(i % 5) / 5.0f)) << i;
        EXPECT_FLOAT_EQ(Model.Lights[i].Position.y, (f32)(i / 5)) << i;
        EXPECT_TRUE(IsWhite(Model.Lights[i])) << i;
    }
    EXPECT_EQ(Model.Lights[5].Position.x, 0.0f);
}

} // namespace
