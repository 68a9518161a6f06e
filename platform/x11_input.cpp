// The message pump on Xlib: the pointer and the window's own buttons sampled
// once per frame, then every queued event of the connection, the window's key,
// button, close and destroy events through the portable input rules.
#include "platform/x11_internal.h"
#include "platform/posix_system.h"

// For the hook on Xlib's conversion of events as they are read.
#include <X11/Xlibint.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

//~ Key identities

// Unshifted key syms to the Win32 virtual-key numbers of the key table, so
// that every backend shares the one translation. Letters, digits, number-pad
// digits and function keys are ranges, handled below.
static const struct
{
    KeySym Sym;
    u8 VirtualKey;
} KeySymVirtualKeys[] = {
    {XK_space, VirtualKey_Space},
    {XK_Tab, VirtualKey_Tab},
    {XK_ISO_Left_Tab, VirtualKey_Tab},
    {XK_Caps_Lock, VirtualKey_Capital},
    {XK_Shift_L, VirtualKey_LeftShift},
    {XK_Shift_R, VirtualKey_RightShift},
    {XK_Control_L, VirtualKey_LeftControl},
    {XK_Control_R, VirtualKey_RightControl},
    {XK_Alt_L, VirtualKey_Menu},
    {XK_Alt_R, VirtualKey_Menu},
    {XK_Meta_L, VirtualKey_Menu},
    {XK_Meta_R, VirtualKey_Menu},
    {XK_ISO_Level3_Shift, VirtualKey_Menu},
    {XK_Prior, VirtualKey_Prior},
    {XK_Next, VirtualKey_Next},
    {XK_End, VirtualKey_End},
    {XK_Home, VirtualKey_Home},
    {XK_Left, VirtualKey_Left},
    {XK_Up, VirtualKey_Up},
    {XK_Right, VirtualKey_Right},
    {XK_Down, VirtualKey_Down},
    {XK_Insert, VirtualKey_Insert},
    {XK_Delete, VirtualKey_Delete},
    {XK_BackSpace, VirtualKey_Back},
    {XK_Return, VirtualKey_Return},
    {XK_Escape, VirtualKey_Escape},
    {XK_Pause, VirtualKey_Pause},
    {XK_Print, VirtualKey_Snapshot},
    {XK_Scroll_Lock, VirtualKey_Scroll},
    {XK_Num_Lock, VirtualKey_NumLock},
    {XK_Super_L, VirtualKey_LeftWindows},
    {XK_Super_R, VirtualKey_RightWindows},
    {XK_Menu, VirtualKey_Apps},
    // The number pad without Num Lock gives the navigation keys, as on Win32.
    {XK_KP_Enter, VirtualKey_Return},
    {XK_KP_Prior, VirtualKey_Prior},
    {XK_KP_Next, VirtualKey_Next},
    {XK_KP_End, VirtualKey_End},
    {XK_KP_Home, VirtualKey_Home},
    {XK_KP_Left, VirtualKey_Left},
    {XK_KP_Up, VirtualKey_Up},
    {XK_KP_Right, VirtualKey_Right},
    {XK_KP_Down, VirtualKey_Down},
    {XK_KP_Insert, VirtualKey_Insert},
    {XK_KP_Delete, VirtualKey_Delete},
    {XK_KP_Multiply, VirtualKey_Multiply},
    {XK_KP_Add, VirtualKey_Add},
    {XK_KP_Separator, VirtualKey_Separator},
    {XK_KP_Subtract, VirtualKey_Subtract},
    {XK_KP_Decimal, VirtualKey_Decimal},
    {XK_KP_Divide, VirtualKey_Divide},
    // Punctuation keys of a US keyboard (VK_OEM_*); none has an index, but a
    // reader of the virtual key sees the same number as on Win32.
    {XK_semicolon, VirtualKey_Oem1},
    {XK_equal, VirtualKey_OemPlus},
    {XK_comma, VirtualKey_OemComma},
    {XK_minus, VirtualKey_OemMinus},
    {XK_period, VirtualKey_OemPeriod},
    {XK_slash, VirtualKey_Oem2},
    {XK_grave, VirtualKey_Oem3},
    {XK_bracketleft, VirtualKey_Oem4},
    {XK_backslash, VirtualKey_Oem5},
    {XK_bracketright, VirtualKey_Oem6},
    {XK_apostrophe, VirtualKey_Oem7},
};

static u32 VirtualKeyFromKeySym(KeySym sym)
{
    if (sym >= XK_a && sym <= XK_z) return VirtualKey_A + (u32)(sym - XK_a);
    if (sym >= XK_A && sym <= XK_Z) return VirtualKey_A + (u32)(sym - XK_A);
    if (sym >= XK_0 && sym <= XK_9) return VirtualKey_0 + (u32)(sym - XK_0);
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return VirtualKey_Numpad0 + (u32)(sym - XK_KP_0);
    if (sym >= XK_F1 && sym <= XK_F24) return VirtualKey_F1 + (u32)(sym - XK_F1);
    for (const auto& entry : KeySymVirtualKeys)
    {
        if (entry.Sym == sym) return entry.VirtualKey;
    }
    return 0;
}

u32 VirtualKeyFromKeyEvent(XKeyEvent* event)
{
    // Number-pad keys carry their digit on the second level; with Num Lock
    // on, that is the key's identity.
    KeySym keypad = XLookupKeysym(event, 1);
    b32 numLock = X11.NumLockMask && (event->state & X11.NumLockMask);
    if (numLock && ((keypad >= XK_KP_0 && keypad <= XK_KP_9) || keypad == XK_KP_Decimal))
    {
        return VirtualKeyFromKeySym(keypad);
    }
    return VirtualKeyFromKeySym(XLookupKeysym(event, 0));
}

//~ Events dropped as they are read

// Xlib keeps the memory of every event it ever queued for later events and
// never gives it back, so a flood of events the program has no use for (any
// client may send them, naming any window) is dropped as Xlib reads it from
// the connection, before it takes a place in the queue. What passes is
// decided by the event itself: its type, the windows it names and whether
// another client sent it (send_event).
//
// For whoever adds code on this connection: these converters run for every
// core event that reaches it, whoever asked for it, and what they drop never
// reaches any queue. An input method's XFilterEvent (the client messages and
// property changes of its own windows), selections (SelectionRequest,
// SelectionNotify, PropertyNotify), drag and drop (client messages such as
// XdndEnter naming the program's window) and a blocking XIfEvent or
// XWindowEvent for an Expose would never get theirs; a blocking wait would
// wait for ever. Such code must first let its events pass: add their types,
// windows and messages to IsEventTheProgramUses, or use a connection of its
// own, which these converters do not see. Extension events (XKB's, GLX's,
// and GenericEvents, which their extension's cookie converter takes) never
// come through here.
static Bool (*CoreWireToEvent[LASTEvent])(Display*, XEvent*, xEvent*);

// A window of the backend that the server has not destroyed yet.
static b32 IsLiveProgramWindow(Window handle)
{
    X11Window* window = FindX11Window(handle);
    return window && !window->Destroyed;
}

// The structure events name the window they are reported to (event) and
// the one they are about (window). The program asks for them on its own
// windows alone, so both are the program's in the server's own.
static b32 IsStructureEventOfTheProgram(Window reportedTo, Window about, Bool sent)
{
    return !sent && IsLiveProgramWindow(reportedTo) && IsLiveProgramWindow(about);
}

// What the pump and the backend's own waits read, as they read it.
static b32 IsEventTheProgramUses(const XEvent* event)
{
    switch (event->type)
    {
    // Keys, also those another client sends to the window, as a typing tool
    // does; only the server's own button events move the buttons.
    case KeyPress:
    case KeyRelease: return IsLiveProgramWindow(event->xkey.window);
    case ButtonPress:
    case ButtonRelease: return !event->xbutton.send_event && IsLiveProgramWindow(event->xbutton.window);

    // The map the window waits for when it opens, the unmap that ends a
    // drag and the destroy that ends the window: the server's own only.
    case MapNotify: return IsStructureEventOfTheProgram(event->xmap.event, event->xmap.window, event->xmap.send_event);
    case UnmapNotify:
        return IsStructureEventOfTheProgram(event->xunmap.event, event->xunmap.window, event->xunmap.send_event);
    case DestroyNotify:
        return IsStructureEventOfTheProgram(event->xdestroywindow.event, event->xdestroywindow.window,
                                            event->xdestroywindow.send_event);

    // Keyboard map changes name no window; only the server's are real.
    case MappingNotify: return !event->xmapping.send_event;

    // The one client message the window asked for (its WM_PROTOCOLS lists
    // WM_DELETE_WINDOW alone): the window manager's close.
    case ClientMessage:
        return event->xclient.message_type == X11.WmProtocols && event->xclient.format == 32 &&
               (Atom)event->xclient.data.l[0] == X11.WmDeleteWindow && IsLiveProgramWindow(event->xclient.window);

    default: return false;
    }
}

// Runs inside Xlib's read with the display locked: it converts the event as
// Xlib would and makes no X call of its own; the backend's records it reads
// are plain memory.
static Bool FilterEventAsRead(Display* display, XEvent* event, xEvent* wire)
{
    X11.EventsRead += 1;
    int type = wire->u.u.type & 0x7F;
    if (!CoreWireToEvent[type] || !CoreWireToEvent[type](display, event, wire)) return False;
    return IsEventTheProgramUses(event) ? True : False;
}

void InstallEventFilters(Display* display)
{
    // GenericEvent keeps Xlib's own path: an extension's cookie converter
    // takes its events before this table is asked, and Xlib queues none
    // that no extension converts.
    for (int type = KeyPress; type < GenericEvent; type += 1)
    {
        CoreWireToEvent[type] = XESetWireToEvent(display, type, FilterEventAsRead);
    }
}

//~ Pump

// The position is the pointer's, read with one round trip per frame (the
// program asks for no motion events). The buttons are the window's own, as
// its button events left them: a press made on another window, or taken by
// another client's grab, is not the program's.
static void SampleMouse(InputState* input, PlatformWindow window, X11Window* native)
{
    s32 x = input->Current->MouseX;
    s32 yUp = input->Current->MouseY;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    // False: the pointer is on another screen; the last position stands.
    // Not clamped: outside the window the position goes negative or beyond
    // the client size.
    if (XQueryPointer(X11.Connection, native->Handle, &root, &child, &rootX, &rootY, &windowX, &windowY, &mask))
    {
        x = windowX;
        yUp = window.Height - windowY;
    }
    SetMouseState(input, x, yUp, native->Buttons[0], native->Buttons[1], native->Buttons[2]);
}

static void HandleButtonEvent(InputState* input, PlatformWindow window, X11Window* native, XButtonEvent* event)
{
    // Only the server's own events move the buttons: another client may send
    // a press that no release ever follows. Buttons 4 and up are the wheel
    // and extra buttons, which have no entry.
    if (event->send_event || event->button < Button1 || event->button > Button3) return;
    s32 button = (s32)(event->button - Button1);
    b32 down = event->type == ButtonPress;
    native->Buttons[button] = down;
    if (down) NotePress(input, button, event->x, window.Height - event->y);
}

static void HandleKeyEvent(InputState* input, XKeyEvent* event)
{
    s32 down = event->type == KeyPress ? 1 : 0;
    b32 unmapped = HandleKeyMessage(input, VirtualKeyFromKeyEvent(event), down);
    // With Alt held and Ctrl not, Win32 sends system key messages, whose
    // characters are system characters that the pump passes on unread.
    b32 systemKey = (event->state & Mod1Mask) && !(event->state & ControlMask);
    // A key without an index is typed as its characters (Latin-1 bytes;
    // Escape is 0x1B, Ctrl+A is 0x01). Releases type nothing.
    if (unmapped && down && !systemKey)
    {
        char text[32];
        KeySym ignored = 0;
        int count = XLookupString(event, text, (int)sizeof(text), &ignored, nullptr);
        for (int i = 0; i < count; i += 1) HandleCharacterMessage(input, (s8)text[i], 1);
    }
}

// Keyboard map changes come in storms (a key-remapping tool sends thousands),
// and reading the map is a round trip to the server, the one the protocol
// needs after a change. The pump notes the changes and reads the map before
// the next key event and at its end. A change whose event came before the map
// was last read (its serial is older than that read's first request) is in
// that map already and costs nothing. The first change of each kind stands
// for all of its kind.
struct PendingKeyboardMap
{
    b32 Keys;
    b32 Modifiers;
    XMappingEvent KeysChange;
    XMappingEvent ModifiersChange;
};

static void NoteKeyboardMapChange(PendingKeyboardMap* pending, XMappingEvent* change)
{
    if (change->serial < X11.KeyboardMapReadSerial) return;
    if (change->request == MappingKeyboard && !pending->Keys)
    {
        pending->Keys = true;
        pending->KeysChange = *change;
    }
    if (change->request == MappingModifier && !pending->Modifiers)
    {
        pending->Modifiers = true;
        pending->ModifiersChange = *change;
    }
}

// Key syms and the Num Lock modifier are read from Xlib's copy of the map.
static void RefreshKeyboardMap(PendingKeyboardMap* pending)
{
    if (!pending->Keys && !pending->Modifiers) return;
    X11.KeyboardMapReadSerial = NextRequest(X11.Connection);
    // Xlib drops its whole copy of the key syms for any keyboard change.
    if (pending->Keys) XRefreshKeyboardMapping(&pending->KeysChange);
    if (pending->Modifiers) XRefreshKeyboardMapping(&pending->ModifiersChange);
    X11.NumLockMask = FindNumLockMask(X11.Connection);
    *pending = PendingKeyboardMap{};
}

// Every event of the connection is the pump's, whatever window it names, so
// that nothing piles up in Xlib's queue: events for windows the program does
// not know, and those it has no use for, are taken and dropped. The one
// exception is an event of another of the backend's live windows, which
// waits for that window's own pump, as a Win32 pump takes only its window's
// messages.
static Bool IsEventOfThisPump(Display*, XEvent* event, XPointer handle)
{
    Window named = event->xany.window;
    if (named == (Window)handle) return True;
    X11Window* other = FindX11Window(named);
    return !other || other->Destroyed;
}

static void HandleEvent(InputState* input, PlatformWindow window, X11Window* native, XEvent* event,
                        PendingKeyboardMap* keyboardMap)
{
    // Keyboard map changes belong to no window, and only the server's own
    // change the map; anything else naming another window is dropped here.
    if (event->type == MappingNotify)
    {
        if (!event->xmapping.send_event) NoteKeyboardMapChange(keyboardMap, &event->xmapping);
        return;
    }
    if (event->xany.window != native->Handle) return;
    switch (event->type)
    {
    case KeyPress:
    case KeyRelease:
        RefreshKeyboardMap(keyboardMap);
        HandleKeyEvent(input, &event->xkey);
        break;

    case ButtonPress:
    case ButtonRelease: HandleButtonEvent(input, window, native, &event->xbutton); break;

    // An unmapped window loses its implicit grab without a release: the
    // buttons are up, as the user lets go of a window that is gone.
    case UnmapNotify:
        if (!event->xunmap.send_event)
        {
            for (b32& button : native->Buttons) button = false;
        }
        break;

    // The close box of a window manager: the window is destroyed, which
    // reaches the close callback. Destroying it waits for the server (one
    // round trip, once).
    case ClientMessage:
        if (event->xclient.message_type == X11.WmProtocols && (Atom)event->xclient.data.l[0] == X11.WmDeleteWindow)
        {
            CloseX11Window(native);
        }
        break;

    // Only the server's own word ends the window: any client may send a
    // DestroyNotify (send_event set) for a window that still exists.
    case DestroyNotify:
        if (!event->xdestroywindow.send_event && event->xdestroywindow.window == native->Handle)
            HandleWindowDestroyed(native);
        break;

    default: break;
    }
}

// After many events the pump gives back the memory that reading them took.
// Each event read from the connection first takes a small block of the heap
// of its own, freed once it is converted or dropped; and Xlib keeps the queue
// place of every event taken from its queue for a later one, never freeing
// it, so a flood of events the program takes (keys typed into the window by
// another client, say) leaves as many places as were queued at once. The
// places are freed (Xlib makes new ones as it needs them), then the freed
// pages go back to the system.
static void ReturnMemoryOfReadEvents()
{
    if (X11.EventsRead - X11.EventsReadAtLastTrim < 1024) return;
    X11.EventsReadAtLastTrim = X11.EventsRead;
    Display* display = X11.Connection;
    LockDisplay(display);
    _XQEvent* place = display->qfree;
    display->qfree = nullptr;
    UnlockDisplay(display);
    while (place)
    {
        _XQEvent* next = place->next;
        Xfree(place);
        place = next;
    }
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void PumpWindowMessages(InputState* input, PlatformWindow window)
{
    SwapInputFrames(input);
    X11Window* native = FindX11Window(NativeWindow(window.Handle));
    if (!native) return;
    if (!native->Destroyed) SampleMouse(input, window, native);
    // An interrupt closes the window as the window manager's close box does.
    if (native->ClosesOnInterrupt && TakeInterrupt()) CloseX11Window(native);

    // The events queued when the pump starts, read from the connection once;
    // those that come in while it runs wait for the next frame, so that a
    // client flooding the window cannot hold a frame for ever. The round
    // trips to the server are the pointer's position (once per frame), a
    // read of the keyboard map after it changed, and a close, which waits
    // for the server to destroy the window; no other event costs one.
    int queued = XPending(X11.Connection);
    XEvent event;
    PendingKeyboardMap keyboardMap = {};
    for (int taken = 0; taken < queued; taken += 1)
    {
        if (!XCheckIfEvent(X11.Connection, &event, IsEventOfThisPump, (XPointer)native->Handle)) break;
        HandleEvent(input, window, native, &event, &keyboardMap);
    }
    RefreshKeyboardMap(&keyboardMap);
    SettleHeldX11Errors();
    ReturnMemoryOfReadEvents();
}
