// Runs a program on a real console of its own, as a user who starts it from a
// terminal or from its Start menu entry has one, and copies every line that
// the console shows to this process's standard output, until the program
// ends. Exits with the program's exit code. For the end-to-end tests under
// Wine, whose programs otherwise write into pipes.
// Usage: console_host.exe <program> [arguments]
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

// The command line without this program's own name.
static wchar_t* ProgramCommandLine()
{
    wchar_t* line = GetCommandLineW();
    if (*line == L'"')
    {
        line += 1;
        while (*line && *line != L'"') line += 1;
        if (*line) line += 1;
    }
    else
    {
        while (*line && *line != L' ' && *line != L'\t') line += 1;
    }
    while (*line == L' ' || *line == L'\t') line += 1;
    return line;
}

struct ConsoleRelay
{
    HANDLE Console;
    HANDLE Out;
    SHORT NextRow;
};

// Copies the rows above the cursor that were not copied yet; with `all`, the
// cursor's row too when it holds anything.
static void RelayRows(ConsoleRelay* relay, bool all)
{
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (!GetConsoleScreenBufferInfo(relay->Console, &info)) return;
    SHORT last = info.dwCursorPosition.Y - 1;
    if (all && info.dwCursorPosition.X > 0) last = info.dwCursorPosition.Y;
    for (; relay->NextRow <= last; relay->NextRow += 1)
    {
        std::wstring row(info.dwSize.X, L' ');
        DWORD read = 0;
        COORD start = {0, relay->NextRow};
        if (!ReadConsoleOutputCharacterW(relay->Console, row.data(), (DWORD)row.size(), start, &read)) return;
        row.resize(read);
        while (!row.empty() && row.back() == L' ') row.pop_back();
        row.push_back(L'\n');
        char bytes[4096];
        int length =
            WideCharToMultiByte(CP_UTF8, 0, row.data(), (int)row.size(), bytes, sizeof(bytes), nullptr, nullptr);
        DWORD written = 0;
        if (length > 0) WriteFile(relay->Out, bytes, (DWORD)length, &written, nullptr);
    }
}

int main()
{
    ConsoleRelay relay = {};
    relay.Out = GetStdHandle(STD_OUTPUT_HANDLE);
    FreeConsole();
    if (!AllocConsole()) return 125;
    // Out of the way: the program's window must get the keyboard and the
    // pointer, as it does when the user works in it.
    ShowWindow(GetConsoleWindow(), SW_HIDE);
    relay.Console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (relay.Console == INVALID_HANDLE_VALUE) return 125;
    // The program's standard streams are the console's, as for a program
    // started on it.
    HANDLE input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = relay.Console;
    startup.hStdError = relay.Console;
    SetHandleInformation(input, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SetHandleInformation(relay.Console, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    std::wstring command = ProgramCommandLine();
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return 126;
    while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) RelayRows(&relay, false);
    RelayRows(&relay, true);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    return (int)code;
}
