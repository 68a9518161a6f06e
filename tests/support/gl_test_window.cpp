// The test GL window on Xlib and GLX: a plain top-level window with a visual of
// 8 bits per channel including alpha, double-buffered, without depth buffer.
#include "tests/support/gl_test_window.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// One connection for the whole process, never closed: closing the last one
// unloads the GL driver, and what the driver still held would show up as
// leaks under LeakSanitizer.
static Display* SharedDisplay = nullptr;

bool OpenGLTestWindow(GLTestWindow* window, int width, int height)
{
    memset(window, 0, sizeof(*window));
    if (!SharedDisplay) SharedDisplay = XOpenDisplay(nullptr);
    Display* display = SharedDisplay;
    if (!display)
    {
        fprintf(stderr, "GL test window: cannot open display %s\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
        return false;
    }
    int attributes[] = {GLX_RGBA,
                        GLX_DOUBLEBUFFER,
                        GLX_RED_SIZE,
                        8,
                        GLX_GREEN_SIZE,
                        8,
                        GLX_BLUE_SIZE,
                        8,
                        GLX_ALPHA_SIZE,
                        8,
                        GLX_DEPTH_SIZE,
                        0,
                        None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (!visual)
    {
        fprintf(stderr, "GL test window: no double-buffered RGBA visual with 8 alpha bits\n");
        return false;
    }
    ::Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes windowAttributes = {};
    windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    windowAttributes.border_pixel = 0;
    windowAttributes.event_mask = StructureNotifyMask;
    ::Window xWindow =
        XCreateWindow(display, root, 0, 0, (unsigned)width, (unsigned)height, 0, visual->depth, InputOutput,
                      visual->visual, CWColormap | CWBorderPixel | CWEventMask, &windowAttributes);
    XStoreName(display, xWindow, "Lumarind GL test");
    XMapWindow(display, xWindow);
    // Xvfb has no window manager: the window is mapped as soon as the server
    // handles the request, and MapNotify says so.
    for (;;)
    {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.window == xWindow) break;
    }
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    XFree(visual);
    if (!context || !glXMakeCurrent(display, xWindow, context))
    {
        fprintf(stderr, "GL test window: cannot create or bind the OpenGL context\n");
        if (context) glXDestroyContext(display, context);
        XDestroyWindow(display, xWindow);
        return false;
    }
    window->Display = display;
    window->Window = (uintptr_t)xWindow;
    window->Context = context;
    window->Width = width;
    window->Height = height;
    glViewport(0, 0, width, height);
    return true;
}

void CloseGLTestWindow(GLTestWindow* window)
{
    Display* display = (Display*)window->Display;
    if (!display) return;
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, (GLXContext)window->Context);
    XDestroyWindow(display, (::Window)window->Window);
    XSync(display, False);
    XSetErrorHandler(previous);
    memset(window, 0, sizeof(*window));
}

void ReadGLTestPixels(int x, int y, int width, int height, uint8_t* out)
{
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
}

GLTestPixel ReadGLTestPixel(int x, int y)
{
    uint8_t bytes[4] = {};
    ReadGLTestPixels(x, y, 1, 1, bytes);
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

void SwapGLTestWindow(const GLTestWindow* window)
{
    glXSwapBuffers((Display*)window->Display, (::Window)window->Window);
}

// Mesa's software driver does not free everything that feedback mode takes
// when a context is destroyed. Those blocks are the driver's, not the
// program's: LeakSanitizer reads this hook (when it is linked in) and leaves
// them out of its report.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\n"; }
