// Clock, sleep and the native file calls on the Win32 kernel: the
// performance counter, Sleep at 1 ms timer resolution, one synchronous read
// of a whole file with the reason when it gives nothing, the places where
// the program's own paths are looked for, the console line, the error
// line's message box, the program's arguments from the wide command line,
// random bytes (bcrypt) and the process's end.
#include "platform/win32_internal.h"

#include <bcrypt.h>
#include <mmsystem.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

s64 GetClockTicks()
{
    LARGE_INTEGER ticks = {};
    QueryPerformanceCounter(&ticks);
    return ticks.QuadPart;
}

s64 GetClockFrequency()
{
    LARGE_INTEGER frequency = {};
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

// Windows wakes a sleeper on its timer tick, 15.6 ms unless some process asks
// for a finer one: Sleep(10) would take about 15.6 ms and the frame loop's
// Sleep(1) that follows about as long again, some 32 frames a second instead
// of 60. Asked once, before the first frame; given back when the process ends.
static b32 FineTimerHeld;

static void EndFineTimer()
{
    if (FineTimerHeld) timeEndPeriod(1);
    FineTimerHeld = false;
}

void RequestFineTimer()
{
    static b32 requested;
    if (requested) return;
    requested = true;
    FineTimerHeld = timeBeginPeriod(1) == TIMERR_NOERROR;
    if (FineTimerHeld) atexit(EndFineTimer);
}

// A negative count returns at once, as 0 does, instead of turning into a
// wait of about 49 days.
void SleepMilliseconds(s32 milliseconds) { Sleep(milliseconds > 0 ? (DWORD)milliseconds : 0); }

//~ Process start-up

// A drive P: that is an offline network drive or an empty card reader would
// otherwise raise the system's "No disk" box at the first look for the font;
// the open just fails instead. The bits already set (by whoever started the
// program) stay.
static void QuietenFileErrors() { SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

void PrepareWin32Process()
{
    static b32 prepared;
    if (prepared) return;
    prepared = true;
    QuietenFileErrors();
    SetErrorReporter(ShowErrorWhereNoConsoleIs);
    RequestFineTimer();
}

//~ Process end

// ExitProcess unloads every library first, and under Wine the end goes on
// after the process has left the Wine server: the C library's exit handlers
// and the destructors of the host's libraries run then (the OpenGL driver
// joins its threads). The server kills a process that is still there half a
// second after it left, so on a loaded machine a clean close ended with
// SIGKILL. The program has nothing left to unload that the system does not
// free, so it ends at once, its streams flushed and its timer request given
// back first.
void EndProcess(s32 exitCode)
{
    fflush(stdout);
    fflush(stderr);
    EndFineTimer();
    TerminateProcess(GetCurrentProcess(), (UINT)exitCode);
    ExitProcess((UINT)exitCode); // not reached: the call above does not return for the caller's own process
}

//~ Text

// The program's paths are UTF-8; a path that is not (an 8-bit path in the
// ANSI code page) is read in that code page, as the A calls would.
b32 WidenPath(const char* path, wchar_t* wide, int capacity)
{
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, capacity);
    if (length == 0) length = MultiByteToWideChar(CP_ACP, 0, path, -1, wide, capacity);
    return length > 0;
}

static b32 NarrowToUtf8(const wchar_t* wide, char* utf8, int capacity)
{
    return WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, capacity, nullptr, nullptr) > 0;
}

//~ Interrupts

static volatile LONG Interrupted;
static HWND InterruptedWindow;

// Runs on a thread of its own. Closing the console still ends the program
// at once, as before.
static BOOL WINAPI NoteConsoleInterrupt(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    InterlockedExchange(&Interrupted, 1);
    return TRUE;
}

void CloseWindowOnInterrupt(PlatformWindow window)
{
    InterruptedWindow = NativeWindow(window.Handle);
    SetConsoleCtrlHandler(NoteConsoleInterrupt, TRUE);
}

b32 TakeInterrupt(HWND window) { return window == InterruptedWindow && InterlockedExchange(&Interrupted, 0) != 0; }

//~ The program's arguments

b32 SplitCommandLine(const wchar_t* commandLine, int* count, char*** words)
{
    int wideCount = 0;
    wchar_t** wide = CommandLineToArgvW(commandLine, &wideCount);
    if (!wide) return false;
    HANDLE heap = GetProcessHeap();
    char** utf8 = (char**)HeapAlloc(heap, 0, sizeof(char*) * ((size_t)wideCount + 1));
    b32 converted = utf8 != nullptr;
    for (int i = 0; converted && i < wideCount; i += 1)
    {
        int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        utf8[i] = size > 0 ? (char*)HeapAlloc(heap, 0, (size_t)size) : nullptr;
        converted = utf8[i] && WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, utf8[i], size, nullptr, nullptr) == size;
    }
    LocalFree(wide);
    if (!converted) return false;
    utf8[wideCount] = nullptr;
    *count = wideCount;
    *words = utf8;
    return true;
}

// The C runtime's arguments are in the ANSI code page, where a character
// outside it is lost (a '?'); the wide command line has every character.
// Should it fail, the runtime's words are the best left.
void ReadProgramArguments(int mainCount, char** mainWords, int* count, char*** words)
{
    if (SplitCommandLine(GetCommandLineW(), count, words)) return;
    *count = mainCount;
    *words = mainWords;
}

//~ Random bytes

b32 ReadSystemRandom(u8* buffer, u32 size)
{
    return BCRYPT_SUCCESS(BCryptGenRandom(nullptr, buffer, size, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

//~ Files

// "P:\x" and then <root>\share\lumarind\x, where <root> holds the bin\ folder
// of the executable: a copy unpacked or installed anywhere finds its data
// without a drive P:, and a drive P: that serves is never passed over. The
// program's own path is read in wide characters and kept in UTF-8, so a
// folder whose name lies outside the ANSI code page (a user's name, an
// unpacked "ÅÃ³dÅº") is found as it is.
void FindProgramPlaces(const char* path, ProgramPlaces* places)
{
    places->Count = 1;
    snprintf(places->Paths[0], sizeof(places->Paths[0]), "%s", path ? path : "");
    b32 programPath = path && (path[0] == 'P' || path[0] == 'p') && path[1] == ':' && path[2] == '\\';
    if (!programPath) return;

    static wchar_t module[ProgramPlacePathSize];
    DWORD length = GetModuleFileNameW(nullptr, module, ProgramPlacePathSize);
    if (length == 0 || length >= ProgramPlacePathSize) return;
    char root[ProgramPlacePathSize];
    if (!NarrowToUtf8(module, root, sizeof(root))) return;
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

// Sorts a failed open into the problems the user's line names.
static void RecordOpenFailure(const wchar_t* path, DWORD error, OpenedFile* file)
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
        DWORD attributes = GetFileAttributesW(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        {
            file->Problem = FileProblem_NotRegular;
            file->SystemError = 0;
        }
    }
}

b32 OpenFileForRead(const char* path, OpenedFile* file)
{
    static wchar_t widePath[ProgramPlacePathSize];
    if (!WidenPath(path, widePath, ProgramPlacePathSize))
    {
        file->Problem = FileProblem_Unreadable;
        file->SystemError = (s32)GetLastError();
        return false;
    }
    // 0xA is FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM: attribute bits
    // only, without effect when an existing file is opened.
    HANDLE handle = CreateFileW(widePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        RecordOpenFailure(widePath, GetLastError(), file);
        return false;
    }
    // Only a file on a disk has a size to read: a pipe (a FIFO under Wine), a
    // console or a device (NUL, COM1) reports a size of 0, which is not an
    // empty file, and is refused before anything could wait on it.
    if (GetFileType(handle) != FILE_TYPE_DISK)
    {
        file->Problem = FileProblem_NotRegular;
        file->SystemError = 0;
        CloseHandle(handle);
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

//~ Console

// A console in selection mode blocks its writers, so the line is dropped
// while a selection is in progress. GetConsoleSelectionInfo is looked up when
// first needed: Wine (Debian 12's among them) has none, and a call through an
// import it cannot bind ends the program. Missing or failing, it says "not
// selecting".
typedef BOOL(WINAPI* ConsoleSelectionQuery)(CONSOLE_SELECTION_INFO* selection);

static b32 ConsoleIsSelecting()
{
    static ConsoleSelectionQuery query;
    static b32 lookedUp;
    if (!lookedUp)
    {
        lookedUp = true;
        HMODULE kernel = GetModuleHandleA("kernel32.dll");
        if (kernel) query = (ConsoleSelectionQuery)(void*)GetProcAddress(kernel, "GetConsoleSelectionInfo");
    }
    CONSOLE_SELECTION_INFO selection = {};
    return query && query(&selection) && (selection.dwFlags & CONSOLE_SELECTION_IN_PROGRESS);
}

// The line's bytes are in the ANSI code page (the window's character
// messages come in it). A console shows bytes in its own output code page,
// so there the line goes in wide characters and shows the character typed;
// a pipe or a file gets the bytes as they are, "\n" as "\r\n" as the C
// runtime writes it. A full pipe still blocks, as Win32 offers no test for
// room in an anonymous pipe and making it non-blocking would change it for
// every process that shares it.
void WriteConsoleLine(const char* line, u32 length)
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!out || out == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    if (!GetConsoleMode(out, &mode))
    {
        fwrite(line, 1, length, stdout);
        fflush(stdout);
        return;
    }
    if (ConsoleIsSelecting()) return;
    wchar_t wide[256];
    int count = MultiByteToWideChar(CP_ACP, 0, line, (int)length, wide, (int)ArrayCount(wide) - 1);
    if (count <= 0) return;
    if (wide[count - 1] == L'\n')
    {
        wide[count - 1] = L'\r';
        wide[count++] = L'\n';
    }
    DWORD written = 0;
    WriteConsoleW(out, wide, (DWORD)count, &written, nullptr);
}

// A user who started the program from Explorer or the Start menu has a
// console made for it alone, which closes with it, taking the line along;
// one without any console sees no line at all. Both get the line in a
// message box. Started from a terminal (a console shared with the shell), or
// with standard error sent to a pipe or a file, the line is where it went.
static b32 UserSeesTheErrorLine()
{
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (!error || error == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0;
    if (!GetConsoleMode(error, &mode)) return GetFileType(error) != FILE_TYPE_UNKNOWN;
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) != 1;
}

void ShowErrorWhereNoConsoleIs(const char* line)
{
    if (UserSeesTheErrorLine()) return;
    wchar_t text[1024];
    if (MultiByteToWideChar(CP_UTF8, 0, line, -1, text, (int)ArrayCount(text)) <= 0) return;
    MessageBoxW(nullptr, text, L"Lumarind", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
