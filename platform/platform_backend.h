// The platform's own rules, beyond the operations of platform.h: what the
// portable code (input rules, window registry, whole-file reads) and each
// window system backend ask of each other. A backend provides OpenWindow and
// the file operations below, and the window, pump, clock and sleep operations
// of platform.h. Only platform/ and the tests of platform code and of its
// stand-ins include this header.
#pragma once

#include "platform/platform.h"

//~ Window registry (window_registry.cpp)

enum
{
    WindowRegistryCapacity = 16
};

// The registry's record for a native window; null for one it did not hand out.
PlatformWindow* FindWindowByHandle(NativeWindowHandle handle);
// Empties the registry, so that a test can hand out windows from slot 0 and
// number 0 again. The native windows of the records are left as they are.
void ResetWindowRegistry();

//~ Backend windows (x11_window.cpp, win32_window.cpp)

// Opens the native window for a registry slot: stores Handle, CloseCallback
// and ClockFrequency. Returns false when no window could be made; the slot is
// handed out all the same.
b32 OpenWindow(PlatformWindow* window, const char* title, const char* className, s32 width, s32 height,
               WindowCloseCallback closeCallback);

//~ Input rules (input.cpp)

// Portable input rules, shared by every backend. Virtual keys are the Win32
// virtual-key numbers; other backends translate their native keys to them.
void SwapInputFrames(InputState* input);
// Stores this frame's sampled mouse position (y upwards) and buttons, and
// latches the drag start when the left button went down in this frame. A
// button sampled up that was pressed since the last sample (NotePress) is
// down in this frame, at the place of its press, and up in the next.
void SetMouseState(InputState* input, s32 x, s32 yUp, b32 left, b32 middle, b32 right);
// Notes a press of a mouse button (0 left, 1 middle, 2 right) taken from the
// window's events, at its client position (y upwards), for the next sample.
// Several presses before one sample count as the first.
void NotePress(InputState* input, s32 button, s32 x, s32 yUp);
s32 TranslateVirtualKey(u32 virtualKey, b32 mapNumpadKeys, b32 translateCharacters);
s32 TranslateCharacter(s8 character);
// Applies a key message; returns true when the key has no index and the
// backend should produce character messages for it.
b32 HandleKeyMessage(InputState* input, u32 virtualKey, s32 down);
// Applies a character message, printing the console line for a character
// without an index.
void HandleCharacterMessage(InputState* input, s8 character, s32 down);

//~ Backend files (posix_system.cpp, win32_system.cpp), read by files.cpp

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
// Writes one console line to standard output now, or drops it when the
// stream cannot take it without waiting: the frames never wait for it.
void WriteConsoleLine(const char* line, u32 length);
