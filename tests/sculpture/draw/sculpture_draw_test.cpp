// The sculpture drawn on a real OpenGL context: squares of 2 by 2 world units
// in the x-y plane, nodes yellow, lights in their colour, later over earlier.
#include "sculpture/demo_cube.h"
#include "sculpture/sculpture_draw.h"

#include "tests/support/gl_test.h"

#include <math.h>

#include <vector>

namespace
{

const GLTestPixel Yellow = {255, 255, 0, 255};
const GLTestPixel Blue = {0, 0, 255, 255};

struct TestSculpture
{
    LedNode Nodes[4] = {};
    Led Lights[4] = {};
    Sculpture Model = {};
    u8 Memory[2048] = {};
    MemoryArena Arena = {Memory, sizeof(Memory), 0};
    SculptureDrawing Drawing = {};

    void AddNode(vec4 position)
    {
        Nodes[Model.NodeCount].Position = position;
        Model.Nodes = Nodes;
        Model.NodeCount += 1;
    }
    void AddLight(vec4 position, vec4 color)
    {
        Lights[Model.LightCount] = {color, position};
        Model.Lights = Lights;
        Model.LightCount += 1;
    }
    // Sets the arrays up on the first draw, once every square is added, as
    // the program does after building its sculpture.
    void Draw()
    {
        if (!Drawing.Colors) InitSculptureDrawing(&Drawing, &Model, &Arena);
        DrawSculpture(&Drawing, &Model, 1);
    }
};

// A 200 by 200 window in which one world unit is 10 pixels and the origin is
// the centre: the square (-1, -1) to (1, 1) covers pixels 90 to 109.
class SculptureDrawTest : public GLTest
{
  protected:
    SculptureDrawTest() : GLTest(200, 200) {}
    void SetUp() override
    {
        GLTest::SetUp();
        mat4 identity = MakeMat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        mat4 tenPixelsPerUnit = MakeMat4(0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 1);
        SetupFrame(200, 200, identity, tenPixelsPerUnit);
        ClearFrame();
        // An all-transparent texture stays bound: a square drawn with
        // texturing on would come out black.
        u32 transparent = 0;
        BindTexture(0, 1, 1, &transparent);
    }

    // Expects the pixels from (x0, y0) up to but not including (x1, y1) to be
    // colour and a ring of one pixel around them to be black.
    void ExpectSquare(int x0, int y0, int x1, int y1, GLTestPixel color)
    {
        for (int y = y0 - 1; y <= y1; ++y)
        {
            for (int x = x0 - 1; x <= x1; ++x)
            {
                bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                EXPECT_EQ(ReadGLTestPixel(x, y), inside ? color : OpaqueBlack) << x << ", " << y;
            }
        }
    }
    TestSculpture Test;
};

TEST_F(SculptureDrawTest, ARedLightAtTheOriginCoversMinusOneToOne)
{
    Test.AddLight({0, 0, 0, 1}, {1, 0, 0, 1});
    Test.Draw();
    ExpectSquare(90, 90, 110, 110, OpaqueRed);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

// The immediate-mode drawing after (markers, text, widgets) finds texturing
// on, no client array enabled and the last square's colour current, as when
// every square was drawn one by one.
TEST_F(SculptureDrawTest, LeavesTheStateAsTheDrawingAfterItExpects)
{
    Test.AddNode({0, 0, 0, 1});
    Test.AddLight({4, 0, 0, 1}, {0.25f, 0.5f, 0.75f, 0.625f});
    glColor4f(0, 1, 0, 1);
    Test.Draw();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    GLfloat current[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_EQ(current[0], 0.25f);
    EXPECT_EQ(current[1], 0.5f);
    EXPECT_EQ(current[2], 0.75f);
    EXPECT_EQ(current[3], 0.625f);
}

TEST_F(SculptureDrawTest, SquaresSitAtTheirPositionsWhateverTheirDepth)
{
    Test.AddNode({-5, 3, 40, 1});
    Test.AddLight({4, -6, -30, 1}, {0, 0, 1, 1});
    Test.Draw();
    ExpectSquare(40, 120, 60, 140, Yellow);
    ExpectSquare(130, 30, 150, 50, Blue);

    // Each square lies in the plane of its own depth: window depth
    // (0.01 z + 1) / 2 for every vertex, the node's six first.
    std::vector<FeedbackVertex> vertices = CaptureFeedback([&] { Test.Draw(); });
    ASSERT_EQ(vertices.size(), 12u);
    for (size_t i = 0; i < vertices.size(); ++i) EXPECT_NEAR(vertices[i].z, i < 6 ? 0.7 : 0.35, 1e-6) << i;
}

TEST_F(SculptureDrawTest, LightsCoverNodesAndLaterLightsCoverEarlierOnes)
{
    struct Case
    {
        const char* name;
        bool withNode;
        s32 lights;
        GLTestPixel expected;
    };
    const Case cases[] = {
        {"node alone", true, 0, Yellow},
        {"light over node", true, 1, Blue},
        {"second light over first", true, 2, OpaqueRed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearFrame();
        TestSculpture test;
        // The node is drawn first even when it would come later in a list.
        if (c.lights > 0) test.AddLight({0, 0, 0, 1}, {0, 0, 1, 1});
        if (c.lights > 1) test.AddLight({0, 0, 5, 1}, {1, 0, 0, 1});
        if (c.withNode) test.AddNode({0, 0, -5, 1});
        test.Draw();
        ExpectSquare(90, 90, 110, 110, c.expected);
    }
}

TEST_F(SculptureDrawTest, ALightsAlphaBlendsOverWhatIsBehind)
{
    Test.AddNode({0, 0, 0, 1});
    Test.AddLight({0, 0, 0, 1}, {0, 0, 1, 0.5f});
    Test.Draw();
    GLTestPixel mixed = ReadGLTestPixel(100, 100);
    EXPECT_NEAR(mixed.r, 128, 1);
    EXPECT_NEAR(mixed.g, 128, 1);
    EXPECT_NEAR(mixed.b, 128, 1);
}

TEST_F(SculptureDrawTest, AnEmptySculptureDrawsNothingAndLeavesTexturingOn)
{
    TestSculpture empty;
    glDisable(GL_TEXTURE_2D);
    empty.Draw();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    for (int y = 0; y < 200; y += 13)
        for (int x = 0; x < 200; x += 13) ASSERT_EQ(ReadGLTestPixel(x, y), OpaqueBlack) << x << ", " << y;
}

//~ Through the default camera

class SculptureCameraTest : public GLTest
{
  protected:
    SculptureCameraTest() : GLTest(1080, 768) {}
};

// Window position of a world point as the pipeline computes it: both matrices
// read column by column, then the perspective division and the viewport.
void ProjectToWindow(const mat4& view, const mat4& projection, f64 x, f64 y, f64 z, f64* windowX, f64* windowY)
{
    f64 point[4] = {x, y, z, 1}, eye[4] = {}, clip[4] = {};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) eye[r] += (f64)view.m[4 * c + r] * point[c];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) clip[r] += (f64)projection.m[4 * c + r] * eye[c];
    *windowX = (clip[0] / clip[3] + 1) / 2 * 1080;
    *windowY = (clip[1] / clip[3] + 1) / 2 * 768;
}

TEST_F(SculptureCameraTest, TheDefaultCameraShowsARedLightAsASmallSquareAtTheCentre)
{
    PlatformWindow window = MakeTestPlatformWindow(1080, 768);
    Camera camera = {DegreesToRadians(45), 1080.0f / 768.0f, 1, 100, {0, 5, 250, 1}, {0, 0, 0, 1}};
    Begin3DFrame(window, camera);
    TestSculpture test;
    test.AddLight({0, 0, 0, 1}, {1, 0, 0, 1});
    test.Draw();

    mat4 view = LookAtMatrix(camera), projection = PerspectiveMatrix(camera);
    f64 left, bottom, right, top;
    ProjectToWindow(view, projection, -1, -1, 0, &left, &bottom);
    ProjectToWindow(view, projection, 1, 1, 0, &right, &top);
    ASSERT_LT(left, 540);
    ASSERT_GT(right, 540);
    ASSERT_LT(bottom, 384);
    ASSERT_GT(top, 384);
    // Pixel centres clearly inside are red, clearly outside are black; the
    // edges' exact rounding is the rasteriser's.
    int red = 0;
    for (int y = 370; y < 400; ++y)
    {
        for (int x = 525; x < 555; ++x)
        {
            f64 cx = x + 0.5, cy = y + 0.5;
            bool inside = cx > left + 0.05 && cx < right - 0.05 && cy > bottom + 0.05 && cy < top - 0.05;
            bool outside = cx < left - 0.05 || cx > right + 0.05 || cy < bottom - 0.05 || cy > top + 0.05;
            GLTestPixel pixel = ReadGLTestPixel(x, y);
            if (inside)
            {
                EXPECT_EQ(pixel, OpaqueRed) << x << ", " << y;
            }
            if (outside)
            {
                EXPECT_EQ(pixel, OpaqueBlack) << x << ", " << y;
            }
            red += pixel == OpaqueRed;
        }
    }
    EXPECT_GE(red, 9) << "about 3.7 by 3.7 pixels";
}

// The camera's matrices as the program writes them (PerspectiveMatrix gives
// the pipeline the transpose of the usual frustum matrix) show the cube, 250
// units away, whole and small: clip w is about 2.02 times the distance, so the
// far value of 100 cuts nothing, and the view is about 80 degrees high rather
// than 45. The usual frustum matrix would cut the whole cube away; a view 45
// degrees high would make it more than half the window high.
TEST_F(SculptureCameraTest, TheDefaultCameraShowsTheWholeWobblingCubeWellInsideTheWindow)
{
    PlatformWindow window = MakeTestPlatformWindow(1080, 768);
    Camera camera = {DegreesToRadians(45), 1080.0f / 768.0f, 1, 100, {0, 5, 250, 1}, {0, 0, 0, 1}};
    std::vector<u8> memory(1u << 16);
    MemoryArena arena = {memory.data(), (u32)memory.size(), 0};
    Sculpture cube = {};
    CreateDemoCube(&cube, &arena);
    SculptureDrawing drawing = {};
    InitSculptureDrawing(&drawing, &cube, &arena);

    // A few moments of the wobble, which moves each corner by up to 25 units.
    const f64 times[] = {0.0, 0.7, 1.9, 3.3, 5.2};
    std::vector<u8> pixels((size_t)1080 * 768 * 4);
    for (f64 t : times)
    {
        SCOPED_TRACE(::testing::Message() << "t " << t);
        AnimateDemoCube(&cube, t);
        Begin3DFrame(window, camera);
        DrawSculpture(&drawing, &cube, 1);
        ReadGLTestPixels(0, 0, 1080, 768, pixels.data());

        s32 drawn = 0, left = 1080, right = -1, bottom = 768, top = -1;
        for (s32 y = 0; y < 768; ++y)
        {
            for (s32 x = 0; x < 1080; ++x)
            {
                const u8* p = &pixels[((size_t)y * 1080 + (size_t)x) * 4];
                if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
                drawn += 1;
                left = x < left ? x : left;
                right = x > right ? x : right;
                bottom = y < bottom ? y : bottom;
                top = y > top ? y : top;
            }
        }
        ASSERT_GT(drawn, 0) << "the cube was clipped away";
        // Around the centre, far from every edge of the window, and less
        // than half the window high (about 290 pixels of 768 at t 0).
        EXPECT_GT(left, 250);
        EXPECT_LT(right, 1080 - 250);
        EXPECT_GT(bottom, 150);
        EXPECT_LT(top, 768 - 150);
        EXPECT_LT(left, 540);
        EXPECT_GT(right, 540);
        EXPECT_LT(bottom, 384);
        EXPECT_GT(top, 384);
        EXPECT_LT(top - bottom, 768 / 2);
        // 8 nodes and 60 lights of about 3 by 3 pixels each, some overlapping.
        EXPECT_GT(drawn, 200);
    }
}

} // namespace
