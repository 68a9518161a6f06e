// What the Win32 backend files share: the Windows header, included only here,
// and the conversion from the opaque handles of platform.h to native ones.
#pragma once

#include "platform/backend_provides.h"
#include "platform/backend_calls.h"
#include "platform/win32_resources.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

inline HWND NativeWindow(NativeWindowHandle handle) { return (HWND)handle; }
inline NativeWindowHandle OpaqueWindow(HWND window) { return (NativeWindowHandle)window; }

inline HANDLE NativeFile(intptr_t handle) { return (HANDLE)handle; }
inline intptr_t OpaqueFile(HANDLE file) { return (intptr_t)file; }

// Asks for 1 ms timer resolution so that SleepMilliseconds paces at 1 ms;
// once per process, however many windows open.
void RequestFineTimer();

LRESULT CALLBACK WindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
