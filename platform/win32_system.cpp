// Clock, sleep and the native file calls on the Win32 kernel: the
// performance counter, Sleep at 1 ms timer resolution, one synchronous read
// of a whole file with the reason when it gives nothing, and the places where
// the program's own paths are looked for.
#include "platform/win32_internal.h"

#include <mmsystem.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

s64 GetClockTicks()
{
    LARGE_INTEGER ticks = {};
    QueryPerformanceCounter(&ticks);
    return ticks.QuadPart;
}

// Windows wakes a sleeper on its timer tick, 15.6 ms unless some process asks
// for a finer one: Sleep(10) would take about 15.6 ms and the frame loop's
// Sleep(1) that follows about as long again, some 32 frames a second instead
// of 60. Asked once, before the first frame; given back when the process ends.
static void EndFineTimer() { timeEndPeriod(1); }

void RequestFineTimer()
{
    static b32 requested;
    if (requested) return;
    requested = true;
    if (timeBeginPeriod(1) == TIMERR_NOERROR) atexit(EndFineTimer);
}

// A negative count returns at once, as 0 does, instead of turning into a
// wait of about 49 days.
void SleepMilliseconds(s32 milliseconds) { Sleep(milliseconds > 0 ? (DWORD)milliseconds : 0); }

//~ Files

// "P:\x" and then <root>\share\lumarind\x, where <root> holds the bin\ folder
// of the executable: a copy unpacked or installed anywhere finds its data
// without a drive P:, and a drive P: that serves is never passed over.
void FindProgramPlaces(const char* path, ProgramPlaces* places)
{
    places->Count = 1;
    snprintf(places->Paths[0], sizeof(places->Paths[0]), "%s", path ? path : "");
    b32 programPath = path && (path[0] == 'P' || path[0] == 'p') && path[1] == ':' && path[2] == '\\';
    if (!programPath) return;

    char root[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, root, sizeof(root));
    if (length == 0 || length >= sizeof(root)) return;
    for (s32 level = 0; level < 2; level += 1)
    {
        char* separator = strrchr(root, '\\');
        if (!separator) return;
        *separator = 0;
    }
    s32 written = snprintf(places->Paths[1], sizeof(places->Paths[1]), "%s\\share\\lumarind\\%s", root, path + 3);
    if (written > 0 && (u32)written < sizeof(places->Paths[1])) places->Count = 2;
}

void DescribeSystemError(s32 error, char* buffer, u32 bufferSize)
{
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, (DWORD)error, 0,
                                  buffer, bufferSize, nullptr);
    if (length == 0)
    {
        snprintf(buffer, bufferSize, "error %d", (int)error);
        return;
    }
    // The system's messages end in a full stop and a line end.
    while (length > 0 && (buffer[length - 1] == '\r' || buffer[length - 1] == '\n' || buffer[length - 1] == '.' ||
                          buffer[length - 1] == ' '))
    {
        length -= 1;
    }
    buffer[length] = 0;
}

// Sorts a failed CreateFileA into the problems the user's line names.
static void RecordOpenFailure(const char* path, DWORD error, OpenedFile* file)
{
    file->Problem = FileProblem_Unreadable;
    file->SystemError = (s32)error;
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_DRIVE ||
        error == ERROR_BAD_NETPATH)
    {
        file->Problem = FileProblem_NotFound;
        file->SystemError = 0;
    }
    else if (error == ERROR_ACCESS_DENIED)
    {
        // A folder cannot be opened as a file: it is denied, not missing.
        DWORD attributes = GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        {
            file->Problem = FileProblem_NotRegular;
            file->SystemError = 0;
        }
    }
}

b32 OpenFileForRead(const char* path, OpenedFile* file)
{
    // 0xA is FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM: attribute bits
    // only, without effect when an existing file is opened.
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        RecordOpenFailure(path, GetLastError(), file);
        return false;
    }

    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(handle, &size) || size.QuadPart < 0 || size.QuadPart > 0xFFFFFFFFll)
    {
        file->Problem = size.QuadPart > 0xFFFFFFFFll ? FileProblem_TooLarge : FileProblem_Unreadable;
        file->SystemError = file->Problem == FileProblem_Unreadable ? (s32)GetLastError() : 0;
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
    if (!read || bytesRead != file.Size)
    {
        // A read that comes back short has no error number.
        contents->Problem = FileProblem_Unreadable;
        contents->SystemError = read ? 0 : (s32)GetLastError();
        return false;
    }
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
