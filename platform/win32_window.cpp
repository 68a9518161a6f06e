// The window and its OpenGL context on Win32, GDI and WGL: class registration,
// window creation, the window procedure, the pixel format, buffer swaps.
#include "platform/win32_internal.h"

// A failure of the system the program runs on: its line, with the system's
// own words for the last error, and the stop.
[[noreturn]] static void StopOnSystemFailure(const char* what, const char* name)
{
    char reason[256];
    DescribeSystemError((s32)GetLastError(), reason, sizeof(reason));
    StopWithError("%s%s (%s)", what, name ? name : "", reason);
}

b32 OpenWindow(PlatformWindow* window, const char* title, const char* className, s32 width, s32 height,
               WindowCloseCallback closeCallback)
{
    // The process is readied with its first window, before the font is
    // looked for and before anything can stop with an error line.
    PrepareWin32Process();
    HINSTANCE instance = GetModuleHandleA(nullptr);

    // The program's icon from its resources (none in a program built without
    // them) and the arrow, so that the pointer does not keep the shape it had
    // at the border; no background brush or menu: the frame loop repaints the
    // whole client area every frame. CS_OWNDC gives the window a device
    // context of its own, never handed back to the system's cache, for the
    // OpenGL context that stays current on it.
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(LumarindIconResource));
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = className;
    if (RegisterClassA(&windowClass) == 0) StopOnSystemFailure("Win32: cannot register the window class ", className);

    HWND handle = CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                  width, height, nullptr, nullptr, instance, nullptr);
    if (!handle) StopOnSystemFailure("Win32: cannot create the window ", title);
    window->Handle = OpaqueWindow(handle);
    window->CloseCallback = closeCallback;

    // The clock of the frame loop is readied with the window.
    LARGE_INTEGER frequency = {};
    QueryPerformanceFrequency(&frequency);
    window->ClockFrequency = frequency.QuadPart;
    return true;
}

LRESULT CALLBACK WindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
    {
        PostQuitMessage(0);
        PlatformWindow* window = FindWindowByHandle(OpaqueWindow(handle));
        if (window && window->CloseCallback) window->CloseCallback(window);
        return 0;
    }
    // WM_CLOSE from the close box or the system menu lands here too: the
    // default handling destroys the window, which brings WM_DESTROY above.
    return DefWindowProcA(handle, message, wParam, lParam);
}

void UpdateWindowSize(PlatformWindow* window)
{
    RECT client = {};
    BOOL read = GetClientRect(NativeWindow(window->Handle), &client);
    Invariant(read, "the client rectangle of the window cannot be read");
    window->Width = client.right - client.left;
    window->Height = client.bottom - client.top;
}

void CreateOpenGLContext(PlatformWindow window)
{
    HWND handle = NativeWindow(window.Handle);
    HDC deviceContext = GetDC(handle);

    // Double-buffered RGBA with 8 bits of alpha; no depth, stencil,
    // accumulation or auxiliary buffer, since nothing tests depth.
    PIXELFORMATDESCRIPTOR requested = {};
    requested.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    requested.nVersion = 1;
    requested.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    requested.iPixelType = PFD_TYPE_RGBA;
    requested.cColorBits = 32;
    requested.cAlphaBits = 8;
    requested.iLayerType = PFD_MAIN_PLANE;

    // The format set is the one described back for the chosen index, not the
    // request. Each step that fails is a system the program cannot draw on.
    int formatIndex = ChoosePixelFormat(deviceContext, &requested);
    if (formatIndex == 0) StopOnSystemFailure("WGL: no double-buffered RGBA pixel format", nullptr);
    PIXELFORMATDESCRIPTOR described = {};
    DescribePixelFormat(deviceContext, formatIndex, sizeof(described), &described);
    if (!SetPixelFormat(deviceContext, formatIndex, &described))
        StopOnSystemFailure("WGL: cannot set the pixel format", nullptr);

    HGLRC renderingContext = wglCreateContext(deviceContext);
    if (!renderingContext) StopOnSystemFailure("WGL: cannot create an OpenGL context", nullptr);
    if (!wglMakeCurrent(deviceContext, renderingContext))
        StopOnSystemFailure("WGL: cannot make the OpenGL context current", nullptr);

    // The context stays current on this thread until the process ends. With
    // CS_OWNDC the release gives nothing back: the device context stays the
    // window's own, as the current context needs.
    ReleaseDC(handle, deviceContext);
}

void SwapWindowBuffers(PlatformWindow window)
{
    HWND handle = NativeWindow(window.Handle);
    HDC deviceContext = GetDC(handle);
    SwapBuffers(deviceContext);
    ReleaseDC(handle, deviceContext);
}
