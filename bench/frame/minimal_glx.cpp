// The frame benchmark's baseline: the least a paced GLX program does. A
// 1080 by 768 double-buffered RGBA window that is cleared and swapped every
// frame, with the program's own pacing; WM_DELETE_WINDOW ends it with 0.
#include "foundation/base.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <sched.h>
#include <stdio.h>
#include <time.h>

// Opens a window, waits until it is on screen, makes a GL context current on it, then loops: drain
// X events, clear, swap, wait out the rest of a sixtieth of a second. Each wait is measured from a
// monotonic start time kept in integer nanoseconds; only the differences become floats. Setup
// failures return 1 before the loop starts.
static s64 ClockNs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (s64)now.tv_sec * 1000000000ll + (s64)now.tv_nsec;
}

// As the program's clock: ticks to seconds in single precision.
static f32 SecondsElapsed(s64 start, s64 end) { return (f32)(end - start) / (f32)1000000000; }

// As the program's sleep: 0 ms gives up the time slice.
static void SleepMs(s32 milliseconds)
{
    if (milliseconds <= 0)
    {
        sched_yield();
        return;
    }
    // nanosleep rejects a nanosecond field of a full second or more, hence the split: 1500 ms
    // becomes 1 s and 500000000 ns.
    timespec wait = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000l};
    nanosleep(&wait, nullptr);
}

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        fprintf(stderr, "minimal: cannot open display %s\n", XDisplayName(nullptr));
        return 1;
    }
    int screen = DefaultScreen(display);
    // The program's visual: 8 bits of alpha where there is one.
    int withAlpha[] = {
        GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, None};
    int withoutAlpha[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
    XVisualInfo* visual = glXChooseVisual(display, screen, withAlpha);
    if (!visual) visual = glXChooseVisual(display, screen, withoutAlpha);
    if (!visual)
    {
        fprintf(stderr, "minimal: no double-buffered RGBA visual\n");
        return 1;
    }

    Window root = RootWindow(display, screen);
    XSetWindowAttributes attributes = {};
    // A visual that differs from the root's needs its own colormap and an explicit border pixel (0
    // here), or window creation can fail with BadMatch.
    attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    attributes.event_mask = StructureNotifyMask;
    Window window = XCreateWindow(display, root, 0, 0, 1080, 768, 0, visual->depth, InputOutput, visual->visual,
                                  CWColormap | CWBorderPixel | CWEventMask, &attributes);
    XStoreName(display, window, "Lumarind minimal");
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XMapWindow(display, window);
    XEvent event;
    // Blocks until the window is mapped; StructureNotifyMask, selected at creation, is what
    // delivers MapNotify.
    do XWindowEvent(display, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);

    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    if (!context || !glXMakeCurrent(display, window, context))
    {
        fprintf(stderr, "minimal: cannot make an OpenGL context current\n");
        return 1;
    }
    glClearColor(0.3f, 0.3f, 0.3f, 1.0f);

    const f32 target = 1.0f / (f32)60;
    s64 frameStart = ClockNs();
    b32 running = true;
    while (running)
    {
        while (XPending(display))
        {
            XNextEvent(display, &event);
            b32 close = event.type == ClientMessage && (Atom)event.xclient.data.l[0] == deleteWindow;
            // The current frame is still drawn and paced before the loop ends.
            if (close) running = false;
        }
        glClear(GL_COLOR_BUFFER_BIT);
        glXSwapBuffers(display, window);

        f32 elapsed = SecondsElapsed(frameStart, ClockNs());
        while (target > elapsed)
        {
            // The cast drops the fraction: with 12.67 ms left it sleeps 12, and once under 1 ms
            // remains it passes 0 and yields repeatedly until the target is reached.
            SleepMs((s32)(1000.0f * (target - elapsed)));
            elapsed = SecondsElapsed(frameStart, ClockNs());
        }
        // Read afresh after the wait, so a late frame does not shorten the next one's wait.
        frameStart = ClockNs();
    }
    glXMakeCurrent(display, None, nullptr);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
