// The message pump on Win32: polls the cursor and the mouse buttons, then
// takes the window's messages and applies the portable key and character rules.
#include "platform/win32_internal.h"

// Bits 31 and up of a key or character message's lParam are clear while the
// key is being pressed, set when it is released.
static s32 MessageKeyIsDown(LPARAM lParam) { return ((u64)lParam >> 31) == 0 ? 1 : 0; }

static s32 ButtonIsDown(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) ? 1 : 0; }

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

        default:
            TranslateMessage(&message);
            DispatchMessageA(&message);
            break;
        }
    }
}
