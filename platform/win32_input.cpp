// The message pump on Win32: polls the cursor and the mouse buttons, then
// takes the window's messages and applies the portable key, character and
// button rules.
#include "platform/win32_internal.h"

// The names of virtual_keys.h are Win32's own numbers.
static_assert(VirtualKey_Back == VK_BACK && VirtualKey_Tab == VK_TAB && VirtualKey_Return == VK_RETURN);
static_assert(VirtualKey_Menu == VK_MENU && VirtualKey_Pause == VK_PAUSE && VirtualKey_Capital == VK_CAPITAL);
static_assert(VirtualKey_Escape == VK_ESCAPE && VirtualKey_Space == VK_SPACE && VirtualKey_Prior == VK_PRIOR);
static_assert(VirtualKey_Next == VK_NEXT && VirtualKey_End == VK_END && VirtualKey_Home == VK_HOME);
static_assert(VirtualKey_Left == VK_LEFT && VirtualKey_Up == VK_UP && VirtualKey_Right == VK_RIGHT);
static_assert(VirtualKey_Down == VK_DOWN && VirtualKey_Snapshot == VK_SNAPSHOT && VirtualKey_Insert == VK_INSERT);
static_assert(VirtualKey_Delete == VK_DELETE && VirtualKey_LeftWindows == VK_LWIN &&
              VirtualKey_RightWindows == VK_RWIN);
static_assert(VirtualKey_Apps == VK_APPS && VirtualKey_Numpad0 == VK_NUMPAD0 && VirtualKey_Numpad9 == VK_NUMPAD9);
static_assert(VirtualKey_Multiply == VK_MULTIPLY && VirtualKey_Add == VK_ADD && VirtualKey_Separator == VK_SEPARATOR);
static_assert(VirtualKey_Subtract == VK_SUBTRACT && VirtualKey_Decimal == VK_DECIMAL && VirtualKey_Divide == VK_DIVIDE);
static_assert(VirtualKey_F1 == VK_F1 && VirtualKey_F12 == VK_F12 && VirtualKey_F24 == VK_F24);
static_assert(VirtualKey_NumLock == VK_NUMLOCK && VirtualKey_Scroll == VK_SCROLL && VirtualKey_LeftShift == VK_LSHIFT);
static_assert(VirtualKey_RightShift == VK_RSHIFT && VirtualKey_LeftControl == VK_LCONTROL);
static_assert(VirtualKey_RightControl == VK_RCONTROL && VirtualKey_Oem1 == VK_OEM_1 &&
              VirtualKey_OemPlus == VK_OEM_PLUS);
static_assert(VirtualKey_OemComma == VK_OEM_COMMA && VirtualKey_OemMinus == VK_OEM_MINUS);
static_assert(VirtualKey_OemPeriod == VK_OEM_PERIOD && VirtualKey_Oem2 == VK_OEM_2 && VirtualKey_Oem3 == VK_OEM_3);
static_assert(VirtualKey_Oem4 == VK_OEM_4 && VirtualKey_Oem5 == VK_OEM_5 && VirtualKey_Oem6 == VK_OEM_6);
static_assert(VirtualKey_Oem7 == VK_OEM_7);

// Bits 31 and up of a key or character message's lParam are clear while the
// key is being pressed, set when it is released.
static s32 MessageKeyIsDown(LPARAM lParam) { return ((u64)lParam >> 31) == 0 ? 1 : 0; }

static s32 ButtonIsDown(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) ? 1 : 0; }

// The mouse button (0 left, 1 middle, 2 right) that a button message presses
// or releases; -1 for any other message.
static s32 PressedButton(UINT message)
{
    switch (message)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: return 1;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: return 2;
    default: return -1;
    }
}

static b32 IsButtonRelease(UINT message)
{
    return message == WM_LBUTTONUP || message == WM_MBUTTONUP || message == WM_RBUTTONUP;
}

// A press is noted where it was made, so that a click released before the
// next sample still counts; the window takes the mouse until the last button
// is released, so that a drag released outside the window still ends.
static void HandleButtonMessage(InputState* input, PlatformWindow window, const MSG& message)
{
    HWND handle = NativeWindow(window.Handle);
    s32 button = PressedButton(message.message);
    if (button >= 0)
    {
        s32 x = (s32)(s16)LOWORD(message.lParam);
        s32 y = (s32)(s16)HIWORD(message.lParam);
        NotePress(input, button, x, window.Height - y);
        SetCapture(handle);
        return;
    }
    // The release's own message says which buttons are still held.
    const WPARAM held = MK_LBUTTON | MK_MBUTTON | MK_RBUTTON;
    if (IsButtonRelease(message.message) && (message.wParam & held) == 0 && GetCapture() == handle) ReleaseCapture();
}

void PumpWindowMessages(InputState* input, PlatformWindow window)
{
    SwapInputFrames(input);
    HWND handle = NativeWindow(window.Handle);

    // Not clamped: outside the client area the position goes negative or
    // beyond the client size. GetKeyState answers as of the last message
    // taken from the queue, so a press reaches the record one pump after its
    // message was handled.
    POINT cursor = {};
    GetCursorPos(&cursor);
    ScreenToClient(handle, &cursor);
    SetMouseState(input, cursor.x, window.Height - cursor.y, ButtonIsDown(VK_LBUTTON), ButtonIsDown(VK_MBUTTON),
                  ButtonIsDown(VK_RBUTTON));
    // An interrupt closes the window as its close box does.
    if (TakeInterrupt(handle)) DestroyWindow(handle);

    MSG message = {};
    while (PeekMessageA(&message, handle, 0, 0, PM_REMOVE))
    {
        switch (message.message)
        {
        // A close request taken from the queue only posts the quit
        // message; it does not close the window.
        case WM_CLOSE: PostQuitMessage(0); break;

        // Key messages are never dispatched, so the system's own key
        // handling (menu activation, Alt+F4) does not take place.
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            // A key without an index becomes character messages, which
            // the system queues and this same loop takes.
            if (HandleKeyMessage(input, (u32)message.wParam, MessageKeyIsDown(message.lParam)))
                TranslateMessage(&message);
            break;

        case WM_CHAR:
            HandleCharacterMessage(input, (s8)(message.wParam & 0xFF), MessageKeyIsDown(message.lParam));
            break;

        case WM_MOUSEWHEEL: break;

        // Noted, then handled by the window procedure as before.
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
            HandleButtonMessage(input, window, message);
            TranslateMessage(&message);
            DispatchMessageA(&message);
            break;

        default:
            TranslateMessage(&message);
            DispatchMessageA(&message);
            break;
        }
    }
}
