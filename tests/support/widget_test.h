// Support for widget and panel tests: one GL window on the private X server
// for a whole suite, set up for the 2-D overlay as the frame loop does it, and
// input states written by hand (MouseFrame). Pixels are matched with PixelIs
// and ExpectFilledRect, and text comes from the build's default font
// (WithDefaultFont).
#pragma once

#include "tests/support/gl_test_window.h"
#include "tests/support/mouse_frame.h"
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

// Expects the pixels from (x0, y0) to (x1 - 1, y1 - 1) in the colour, probed
// at the two inside corners, and the pixels just beyond each of the four edges
// in `around` (by default the backdrop). A failure names the rectangle.
void ExpectFilledRect(s32 x0, s32 y0, s32 x1, s32 y1, vec4 color, vec4 around = BackdropColor);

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

// A suite of Base whose tests also have the build's default font, baked once
// for the suite; Font.Baked is false where the build found none.
template <typename Base> class WithDefaultFont : public Base
{
  protected:
    static void SetUpTestSuite()
    {
        Base::SetUpTestSuite();
        BakeTestFont(&Font);
    }
    static void TearDownTestSuite()
    {
        FreeTestFont(&Font);
        Base::TearDownTestSuite();
    }
    static inline TestFont Font = {};
};
