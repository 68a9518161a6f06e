// The window and its OpenGL context on Xlib + GLX: one connection, one GLX
// visual and context for the process, a native window per registry slot.
#include "platform/x11_internal.h"

#include "platform/posix_system.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

X11State X11;

//~ X errors

static int CountTrappedError(Display*, XErrorEvent*)
{
    X11.TrappedErrorCount += 1;
    return 0;
}

X11ErrorTrap BeginX11ErrorTrap()
{
    // Errors of earlier requests go to the handler that was in place.
    XSync(X11.Connection, False);
    X11.TrappedErrorCount = 0;
    return X11ErrorTrap{XSetErrorHandler(CountTrappedError)};
}

b32 EndX11ErrorTrap(X11ErrorTrap trap)
{
    XSync(X11.Connection, False);
    XSetErrorHandler(trap.Previous);
    return X11.TrappedErrorCount == 0;
}

// BadWindow, BadDrawable and GLXBadDrawable say that the server no longer has
// the drawable a request named. For a window of the backend that is expected
// once the window is gone: while the backend closes it, and after it was
// destroyed behind the program's back, where requests sent before its
// DestroyNotify was read fail. Any other error, and these on a window that
// still exists, go to Xlib's handler. A handler may make no X call, so an
// error on a window not yet known to be gone is held and settled after the
// call that brought it in, once the queue shows whether the window went.
static b32 NamesGoneDrawable(const XErrorEvent* error)
{
    return error->error_code == BadWindow || error->error_code == BadDrawable ||
           error->error_code == X11.GlxErrorBase + 2; // GLXBadDrawable
}

static int HandleX11Error(Display* display, XErrorEvent* error)
{
    X11Window* window = NamesGoneDrawable(error) ? FindX11Window((Window)error->resourceid) : nullptr;
    if (window && (window->Destroyed || window->Closing)) return 0;
    if (window)
    {
        // Errors on one window settle the same way: the first one stands for all.
        if (!window->HasHeldError) window->HeldError = *error;
        window->HasHeldError = true;
        return 0;
    }
    return X11.UnexpectedErrorHandler ? X11.UnexpectedErrorHandler(display, error) : 0;
}

struct DestroySearch
{
    Window Handle;
    b32 Found;
};

// Looks at every queued event and keeps them all.
static Bool NoteServerDestroy(Display*, XEvent* event, XPointer argument)
{
    DestroySearch* search = (DestroySearch*)argument;
    if (event->type == DestroyNotify && !event->xdestroywindow.send_event &&
        event->xdestroywindow.window == search->Handle)
        search->Found = true;
    return False;
}

b32 ServerDestroyIsQueued(Window handle)
{
    DestroySearch search = {handle, false};
    XEvent ignored;
    XCheckIfEvent(X11.Connection, &ignored, NoteServerDestroy, (XPointer)&search);
    return search.Found;
}

void SettleHeldX11Errors()
{
    for (s32 i = 0; i < X11.WindowCount; i += 1)
    {
        X11Window* window = &X11.Windows[i];
        if (!window->HasHeldError) continue;
        // Searching the queue reads from the server, which may hold another
        // error for this window: that one is settled with this one.
        b32 gone = window->Destroyed || window->Closing || ServerDestroyIsQueued(window->Handle);
        XErrorEvent error = window->HeldError;
        window->HasHeldError = false;
        if (!gone && X11.UnexpectedErrorHandler) X11.UnexpectedErrorHandler(X11.Connection, &error);
    }
}

//~ Connection

unsigned int FindNumLockMask(Display* display)
{
    unsigned int mask = 0;
    KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* modifiers = XGetModifierMapping(display);
    if (!modifiers) return 0;
    for (int modifier = 0; modifier < 8 && numLock; modifier += 1)
    {
        for (int i = 0; i < modifiers->max_keypermod; i += 1)
        {
            if (modifiers->modifiermap[modifier * modifiers->max_keypermod + i] == numLock) mask = 1u << modifier;
        }
    }
    XFreeModifiermap(modifiers);
    return mask;
}

static void ConnectToServer()
{
    if (X11.Connection) return;
    PrepareProcessStreams();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        const char* name = XDisplayName(nullptr);
        // A failure a user can meet on their system: one line naming it.
        StopWithError("X11: cannot open display %s", name && name[0] ? name : "(DISPLAY is not set)");
    }
    X11.Connection = display;
    X11.Screen = DefaultScreen(display);
    X11.UnexpectedErrorHandler = XSetErrorHandler(HandleX11Error);

    int eventBase = 0;
    if (!glXQueryExtension(display, &X11.GlxErrorBase, &eventBase))
    {
        StopWithError("GLX: the X server has no GLX extension");
    }
    // Double-buffered RGBA with 8 bits of alpha; no depth buffer is asked
    // for, which glXChooseVisual reads as "prefer none". Where no visual has
    // alpha, the closest one without it will do, as Win32 picks the closest
    // pixel format.
    int withAlpha[] = {
        GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, None};
    int withoutAlpha[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
    X11.VisualInfo = glXChooseVisual(display, X11.Screen, withAlpha);
    if (!X11.VisualInfo) X11.VisualInfo = glXChooseVisual(display, X11.Screen, withoutAlpha);
    if (!X11.VisualInfo) StopWithError("GLX: no double-buffered RGBA visual on this display");

    X11.ColorMap = XCreateColormap(display, RootWindow(display, X11.Screen), X11.VisualInfo->visual, AllocNone);
    X11.WmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    X11.WmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    X11.NetWmName = XInternAtom(display, "_NET_WM_NAME", False);
    X11.Utf8String = XInternAtom(display, "UTF8_STRING", False);
    // Held keys repeat as presses without releases, as on Win32.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    X11.NumLockMask = FindNumLockMask(display);
    InstallEventFilters(display);
}

//~ Windows

X11Window* FindX11Window(Window handle)
{
    for (s32 i = 0; i < X11.WindowCount; i += 1)
    {
        if (X11.Windows[i].Handle == handle && handle != 0) return &X11.Windows[i];
    }
    return nullptr;
}

static Window CreateNativeWindow(s32 width, s32 height, long eventMask)
{
    XSetWindowAttributes attributes = {};
    attributes.colormap = X11.ColorMap;
    attributes.border_pixel = 0;
    attributes.event_mask = eventMask;
    return XCreateWindow(X11.Connection, RootWindow(X11.Connection, X11.Screen), 0, 0, (unsigned int)width,
                         (unsigned int)height, 0, X11.VisualInfo->depth, InputOutput, X11.VisualInfo->visual,
                         CWColormap | CWBorderPixel | CWEventMask, &attributes);
}

static void SetWindowNames(Window handle, const char* title, const char* className)
{
    XStoreName(X11.Connection, handle, title);
    XChangeProperty(X11.Connection, handle, X11.NetWmName, X11.Utf8String, 8, PropModeReplace,
                    (const unsigned char*)title, (int)strlen(title));
    // WM_CLASS: the instance name is the class name in lower case, as a
    // program's own name is ("lumarind", "Lumarind"); desktops match it to the
    // desktop entry's StartupWMClass.
    char instance[64];
    size_t length = 0;
    for (; className[length] && length + 1 < sizeof(instance); length += 1)
    {
        char c = className[length];
        instance[length] = c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
    }
    instance[length] = 0;
    XClassHint classHint = {};
    classHint.res_name = instance;
    classHint.res_class = (char*)className;
    XSetClassHint(X11.Connection, handle, &classHint);
}

// The program's icon in the cardinals of _NET_WM_ICON (Xlib passes 32-bit
// property items as longs).
static const unsigned long ProgramIcon[] = {
#include "data/icons/lumarind_x11_icon.inc"
};

// For the desktop: the process that owns the window (_NET_WM_PID, with the
// WM_CLIENT_MACHINE it counts on) and the icon in the task list.
static void SetDesktopProperties(Window handle)
{
    char host[256] = {};
    if (gethostname(host, sizeof(host) - 1) == 0 && host[0])
    {
        XTextProperty machine = {};
        char* hostName = host;
        if (XStringListToTextProperty(&hostName, 1, &machine))
        {
            XSetWMClientMachine(X11.Connection, handle, &machine);
            XFree(machine.value);
        }
    }
    Atom cardinal = XInternAtom(X11.Connection, "CARDINAL", False);
    unsigned long pid = (unsigned long)getpid();
    XChangeProperty(X11.Connection, handle, XInternAtom(X11.Connection, "_NET_WM_PID", False), cardinal, 32,
                    PropModeReplace, (const unsigned char*)&pid, 1);
    XChangeProperty(X11.Connection, handle, XInternAtom(X11.Connection, "_NET_WM_ICON", False), cardinal, 32,
                    PropModeReplace, (const unsigned char*)ProgramIcon,
                    (int)(sizeof(ProgramIcon) / sizeof(ProgramIcon[0])));
}

// Waits for the map to take effect (at once without a window manager), so
// that the window can take input and show its first frame.
static void WaitUntilMapped(Window handle)
{
    XEvent event;
    for (s32 waited = 0; waited < 1000; waited += 1)
    {
        if (XCheckTypedWindowEvent(X11.Connection, handle, MapNotify, &event)) return;
        timespec wait = {0, 1000000};
        nanosleep(&wait, nullptr);
    }
}

b32 OpenWindow(PlatformWindow* window, const char* title, const char* className, s32 width, s32 height,
               WindowCloseCallback closeCallback)
{
    ConnectToServer();
    window->CloseCallback = closeCallback;
    window->ClockFrequency = 1000000000; // CLOCK_MONOTONIC counts nanoseconds
    window->Handle = 0;
    if (X11.WindowCount >= WindowRegistryCapacity) return false;

    // X11 has no outer size: the requested size is the client area's.
    s32 clientWidth = width > 0 ? width : 1;
    s32 clientHeight = height > 0 ? height : 1;
    X11ErrorTrap trap = BeginX11ErrorTrap();
    Window handle = CreateNativeWindow(clientWidth, clientHeight,
                                       KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                           LeaveWindowMask | StructureNotifyMask);
    b32 created = EndX11ErrorTrap(trap) && handle != 0;
    if (!created) return false;

    SetWindowNames(handle, title ? title : "", className ? className : "");
    SetDesktopProperties(handle);
    XSetWMProtocols(X11.Connection, handle, &X11.WmDeleteWindow, 1);
    XMapWindow(X11.Connection, handle);
    XSync(X11.Connection, False);
    WaitUntilMapped(handle);

    X11.Windows[X11.WindowCount] = X11Window{};
    X11.Windows[X11.WindowCount].Handle = handle;
    X11.WindowCount += 1;
    window->Handle = OpaqueWindow(handle);
    return true;
}

void UpdateWindowSize(PlatformWindow* window)
{
    X11Window* native = FindX11Window(NativeWindow(window->Handle));
    Invariant(native, "the window record has no native window");
    // A window that is gone keeps its last size for the rest of its frame.
    if (native->Destroyed) return;
    // One round trip per frame. A window destroyed from outside since the
    // last pump fails here with an error that HandleX11Error expects.
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    Status read = XGetGeometry(X11.Connection, native->Handle, &root, &x, &y, &width, &height, &border, &depth);
    if (!read)
    {
        // Its DestroyNotify is on the way and ends the window: not an error.
        // The event stays queued for the pump, which ends the window once.
        XSync(X11.Connection, False);
        if (ServerDestroyIsQueued(native->Handle)) HandleWindowDestroyed(native);
    }
    SettleHeldX11Errors();
    if (native->Destroyed) return;
    Invariant(read, "the client size of the window cannot be read");
    window->Width = (s32)width;
    window->Height = (s32)height;
}

//~ Drawing context

void CreateOpenGLContext(PlatformWindow window)
{
    X11Window* native = FindX11Window(NativeWindow(window.Handle));
    Invariant(native && !native->Destroyed, "the drawing context needs a live window");
    // One context serves every window: they share the one visual.
    if (!X11.Context)
    {
        X11ErrorTrap trap = BeginX11ErrorTrap();
        X11.Context = glXCreateContext(X11.Connection, X11.VisualInfo, nullptr, True);
        b32 clean = EndX11ErrorTrap(trap);
        if (!X11.Context || !clean) StopWithError("GLX: cannot create an OpenGL context");
    }
    X11ErrorTrap trap = BeginX11ErrorTrap();
    Bool current = glXMakeCurrent(X11.Connection, native->Handle, X11.Context);
    b32 clean = EndX11ErrorTrap(trap);
    Invariant(current && clean, "the OpenGL context cannot be made current");
}

void SwapWindowBuffers(PlatformWindow window)
{
    X11Window* native = FindX11Window(NativeWindow(window.Handle));
    if (!native || native->Destroyed) return;
    glXSwapBuffers(X11.Connection, native->Handle);
}

//~ Close

// Before its window goes, the context moves to an unmapped window of the same
// visual, so that drawing the rest of the frame has a drawable to go to.
static void MoveContextOffWindow(X11Window* native)
{
    if (!X11.Context || glXGetCurrentDrawable() != native->Handle) return;
    if (!X11.Limbo) X11.Limbo = CreateNativeWindow(1, 1, 0);
    glXMakeCurrent(X11.Connection, X11.Limbo, X11.Context);
}

void HandleWindowDestroyed(X11Window* native)
{
    if (native->Destroyed) return;
    MoveContextOffWindow(native);
    native->Destroyed = true;
    PlatformWindow* window = FindWindowByHandle(OpaqueWindow(native->Handle));
    if (window && window->CloseCallback) window->CloseCallback(window);
}

void CloseWindowOnInterrupt(PlatformWindow window)
{
    X11Window* native = FindX11Window(NativeWindow(window.Handle));
    if (!native) return;
    native->ClosesOnInterrupt = true;
    NoteInterrupts();
}

void CloseX11Window(X11Window* native)
{
    if (native->Destroyed) return;
    MoveContextOffWindow(native);
    // Requests on the window still in flight now fail, as expected.
    native->Closing = true;
    XDestroyWindow(X11.Connection, native->Handle);
    XSync(X11.Connection, False);
    HandleWindowDestroyed(native);
}
