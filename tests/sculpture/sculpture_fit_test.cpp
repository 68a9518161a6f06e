// The fit of a file's coordinates to the view: the box of nodes and lights,
// one factor for all three axes, and the cases of no extent and of a flat file.
#include "sculpture/sculpture_fit.h"

#include <gtest/gtest.h>

namespace
{

SculptureBox BoxOf(std::initializer_list<vec3> points)
{
    SculptureBox box = EmptySculptureBox();
    for (vec3 point : points) AddToSculptureBox(&box, point);
    return box;
}

TEST(SculptureFit, TheBoxIsCentredAndItsLargestSideMadeAHundred)
{
    SculptureBox box = BoxOf({{10, 20, 30}, {410, -180, 40}, {210, 20, 35}});
    EXPECT_EQ(box.Min[0], 10);
    EXPECT_EQ(box.Max[0], 410);
    EXPECT_EQ(box.Min[1], -180);
    EXPECT_EQ(box.Max[2], 40);
    EXPECT_EQ(LargestSculptureSide(&box), 400);

    // One factor on every axis: the shape is kept, not stretched to a cube.
    SculptureFit fit = FitSculptureBox(&box);
    EXPECT_EQ(fit.Scale, 0.25);
    vec4 corner = FitSculpturePoint(&fit, {410, 20, 40});
    EXPECT_EQ(corner.x, 50);
    EXPECT_EQ(corner.y, 25);
    EXPECT_EQ(corner.z, 1.25f);
    EXPECT_EQ(corner.w, 1);
    vec4 other = FitSculpturePoint(&fit, {10, -180, 30});
    EXPECT_EQ(other.x, -50);
    EXPECT_EQ(other.y, -25);
    EXPECT_EQ(other.z, -1.25f);
}

TEST(SculptureFit, NoExtentIsCentredAndNotScaled)
{
    SculptureBox one = BoxOf({{7, -3, 2}, {7, -3, 2}});
    SculptureFit fit = FitSculptureBox(&one);
    EXPECT_EQ(fit.Scale, 1);
    vec4 point = FitSculpturePoint(&fit, {7, -3, 2});
    EXPECT_TRUE((point == vec4{0, 0, 0, 1}));
}

TEST(SculptureFit, AFlatFileLiesInTheViewPlaneAndTinyOrHugeExtentsStayFinite)
{
    SculptureBox flat = BoxOf({{0, 0, 0}, {3, 1, 0}});
    SculptureFit fit = FitSculptureBox(&flat);
    EXPECT_EQ(FitSculpturePoint(&fit, {3, 1, 0}).z, 0);
    EXPECT_EQ(FitSculpturePoint(&fit, {3, 1, 0}).x, 50);

    // The sides and the factor are taken in double precision, where the
    // widest box of single-precision corners and the narrowest both fit.
    const f32 huge = 3.4e38f;
    SculptureBox wide = BoxOf({{-huge, 0, 0}, {huge, 0, 0}});
    SculptureFit wideFit = FitSculptureBox(&wide);
    EXPECT_EQ(FitSculpturePoint(&wideFit, {huge, 0, 0}).x, 50);
    SculptureBox narrow = BoxOf({{0, 0, 0}, {1e-45f, 0, 0}});
    SculptureFit narrowFit = FitSculptureBox(&narrow);
    EXPECT_EQ(FitSculpturePoint(&narrowFit, {1e-45f, 0, 0}).x, 50);
    EXPECT_EQ(FitSculpturePoint(&narrowFit, {0, 0, 0}).x, -50);
}

} // namespace
