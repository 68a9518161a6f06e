// The window and its OpenGL context on Win32, GDI and WGL: class registration,
// window creation, the window procedure, the pixel format, buffer swaps.
#include "platform/win32_internal.h"

b32 OpenWindow(PlatformWindow* window, const char* title, const char* className, s32 width, s32 height,
               WindowCloseCallback closeCallback)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);

    // The program's icon from its resources (none in a program built without
    // them); no cursor, background brush or menu: the frame loop repaints the
    // whole client area every frame.
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(LumarindIconResource));
    windowClass.lpszClassName = className;
    if (RegisterClassA(&windowClass) == 0) return false;

    // A null handle is stored too: the first UpdateWindowSize stops on it.
    HWND handle = CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                  width, height, nullptr, nullptr, instance, nullptr);
    window->Handle = OpaqueWindow(handle);
    window->CloseCallback = closeCallback;

    // The clock and the sleeps of the frame loop are readied with the window.
    LARGE_INTEGER frequency = {};
    QueryPerformanceFrequency(&frequency);
    window->ClockFrequency = frequency.QuadPart;
    RequestFineTimer();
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
    // request. A failure here shows up as the failed wglMakeCurrent below.
    int formatIndex = ChoosePixelFormat(deviceContext, &requested);
    PIXELFORMATDESCRIPTOR described = {};
    DescribePixelFormat(deviceContext, formatIndex, sizeof(described), &described);
    SetPixelFormat(deviceContext, formatIndex, &described);

    HGLRC renderingContext = wglCreateContext(deviceContext);
    BOOL current = wglMakeCurrent(deviceContext, renderingContext);
    Invariant(current, "the OpenGL context cannot be made current");

    // The context stays current on this thread until the process ends.
    ReleaseDC(handle, deviceContext);
}

void SwapWindowBuffers(PlatformWindow window)
{
    HWND handle = NativeWindow(window.Handle);
    HDC deviceContext = GetDC(handle);
    SwapBuffers(deviceContext);
    ReleaseDC(handle, deviceContext);
}
