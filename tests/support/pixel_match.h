// Pixels read back from the test window matched against colours: exact
// bytes, or a colour within the one step of rounding the rasteriser may add.
#pragma once

#include "foundation/vector_math.h"
#include "tests/support/gl_test_window.h"

#include <gtest/gtest.h>

#include <ostream>

inline bool operator==(GLTestPixel a, GLTestPixel b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
inline std::ostream& operator<<(std::ostream& out, GLTestPixel p)
{
    return out << "(" << (int)p.r << ", " << (int)p.g << ", " << (int)p.b << ", " << (int)p.a << ")";
}

const GLTestPixel OpaqueBlack = {0, 0, 0, 255};
const GLTestPixel OpaqueRed = {255, 0, 0, 255};

// The pixel at (x, y) (from the bottom left) equals the colour's red, green
// and blue within one step of 255.
::testing::AssertionResult PixelIs(s32 x, s32 y, vec4 color);
