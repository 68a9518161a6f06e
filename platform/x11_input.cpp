// The message pump on Xlib: the pointer and the window's own buttons sampled
// once per frame, then every queued event of the connection, the window's key,
// button, close and destroy events through the portable input rules.
#include "platform/x11_internal.h"
#include "platform/posix_system.h"

// For the hook on Xlib's conversion of events as they are read.
#include <X11/Xlibint.h>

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
// client may send them) is dropped as Xlib reads it from the connection,
// before it takes a place in the queue. The pump's own events, and those the
// backend waits for (MapNotify, DestroyNotify), pass.
static Bool (*CoreWireToEvent[LASTEvent])(Display*, XEvent*, xEvent*);

static b32 IsUsedEventType(int type)
{
    switch (type)
    {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case ClientMessage:
    case MappingNotify:
    case MapNotify:
    case UnmapNotify:
    case DestroyNotify:
    case GenericEvent: return true;
    default: return false;
    }
}

// Runs inside Xlib's read with the display locked: it converts the event as
// Xlib would and makes no X call of its own.
static Bool FilterEventAsRead(Display* display, XEvent* event, xEvent* wire)
{
    int type = wire->u.u.type & 0x7F;
    if (!CoreWireToEvent[type] || !CoreWireToEvent[type](display, event, wire)) return False;
    if (!IsUsedEventType(type)) return False;
    // Only the server's own button events move the buttons, and the only
    // client message the program answers is the window manager's close.
    if ((type == ButtonPress || type == ButtonRelease) && event->xbutton.send_event) return False;
    if (type == ClientMessage)
        return event->xclient.message_type == X11.WmProtocols && FindX11Window(event->xclient.window) != nullptr;
    return True;
}

void InstallEventFilters(Display* display)
{
    for (int type = KeyPress; type < LASTEvent; type += 1)
    {
        // Kept as Xlib converts them: the keyboard map's changes, which
        // Xlib's keyboard extension also watches, and extension events.
        if (type == MappingNotify || type == GenericEvent) continue;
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
    // Keyboard map changes belong to no window; anything else naming another
    // window is dropped here.
    if (event->type == MappingNotify)
    {
        NoteKeyboardMapChange(keyboardMap, &event->xmapping);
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
}
