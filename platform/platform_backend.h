// What the portable platform code asks of a backend, beyond the operations of
// platform.h. Each window system provides these in its own files.
#pragma once

#include "platform/platform.h"

// Opens the native window for a registry slot: stores Handle, CloseCallback
// and ClockFrequency. Returns false when no window could be made; the slot is
// handed out all the same.
b32 OpenWindow(PlatformWindow* window, const char* title, const char* className, s32 width, s32 height,
               WindowCloseCallback closeCallback);

// The system's own words for one of its error numbers (errno on POSIX,
// GetLastError on Win32), without a trailing full stop or line end.
void DescribeSystemError(s32 error, char* buffer, u32 bufferSize);
