// What each window-system backend provides (x11_*.cpp with posix_system.cpp,
// win32_*.cpp), beyond the window, pump, clock, sleep and program-place
// operations of platform.h that it implements too. The portable code calls
// these; a test's stand-in backend provides them instead. Only platform/ and
// the tests of platform code and of its stand-ins include this header; what
// the portable code offers the backends in return is in backend_calls.h.
#pragma once

#include "platform/platform.h"

//~ Windows

// Opens the native window for a registry slot: stores Handle, CloseCallback
// and ClockFrequency. Returns false when no window could be made (the slot is
// handed out all the same), or stops the program with a line naming the
// system's reason where the backend knows it (Win32).
b32 OpenWindow(PlatformWindow* window, const char* title, const char* className, s32 width, s32 height,
               WindowCloseCallback closeCallback);

//~ Files, read by files.cpp

struct OpenedFile
{
    u32 Size;
    intptr_t Handle;
    FileProblem Problem; // set when the open fails
    s32 SystemError;
};

b32 OpenFileForRead(const char* path, OpenedFile* file);
b32 ReadFileContents(OpenedFile file, FileContents* contents);
void CloseOpenedFile(OpenedFile file);

// The system's own words for one of its error numbers (errno on POSIX,
// GetLastError on Win32), without a trailing full stop or line end.
void DescribeSystemError(s32 error, char* buffer, u32 bufferSize);

//~ Console

// Writes one console line to standard output now, or drops it when the
// stream cannot take it without waiting: the frames never wait for it.
void WriteConsoleLine(const char* line, u32 length);
