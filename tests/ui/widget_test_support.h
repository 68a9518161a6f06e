// Support for widget and panel tests: a GL window on the private X server set
// up for the 2-D overlay as the frame loop does it, input states written by
// hand, the build's default font baked, and pixel read-back against colours.
#pragma once

#include "foundation/arena.h"
#include "tools/testing/gl_test_window.h"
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

// The pixel at (x, y) (from the bottom left) equals the colour within one step
// of 255, the rounding that the rasteriser may apply.
::testing::AssertionResult PixelIs(s32 x, s32 y, vec4 color);

// The build's default font, baked at 14 pixels into 512 by 512 texels as the
// program does. Baked is false when the font file is not installed.
struct TestFont
{
    b32 Baked;
    FontAtlas Atlas;
    MemoryArena Permanent;
    MemoryArena Scratch;
    u8* FileData;
};

void BakeTestFont(TestFont* font);
void FreeTestFont(TestFont* font);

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
