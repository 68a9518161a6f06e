// The orbit camera on input records built by hand: the turn of a drag from
// the position at the press, the 200-pixel floor and the return to the start.
#include "app/orbit_camera.h"
#include "platform/backend_calls.h"

#include <gtest/gtest.h>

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

    // One frame of input: the previous frame becomes the old one, as the pump
    // does, and the drag start is latched when the button goes down.
    void Frame(s32 mouseX, s32 mouseY, bool leftDown)
    {
        SwapInputFrames(&Input);
        Input.Current->MouseX = mouseX;
        Input.Current->MouseY = mouseY;
        Input.Current->Keys[KeyCode_MouseLeftButton] = leftDown ? 1 : 0;
        if (KeyWentDown(KeyCode_MouseLeftButton, &Input))
        {
            Input.DragStartX = mouseX;
            Input.DragStartY = mouseY;
        }
        UpdateOrbitCamera(&View, &Input, &Start);
    }

    InputState Input;
    Camera View;
    vec4 Start;
};

static void ExpectPosition(vec4 actual, vec4 expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
    EXPECT_EQ(actual.w, expected.w);
}

TEST_F(OrbitCameraTest, DragTurnsTheDefaultCameraAroundTheOrigin)
{
    const struct
    {
        s32 Dx, Dy;
        vec4 Expected;
    } cases[] = {
        {100, 0, {-210.36774f, 5, 135.07556f, 1}},
        {0, 50, {0, -115.46848f, 221.79277f, 1}},
        {0, 0, {0, 5, 250, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "drag " << c.Dx << ", " << c.Dy);
        SetUp();
        Frame(500, 400, true);
        ExpectPosition(View.Position, {0, 5, 250, 1});
        Frame(500 + c.Dx / 2, 400 + c.Dy / 2, true);
        Frame(500 + c.Dx, 400 + c.Dy, true);
        ExpectPosition(View.Position, c.Expected);
        // The turn keeps the distance from the origin.
        vec4 p = View.Position;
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
    // A second drag of 100 pixels to the right from the turned position.
    vec4 twice = View.Position;
    EXPECT_NEAR(twice.x, -210.36774f * cosf(1.0f) - 135.07556f * sinf(1.0f), 0.01f);
    EXPECT_NEAR(twice.z, -210.36774f * sinf(1.0f) + 135.07556f * cosf(1.0f), 0.01f);
    EXPECT_EQ(twice.y, 5.0f);
}
