// Real input and read-back for tests that drive a window on an X server:
// a small C-style layer over Xlib and XTest. No window manager is assumed.
//
// Coordinates: TestXMovePointer takes client-area pixels from the top-left
// corner, x right and y down (X11's own convention); TestXMovePointerUp takes
// y upwards from the bottom edge, as the program's input state counts it.
// Pixels read back are RGBA bytes, rows top-down, width * 4 bytes per row.
//
// This header does not include Xlib (its macros clash with test code); a
// caller that includes <X11/Xlib.h> can pass its Display* directly. Key syms
// are the XK_ values of <X11/keysym.h>.
#pragma once

#include <stdint.h>

struct _XDisplay;
typedef struct _XDisplay TestXDisplay; // the same type as Xlib's Display
typedef unsigned long TestXWindow;     // an X window id; 0 is none
typedef unsigned long TestXKeySym;

// Opens the display named by DISPLAY (or `name` when given). Null, with a line
// on standard error, when no server answers or it lacks the XTest extension.
TestXDisplay* TestXOpenDisplay(const char* name = nullptr);
void TestXCloseDisplay(TestXDisplay* display);
// Waits until the server has handled every request sent so far.
void TestXSync(TestXDisplay* display);

// The first viewable top-level window whose WM_NAME is `name` (a direct child
// of the root, or one level below it when a window manager has reparented it).
// Polls until one is mapped or `timeoutMilliseconds` have passed; 0 if none.
TestXWindow TestXFindWindow(TestXDisplay* display, const char* name, int timeoutMilliseconds);
// The X window that holds the client area of a top-level window: the window
// itself, or its largest viewable child where the frame is drawn around one
// inside the window (Wine draws its own frames when no window manager runs).
// Size, pointer and pixel calls below go through it on their own.
TestXWindow TestXClientArea(TestXDisplay* display, TestXWindow window);
// Client-area size; false when the window does not exist (any more).
bool TestXWindowSize(TestXDisplay* display, TestXWindow window, int* width, int* height);
// Reads a text property (WM_NAME, _NET_WM_NAME, ...) into `buffer`; false when
// the window has no such property. WM_CLASS gives its first string (the
// instance name); TestXReadClass gives both.
bool TestXReadTextProperty(TestXDisplay* display, TestXWindow window, const char* property, char* buffer,
                           int bufferSize);
bool TestXReadClass(TestXDisplay* display, TestXWindow window, char* instance, int instanceSize, char* className,
                    int classSize);
// Reads a 32-bit CARDINAL property (_NET_WM_PID, _NET_WM_ICON) into `values`,
// at most `capacity` of them; the number the window holds (which may be more
// than were read), or -1 when it has no such property.
long TestXReadCardinals(TestXDisplay* display, TestXWindow window, const char* property, unsigned long* values,
                        long capacity);

// Pointer and buttons (1 left, 2 middle, 3 right). The pointer may be moved
// outside the client area (negative or beyond its size).
bool TestXMovePointer(TestXDisplay* display, TestXWindow window, int x, int yDown);
bool TestXMovePointerUp(TestXDisplay* display, TestXWindow window, int x, int yUp);
void TestXPressButton(TestXDisplay* display, int button);
void TestXReleaseButton(TestXDisplay* display, int button);
// Press, wait `holdMilliseconds` (default 50, so that the press spans frames
// of a program running at 60 frames per second; 0 clicks at once, as
// `xdotool click` does), release.
void TestXClick(TestXDisplay* display, int button, int holdMilliseconds = 50);

// Keys by key sym (the key that carries it, pressed alone); false when the
// server's keyboard map has no such key.
bool TestXPressKey(TestXDisplay* display, TestXKeySym keySym);
bool TestXReleaseKey(TestXDisplay* display, TestXKeySym keySym);
// Press and release, with the left Shift key held around it when `shift` or
// when the key sym is a character on the shifted level of its key (XK_A,
// XK_exclam): tapping a key sym types that character.
bool TestXTapKey(TestXDisplay* display, TestXKeySym keySym, bool shift = false, int holdMilliseconds = 20);

// Gives the window the keyboard focus, as a window manager would on a click.
void TestXFocusWindow(TestXDisplay* display, TestXWindow window);
// Sends WM_PROTOCOLS / WM_DELETE_WINDOW, as a window manager does when the
// user clicks the close box. The window decides what to do with it.
bool TestXSendClose(TestXDisplay* display, TestXWindow window);

// Reads the client area into `rgba` (width * height * 4 bytes, rows top-down,
// alpha 255). False when the window is gone or the buffer size does not
// match its current client size. `beforeRead`, when given, runs right
// before the read's request, after every other round trip of the call: a
// request it queues unflushed goes out with the read, in one go.
typedef void (*TestXBeforeRead)(void* context);
bool TestXReadPixels(TestXDisplay* display, TestXWindow window, uint8_t* rgba, int width, int height,
                     TestXBeforeRead beforeRead = nullptr, void* context = nullptr);

void TestXSleepMilliseconds(int milliseconds);
