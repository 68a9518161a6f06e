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
// Readies the process once, with its first window, before the font is looked
// for: file errors fail quietly instead of raising a system box, the error
// line of a stop also reaches a user without a console, and the timer
// resolution is asked for.
void PrepareWin32Process();
// The error reporter: the line in a message box, when the user would see no
// console line (no console, or one made for this program alone).
void ShowErrorWhereNoConsoleIs(const char* line);
// True once after Ctrl+C or Ctrl+Break, for the window that closes on them.
b32 TakeInterrupt(HWND window);
// A command line split as the C runtime splits it (CommandLineToArgvW), each
// word in UTF-8, followed by a null; the words are never freed. False when it
// cannot be split or converted.
b32 SplitCommandLine(const wchar_t* commandLine, int* count, char*** words);
// A program path (UTF-8, or else the ANSI code page) in wide characters.
b32 WidenPath(const char* path, wchar_t* wide, int capacity);

LRESULT CALLBACK WindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
