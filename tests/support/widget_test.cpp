// Support for widget and panel tests (see widget_test.h).
#include "tests/support/widget_test.h"

#include "render/gl.h"
#include "render/render.h"

const vec4 BackdropColor = {0.8f, 0.6f, 0.2f, 1.0f};

GLTestWindow WidgetTest::Window = {};

void WidgetTest::SetUpTestSuite() { ASSERT_TRUE(OpenGLTestWindow(&Window, TestWindowWidth, TestWindowHeight)); }

void WidgetTest::TearDownTestSuite() { CloseGLTestWindow(&Window); }

void WidgetTest::SetUp()
{
    ASSERT_NE(Window.Display, nullptr) << "no GL test window";
    SetMouseFrame(&Input, HoverAt(-100, -100));
}

void SetMouseFrame(InputState* input, MouseFrame frame)
{
    InitInputState(input, 0, 0);
    input->Current->Keys[KeyCode_MouseLeftButton] = frame.Down ? 1 : 0;
    input->Previous->Keys[KeyCode_MouseLeftButton] = frame.WasDown ? 1 : 0;
    input->Current->MouseX = frame.X;
    input->Current->MouseY = frame.Y;
    input->DragStartX = frame.DragStartX;
    input->DragStartY = frame.DragStartY;
}

MouseFrame PressAt(s32 x, s32 y) { return {x, y, 1, 0, x, y}; }

MouseFrame HoverAt(s32 x, s32 y) { return {x, y, 0, 0, 0, 0}; }

void BeginTestFrame()
{
    mat4 identity = MakeMat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    SetupFrame((f32)TestWindowWidth, (f32)TestWindowHeight, identity, identity);
    glClearColor(BackdropColor.x, BackdropColor.y, BackdropColor.z, BackdropColor.w);
    ClearFrame();
    PlatformWindow window = {};
    window.Width = TestWindowWidth;
    window.Height = TestWindowHeight;
    Begin2DOverlay(window);
}
