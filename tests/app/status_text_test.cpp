// The status lines as text: three decimals, the frame count from 1 / dt and
// the cut at 255 characters.
#include "app/overlay.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

// Feeds fixed frame times and camera positions to the formatting functions and compares the text
// and the frame counts with literal expectations. The tests share no state, and each supplies its
// own line buffer.
TEST(StatusTextTest, FrameRateLineShowsTheFrameTimeAndTheTruncatedRate)
{
    // The time is rounded but the rate is cut: 1 / 0.033 is about 30.3 and shows as 30, and 2.5 s
    // gives 0.4, which shows as 0.
    const struct
    {
        f32 Dt;
        const char* Expected;
    } cases[] = {
        {0.0f, "Framerate: 0.000 s   0 fps"},    {1.0f / 60.0f, "Framerate: 0.017 s   59 fps"},
        {0.02f, "Framerate: 0.020 s   50 fps"},  {0.033f, "Framerate: 0.033 s   30 fps"},
        {0.040f, "Framerate: 0.040 s   25 fps"}, {2.5f, "Framerate: 2.500 s   0 fps"},
    };
    for (const auto& c : cases)
    {
        char line[StatusLineBufferSize];
        FormatFrameRateLine(line, sizeof(line), c.Dt);
        EXPECT_STREQ(line, c.Expected) << "dt " << c.Dt;
    }
}

// A zero time divides to infinity, which no s32 can hold, so 0 stands in for it. A negative time
// keeps its sign: 1 / -0.02 gives -50.
TEST(StatusTextTest, FrameCountIsZeroWhenTheRateIsOutsideTheIntegerRange)
{
    const struct
    {
        f32 Dt;
        s32 Frames;
    } cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {1e-20f, 0}, // 1e20 frames per second: beyond 32 bits
        {4e-10f, 0}, // 2.5e9: just beyond
        {5e-10f, 2000000000},
        {INFINITY, 0},
        {NAN, 0},
        {0.25f, 4},
        {-0.02f, -50},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(FramesPerSecond(c.Dt), c.Frames) << "dt " << c.Dt;
    }
}

TEST(StatusTextTest, CameraLineShowsPositionAndLookAt)
{
    Camera camera = {};
    camera.Position = {0, 5, 250, 1};
    camera.LookAt = {0, 0, 0, 1};
    char line[StatusLineBufferSize];
    FormatCameraLine(line, sizeof(line), camera);
    EXPECT_STREQ(line, "Camera x=0.000 y=5.000 z=250.000   LookAt x=0.000 y=0.000 z=0.000");

    camera.Position = {-210.36774f, 5, 135.07556f, 1};
    FormatCameraLine(line, sizeof(line), camera);
    EXPECT_STREQ(line, "Camera x=-210.368 y=5.000 z=135.076   LookAt x=0.000 y=0.000 z=0.000");
}

TEST(StatusTextTest, OverlongLineIsCutToTheBuffer)
{
    Camera camera = {};
    // With three decimals each of the six coordinates takes at least 43 characters, so the numbers
    // alone exceed 255.
    camera.Position = {-3e38f, -3e38f, -3e38f, 1};
    camera.LookAt = {3e38f, 3e38f, 3e38f, 1};
    // The eight spare bytes keep their '#' unless the formatter writes beyond the size it was
    // given.
    char line[StatusLineBufferSize + 8];
    memset(line, '#', sizeof(line));
    FormatCameraLine(line, StatusLineBufferSize, camera);
    EXPECT_EQ(strlen(line), 255u);
    EXPECT_EQ(strncmp(line, "Camera x=-3", 11), 0);
    EXPECT_EQ(line[StatusLineBufferSize], '#'); // nothing written past the buffer
}
