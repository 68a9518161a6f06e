// The drawing surface from outside: the X visual of the client area, where
// the program's OpenGL frames land, carries the pixel format it asks for.
#include "tests/e2e/e2e_fixture.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct VisualFormat
{
    int UsesGL, Rgba, DoubleBuffer, AlphaBits, DepthBits;
};

static bool ReadVisualFormat(Display* display, Window window, VisualFormat* format)
{
    XWindowAttributes attributes = {};
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    XVisualInfo wanted = {};
    wanted.visualid = XVisualIDFromVisual(attributes.visual);
    // GLX is asked over a connection of its own that stays open: closing it
    // unloads the GL driver, whose own blocks would then show up as leaks.
    static Display* glx = XOpenDisplay(nullptr);
    if (!glx) return false;
    int count = 0;
    XVisualInfo* visual = XGetVisualInfo(glx, VisualIDMask, &wanted, &count);
    if (!visual) return false;
    glXGetConfig(glx, visual, GLX_USE_GL, &format->UsesGL);
    glXGetConfig(glx, visual, GLX_RGBA, &format->Rgba);
    glXGetConfig(glx, visual, GLX_DOUBLEBUFFER, &format->DoubleBuffer);
    glXGetConfig(glx, visual, GLX_ALPHA_SIZE, &format->AlphaBits);
    glXGetConfig(glx, visual, GLX_DEPTH_SIZE, &format->DepthBits);
    XFree(visual);
    return true;
}

TEST_F(LumarindRun, ClientAreaIsDoubleBufferedRgbaWithAlphaAndNoDepth)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TestXWindow client = TestXClientArea(Session.Display, Session.Window);
    VisualFormat format = {};
    ASSERT_TRUE(ReadVisualFormat(Session.Display, client, &format));
    EXPECT_TRUE(format.UsesGL);
    EXPECT_TRUE(format.Rgba);
    EXPECT_TRUE(format.DoubleBuffer);
    EXPECT_EQ(format.AlphaBits, 8);
    EXPECT_EQ(format.DepthBits, 0) << "nothing tests depth, so none is asked for";
}
