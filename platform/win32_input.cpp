// The message pump on Win32: polls the cursor and the mouse buttons, then
// takes the window's messages and applies the portable key, character and
// button rules.
#include "platform/win32_internal.h"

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
