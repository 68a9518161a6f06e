// The squares drawn from vertex arrays are the pixels that one immediate-mode
// quad a square gave: the demo cube's 3-D pass drawn both ways through the
// program's camera, at several moments of its wobble, with opaque and
// translucent colours and squares over squares, compared byte for byte; and
// the arrays filled anew as the sculpture's colours and positions change.
#include "sculpture/demo_cube.h"
#include "sculpture/sculpture_draw.h"

#include "tests/support/gl_test.h"

#include <string.h>

#include <vector>

namespace
{

// How the squares were drawn before the vertex arrays, kept here as the
// reference: a glColor4f and a DrawQuad3D a square, nodes yellow first, then
// the lights in index order.
void DrawSquaresOneByOne(const Sculpture* sculpture)
{
    glDisable(GL_TEXTURE_2D);
    for (s32 i = 0; i < sculpture->NodeCount; ++i)
    {
        vec4 p = sculpture->Nodes[i].Position;
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
        DrawQuad3D(p.x - 1.0f, p.y - 1.0f, p.x + 1.0f, p.y + 1.0f, p.z, 0.0f, 0.0f, 1.0f, 1.0f);
    }
    for (s32 i = 0; i < sculpture->LightCount; ++i)
    {
        vec4 p = sculpture->Lights[i].Position;
        vec4 c = sculpture->Lights[i].Color;
        glColor4f(c.x, c.y, c.z, c.w);
        DrawQuad3D(p.x - 1.0f, p.y - 1.0f, p.x + 1.0f, p.y + 1.0f, p.z, 0.0f, 0.0f, 1.0f, 1.0f);
    }
    glEnable(GL_TEXTURE_2D);
}

// The colours the patterns give (red, blue, the lights' first white) and
// translucent ones, some with a channel at an exact half step of 255 (0.5 is
// 127.5). llvmpipe turns the colour into 8 bits before it blends, so only
// there would colours taken as bytes show: at a half step the interpolated
// float rounds by its last bit, the byte by its own rule. (Mesa's immediate
// mode gives the first square after a flush an unvarying colour, which
// rounds a half step the other way; that square is a yellow node here.)
const vec4 Palette[] = {
    {1, 0, 0, 1},           {0, 0, 1, 1},           {1, 1, 1, 1}, {0.85f, 0.35f, 0.15f, 0.55f}, {0.5f, 0.75f, 1, 0.37f},
    {0.45f, 1, 0.3f, 0.5f}, {1, 0.7f, 0.5f, 0.23f},
};
const u32 PaletteCount = (u32)ArrayCount(Palette);

Camera ProgramCamera() { return {DegreesToRadians(45), 1080.0f / 768.0f, 1, 100, {0, 5, 250, 1}, {0, 0, 0, 1}}; }

// The program's camera turned as a drag turns it, so that the squares are
// seen at a slant; and one much nearer, where a square is some 20 pixels wide.
Camera TurnedCamera(f32 aboutY, f32 aboutX)
{
    Camera camera = ProgramCamera();
    camera.Position = (RotationX(aboutX) * RotationY(aboutY)) * camera.Position;
    return camera;
}

Camera NearCamera()
{
    Camera camera = ProgramCamera();
    camera.Position = {20, 30, 60, 1};
    return camera;
}

class SculptureArraysTest : public GLTest
{
  protected:
    SculptureArraysTest() : GLTest(1080, 768) {}
    void SetUp() override
    {
        GLTest::SetUp();
        CreateDemoCube(&Cube, &Arena);
        InitSculptureDrawing(&Drawing, &Cube, &Arena);
    }

    void ColorLights(u32 shift)
    {
        for (s32 i = 0; i < Cube.LightCount; ++i) Cube.Lights[i].Color = Palette[((u32)i + shift) % PaletteCount];
    }

    // The 3-D pass drawn with the squares one by one, then from the arrays
    // (positions filled anew or not as `moved` says): the same bytes
    // everywhere, and enough of them lit that the comparison means something.
    void ExpectSamePixels(const Camera& camera, b32 moved)
    {
        PlatformWindow window = MakeTestPlatformWindow(Width, Height);
        Begin3DFrame(window, camera);
        DrawSquaresOneByOne(&Cube);
        ReadGLTestPixels(0, 0, Width, Height, OneByOne.data());
        Begin3DFrame(window, camera);
        DrawSculpture(&Drawing, &Cube, moved);
        ReadGLTestPixels(0, 0, Width, Height, FromArrays.data());

        s32 lit = 0, differing = 0, firstX = -1, firstY = -1;
        for (s32 at = 0; at < Width * Height; ++at)
        {
            const u8* expected = &OneByOne[(size_t)at * 4];
            lit += expected[0] != 0 || expected[1] != 0 || expected[2] != 0;
            if (memcmp(expected, &FromArrays[(size_t)at * 4], 4) == 0) continue;
            if (differing == 0) firstX = at % Width, firstY = at / Width;
            differing += 1;
        }
        EXPECT_GT(lit, 200) << "8 nodes and 60 lights of some 3 by 3 pixels at the least";
        if (differing == 0) return;
        GLTestPixel expected, got;
        memcpy(&expected, &OneByOne[((size_t)firstY * Width + firstX) * 4], 4);
        memcpy(&got, &FromArrays[((size_t)firstY * Width + firstX) * 4], 4);
        ADD_FAILURE() << differing << " pixels differ, the first at " << firstX << ", " << firstY << ": " << got
                      << " where one quad a square gives " << expected;
    }

    std::vector<u8> Memory = std::vector<u8>(1u << 16);
    MemoryArena Arena = {Memory.data(), (u32)Memory.size(), 0};
    Sculpture Cube = {};
    SculptureDrawing Drawing = {};
    std::vector<u8> OneByOne = std::vector<u8>((size_t)1080 * 768 * 4);
    std::vector<u8> FromArrays = std::vector<u8>((size_t)1080 * 768 * 4);
};

TEST_F(SculptureArraysTest, TheWobblingCubeIsDrawnAsOneQuadASquareDrewIt)
{
    struct View
    {
        const char* Name;
        Camera Eye;
    };
    const View views[] = {
        {"program's camera", ProgramCamera()},
        {"turned", TurnedCamera(0.8f, 0.3f)},
        {"turned far round", TurnedCamera(-2.3f, -0.6f)},
        {"near", NearCamera()},
    };
    const f64 times[] = {0.0, 0.7, 1.9, 3.3, 5.2};
    for (const View& view : views)
    {
        for (u32 k = 0; k < ArrayCount(times); ++k)
        {
            SCOPED_TRACE(::testing::Message() << view.Name << ", t " << times[k]);
            AnimateDemoCube(&Cube, times[k]);
            ColorLights(k);
            ExpectSamePixels(view.Eye, 1);
        }
    }
}

// Translucent squares stacked on each other and on the nodes: the blend shows
// every square's place in the order, nodes first, then lights by index.
TEST_F(SculptureArraysTest, SquaresOverSquaresBlendInTheSameOrder)
{
    for (s32 i = 0; i < Cube.LightCount; ++i)
    {
        // Lights in piles on the nodes, each a little off the one before.
        vec4 node = Cube.Nodes[i % Cube.NodeCount].Position;
        f32 step = 0.3f * (f32)(i / Cube.NodeCount);
        Cube.Lights[i].Position = {node.x + step, node.y - 0.5f * step, node.z, 1};
        Cube.Lights[i].Color = Palette[3 + (u32)i % (PaletteCount - 3)];
    }
    ExpectSamePixels(ProgramCamera(), 1);
    ExpectSamePixels(NearCamera(), 1);
}

// The colours go to the driver a run of squares at a time; wherever a run
// breaks (inside the nodes, between nodes and lights, one square from the
// end), the frame is the one that one quad a square gives, the runs' blends
// included.
TEST_F(SculptureArraysTest, RunsOfSquaresJoinUpWhereverTheyBreak)
{
    AnimateDemoCube(&Cube, 1.9);
    for (s32 i = 0; i < Cube.LightCount; ++i)
    {
        vec4 node = Cube.Nodes[i % Cube.NodeCount].Position;
        Cube.Lights[i].Position = {node.x + 0.4f * (f32)(i / Cube.NodeCount), node.y, node.z, 1};
        Cube.Lights[i].Color = Palette[(u32)i % PaletteCount];
    }
    for (s32 run : {1, 7, 8, 67})
    {
        SCOPED_TRACE(::testing::Message() << run << " squares a draw");
        Drawing = {};
        InitSculptureDrawing(&Drawing, &Cube, &Arena, run);
        ExpectSamePixels(NearCamera(), 0);
        ExpectSamePixels(ProgramCamera(), 0);
    }
}

//~ What is filled when

// A sculpture that stands still is drawn with its positions filled once, on
// the first draw; its colours still change every frame.
TEST_F(SculptureArraysTest, AStillSculptureShowsItsNewColoursEveryFrame)
{
    AnimateDemoCube(&Cube, 0.7);
    for (u32 frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(::testing::Message() << "frame " << frame);
        ColorLights(frame);
        ExpectSamePixels(ProgramCamera(), 0);
    }
}

TEST_F(SculptureArraysTest, MovedLightsAreDrawnWhereTheyAreNow)
{
    ColorLights(4);
    const f64 times[] = {0.7, 1.9, 3.3};
    for (f64 t : times)
    {
        SCOPED_TRACE(::testing::Message() << "t " << t);
        AnimateDemoCube(&Cube, t);
        ExpectSamePixels(ProgramCamera(), 1);
    }
}

} // namespace
