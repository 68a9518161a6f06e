// What the portable platform code asks of a backend, beyond the operations of
// platform.h. Each window system provides these in its own files.
#pragma once

#include "platform/platform.h"

// Opens the native window for a registry slot: stores Handle, CloseCallback
// and ClockFrequency. Returns false when no window could be made; the slot is
// handed out all the same.
b32 OpenWindow(PlatformWindow* window, const char* title, const char* className, s32 width, s32 height,
               WindowCloseCallback closeCallback);
// Writes one console line to standard output now, or drops it when the
// stream cannot take it without waiting: the frames never wait for it.
void WriteConsoleLine(const char* line, u32 length);
