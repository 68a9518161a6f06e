// The message pump on Xlib: the pointer polled once per frame, then the
// window's key, close and destroy events through the portable input rules.
#include "platform/x11_internal.h"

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

//~ Pump

static void SamplePointer(InputState* input, PlatformWindow window, Window handle)
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    // False: the pointer is on another screen; the last position stands.
    if (!XQueryPointer(X11.Connection, handle, &root, &child, &rootX, &rootY, &x, &y, &mask)) return;
    // Not clamped: outside the window the position goes negative or beyond
    // the client size.
    SetMouseState(input, x, window.Height - y, (mask & Button1Mask) != 0, (mask & Button2Mask) != 0,
                  (mask & Button3Mask) != 0);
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
// and each refresh costs a round trip to the server: the pump notes them and
// refreshes Xlib's copy of the map once, before the next key event and at its
// end. The first change of each kind stands for all of its kind.
struct PendingKeyboardMap
{
    b32 Keys;
    b32 Modifiers;
    XMappingEvent KeysChange;
    XMappingEvent ModifiersChange;
};

static void NoteKeyboardMapChange(PendingKeyboardMap* pending, XMappingEvent* change)
{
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
    // Xlib drops its whole copy of the key syms for any keyboard change.
    if (pending->Keys) XRefreshKeyboardMapping(&pending->KeysChange);
    if (pending->Modifiers) XRefreshKeyboardMapping(&pending->ModifiersChange);
    X11.NumLockMask = FindNumLockMask(X11.Connection);
    *pending = PendingKeyboardMap{};
}

// This window's events, and keyboard map changes, which belong to no window.
static Bool IsEventOfWindow(Display*, XEvent* event, XPointer handle)
{
    return event->xany.window == (Window)handle || event->type == MappingNotify;
}

void PumpWindowMessages(InputState* input, PlatformWindow window)
{
    SwapInputFrames(input);
    X11Window* native = FindX11Window(NativeWindow(window.Handle));
    if (!native) return;
    if (!native->Destroyed) SamplePointer(input, window, native->Handle);

    // Only this window's events, as the Win32 pump takes only its window's
    // messages; the queue is read once, then drained.
    XPending(X11.Connection);
    XEvent event;
    PendingKeyboardMap keyboardMap = {};
    while (XCheckIfEvent(X11.Connection, &event, IsEventOfWindow, (XPointer)native->Handle))
    {
        switch (event.type)
        {
        case KeyPress:
        case KeyRelease:
            RefreshKeyboardMap(&keyboardMap);
            HandleKeyEvent(input, &event.xkey);
            break;

        // The close box of a window manager: the window is destroyed,
        // which reaches the close callback.
        case ClientMessage:
            if (event.xclient.message_type == X11.WmProtocols && (Atom)event.xclient.data.l[0] == X11.WmDeleteWindow)
            {
                CloseX11Window(native);
            }
            break;

        // Tools such as xdotool remap keys on the fly.
        case MappingNotify: NoteKeyboardMapChange(&keyboardMap, &event.xmapping); break;

        // Only the server's own word ends the window: any client may send
        // a DestroyNotify (send_event set) for a window that still exists.
        case DestroyNotify:
            if (!event.xdestroywindow.send_event && event.xdestroywindow.window == native->Handle)
                HandleWindowDestroyed(native);
            break;

        default: break;
        }
    }
    RefreshKeyboardMap(&keyboardMap);
    SettleHeldX11Errors();
}
