// What the X11 backend files share: Xlib and GLX, included only here, and the
// one record that holds the backend's state.
#pragma once

#include "platform/backend_provides.h"
#include "platform/backend_calls.h"

// KeyCode here is X11's 8-bit key number; the program's key indexes are the
// KeyCode_ constants of platform.h, which name no type.
#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

// A native window as the backend knows it. Destroyed: the window is gone
// (closed by the user or destroyed from outside); every native call on it is
// skipped from then on and its last size is kept. Closing: the backend is
// destroying it. HeldError: the first X error naming it that came in while
// it was not known to be gone, until SettleHeldX11Errors decides on it.
struct X11Window
{
    Window Handle;
    b32 Destroyed;
    b32 Closing;
    b32 HasHeldError;
    XErrorEvent HeldError;
    // Mouse buttons as the window's own button events left them: down from
    // a press on the window until its release, which the press's implicit
    // grab brings wherever the pointer is.
    b32 Buttons[MouseButtonCount];
    b32 ClosesOnInterrupt; // an interrupt closes it at the next pump
};

struct X11State
{
    Display* Connection;
    int Screen;
    XVisualInfo* VisualInfo;
    Colormap ColorMap;
    GLXContext Context;
    // Unmapped 1x1 window that keeps the context current once its window is
    // destroyed, so that the rest of that frame draws without an X error.
    Window Limbo;
    Atom WmProtocols;
    Atom WmDeleteWindow;
    Atom NetWmName;
    Atom Utf8String;
    unsigned int NumLockMask;
    // The first request of the last read of the keyboard map: map changes
    // whose events carry an older serial are in the map already.
    unsigned long KeyboardMapReadSerial;
    X11Window Windows[WindowRegistryCapacity];
    s32 WindowCount;
    // X errors: the count inside an error trap, Xlib's own handler for the
    // errors the backend does not expect, and the first GLX error number.
    int TrappedErrorCount;
    int (*UnexpectedErrorHandler)(Display*, XErrorEvent*);
    int GlxErrorBase;
};

extern X11State X11;

inline Window NativeWindow(NativeWindowHandle handle) { return (Window)handle; }
inline NativeWindowHandle OpaqueWindow(Window window) { return (NativeWindowHandle)window; }

// The backend's record of a native window; null for one it did not create.
X11Window* FindX11Window(Window handle);
// The window is gone: remember that and run its close callback, once.
void HandleWindowDestroyed(X11Window* window);
// Destroys a window on the user's close request (WM_DELETE_WINDOW).
void CloseX11Window(X11Window* window);
// True when the server's own DestroyNotify for the window (not one sent by
// another client) waits in the event queue. Takes nothing from the queue.
b32 ServerDestroyIsQueued(Window handle);
// Settles the X errors held for windows of the backend: dropped for a window
// that is gone (its DestroyNotify came first), passed to Xlib's handler for
// one that still exists. Run after the calls that read from the server.
void SettleHeldX11Errors();

// Drops the events the program has no use for as Xlib reads them.
void InstallEventFilters(Display* display);
// The modifier bit that Num Lock sets, 0 when the keyboard has none.
unsigned int FindNumLockMask(Display* display);
// Win32 virtual-key number for a key event, 0 when the key has none.
u32 VirtualKeyFromKeyEvent(XKeyEvent* event);

// Catches X errors around calls that may fail on a live server (GLX set-up,
// reads of a window that may be gone). Returns true when none came in.
struct X11ErrorTrap
{
    int (*Previous)(Display*, XErrorEvent*);
};
X11ErrorTrap BeginX11ErrorTrap();
b32 EndX11ErrorTrap(X11ErrorTrap trap);
