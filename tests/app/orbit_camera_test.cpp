// The orbit camera on input records built by hand: the turn of a drag from
// the position at the press against its closed form, the 200-pixel floor and
// the return to the start.
#include "app/orbit_camera.h"
#include "platform/backend_calls.h"

#include <gtest/gtest.h>

#include <math.h>

// The closed form of a drag of (dx, dy) pixels from p, in double precision:
// first a turn by a = 0.01 dy about the x axis (y1 = cos a y - sin a z, z1 =
// sin a y + cos a z), then by b = 0.01 dx about the y axis (x2 = cos b x -
// sin b z1, z2 = sin b x + cos b z1); w stays.
static vec4 TurnedByDrag(vec4 p, f64 dx, f64 dy)
{
    const f64 a = 0.01 * dy, b = 0.01 * dx;
    const f64 y1 = cos(a) * p.y - sin(a) * p.z;
    const f64 z1 = sin(a) * p.y + cos(a) * p.z;
    const f64 x2 = cos(b) * p.x - sin(b) * z1;
    const f64 z2 = sin(b) * p.x + cos(b) * z1;
    return {(f32)x2, (f32)y1, (f32)z2, p.w};
}

// Single precision rounds differently from the closed form, a few units in
// the last place of numbers up to 250.
static void ExpectNearClosedForm(vec4 actual, vec4 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 2e-3f);
    EXPECT_NEAR(actual.y, expected.y, 2e-3f);
    EXPECT_NEAR(actual.z, expected.z, 2e-3f);
    EXPECT_EQ(actual.w, expected.w);
}

class OrbitCameraTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        InitInputState(&Input, 0, 1);
        View = {};
        View.Position = {0, 5, 250, 1};
        View.LookAt = {0, 0, 0, 1};
        Start = {0, 0, 0, 0};
    }

    // One frame of input as the pump makes it (the previous frame becomes
    // the old one; the polled mouse goes in, latching the drag start at a
    // press), then the camera's step.
    void Frame(s32 mouseX, s32 mouseY, bool leftDown)
    {
        SwapInputFrames(&Input);
        SetMouseState(&Input, mouseX, mouseY, leftDown, 0, 0);
        UpdateOrbitCamera(&View, &Input, &Start);
    }

    InputState Input;
    Camera View;
    vec4 Start;
};

TEST_F(OrbitCameraTest, DragTurnsTheDefaultCameraAroundTheOriginAsTheClosedFormSays)
{
    struct Case
    {
        s32 Dx, Dy;
        b32 Quoted; // the figures below are the program's documented ones
        vec4 Figures;
    };
    const Case cases[] = {
        {100, 0, 1, {-210.36774f, 5, 135.07556f, 1}},
        {0, 50, 1, {0, -115.46848f, 221.79277f, 1}},
        {0, 0, 1, {0, 5, 250, 1}},
        {-100, 0, 0, {}},
        {37, -80, 0, {}},
        {-250, 120, 0, {}},
        // About 157 pixels up bring the camera close to straight below the
        // origin, and there is no limit: further on it goes over the pole.
        {0, 157, 0, {}},
        {0, 400, 0, {}},
        {900, -700, 0, {}},
    };
    const vec4 start = {0, 5, 250, 1};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "drag " << c.Dx << ", " << c.Dy);
        SetUp();
        Frame(500, 400, true);
        EXPECT_TRUE(View.Position == start) << "the press frame leaves the camera where it was";
        Frame(500 + c.Dx / 2, 400 + c.Dy / 2, true);
        Frame(500 + c.Dx, 400 + c.Dy, true);
        vec4 p = View.Position;
        ExpectNearClosedForm(p, TurnedByDrag(start, c.Dx, c.Dy));
        if (c.Quoted)
        {
            EXPECT_FLOAT_EQ(p.x, c.Figures.x);
            EXPECT_FLOAT_EQ(p.y, c.Figures.y);
            EXPECT_FLOAT_EQ(p.z, c.Figures.z);
        }
        // A turn about one axis alone is the plain single-precision formula
        // of that turn, exactly: the other rotation is the identity.
        const f32 b = (f32)c.Dx * 0.01f, a = -(f32)c.Dy * 0.01f;
        const f32 cb = (f32)cos((f64)b), sb = (f32)sin((f64)b);
        const f32 ca = (f32)cos((f64)a), sa = (f32)sin((f64)a);
        if (c.Dy == 0)
        {
            EXPECT_TRUE(p == (vec4{-sb * 250, 5, cb * 250, 1}));
        }
        if (c.Dx == 0)
        {
            EXPECT_TRUE(p == (vec4{0, ca * 5 + sa * 250, -sa * 5 + ca * 250, 1}));
        }
        // The turn keeps the distance from the origin.
        EXPECT_NEAR(sqrtf(p.x * p.x + p.y * p.y + p.z * p.z), 250.05f, 0.01f);
    }
}

TEST_F(OrbitCameraTest, PressesAtOrBelowTheFloorLeaveTheCameraAlone)
{
    const struct
    {
        s32 PressY;
        bool Turns;
    } cases[] = {{0, false}, {200, false}, {201, true}, {700, true}, {-30, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "press at y " << c.PressY);
        SetUp();
        View.Position = {10, 20, 240, 1};
        Frame(300, c.PressY, true);
        // The start position is saved in any case.
        EXPECT_TRUE(Start == (vec4{10, 20, 240, 1}));
        Frame(420, c.PressY + 150, true);
        Frame(-80, c.PressY + 400, true);
        EXPECT_EQ(!(View.Position == (vec4{10, 20, 240, 1})), c.Turns);
    }
}

TEST_F(OrbitCameraTest, EachFrameTurnsFromThePressAndTheStartComesBackExactly)
{
    View.Position = {-120, 40, 180, 1};
    Frame(640, 500, true);
    Frame(700, 520, true);
    vec4 once = View.Position;
    // The same mouse position again gives the same result: nothing builds up.
    Frame(700, 520, true);
    EXPECT_TRUE(View.Position == once);
    Frame(2000, -900, true); // far outside the window
    Frame(640, 500, true);
    EXPECT_TRUE(View.Position == (vec4{-120, 40, 180, 1}));
}

TEST_F(OrbitCameraTest, ReleaseKeepsThePositionAndTheNextPressStartsFromIt)
{
    Frame(500, 400, true);
    Frame(600, 400, true);
    vec4 turned = View.Position;
    Frame(650, 450, false);
    Frame(100, 300, false);
    EXPECT_TRUE(View.Position == turned);

    Frame(100, 300, true);
    EXPECT_TRUE(Start == turned);
    EXPECT_TRUE(View.Position == turned);
    Frame(200, 300, true);
    // A second drag of 100 pixels to the right, from the turned position.
    ExpectNearClosedForm(View.Position, TurnedByDrag(turned, 100, 0));
    EXPECT_EQ(View.Position.y, 5.0f);
}
