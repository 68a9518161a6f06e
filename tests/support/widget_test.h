// Support for widget and panel tests: one GL window on the private X server
// for a whole suite, set up for the 2-D overlay as the frame loop does it, and
// input states written by hand. Pixels are matched with PixelIs and text comes
// from the build's default font (TestFont).
#pragma once

#include "tests/support/gl_test_window.h"
#include "tests/support/pixel_match.h"
#include "tests/support/test_font.h"
#include "ui/ui.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(vec2 v, std::ostream* out) { *out << "(" << v.x << ", " << v.y << ")"; }

enum
{
    TestWindowWidth = 1080,
    TestWindowHeight = 768
};

// The colour every test frame is cleared to: none of the style's colours.
extern const vec4 BackdropColor;

// One frame of input: the mouse, the left button in this and in the previous
// frame, and the drag start that the pump latched.
struct MouseFrame
{
    s32 X;
    s32 Y;
    b32 Down;
    b32 WasDown;
    s32 DragStartX;
    s32 DragStartY;
};

// A fresh input state (InitInputState) holding the frame.
void SetMouseFrame(InputState* input, MouseFrame frame);
// The frame in which the left button goes down at (x, y).
MouseFrame PressAt(s32 x, s32 y);
// The left button up, the mouse at (x, y).
MouseFrame HoverAt(s32 x, s32 y);

// Clears the drawing buffer to the backdrop and sets up the 2-D overlay
// (SetupFrame, ClearFrame, Begin2DOverlay) for the test window's size.
void BeginTestFrame();

// A suite with one GL window for all its tests.
class WidgetTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static GLTestWindow Window;
    InputState Input = {};
};
