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
    // beyond the client size.
    POINT cursor = {};
    GetCursorPos(&cursor);
    ScreenToClient(handle, &cursor);
    input->Current->MouseX = cursor.x;
    input->Current->MouseY = window.Height - cursor.y;

    // GetKeyState answers as of the last message taken from the queue, so a
    // press reaches the record one pump after its message was handled.
    input->Current->Keys[KeyCode_MouseLeftButton] = ButtonIsDown(VK_LBUTTON);
    input->Current->Keys[KeyCode_MouseMiddleButton] = ButtonIsDown(VK_MBUTTON);
    input->Current->Keys[KeyCode_MouseRightButton] = ButtonIsDown(VK_RBUTTON);

    if (KeyWentDown(KeyCode_MouseLeftButton, input))
    {
        input->DragStartX = input->Current->MouseX;
        input->DragStartY = input->Current->MouseY;
    }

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
            {
                b32 unmapped =
                    HandleKeyMessage(input, (u32)message.wParam, MessageKeyIsDown(message.lParam));
                // The system queues the key's character messages; this same
                // loop takes them.
                if (unmapped && input->TranslateCharacters) TranslateMessage(&message);
            }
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
