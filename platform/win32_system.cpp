// Clock, sleep and the native file calls on the Win32 kernel: the
// performance counter, Sleep, and one synchronous read of a whole file.
#include "platform/win32_internal.h"

#include <stdio.h>

s64 GetClockTicks()
{
    LARGE_INTEGER ticks = {};
    QueryPerformanceCounter(&ticks);
    return ticks.QuadPart;
}

// A negative count returns at once, as 0 does, instead of turning into a
// wait of about 49 days.
void SleepMilliseconds(s32 milliseconds) { Sleep(milliseconds > 0 ? (DWORD)milliseconds : 0); }

b32 OpenFileForRead(const char* path, OpenedFile* file)
{
    // 0xA is FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM: attribute bits
    // only, without effect when an existing file is opened.
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;

    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(handle, &size) || size.QuadPart < 0 || size.QuadPart > 0xFFFFFFFFll)
    {
        CloseHandle(handle);
        return false;
    }
    file->Size = (u32)size.QuadPart;
    file->Handle = OpaqueFile(handle);
    return true;
}

b32 ReadFileContents(OpenedFile file, FileContents* contents)
{
    // One synchronous read, no retry: anything short of the whole file fails.
    DWORD bytesRead = 0;
    BOOL read = ReadFile(NativeFile(file.Handle), contents->Data, file.Size, &bytesRead, nullptr);
    if (!read || bytesRead != file.Size) return false;
    contents->Size = file.Size;
    return true;
}

void CloseOpenedFile(OpenedFile file) { CloseHandle(NativeFile(file.Handle)); }

// The console line through the C runtime (text mode: "\n" goes out as
// "\r\n"), as printf did. A failed write just fails on Win32. A console in
// selection mode blocks its writers, so the line is dropped while a selection
// is in progress; a full pipe still blocks, as Win32 offers no test for room
// in an anonymous pipe and making it non-blocking would change it for every
// process that shares it.
void WriteConsoleLine(const char* line, u32 length)
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!out || out == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    CONSOLE_SELECTION_INFO selection = {};
    if (GetConsoleMode(out, &mode) && GetConsoleSelectionInfo(&selection) &&
        (selection.dwFlags & CONSOLE_SELECTION_IN_PROGRESS))
        return;
    fwrite(line, 1, length, stdout);
    fflush(stdout);
}
