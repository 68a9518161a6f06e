// The demo cube: its construction, the arena order of its arrays, and the
// wobble of its corners with the strips and lights that follow them.
#include "sculpture/demo_cube.h"

#include <gtest/gtest.h>

namespace
{

// Corners 0 to 3 form the ring at y 50, and corner k + 4 lies straight below corner k at y -50.
// The order matters because the strip tables and the tables of moved corners index by it. The w of
// 50 is part of the data and is compared too.
const vec4 BaseCorners[8] = {
    {50, 50, 50, 50},  {-50, 50, 50, 50},  {-50, 50, -50, 50},  {50, 50, -50, 50},
    {50, -50, 50, 50}, {-50, -50, 50, 50}, {-50, -50, -50, 50}, {50, -50, -50, 50},
};
// Strips 0 to 3 run round the top ring, 4 to 7 go down from top corner j - 4 to the corner below
// it, and 8 to 11 run round the bottom ring. Strip 6, for example, joins corner 2 to corner 6.
const s32 StripStart[12] = {0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7};
const s32 StripEnd[12] = {1, 2, 3, 0, 4, 5, 6, 7, 5, 6, 7, 4};

struct DemoCubeTest : testing::Test
{
    MemoryArena Arena = {};
    Sculpture Cube = {};
    // Bytes in use just before the cube is built, the point from which the layout test starts
    // walking.
    u32 CubeStart = 0;

    void SetUp() override
    {
        InitMemoryArena(&Arena, 1 << 16);
        PushSize(&Arena, 95); // the font's character list comes first in the program
        // Read after the push above, so the layout check holds however much that push took.
        CubeStart = Arena.Used;
        CreateDemoCube(&Cube, &Arena);
    }
    void TearDown() override { free(Arena.Base); }
};

void ExpectNear(vec4 actual, vec4 expected, const char* what, s32 index)
{
    // Floats between 64 and 128 lie about 7.6e-6 apart, so this leaves room for a few rounding
    // steps at the cube's size but not for a misplaced light.
    const f32 tolerance = 1e-4f;
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " " << index;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " " << index;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what << " " << index;
    EXPECT_NEAR(actual.w, expected.w, tolerance) << what << " " << index;
}

TEST_F(DemoCubeTest, BuiltWithItsCountsCornersAndLists)
{
    // These counts stop the test on failure, since the loops below index the arrays up to them.
    ASSERT_EQ(Cube.NodeCount, 8);
    ASSERT_EQ(Cube.StripCount, 12);
    ASSERT_EQ(Cube.LightCount, 60);
    for (s32 k = 0; k < 8; ++k)
    {
        const LedNode& node = Cube.Nodes[k];
        EXPECT_TRUE((node.Position == BaseCorners[k])) << k;
        // A node lists the lights of the strips that start at it: two strips for a top node, one
        // for a bottom node. Node 2 holds 10 to 14 and then 30 to 34, node 6 holds 50 to 54.
        // Together that is 4 * 10 + 4 * 5 = 60, each light once.
        s32 expected = (k < 4) ? 10 : 5;
        EXPECT_EQ(node.Capacity, expected) << k;
        EXPECT_EQ(node.Count, expected) << k;
        // Top nodes hold their ring strip's lights, then their vertical strip's.
        for (s32 i = 0; i < 5; ++i) EXPECT_EQ((s32)node.LightList[i], (k < 4 ? 5 * k : 5 * (k + 4)) + i) << k;
        if (k < 4)
        {
            for (s32 i = 0; i < 5; ++i) EXPECT_EQ((s32)node.LightList[5 + i], 5 * (k + 4) + i) << k;
        }
    }
    for (s32 j = 0; j < 12; ++j)
    {
        const LedStrip& strip = Cube.Strips[j];
        EXPECT_EQ(strip.LightCount, 5);
        EXPECT_TRUE((strip.StartPoint == BaseCorners[StripStart[j]])) << j;
        EXPECT_TRUE((strip.EndPoint == BaseCorners[StripEnd[j]])) << j;
        for (s32 i = 0; i < 5; ++i) EXPECT_EQ((s32)strip.LightIndices[i], 5 * j + i) << j;
    }
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    for (s32 i = 0; i < 60; ++i) EXPECT_TRUE((Cube.Lights[i].Color == vec4{1, 1, 1, 1})) << i;
}

TEST_F(DemoCubeTest, ArraysComeFromTheArenaInConstructionOrder)
{
    // Nodes, each node's list, strips, each strip's indices, lights; no gaps.
    u8* at = Arena.Base + CubeStart;
    EXPECT_EQ((u8*)Cube.Nodes, at);
    at += 8 * sizeof(LedNode);
    for (s32 k = 0; k < 8; ++k)
    {
        EXPECT_EQ((u8*)Cube.Nodes[k].LightList, at) << k;
        // The step is the node's capacity, 10 or 5 entries, so the lists take 60 entries in all.
        at += Cube.Nodes[k].Capacity * sizeof(s32);
    }
    EXPECT_EQ((u8*)Cube.Strips, at);
    at += 12 * sizeof(LedStrip);
    for (s32 j = 0; j < 12; ++j)
    {
        EXPECT_EQ((u8*)Cube.Strips[j].LightIndices, at) << j;
        at += 5 * sizeof(s32);
    }
    EXPECT_EQ((u8*)Cube.Lights, at);
    at += 60 * sizeof(Led);
    // Ending exactly here shows that nothing was pushed after the lights.
    EXPECT_EQ(Arena.Base + Arena.Used, at);
}

TEST_F(DemoCubeTest, AtTimeZeroTheStripsFollowTheMovedCorners)
{
    // At time 0 the sine is 0 and the cosine 1, so cosine offsets are a full 25 and sine offsets
    // vanish: corner 0 rises from y 50 to 75, while corner 5 stays put. These values are exact,
    // which is why the corners can be compared with ==.
    AnimateDemoCube(&Cube, 0.0f);
    const vec4 moved[8] = {
        {50, 75, 50, 50},  {-25, 50, 50, 50},  {-50, 75, -50, 50},  {75, 50, -50, 50},
        {50, -25, 50, 50}, {-50, -50, 50, 50}, {-25, -50, -25, 50}, {75, -50, -50, 50},
    };
    for (s32 j = 0; j < 12; ++j)
    {
        EXPECT_TRUE((Cube.Strips[j].StartPoint == moved[StripStart[j]])) << j;
        EXPECT_TRUE((Cube.Strips[j].EndPoint == moved[StripEnd[j]])) << j;
        // The first light sits exactly on the start corner.
        EXPECT_TRUE((Cube.Lights[5 * j].Position == moved[StripStart[j]])) << j;
    }
    // Strip 0 goes from (50, 75) to (-25, 50), so a fifth of it is (-15, -5). The last light stops
    // at four fifths, (-10, 55), short of the end corner.
    const vec4 strip0[5] = {{50, 75, 50, 50}, {35, 70, 50, 50}, {20, 65, 50, 50}, {5, 60, 50, 50}, {-10, 55, 50, 50}};
    const vec4 strip4[5] = {{50, 75, 50, 50}, {50, 55, 50, 50}, {50, 35, 50, 50}, {50, 15, 50, 50}, {50, -5, 50, 50}};
    for (s32 i = 0; i < 5; ++i)
    {
        ExpectNear(Cube.Lights[i].Position, strip0[i], "strip 0 light", i);
        ExpectNear(Cube.Lights[20 + i].Position, strip4[i], "strip 4 light", i);
    }
}

// Moved corners worked out from the offset table by hand, not by the code:
// at pi/2 s = 1 and c = 0, at pi s = 0 and c = -1; at 0.7 s = 0.644218 and
// c = 0.764842 (25 s = 16.1054, 25 c = 19.1211); at 100 s = -0.506366 and
// c = 0.862319 (25 s = -12.6591, 25 c = 21.5580); after 30 days and 0.7 s
// (2592000.7) s = -0.986586 and c = -0.163241 (25 s = -24.6647, 25 c = -4.0810):
// the wobble keeps its pace.
struct WobbleCase
{
    // Double precision matters in the 30-day case: floats near 2592000 are 0.25 apart, so
    // 2592000.7 would become 2592000.75 and shift corners by up to about 1.25 units, far beyond
    // the tolerance.
    f64 Time;
    vec4 Moved[8];
    f32 Tolerance;
};

// clang-format off
const WobbleCase WobbleCases[] = {
    {1.5707964f,
     {{75, 50, 50, 50}, {-50, 75, 50, 50}, {-50, 50, -50, 50}, {50, 50, -25, 50},
      {75, -50, 50, 50}, {-25, -25, 50, 50}, {-50, -50, -50, 50}, {50, -50, -25, 50}},
     1e-4f},
    {3.1415927f,
     {{50, 25, 50, 50}, {-75, 50, 50, 50}, {-50, 25, -50, 50}, {25, 50, -50, 50},
      {50, -75, 50, 50}, {-50, -50, 50, 50}, {-75, -50, -75, 50}, {25, -50, -50, 50}},
     1e-4f},
    {0.7f,
     {{66.1054f, 69.1211f, 50, 50}, {-30.8789f, 66.1054f, 50, 50}, {-50, 69.1211f, -50, 50},
      {69.1211f, 50, -33.8946f, 50}, {66.1054f, -30.8789f, 50, 50}, {-33.8946f, -33.8946f, 50, 50},
      {-30.8789f, -50, -30.8789f, 50}, {69.1211f, -50, -33.8946f, 50}},
     1e-3f},
    {100.0f,
     {{37.3409f, 71.5580f, 50, 50}, {-28.4420f, 37.3409f, 50, 50}, {-50, 71.5580f, -50, 50},
      {71.5580f, 50, -62.6591f, 50}, {37.3409f, -28.4420f, 50, 50}, {-62.6591f, -62.6591f, 50, 50},
      {-28.4420f, -50, -28.4420f, 50}, {71.5580f, -50, -62.6591f, 50}},
     1e-3f},
    {30 * 86400.0 + 0.7,
     {{25.3353f, 45.9190f, 50, 50}, {-54.0810f, 25.3353f, 50, 50}, {-50, 45.9190f, -50, 50},
      {45.9190f, 50, -74.6647f, 50}, {25.3353f, -54.0810f, 50, 50}, {-74.6647f, -74.6647f, 50, 50},
      {-54.0810f, -50, -54.0810f, 50}, {45.9190f, -50, -74.6647f, 50}},
     1e-3f},
};
// clang-format on

void ExpectNear(vec4 actual, vec4 expected, f32 tolerance, const char* what, s32 index)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " " << index;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " " << index;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what << " " << index;
    EXPECT_NEAR(actual.w, expected.w, tolerance) << what << " " << index;
}

TEST_F(DemoCubeTest, CornersWobbleToTheirWorkedOutPlacesAndNodesStay)
{
    // One cube goes through all the cases, and time even steps back from pi to 0.7, so offsets
    // that piled up from call to call would fail here.
    for (const WobbleCase& c : WobbleCases)
    {
        SCOPED_TRACE(::testing::Message() << "t " << c.Time);
        AnimateDemoCube(&Cube, c.Time);
        for (s32 j = 0; j < 12; ++j)
        {
            vec4 start = c.Moved[StripStart[j]];
            vec4 end = c.Moved[StripEnd[j]];
            ExpectNear(Cube.Strips[j].StartPoint, start, c.Tolerance, "start of strip", j);
            // The end needs its own check because no light sits on it.
            ExpectNear(Cube.Strips[j].EndPoint, end, c.Tolerance, "end of strip", j);
            // Light i sits i fifths of the way from the start corner.
            for (s32 i = 0; i < 5; ++i)
                ExpectNear(Cube.Lights[5 * j + i].Position, start + (end - start) * ((f32)i / 5.0f), c.Tolerance,
                           "light", 5 * j + i);
        }
        // Exact comparison: the wobble moves strips and lights but must leave the nodes at their
        // base corners.
        for (s32 k = 0; k < 8; ++k) EXPECT_TRUE((Cube.Nodes[k].Position == BaseCorners[k])) << k;
        for (s32 i = 0; i < 60; ++i) EXPECT_TRUE((Cube.Lights[i].Color == vec4{1, 1, 1, 1})) << i;
    }
}

} // namespace
