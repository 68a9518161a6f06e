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
    int count = 0;
    XVisualInfo* visual = XGetVisualInfo(display, VisualIDMask, &wanted, &count);
    if (!visual) return false;
    glXGetConfig(display, visual, GLX_USE_GL, &format->UsesGL);
    glXGetConfig(display, visual, GLX_RGBA, &format->Rgba);
    glXGetConfig(display, visual, GLX_DOUBLEBUFFER, &format->DoubleBuffer);
    glXGetConfig(display, visual, GLX_ALPHA_SIZE, &format->AlphaBits);
    glXGetConfig(display, visual, GLX_DEPTH_SIZE, &format->DepthBits);
    XFree(visual);
    return true;
}

TEST_F(LumarindRun, ClientAreaIsDoubleBufferedRgbaWithAlphaAndNoDepth)
{
    Start();
    TestXWindow client = TestXClientArea(Session.Display, Session.Window);
    VisualFormat format = {};
    ASSERT_TRUE(ReadVisualFormat(Session.Display, client, &format));
    EXPECT_TRUE(format.UsesGL);
    EXPECT_TRUE(format.Rgba);
    EXPECT_TRUE(format.DoubleBuffer);
    EXPECT_EQ(format.AlphaBits, 8);
    EXPECT_EQ(format.DepthBits, 0) << "nothing tests depth, so none is asked for";
}
