// Xlib + XTest implementation of the test input layer: real events through
// the server, as a user's devices would produce them.
#include "tools/testing/x_test_input.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

//~ Error trap: calls on a window that may be gone must not kill the test.

static int TrappedErrors;

// Xlib's default error handler ends the process; this one only counts. Its return value is ignored
// by Xlib. The count is one variable for all traps, so traps must not be nested: a second begin
// would reset the count of the first.
static int CountError(Display*, XErrorEvent*)
{
    TrappedErrors += 1;
    return 0;
}

struct ErrorTrap
{
    // The handler that was installed before the trap, put back when it ends.
    int (*Previous)(Display*, XErrorEvent*);
};

static ErrorTrap BeginErrorTrap(Display* display)
{
    // Errors arrive some time after the request that caused them. Syncing first hands those of
    // earlier requests to the old handler, so that they are not counted against this trap.
    XSync(display, False);
    TrappedErrors = 0;
    return ErrorTrap{XSetErrorHandler(CountError)};
}

// Returns true when no error came in since the trap began.
static bool EndErrorTrap(Display* display, ErrorTrap trap)
{
    // Brings in the errors of requests made inside the trap while CountError is still installed;
    // after the handler is restored they would go to the previous one.
    XSync(display, False);
    XSetErrorHandler(trap.Previous);
    return TrappedErrors == 0;
}

//~ Display

TestXDisplay* TestXOpenDisplay(const char* name)
{
    Display* display = XOpenDisplay(name);
    if (!display)
    {
        // XDisplayName(nullptr) gives the name Xlib would have used by default, so the message
        // shows what was tried even when no name was passed.
        fprintf(stderr, "X11: cannot open display \"%s\"\n", name ? name : XDisplayName(nullptr));
        return nullptr;
    }
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor))
    {
        fprintf(stderr, "X11: the server has no XTest extension\n");
        XCloseDisplay(display);
        return nullptr;
    }
    return display;
}

void TestXCloseDisplay(TestXDisplay* display)
{
    if (display) XCloseDisplay(display);
}

void TestXSync(TestXDisplay* display) { XSync(display, False); }

void TestXSleepMilliseconds(int milliseconds)
{
    // Split because the nanosecond part must stay below one second: 1250 becomes 1 s and 250000000
    // ns.
    timespec wait = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
    // When a signal interrupts the sleep, nanosleep writes the time left into `wait`, so the next
    // round sleeps only the remainder.
    while (nanosleep(&wait, &wait) != 0)
    {
    }
}

//~ Windows

static bool WindowIsNamed(Display* display, Window window, const char* name)
{
    char* windowName = nullptr;
    bool match = false;
    if (XFetchName(display, window, &windowName) && windowName)
    {
        match = strcmp(windowName, name) == 0;
        XFree(windowName);
    }
    if (!match) return false;
    XWindowAttributes attributes;
    // IsViewable means that the window and all its ancestors are mapped. A window that has its
    // name but is not shown yet does not match, which keeps TestXFindWindow polling.
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Checks all children of `parent` before going down a level, so a direct child wins over a deeper
// window of the same name. `depth` is the number of further levels: 1 from the root covers its
// children and grandchildren. Returns 0 when nothing matches.
static Window FindNamedChild(Display* display, Window parent, const char* name, int depth)
{
    Window root, ignored;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &ignored, &children, &count)) return 0;
    Window found = 0;
    // Topmost first: the last child is on top.
    for (unsigned int i = count; i > 0 && !found; i -= 1)
    {
        if (WindowIsNamed(display, children[i - 1], name)) found = children[i - 1];
    }
    for (unsigned int i = count; i > 0 && !found && depth > 0; i -= 1)
    {
        found = FindNamedChild(display, children[i - 1], name, depth - 1);
    }
    if (children) XFree(children);
    return found;
}

TestXWindow TestXFindWindow(TestXDisplay* display, const char* name, int timeoutMilliseconds)
{
    // `waited` adds up the sleeps only, not the time the requests take, so the real wait can be
    // longer. A timeout of 0 looks once; 25 looks four times, at 0, 10, 20 and 30.
    for (int waited = 0;; waited += 10)
    {
        ErrorTrap trap = BeginErrorTrap(display);
        Window found = FindNamedChild(display, DefaultRootWindow(display), name, 1);
        bool clean = EndErrorTrap(display, trap);
        // A window that vanished during the walk may have left an error;
        // look again rather than trust a half-read tree.
        if (found && clean) return found;
        if (waited >= timeoutMilliseconds) return 0;
        TestXSleepMilliseconds(10);
    }
}

TestXWindow TestXClientArea(TestXDisplay* display, TestXWindow window)
{
    ErrorTrap trap = BeginErrorTrap(display);
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    // The window itself stays the answer when it has no viewable child with an area.
    Window client = window;
    long largest = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count))
    {
        for (unsigned int i = 0; i < count; i += 1)
        {
            XWindowAttributes attributes = {};
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            long area = (long)attributes.width * attributes.height;
            // Strictly larger, so of two children with equal area the first in the list is kept.
            if (area > largest)
            {
                largest = area;
                client = children[i];
            }
        }
    }
    if (children) XFree(children);
    bool clean = EndErrorTrap(display, trap);
    // An error, such as a child destroyed during the walk, discards the choice and falls back to
    // the window passed in.
    return clean ? client : window;
}

bool TestXWindowSize(TestXDisplay* display, TestXWindow window, int* width, int* height)
{
    // Done before the trap below begins, since TestXClientArea runs a trap of its own on the same
    // counter.
    window = TestXClientArea(display, window);
    ErrorTrap trap = BeginErrorTrap(display);
    XWindowAttributes attributes = {};
    Status read = XGetWindowAttributes(display, window, &attributes);
    bool clean = EndErrorTrap(display, trap);
    // The outputs are written only on success; on failure the caller's values stay as they were.
    if (!read || !clean) return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

// One window property read under an error trap; Data is Xlib's, for the
// caller to XFree when not null.
struct PropertyRead
{
    // True only when the request succeeded without an error and returned data. Type and Format
    // still need checking by the caller.
    bool Read;
    Atom Type;
    int Format;
    // Count is the number of items read, After the number of bytes left unread in the property.
    unsigned long Count, After;
    unsigned char* Data;
};

// `length` is in units of 32 bits, whatever the property's format: 1024 allows up to 4096 bytes.
static PropertyRead ReadWindowProperty(TestXDisplay* display, TestXWindow window, const char* property, long length,
                                       Atom type)
{
    PropertyRead read = {};
    Atom name = XInternAtom(display, property, False);
    ErrorTrap trap = BeginErrorTrap(display);
    int result = XGetWindowProperty(display, window, name, 0, length, False, type, &read.Type, &read.Format,
                                    &read.Count, &read.After, &read.Data);
    bool clean = EndErrorTrap(display, trap);
    read.Read = clean && result == Success && read.Data;
    return read;
}

bool TestXReadTextProperty(TestXDisplay* display, TestXWindow window, const char* property, char* buffer,
                           int bufferSize)
{
    if (bufferSize <= 0) return false;
    // From here on the buffer holds a valid string even when the read fails.
    buffer[0] = 0;
    // Any type is accepted, so that both STRING and UTF8_STRING properties can be read; only the
    // 8-bit format is required.
    PropertyRead property8 = ReadWindowProperty(display, window, property, 1024, AnyPropertyType);
    bool read = property8.Read && property8.Format == 8;
    if (read)
    {
        // Stops at the first zero byte, within the bytes read. A WM_CLASS of "app", zero, "App",
        // zero has a Count of 8 and gives length 3.
        int length = (int)strnlen((const char*)property8.Data, property8.Count);
        if (length > bufferSize - 1) length = bufferSize - 1;
        memcpy(buffer, property8.Data, (size_t)length);
        buffer[length] = 0;
    }
    // Freed outside the check above, because data of another format is handed out too.
    if (property8.Data) XFree(property8.Data);
    return read;
}

bool TestXReadClass(TestXDisplay* display, TestXWindow window, char* instance, int instanceSize, char* className,
                    int classSize)
{
    ErrorTrap trap = BeginErrorTrap(display);
    XClassHint hint = {};
    Status read = XGetClassHint(display, window, &hint);
    bool clean = EndErrorTrap(display, trap);
    // The strings are copied and freed even if the trap counted an error. Without a class hint
    // neither output buffer is touched.
    if (read)
    {
        snprintf(instance, (size_t)instanceSize, "%s", hint.res_name ? hint.res_name : "");
        snprintf(className, (size_t)classSize, "%s", hint.res_class ? hint.res_class : "");
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    return read && clean;
}

long TestXReadCardinals(TestXDisplay* display, TestXWindow window, const char* property, unsigned long* values,
                        long capacity)
{
    // One 32-bit item is one unit of length, so the capacity can be passed as it is. With 0 no
    // values are read, but the number held is still returned.
    PropertyRead cardinals = ReadWindowProperty(display, window, property, capacity > 0 ? capacity : 0, XA_CARDINAL);
    long held = -1;
    // If the property has another type, the server reports that type and sends no items, so the
    // type must be compared here.
    if (cardinals.Read && cardinals.Type == XA_CARDINAL && cardinals.Format == 32)
    {
        // Xlib hands out 32-bit items as longs, sign-extended.
        for (unsigned long i = 0; i < cardinals.Count; i += 1)
            values[i] = ((unsigned long*)cardinals.Data)[i] & 0xffffffffu;
        // After is in bytes, four to an item. With a capacity of 2 and 6 items held, Count is 2
        // and After is 16, which gives 2 + 4 = 6.
        held = (long)(cardinals.Count + cardinals.After / 4);
    }
    if (cardinals.Data) XFree(cardinals.Data);
    return held;
}

//~ Pointer and buttons

bool TestXMovePointer(TestXDisplay* display, TestXWindow window, int x, int yDown)
{
    window = TestXClientArea(display, window);
    ErrorTrap trap = BeginErrorTrap(display);
    int rootX = 0, rootY = 0;
    Window child;
    // The fake motion below takes screen positions, so the client-area position is first
    // translated to the root window.
    Bool translated =
        XTranslateCoordinates(display, window, DefaultRootWindow(display), x, yDown, &rootX, &rootY, &child);
    bool clean = EndErrorTrap(display, trap);
    if (!translated || !clean) return false;
    // The last argument of the XTest calls is a delay in milliseconds; CurrentTime is 0, so the
    // event happens at once.
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    // On return the server has processed the motion; the program under test may not have read its
    // event yet.
    XSync(display, False);
    return true;
}

bool TestXMovePointerUp(TestXDisplay* display, TestXWindow window, int x, int yUp)
{
    int width = 0, height = 0;
    if (!TestXWindowSize(display, window, &width, &height)) return false;
    // Flips the axis: in a client area 600 high, yUp 100 becomes yDown 500.
    return TestXMovePointer(display, window, x, height - yUp);
}

void TestXPressButton(TestXDisplay* display, int button)
{
    XTestFakeButtonEvent(display, (unsigned int)button, True, CurrentTime);
    XSync(display, False);
}

void TestXReleaseButton(TestXDisplay* display, int button)
{
    XTestFakeButtonEvent(display, (unsigned int)button, False, CurrentTime);
    XSync(display, False);
}

void TestXClick(TestXDisplay* display, int button, int holdMilliseconds)
{
    // Goes to wherever the pointer is now. The press is synced before the sleep starts, so the
    // hold time does not shrink by a request still waiting in the queue.
    TestXPressButton(display, button);
    TestXSleepMilliseconds(holdMilliseconds);
    TestXReleaseButton(display, button);
}

//~ Keys

static bool SendKey(Display* display, TestXKeySym keySym, Bool down)
{
    // Finds the key that carries the symbol, not the level it is on: XK_a and XK_A usually give
    // the same key code. 0 means no key has it.
    KeyCode code = XKeysymToKeycode(display, (KeySym)keySym);
    if (code == 0) return false;
    XTestFakeKeyEvent(display, code, down, CurrentTime);
    XSync(display, False);
    return true;
}

bool TestXPressKey(TestXDisplay* display, TestXKeySym keySym) { return SendKey(display, keySym, True); }
bool TestXReleaseKey(TestXDisplay* display, TestXKeySym keySym) { return SendKey(display, keySym, False); }

// A character on the shifted level of its key ('A', '!', ':') is only typed
// with Shift held; the key alone types its other character.
static bool IsShiftedCharacter(Display* display, KeyCode code, KeySym keySym)
{
    // In these two ranges, printable ASCII and the upper half of Latin-1, a key sym equals its
    // character code. Keys such as the arrows or Return lie outside and never get Shift from here.
    bool character = (keySym >= 0x20 && keySym <= 0x7E) || (keySym >= 0xA0 && keySym <= 0xFF);
    // Compares levels 0 and 1 of the key's first group. On a US layout XK_A is not level 0 ('a')
    // but is level 1, so it needs Shift; XK_a is level 0 and does not.
    return character && XkbKeycodeToKeysym(display, code, 0, 0) != keySym &&
           XkbKeycodeToKeysym(display, code, 0, 1) == keySym;
}

bool TestXTapKey(TestXDisplay* display, TestXKeySym keySym, bool shift, int holdMilliseconds)
{
    KeyCode code = XKeysymToKeycode(display, (KeySym)keySym);
    if (code == 0) return false;
    shift = shift || IsShiftedCharacter(display, code, (KeySym)keySym);
    // Shift goes down before the key and comes up after it, so that it is held for both the press
    // and the release.
    if (shift && !SendKey(display, XK_Shift_L, True)) return false;
    SendKey(display, keySym, True);
    TestXSleepMilliseconds(holdMilliseconds);
    SendKey(display, keySym, False);
    if (shift) SendKey(display, XK_Shift_L, False);
    return true;
}

//~ Focus and close

void TestXFocusWindow(TestXDisplay* display, TestXWindow window)
{
    ErrorTrap trap = BeginErrorTrap(display);
    // The server answers with an error if the window is gone or not viewable; the trap absorbs it
    // and the caller is not told.
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    EndErrorTrap(display, trap);
}

bool TestXSendClose(TestXDisplay* display, TestXWindow window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    ErrorTrap trap = BeginErrorTrap(display);
    // With an empty event mask the event goes to the client that created the window, whatever
    // events it has selected. Success means only that the event was sent, not that the window
    // closed.
    Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    bool clean = EndErrorTrap(display, trap);
    return sent && clean;
}

//~ Pixels

// Position of the lowest set bit and the width of a channel mask.
static void MaskShape(unsigned long mask, int* shift, int* bits)
{
    *shift = 0;
    *bits = 0;
    // Without a set bit the loop below would never end.
    if (!mask) return;
    while (!(mask & 1))
    {
        mask >>= 1;
        *shift += 1;
    }
    // Counts the run of set bits: 0xF800 gives shift 11 and 5 bits.
    while (mask & 1)
    {
        mask >>= 1;
        *bits += 1;
    }
}

static uint8_t Channel(unsigned long pixel, int shift, int bits)
{
    // A channel without a mask reads as 0; this also keeps the division below from dividing by
    // zero.
    if (bits == 0) return 0;
    unsigned long value = (pixel >> shift) & ((1ul << bits) - 1);
    // Wide channels keep their top 8 bits (10 bits: 1023 >> 2 = 255). Narrow ones are stretched so
    // that their maximum becomes 255: with 5 bits, 31 gives 255 and 16 gives 131.
    return (uint8_t)(bits >= 8 ? value >> (bits - 8) : value * 255 / ((1ul << bits) - 1));
}

bool TestXReadPixels(TestXDisplay* display, TestXWindow window, uint8_t* rgba, int width, int height,
                     TestXBeforeRead beforeRead, void* context)
{
    int windowWidth = 0, windowHeight = 0;
    if (!TestXWindowSize(display, window, &windowWidth, &windowHeight)) return false;
    // The size must match exactly, because the caller's buffer is laid out for width * height
    // pixels.
    if (windowWidth != width || windowHeight != height || width <= 0 || height <= 0) return false;

    window = TestXClientArea(display, window);
    ErrorTrap trap = BeginErrorTrap(display);
    // Runs inside the trap, so an X error from its requests makes the whole read fail. It must not
    // call functions here that begin a trap themselves.
    if (beforeRead) beforeRead(context);
    XImage* image = XGetImage(display, window, 0, 0, (unsigned int)width, (unsigned int)height, AllPlanes, ZPixmap);
    bool clean = EndErrorTrap(display, trap);
    if (!image || !clean)
    {
        if (image) XDestroyImage(image);
        return false;
    }
    int redShift, redBits, greenShift, greenBits, blueShift, blueBits;
    // Shifts and widths come from the image's own masks, so the channel order and depth of the
    // window's visual need not be known.
    MaskShape(image->red_mask, &redShift, &redBits);
    MaskShape(image->green_mask, &greenShift, &greenBits);
    MaskShape(image->blue_mask, &blueShift, &blueBits);
    for (int y = 0; y < height; y += 1)
    {
        uint8_t* row = rgba + (size_t)y * (size_t)width * 4;
        for (int x = 0; x < width; x += 1)
        {
            // XGetPixel takes care of the image's byte order and row padding; the output rows are
            // packed without gaps.
            unsigned long pixel = XGetPixel(image, x, y);
            row[x * 4 + 0] = Channel(pixel, redShift, redBits);
            row[x * 4 + 1] = Channel(pixel, greenShift, greenBits);
            row[x * 4 + 2] = Channel(pixel, blueShift, blueBits);
            row[x * 4 + 3] = 255;
        }
    }
    XDestroyImage(image);
    return true;
}
