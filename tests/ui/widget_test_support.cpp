// Support for widget and panel tests (see widget_test_support.h).
#include "tests/ui/widget_test_support.h"

#include "render/font.h"
#include "render/render.h"
#include "render/gl.h"

#include <stdio.h>
#include <stdlib.h>

#ifndef LUMARIND_TEST_FONT
#define LUMARIND_TEST_FONT ""
#endif

// Provides a shared GL window, hand-written input states, a prepared 2-D frame, colour checks on
// single pixels and a baked font. WidgetTest opens the window once per suite; a test that draws
// calls BeginTestFrame, draws, and reads pixels back with PixelIs. BakeTestFont and FreeTestFont
// belong together, also when baking stopped early.
const vec4 BackdropColor = {0.8f, 0.6f, 0.2f, 1.0f};

GLTestWindow WidgetTest::Window = {};

void WidgetTest::SetUpTestSuite() { ASSERT_TRUE(OpenGLTestWindow(&Window, TestWindowWidth, TestWindowHeight)); }

void WidgetTest::TearDownTestSuite() { CloseGLTestWindow(&Window); }

void WidgetTest::SetUp()
{
    // A failed ASSERT in SetUpTestSuite only leaves that function, so the window is checked again
    // before a test uses it.
    ASSERT_NE(Window.Display, nullptr) << "no GL test window";
    SetMouseFrame(&Input, HoverAt(-100, -100));
}

void SetMouseFrame(InputState* input, MouseFrame frame)
{
    // Comes first because it resets the state that the lines below fill in.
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

// Rounds the expected value to a byte and allows one step either way: 0.8 gives 204, so 203 to 205
// pass.
static bool ChannelIs(u8 actual, f32 expected)
{
    s32 difference = (s32)actual - (s32)(expected * 255.0f + 0.5f);
    return difference >= -1 && difference <= 1;
}

::testing::AssertionResult PixelIs(s32 x, s32 y, vec4 color)
{
    GLTestPixel pixel = ReadGLTestPixel(x, y);
    if (ChannelIs(pixel.r, color.x) && ChannelIs(pixel.g, color.y) && ChannelIs(pixel.b, color.z))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is (" << (int)pixel.r << ", " << (int)pixel.g << ", "
           << (int)pixel.b << "), expected about (" << color.x * 255.0f << ", " << color.y * 255.0f << ", "
           << color.z * 255.0f << ")";
}

void BakeTestFont(TestFont* font)
{
    *font = {};
    FILE* file = fopen(LUMARIND_TEST_FONT, "rb");
    if (!file) return;
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    font->FileData = (u8*)malloc(size > 0 ? (size_t)size : 1);
    // The size test comes first, so that the -1 of a failed ftell is never cast to a huge length.
    bool read = size > 0 && fread(font->FileData, 1, (size_t)size, file) == (size_t)size;
    fclose(file);
    if (!read) return;

    FontCheck check = CheckFontFile(font->FileData, (u32)size);
    FontFace face;
    if (!OpenFontFace(font->FileData, check, &face)) return;
    // The blocks are the test's own, so that it can give them back.
    font->Permanent = {(u8*)malloc(4u << 20), 4u << 20, 0};
    font->Scratch = {(u8*)malloc(1u << 20), 1u << 20, 0};
    font->Atlas = BakeFontAtlas(&face, 14, 512, &font->Permanent, &font->Scratch, check);
    // Set last, so the early returns above leave Baked at 0.
    font->Baked = 1;
}

// free accepts null, so a font whose baking stopped early can be given back too, and the reset
// makes a second call harmless.
void FreeTestFont(TestFont* font)
{
    free(font->FileData);
    free(font->Permanent.Base);
    free(font->Scratch.Base);
    *font = {};
}
