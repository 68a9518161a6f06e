// A stand-in program for the capture library's own tests: a plain Xlib window
// "Lumarind" that paints known rectangles, prints what input reaches it and
// exits with the code in CAPTURE_PROBE_EXIT when its window is closed. Given
// arguments, it first prints them on one line, "args" and each in brackets.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

enum
{
    ProbeWidth = 320,
    ProbeHeight = 240
};

int main(int argc, char** argv)
{
    if (argc > 1)
    {
        printf("args");
        for (int i = 1; i < argc; i += 1) printf(" [%s]", argv[i]);
        printf("\n");
        fflush(stdout);
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        fprintf(stderr, "probe: no display\n");
        return 3;
    }
    int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, ProbeWidth, ProbeHeight, 0, 0,
                                        BlackPixel(display, screen));
    XStoreName(display, window, "Lumarind");
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XSelectInput(display, window, ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask);
    XMapWindow(display, window);
    GC gc = XCreateGC(display, window, 0, nullptr);
    setvbuf(stdout, nullptr, _IONBF, 0);

    const char* exitText = getenv("CAPTURE_PROBE_EXIT");
    int exitCode = exitText ? atoi(exitText) : 0;
    for (;;)
    {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose)
        {
            // Red: the 40 x 20 block whose lower-left corner is 10 right of and
            // 20 above the bottom-left corner, counted bottom-up.
            XSetForeground(display, gc, 0xFF0000);
            XFillRectangle(display, window, gc, 10, ProbeHeight - 40, 40, 20);
            // Green: the top-right 30 x 10 block.
            XSetForeground(display, gc, 0x00FF00);
            XFillRectangle(display, window, gc, ProbeWidth - 30, 0, 30, 10);
            XFlush(display);
        }
        else if (event.type == ButtonPress || event.type == ButtonRelease)
        {
            printf("%s %d %d %d\n", event.type == ButtonPress ? "press" : "release", (int)event.xbutton.button,
                   event.xbutton.x, ProbeHeight - event.xbutton.y);
        }
        else if (event.type == KeyPress)
        {
            printf("key %s\n", XKeysymToString(XLookupKeysym(&event.xkey, 0)));
        }
        else if (event.type == ClientMessage && (Atom)event.xclient.data.l[0] == deleteWindow)
        {
            break;
        }
    }
    XFreeGC(display, gc);
    XCloseDisplay(display);
    return exitCode;
}
