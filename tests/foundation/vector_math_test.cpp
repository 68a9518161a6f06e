// Scalars, vectors, rectangles and colour packing: the results other parts
// of the program rely on bit for bit.
#include "foundation/vector_math.h"

#include <gtest/gtest.h>

#include <string.h>

namespace
{

// Checks the scalar, vector, rectangle and colour helpers at inputs where a plausible rewrite
// would change the result: crossed bounds, NaN, signed zero, the ends of an interpolation and
// inverted rectangles. SameBits compares representations instead of values, so it tells -0 from 0,
// which == does not, and accepts two NaNs with equal bits. The tests build their own inputs and
// can run in any order.
bool SameBits(f32 a, f32 b) { return memcmp(&a, &b, sizeof(f32)) == 0; }

TEST(Clamp, TestsTheValueAgainstEachBoundInTurn)
{
    struct Case
    {
        f32 Min, Value, Max, Expected;
    };
    const Case cases[] = {
        {0, 1.5f, 1, 1},    {0, -0.25f, 1, 0},
        {0, 0.5f, 1, 0.5f}, {2, 1.5f, 1, 1}, // lower bound above the upper: the lower test fires, then the upper
        {2, 3.0f, 1, 1},                     // above both: the upper bound wins
        {2, 0.5f, 1, 2},                     // the upper test looks at the value, not at the lower result
        {0, 0.0f, 1, 0},    {0, 1.0f, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Clamp(c.Min, c.Value, c.Max), c.Expected) << c.Min << " " << c.Value << " " << c.Max;
    // NaN fails both comparisons, so neither bound replaces it.
    EXPECT_TRUE(isnan(Clamp(0, NAN, 1)));
}

TEST(Lerp, EndsAreExactOnEveryComponent)
{
    // y and z would miss b at t = 1 if the form were rewritten as a + (b - a) * t.
    const vec4 a = {0.1f, -3.3f, 1e7f, 0.7f};
    // In z, b - a rounds to -1e7, so a + (b - a) * 1 would give 0 instead of 1e-7.
    const vec4 b = {-2.9f, 0.3f, 1e-7f, 50.0f};
    vec4 atStart = Lerp(a, b, 0.0f);
    vec4 atEnd = Lerp(a, b, 1.0f);
    f32 as[4], bs[4], starts[4], ends[4];
    // Copying into arrays lets one loop test the components. It relies on vec4 being four f32 in a
    // row.
    memcpy(as, &a, sizeof(as));
    memcpy(bs, &b, sizeof(bs));
    memcpy(starts, &atStart, sizeof(starts));
    memcpy(ends, &atEnd, sizeof(ends));
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(SameBits(starts[i], as[i])) << i;
        EXPECT_TRUE(SameBits(ends[i], bs[i])) << i;
    }
    EXPECT_EQ(Lerp(10.0f, 20.0f, 0.25f), 12.5f);
}

TEST(Vec4, ArithmeticIncludesW)
{
    vec4 v = {1, 2, 3, 4};
    EXPECT_TRUE((v * 2.0f == vec4{2, 4, 6, 8}));
    EXPECT_TRUE((v + vec4{10, 20, 30, 40} == vec4{11, 22, 33, 44}));
    EXPECT_TRUE((v - vec4{1, 1, 1, 1} == vec4{0, 1, 2, 3}));
    EXPECT_EQ((vec4{5, 6, 7, 1} - vec4{1, 2, 3, 1}).w, 0.0f);
    EXPECT_EQ(Length({3, 4, 0, 0}), 5.0f);
    // w counts in the length: 9 + 16 + 1 = 26. The difference of two points has w = 0, as checked
    // above, and so yields the plain distance.
    EXPECT_EQ(Length({3, 4, 0, 1}), sqrtf(26.0f));
    EXPECT_FALSE((vec4{NAN, 0, 0, 0} == vec4{NAN, 0, 0, 0}));
}

TEST(Vec4, NormalizeOfZeroIsNaNEverywhere)
{
    // The length is 0 and each component becomes 0 / 0, so a caller that may hold a zero vector
    // has to test it first.
    vec4 n = Normalize({0, 0, 0, 0});
    EXPECT_TRUE(isnan(n.x) && isnan(n.y) && isnan(n.z) && isnan(n.w));
}

TEST(Vec4, CrossIsRightHandedWithZeroW)
{
    EXPECT_TRUE((Cross({1, 0, 0, 0}, {0, 1, 0, 0}) == vec4{0, 0, 1, 0}));
    EXPECT_TRUE((Cross({0, 1, 0, 7}, {0, 0, 1, 9}) == vec4{1, 0, 0, 0}));
}

TEST(Vec2, NegatingZeroFlipsTheSign)
{
    vec2 n = -vec2{0, 0};
    // signbit is needed because -0 == 0. Negation written as 0 - x would give +0 and fail.
    EXPECT_TRUE(signbit(n.x) && signbit(n.y));
}

TEST(Rect, PointsOnEdgesAreInsideAndNaNIsOutside)
{
    const vec2 min = {10, 5};
    const vec2 max = {30, 20};
    EXPECT_TRUE(PointIsInRect({10, 20}, min, max));
    EXPECT_TRUE(PointIsInRect({30, 5}, min, max));
    // The first four points each break one bound, so a dropped comparison shows. Comparisons with
    // NaN are false, so the function has to ask whether a point is inside, not whether it is
    // outside.
    const vec2 outside[] = {{9.999f, 10}, {30.001f, 10}, {20, 4.999f}, {20, 20.001f}, {NAN, 10}, {20, NAN}};
    for (vec2 p : outside) EXPECT_FALSE(PointIsInRect(p, min, max)) << p.x << " " << p.y;
}

TEST(Rect, ConstructionAndIntersection)
{
    rect r = RectFromCorners(5, 8, 1, 2);
    EXPECT_TRUE((r.min == vec2{1, 2}) && (r.max == vec2{5, 8}));
    rect s = RectFromPositionAndSize(3, 4, 10, 1);
    EXPECT_TRUE((s.min == vec2{3, 4}) && (s.max == vec2{13, 5}));
    rect i = IntersectRects(r, s);
    EXPECT_TRUE((i.min == vec2{3, 4}) && (i.max == vec2{5, 5}));
    // s is only 1 high, so insetting it by 1 leaves y running from 5 to 4. Clipping keeps that
    // inverted range without reordering the corners, and no point lies inside it.
    ClipRect(&r, InsetRect(s, 1));
    EXPECT_TRUE((r.min == vec2{4, 5}) && (r.max == vec2{5, 4}));
}

TEST(PackColor, AlphaOnTopAndBgraInMemory)
{
    EXPECT_EQ(PackColor(255, 255, 255, 128), 0x80FFFFFFu);
    u32 packed = PackColor(1, 2, 3, 4);
    EXPECT_EQ(packed, 0x04010203u);
    u8 bytes[4];
    // This order holds on a little-endian machine, which stores 0x04010203 lowest byte first: blue
    // 3, green 2, red 1, alpha 4.
    memcpy(bytes, &packed, 4);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(bytes[2], 1);
    EXPECT_EQ(bytes[3], 4);
}

} // namespace
