// Clock, sleep and the native file calls on the Win32 kernel: the
// performance counter, Sleep, and one synchronous read of a whole file.
#include "platform/win32_internal.h"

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
