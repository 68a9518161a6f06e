// The window and its context on a real X server: names, desktop properties,
// client size, resizing, presenting a frame, and the close by the window
// manager's request.
#include "tests/platform/x11_test_support.h"

#include <GL/gl.h>
#include <stb_image.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

TEST_F(X11WindowTest, NamedLumarindWithTheRequestedClientSize)
{
    EXPECT_EQ(TestXFindWindow(User, "Lumarind", 2000), Handle());
    char name[64], netName[64], instance[64], className[64];
    ASSERT_TRUE(TestXReadTextProperty(User, Handle(), "WM_NAME", name, sizeof(name)));
    ASSERT_TRUE(TestXReadTextProperty(User, Handle(), "_NET_WM_NAME", netName, sizeof(netName)));
    ASSERT_TRUE(TestXReadClass(User, Handle(), instance, sizeof(instance), className, sizeof(className)));
    EXPECT_STREQ(name, "Lumarind");
    EXPECT_STREQ(netName, "Lumarind");
    // The instance name is the class name in lower case.
    EXPECT_STREQ(instance, "lumarind");
    EXPECT_STREQ(className, "Lumarind");

    EXPECT_EQ(Window->Width, 1080);
    EXPECT_EQ(Window->Height, 768);
    EXPECT_EQ(Window->ClockFrequency, 1000000000);
    EXPECT_EQ(FindWindowByHandle(Window->Handle), Window);
}

TEST_F(X11WindowTest, DesktopPropertiesNameTheProcessAndCarryTheIcon)
{
    unsigned long pid = 0;
    ASSERT_EQ(TestXReadCardinals(User, Handle(), "_NET_WM_PID", &pid, 1), 1);
    EXPECT_EQ(pid, (unsigned long)getpid());
    // The pid counts on the machine the window names.
    char machine[256], host[256] = {};
    ASSERT_TRUE(TestXReadTextProperty(User, Handle(), "WM_CLIENT_MACHINE", machine, sizeof(machine)));
    ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
    EXPECT_STREQ(machine, host);

    // _NET_WM_ICON: images of 16, 32 and 48 px, each its width and height, then
    // its pixels as 0xAARRGGBB, rows top-down.
    std::vector<unsigned long> icon(8192);
    long held = TestXReadCardinals(User, Handle(), "_NET_WM_ICON", icon.data(), (long)icon.size());
    ASSERT_GT(held, 0);
    ASSERT_LE(held, (long)icon.size());
    icon.resize((size_t)held);
    const unsigned long sizes[] = {16, 32, 48};
    size_t at = 0;
    size_t pixels48 = 0;
    for (unsigned long size : sizes)
    {
        ASSERT_LE(at + 2, icon.size());
        EXPECT_EQ(icon[at], size);
        EXPECT_EQ(icon[at + 1], size);
        if (size == 48) pixels48 = at + 2;
        at += 2 + size * size;
    }
    EXPECT_EQ(at, icon.size());
    ASSERT_LE(pixels48 + 48 * 48, icon.size());

    // The 48 px image is the installed icon's PNG, pixel for pixel.
    int width = 0, height = 0, channels = 0;
    stbi_uc* png = stbi_load(LUMARIND_ICON_48_PNG, &width, &height, &channels, 4);
    ASSERT_NE(png, nullptr) << LUMARIND_ICON_48_PNG;
    ASSERT_EQ(width, 48);
    ASSERT_EQ(height, 48);
    s32 differing = 0, opaque = 0, clear = 0;
    for (s32 i = 0; i < 48 * 48; i += 1)
    {
        const stbi_uc* p = png + i * 4;
        unsigned long expected =
            (unsigned long)p[3] << 24 | (unsigned long)p[0] << 16 | (unsigned long)p[1] << 8 | p[2];
        if (icon[pixels48 + (size_t)i] != expected) differing += 1;
        if (p[3] == 255) opaque += 1;
        if (p[3] == 0) clear += 1;
    }
    stbi_image_free(png);
    EXPECT_EQ(differing, 0);
    // The picture has both: a comparison of empty images proves nothing.
    EXPECT_GT(opaque, 100);
    EXPECT_GT(clear, 0);
}

TEST_F(X11WindowTest, ContextIsDoubleBufferedRgbaWithoutDepth)
{
    GLboolean doubleBuffered = GL_FALSE;
    GLint red = 0, green = 0, blue = 0, alpha = 0, depth = -1;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EXPECT_EQ(doubleBuffered, GL_TRUE);
    EXPECT_EQ(red, 8);
    EXPECT_EQ(green, 8);
    EXPECT_EQ(blue, 8);
    EXPECT_EQ(alpha, 8);
    EXPECT_EQ(depth, 0);
}

TEST_F(X11WindowTest, SwapShowsTheFinishedFrame)
{
    glViewport(0, 0, Window->Width, Window->Height);
    glClearColor(0.3f, 0.6f, 0.9f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // A square in the top-left quarter, to tell rows apart.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(0.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    SwapWindowBuffers(*Window);
    glFinish();
    TestXSync(User);

    std::vector<uint8_t> pixels((size_t)Window->Width * (size_t)Window->Height * 4);
    bool read = false;
    // The swapped image reaches the window shortly after the swap returns.
    for (s32 tries = 0; tries < 100; tries += 1)
    {
        read = TestXReadPixels(User, Handle(), pixels.data(), Window->Width, Window->Height);
        if (read &&
            pixels[((size_t)(Window->Height - 1) * (size_t)Window->Width + (size_t)Window->Width - 1) * 4] == 76)
            break;
        TestXSleepMilliseconds(10);
    }
    ASSERT_TRUE(read);
    auto at = [&](s32 x, s32 yDown) { return &pixels[((size_t)yDown * (size_t)Window->Width + (size_t)x) * 4]; };
    // Bottom-right: the clear colour; top-left: the square.
    EXPECT_EQ(at(Window->Width - 1, Window->Height - 1)[0], 76);
    EXPECT_EQ(at(Window->Width - 1, Window->Height - 1)[1], 153);
    EXPECT_EQ(at(Window->Width - 1, Window->Height - 1)[2], 230);
    EXPECT_EQ(at(10, 10)[0], 255);
    EXPECT_EQ(at(10, 10)[1], 0);
    EXPECT_EQ(at(10, Window->Height - 10)[0], 76);
}

TEST_F(X11WindowTest, ResizeShowsOnTheNextSizeRefresh)
{
    struct Size
    {
        s32 Width, Height;
    };
    const Size sizes[] = {{640, 480}, {1, 1}, {1279, 1023}, {1080, 768}};
    for (const Size& size : sizes)
    {
        // As a user dragging the frame, through the window manager.
        XResizeWindow(User, Handle(), (unsigned)size.Width, (unsigned)size.Height);
        TestXSync(User);
        UpdateWindowSize(Window);
        EXPECT_EQ(Window->Width, size.Width);
        EXPECT_EQ(Window->Height, size.Height);
        // The frame goes on: pump, draw and present at the new size.
        PumpWindowMessages(&Input, *Window);
        glViewport(0, 0, Window->Width, Window->Height);
        glClear(GL_COLOR_BUFFER_BIT);
        SwapWindowBuffers(*Window);
    }
}

TEST_F(X11WindowTest, CloseRequestDestroysTheWindowAndCallsBackOnce)
{
    TestXMovePointer(User, Handle(), 100, 100);
    ASSERT_TRUE(TestXSendClose(User, Handle()));
    // A second request queued behind the first finds the window gone.
    ASSERT_TRUE(TestXSendClose(User, Handle()));
    ASSERT_TRUE(FramesUntil([] { return CloseCount > 0; }));
    EXPECT_EQ(CloseCount, 1);

    // The rest of the frame, and more: size, drawing, present, pump.
    for (s32 frame = 0; frame < 3; frame += 1)
    {
        UpdateWindowSize(Window);
        EXPECT_EQ(Window->Width, 1080);
        EXPECT_EQ(Window->Height, 768);
        glViewport(0, 0, Window->Width, Window->Height);
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_TRIANGLES);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(1.0f, 0.0f);
        glVertex2f(0.0f, 1.0f);
        glEnd();
        GLubyte pixel[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        SwapWindowBuffers(*Window);
        PumpWindowMessages(&Input, *Window);
        glFinish();
    }
    XSync(X11.Connection, False);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(CloseCount, 1);
    EXPECT_EQ(TestXFindWindow(User, "Lumarind", 0), 0u);
    int width = 0, height = 0;
    EXPECT_FALSE(TestXWindowSize(User, Handle(), &width, &height));
}

TEST_F(X11WindowTest, WindowDestroyedFromOutsideCallsBackOnce)
{
    // As a tool that destroys the window behind the program's back. The
    // requests already on their way name a window that is gone; the
    // program's own handler expects those errors and lets nothing else by.
    XSetErrorHandler(ProgramErrorHandler);
    XDestroyWindow(User, Handle());
    TestXSync(User);
    ASSERT_TRUE(FramesUntil([] { return CloseCount > 0; }));
    for (s32 frame = 0; frame < 3; frame += 1)
    {
        Frame();
        glClear(GL_COLOR_BUFFER_BIT);
        SwapWindowBuffers(*Window);
    }
    XSync(X11.Connection, False);
    EXPECT_EQ(CloseCount, 1);
    EXPECT_EQ(Window->Width, 1080);
}

TEST_F(X11WindowTest, MinimisedWindowKeepsRunning)
{
    // Iconified by the window manager: unmapped, its size unchanged. A
    // client area of height 0 cannot be made on X11.
    XUnmapWindow(User, Handle());
    TestXSync(User);
    for (s32 frame = 0; frame < 3; frame += 1)
    {
        Frame();
        glClear(GL_COLOR_BUFFER_BIT);
        SwapWindowBuffers(*Window);
    }
    EXPECT_EQ(Window->Height, 768);
    XMapWindow(User, Handle());
    TestXSync(User);
    EXPECT_EQ(TestXFindWindow(User, "Lumarind", 2000), Handle());
}

TEST(X11WindowDeathTest, NoDisplayNamesTheCause)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":4097", 1);
            CreatePlatformWindow("Lumarind", "Lumarind", 1080, 768, nullptr);
        },
        testing::ExitedWithCode(1), "Lumarind: X11: cannot open display :4097");
}

TEST_F(X11WindowTest, ClosingAWindowWithoutCallbackLeavesTheOtherAlone)
{
    PlatformWindow* second = CreatePlatformWindow("Second", "Lumarind", 200, 100, nullptr);
    ASSERT_NE(second->Handle, 0u);
    EXPECT_EQ(second->Id, Window->Id + 1);
    UpdateWindowSize(second);
    EXPECT_EQ(second->Width, 200);
    EXPECT_EQ(second->Height, 100);

    ASSERT_TRUE(TestXSendClose(User, (TestXWindow)second->Handle));
    ASSERT_TRUE(TestXSendClose(User, Handle()));
    // The second window's pump takes only its own close: no callback runs.
    InputState secondInput = {};
    InitInputState(&secondInput, false, true);
    for (s32 frame = 0; frame < 20; frame += 1)
    {
        UpdateWindowSize(second);
        PumpWindowMessages(&secondInput, *second);
        TestXSleepMilliseconds(5);
    }
    EXPECT_EQ(TestXFindWindow(User, "Second", 0), 0u);
    EXPECT_EQ(CloseCount, 0);
    EXPECT_EQ(TestXFindWindow(User, "Lumarind", 0), Handle());
    // The first window's close was left in the queue for its own pump.
    ASSERT_TRUE(FramesUntil([] { return CloseCount > 0; }));
    EXPECT_EQ(CloseCount, 1);
    X11Window* native = FindX11Window(NativeWindow(second->Handle));
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->Destroyed);
}

TEST(X11WindowDeathTest, SizeOfAWindowThatNeverOpenedStops)
{
    // The slot of a window that could not be opened has a null handle. The
    // invariant aborts; a crash on the null record would be another signal.
    PlatformWindow unopened = {};
    EXPECT_EXIT(UpdateWindowSize(&unopened), testing::KilledBySignal(SIGABRT), "");
}

TEST_F(X11WindowTest, DestroyNotifySentByAnotherClientLeavesTheWindowOpen)
{
    // Any client may send a DestroyNotify for a window that still exists;
    // only the server's own ends it.
    XEvent forged = {};
    forged.xdestroywindow.type = DestroyNotify;
    forged.xdestroywindow.event = Handle();
    forged.xdestroywindow.window = Handle();
    ASSERT_TRUE(XSendEvent(User, Handle(), False, StructureNotifyMask, &forged));
    TestXSync(User);
    // Sent before the reply to this round trip: it is in the program's queue.
    XSync(X11.Connection, False);
    for (s32 frame = 0; frame < 3; frame += 1) Frame();
    EXPECT_EQ(CloseCount, 0);
    X11Window* native = FindX11Window(NativeWindow(Window->Handle));
    ASSERT_NE(native, nullptr);
    EXPECT_FALSE(native->Destroyed);
    EXPECT_EQ(TestXFindWindow(User, "Lumarind", 0), Handle());

    // The window still answers the close box.
    ASSERT_TRUE(TestXSendClose(User, Handle()));
    ASSERT_TRUE(FramesUntil([] { return CloseCount > 0; }));
    EXPECT_EQ(CloseCount, 1);
}

// An X error as the server sends it, naming a window of the program.
static XErrorEvent GoneDrawableError(unsigned char code, Window window)
{
    XErrorEvent error = {};
    error.type = 0;
    error.display = X11.Connection;
    error.resourceid = window;
    error.serial = NextRequest(X11.Connection) - 1;
    error.error_code = code;
    error.request_code = 14; // X_GetGeometry
    return error;
}

TEST_F(X11WindowTest, GoneDrawableErrorsAreExpectedOnlyForAWindowThatIsGone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int glxErrorBase = 0, glxEventBase = 0;
    ASSERT_TRUE(glXQueryExtension(X11.Connection, &glxErrorBase, &glxEventBase));
    const unsigned char codes[] = {BadWindow, BadDrawable, (unsigned char)(glxErrorBase + 2)}; // GLXBadDrawable
    // On a live window these errors are real faults: they reach Xlib's
    // handler, which names them and ends the program. (The server never sends
    // them for a live window; the handler gets one as the server would.)
    XSetErrorHandler(ProgramErrorHandler);
    for (unsigned char code : codes)
    {
        EXPECT_EXIT(
            {
                XErrorEvent error = GoneDrawableError(code, NativeWindow(Window->Handle));
                ProgramErrorHandler(X11.Connection, &error);
                Frame();
                Frame();
            },
            testing::ExitedWithCode(1), "X Error of failed request")
            << "error code " << (int)code;
    }

    // Once the window is closed, requests still on their way to it fail as
    // expected: nothing is reported and the frames go on.
    X11Window* native = FindX11Window(NativeWindow(Window->Handle));
    ASSERT_NE(native, nullptr);
    CloseX11Window(native);
    EXPECT_EQ(CloseCount, 1);
    for (unsigned char code : codes)
    {
        XErrorEvent error = GoneDrawableError(code, native->Handle);
        EXPECT_EQ(ProgramErrorHandler(X11.Connection, &error), 0);
        Frame();
    }
    XSetErrorHandler(CountXError);
}
