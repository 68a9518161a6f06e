// Tells a test launcher whether Wine is ready for a program's window: a fresh
// process makes a hidden window and ends with 0, or with 1 when it cannot.
// Under Wine a process that makes its first window before the desktop
// process is up gets no display driver, for its whole life: its windows
// cannot be made (error 1400), while a later process's can. Writes nothing.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

int main()
{
    HWND window =
        CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    UINT code = window ? 0 : 1;
    if (window) DestroyWindow(window);
    // Ends at once, as the program does: nothing to unload.
    TerminateProcess(GetCurrentProcess(), code);
    return (int)code;
}
