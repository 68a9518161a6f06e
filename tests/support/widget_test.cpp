// Support for widget and panel tests (see widget_test.h).
#include "tests/support/widget_test.h"

#include "render/gl.h"
#include "render/render.h"

// Keeps one GL window per suite and gives each test fresh input; tests call BeginTestFrame, draw,
// then probe the back buffer with ExpectFilledRect.
const vec4 BackdropColor = {0.8f, 0.6f, 0.2f, 1.0f};

GLTestWindow WidgetTest::Window = {};

void WidgetTest::SetUpTestSuite() { ASSERT_TRUE(OpenGLTestWindow(&Window, TestWindowWidth, TestWindowHeight)); }

void WidgetTest::TearDownTestSuite() { CloseGLTestWindow(&Window); }

void WidgetTest::SetUp()
{
    // A failed open leaves Window zeroed, so this stops the test before it draws without a
    // context.
    ASSERT_NE(Window.Display, nullptr) << "no GL test window";
    // Starts with the mouse outside the window and the button up.
    SetMouseFrame(&Input, HoverAt(-100, -100));
}

void ExpectFilledRect(s32 x0, s32 y0, s32 x1, s32 y1, vec4 color, vec4 around)
{
    const s32 midX = (x0 + x1) / 2, midY = (y0 + y1) / 2;
    struct Probe
    {
        const char* Where;
        s32 X, Y;
        vec4 Color;
    };
    // x1 and y1 are exclusive: with x0 = 10 and x1 = 30, columns 10 and 29 must be filled, 9 and
    // 30 must not.
    const Probe probes[] = {
        {"lower-left corner", x0, y0, color}, {"upper-right corner", x1 - 1, y1 - 1, color},
        {"left of it", x0 - 1, midY, around}, {"right of it", x1, midY, around},
        {"below it", midX, y0 - 1, around},   {"above it", midX, y1, around},
    };
    for (const Probe& probe : probes)
    {
        EXPECT_TRUE(PixelIs(probe.X, probe.Y, probe.Color))
            << "rectangle (" << x0 << ", " << y0 << ")-(" << x1 << ", " << y1 << "), " << probe.Where;
    }
}

void BeginTestFrame()
{
    mat4 identity = MakeMat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    SetupFrame((f32)TestWindowWidth, (f32)TestWindowHeight, identity, identity);
    // Set before ClearFrame so that the clear uses the backdrop colour.
    glClearColor(BackdropColor.x, BackdropColor.y, BackdropColor.z, BackdropColor.w);
    ClearFrame();
    PlatformWindow window = {};
    window.Width = TestWindowWidth;
    window.Height = TestWindowHeight;
    Begin2DOverlay(window);
}
