// Pixels matched against colours (see pixel_match.h).
#include "tests/support/pixel_match.h"

// Compares a pixel read back from the test window with a colour, channel by channel; alpha takes
// no part.
static bool ChannelIs(u8 actual, f32 expected)
{
    // Adding 0.5 makes the truncating cast round to nearest: 0.5 gives 128, so 127 to 129 pass.
    // Signed arithmetic keeps a darker pixel's difference negative.
    s32 difference = (s32)actual - (s32)(expected * 255.0f + 0.5f);
    return difference >= -1 && difference <= 1;
}

::testing::AssertionResult PixelIs(s32 x, s32 y, vec4 color)
{
    GLTestPixel pixel = ReadGLTestPixel(x, y);
    if (ChannelIs(pixel.r, color.x) && ChannelIs(pixel.g, color.y) && ChannelIs(pixel.b, color.z))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << (int)pixel.r << ", "
                                         << (int)pixel.g << ", " << (int)pixel.b << "), expected about ("
                                         << color.x * 255.0f << ", " << color.y * 255.0f << ", " << color.z * 255.0f
                                         << ")";
}
