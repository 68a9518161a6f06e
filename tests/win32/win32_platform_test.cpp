// The Win32 backend against the real system (Wine in CI): window class and
// window, pixel format, the close path, the message pump, the file calls and
// the places of the program's paths, the timer resolution, the program's
// resources (this test carries the same resource script as the program), its
// arguments in UTF-8 and its datagrams out on Winsock.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/backend_calls.h"
#include "platform/backend_provides.h"
#include "platform/win32_internal.h"
#include "platform/win32_resources.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

static HWND Native(const PlatformWindow* window) { return (HWND)window->Handle; }

// The backend asks winmm for its timer resolution through this import slot:
// pointed at a counter before any window opens, it sees every request.
extern "C" void* __imp_timeBeginPeriod;
typedef UINT(WINAPI* TimerPeriodCall)(UINT);
static TimerPeriodCall RealTimeBeginPeriod;
static int TimerPeriodRequests;
static UINT TimerPeriodAsked;
static UINT WINAPI CountTimeBeginPeriod(UINT period)
{
    TimerPeriodRequests += 1;
    TimerPeriodAsked = period;
    return RealTimeBeginPeriod(period);
}

// The same for the error mode, which no test can read back as the backend
// left it: GoogleTest sets the same bits for itself before any test runs.
extern "C" void* __imp_SetErrorMode;
typedef UINT(WINAPI* ErrorModeCall)(UINT);
static ErrorModeCall RealSetErrorMode;
static int ErrorModeCalls;
static UINT ErrorModeAsked;
static UINT WINAPI CountSetErrorMode(UINT mode)
{
    ErrorModeCalls += 1;
    ErrorModeAsked = mode;
    return RealSetErrorMode(mode);
}

// A bit that whoever started the program set, which the backend must keep.
static const UINT InheritedErrorMode = SEM_NOGPFAULTERRORBOX;

static void RedirectImport(void** slot, void* counter, void** real)
{
    DWORD protection = 0;
    ASSERT_TRUE(VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &protection));
    *real = *slot;
    *slot = counter;
    VirtualProtect(slot, sizeof(void*), protection, &protection);
}

class SystemCallWatch : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        SetErrorMode(InheritedErrorMode);
        RedirectImport(&__imp_timeBeginPeriod, (void*)&CountTimeBeginPeriod, (void**)&RealTimeBeginPeriod);
        RedirectImport(&__imp_SetErrorMode, (void*)&CountSetErrorMode, (void**)&RealSetErrorMode);
    }
};
static ::testing::Environment* const SystemCallsWatched = ::testing::AddGlobalTestEnvironment(new SystemCallWatch);

static int Closes;
static PlatformWindow* ClosedWindow;
static void CountClose(PlatformWindow* window)
{
    Closes += 1;
    ClosedWindow = window;
}

// Takes the thread's pending messages and says whether WM_QUIT was among them.
static bool TakeQuitMessage()
{
    bool quit = false;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    {
        if (message.message == WM_QUIT) quit = true;
        else DispatchMessageA(&message);
    }
    return quit;
}

// A window class may be registered only once at a time, so each test opens
// its window under a class name of its own; after each test its windows go,
// their classes are unregistered and the registry is emptied, so that a
// repeated run starts as the first did.
static std::vector<std::string> OpenedClasses;

static PlatformWindow* OpenTestWindow(const char* className, WindowCloseCallback callback = CountClose)
{
    Closes = 0;
    ClosedWindow = nullptr;
    OpenedClasses.push_back(className);
    PlatformWindow* window = CreatePlatformWindow("Lumarind", className, 1080, 768, callback);
    TakeQuitMessage();
    return window;
}

class WindowSweep : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (wglGetCurrentContext()) wglMakeCurrent(nullptr, nullptr);
        for (const std::string& className : OpenedClasses)
        {
            HWND left;
            while ((left = FindWindowA(className.c_str(), nullptr)) != nullptr) DestroyWindow(left);
            UnregisterClassA(className.c_str(), GetModuleHandleA(nullptr));
        }
        OpenedClasses.clear();
        TakeQuitMessage();
        ResetWindowRegistry();
    }
};

static const bool WindowsSwept = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new WindowSweep);
    return true;
}();

//~ Window and drawing context

TEST(Win32Window, ClassWindowAndSizesAreTheOnesAskedFor)
{
    PlatformWindow* window = OpenTestWindow("Win32WindowTest");
    HWND handle = Native(window);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(FindWindowByHandle(window->Handle), window);

    char text[64] = {};
    GetWindowTextA(handle, text, sizeof(text));
    EXPECT_STREQ(text, "Lumarind");
    GetClassNameA(handle, text, sizeof(text));
    EXPECT_STREQ(text, "Win32WindowTest");
    // A device context of the window's own, for the context that stays
    // current on it.
    EXPECT_EQ(GetClassLongPtrA(handle, GCL_STYLE), (ULONG_PTR)(CS_HREDRAW | CS_VREDRAW | CS_OWNDC));
    // The program's icon from its resources and the arrow; no brush or menu.
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(LumarindIconResource));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(GetClassLongPtrA(handle, GCLP_HICON), (ULONG_PTR)icon);
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(GetClassLongPtrA(handle, GCLP_HCURSOR), (ULONG_PTR)arrow);
    EXPECT_EQ(GetClassLongPtrA(handle, GCLP_HBRBACKGROUND), 0u);
    LONG_PTR style = GetWindowLongPtrA(handle, GWL_STYLE);
    EXPECT_EQ(style & (WS_OVERLAPPEDWINDOW | WS_VISIBLE), (LONG_PTR)(WS_OVERLAPPEDWINDOW | WS_VISIBLE));

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    EXPECT_EQ(window->ClockFrequency, frequency.QuadPart);

    // 1080 by 768 is the outer size; the client area is smaller by the frame.
    RECT outer;
    ASSERT_TRUE(GetWindowRect(handle, &outer));
    EXPECT_EQ(outer.right - outer.left, 1080);
    EXPECT_EQ(outer.bottom - outer.top, 768);
    UpdateWindowSize(window);
    EXPECT_GT(window->Width, 0);
    EXPECT_LT(window->Width, 1080);
    EXPECT_GT(window->Height, 0);
    EXPECT_LT(window->Height, 768);

    // A resize shows in the next size read.
    SetWindowPos(handle, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER);
    s32 oldWidth = window->Width;
    UpdateWindowSize(window);
    EXPECT_EQ(oldWidth - window->Width, 1080 - 800);
    DestroyWindow(handle);
}

TEST(Win32Window, ContextIsCurrentWithTheDescribedFormat)
{
    PlatformWindow* window = OpenTestWindow("Win32ContextTest");
    CreateOpenGLContext(*window);
    EXPECT_NE(wglGetCurrentContext(), nullptr);

    HDC deviceContext = GetDC(Native(window));
    int index = GetPixelFormat(deviceContext);
    ASSERT_GT(index, 0);
    PIXELFORMATDESCRIPTOR format = {};
    DescribePixelFormat(deviceContext, index, sizeof(format), &format);
    ReleaseDC(Native(window), deviceContext);
    const DWORD wanted = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    EXPECT_EQ(format.dwFlags & wanted, wanted);
    EXPECT_EQ(format.iPixelType, PFD_TYPE_RGBA);
    EXPECT_EQ(format.cColorBits, 32);
    EXPECT_EQ(format.cAlphaBits, 8);
    EXPECT_EQ(format.cDepthBits, 0);

    SwapWindowBuffers(*window); // results are not looked at; it must not fail
    wglMakeCurrent(nullptr, nullptr);
    DestroyWindow(Native(window));
}

TEST(Win32Window, DestroyingCallsTheCallbackOnceAndPostsQuit)
{
    PlatformWindow* window = OpenTestWindow("Win32CloseTest");
    HWND handle = Native(window);
    DestroyWindow(handle);
    EXPECT_EQ(Closes, 1);
    EXPECT_EQ(ClosedWindow, window);
    EXPECT_TRUE(TakeQuitMessage());

    // A window of the class that the registry does not hold: quit, no call.
    Closes = 0;
    HWND stranger = CreateWindowExA(0, "Win32CloseTest", "stranger", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                    nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(stranger, nullptr);
    DestroyWindow(stranger);
    EXPECT_EQ(Closes, 0);
    EXPECT_TRUE(TakeQuitMessage());

    // A registered window without a callback.
    PlatformWindow* silent = OpenTestWindow("Win32SilentTest", nullptr);
    DestroyWindow(Native(silent));
    EXPECT_EQ(Closes, 0);
    EXPECT_TRUE(TakeQuitMessage());
}

// A class that cannot be registered (here: registered already) stops the
// program with a line that names it, where a null handle used to stop it
// silently at the first size read.
TEST(Win32WindowDeathTest, AWindowClassThatCannotBeRegisteredStopsWithALine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto openTwice = [] {
        OpenTestWindow("Win32TwiceTest");
        OpenTestWindow("Win32TwiceTest");
    };
    EXPECT_EXIT(openTwice(), testing::ExitedWithCode(1),
                "Lumarind: Win32: cannot register the window class Win32TwiceTest \\(.+\\)");
}

// Where the user sees no console line, the stop's line shows in a message box.
static int MessageBoxes;
static std::wstring MessageBoxText;
extern "C" void* __imp_MessageBoxW;
static int WINAPI CountMessageBox(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    MessageBoxes += 1;
    MessageBoxText = text;
    return IDOK;
}

TEST(Win32Window, TheErrorLineShowsInABoxOnlyWhereNoConsoleLineIsSeen)
{
    void* real = nullptr;
    RedirectImport(&__imp_MessageBoxW, (void*)&CountMessageBox, &real);
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    MessageBoxes = 0;

    // Standard error to a pipe or a file (as here, under the test runner):
    // the line is there, no box.
    ShowErrorWhereNoConsoleIs("Lumarind: WGL: no pixel format");
    EXPECT_EQ(MessageBoxes, 0);

    // No standard error at all, as for a program started without a console:
    // the box, with the line in wide characters.
    SetStdHandle(STD_ERROR_HANDLE, nullptr);
    ShowErrorWhereNoConsoleIs("Lumarind: \xc5\x81\xc3\xb3"
                              "d\xc5\xba: no pixel format");
    SetStdHandle(STD_ERROR_HANDLE, error);
    EXPECT_EQ(MessageBoxes, 1);
    EXPECT_EQ(MessageBoxText, L"Lumarind: \u0141\u00f3d\u017a: no pixel format");
    RedirectImport(&__imp_MessageBoxW, real, &real);
}

//~ Message pump

class Win32Pump : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        static int opened;
        char className[32];
        snprintf(className, sizeof(className), "Win32PumpTest%d", opened++);
        Window = OpenTestWindow(className);
        ASSERT_NE(Native(Window), nullptr);
        UpdateWindowSize(Window);
        InitInputState(&Input, false, true);
    }
    void TearDown() override { DestroyWindow(Native(Window)); }

    void Post(UINT message, WPARAM wParam, LPARAM lParam) { PostMessageA(Native(Window), message, wParam, lParam); }
    void Pump() { PumpWindowMessages(&Input, *Window); }

    PlatformWindow* Window = nullptr;
    InputState Input;
};

// lParam of a press (repeat count 1) and of a release (bits 30 and 31 set).
static const LPARAM Press = 1;
static const LPARAM Release = (LPARAM)0xC0000001u;

// Ctrl+C on the console, for a window that closes on an interrupt: the next
// pump destroys it as its close box does, and the callback runs once.
TEST_F(Win32Pump, CtrlCClosesTheWindowAtTheNextPumpAsItsCloseBoxDoes)
{
    Pump();
    EXPECT_EQ(Closes, 0);
    CloseWindowOnInterrupt(*Window);
    // A console of its own, so that the event reaches no other process.
    FreeConsole();
    if (!AllocConsole()) GTEST_SKIP() << "no console of its own to raise Ctrl+C on";
    SetConsoleCtrlHandler(nullptr, FALSE); // Ctrl+C is not ignored in this process
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
    // The handler runs on a thread of its own.
    for (int waited = 0; Closes == 0 && waited < 5000; waited += 10)
    {
        Sleep(10);
        Pump();
    }
    EXPECT_EQ(Closes, 1);
    EXPECT_FALSE(IsWindow(Native(Window)));
    EXPECT_TRUE(TakeQuitMessage());
    // The tests after it run without a console, as before it.
    FreeConsole();
}

TEST_F(Win32Pump, KeyMessagesSetAndClearTheirEntries)
{
    const struct
    {
        UINT Message;
        WPARAM VirtualKey;
        s32 Key;
    } cases[] = {
        {WM_KEYDOWN, VK_SPACE, KeyCode_Space},    {WM_KEYDOWN, VK_F12, KeyCode_F12},
        {WM_KEYDOWN, VK_LEFT, KeyCode_LeftArrow}, {WM_SYSKEYDOWN, VK_MENU, KeyCode_Alt},
        {WM_SYSKEYDOWN, VK_F4, KeyCode_F4},
    };
    for (const auto& c : cases)
    {
        Post(c.Message, c.VirtualKey, Press);
        Pump();
        EXPECT_TRUE(KeyWentDown(c.Key, &Input)) << "virtual key " << c.VirtualKey;
        Post(c.Message + 1, c.VirtualKey, Release); // the matching key-up message
        Pump();
        EXPECT_FALSE(KeyDown(c.Key, &Input)) << "virtual key " << c.VirtualKey;
    }
    // Alt+F4 is taken as two keys, never handed to the system: still open.
    EXPECT_TRUE(IsWindow(Native(Window)));
    EXPECT_EQ(Closes, 0);
}

TEST_F(Win32Pump, PressAndReleaseInOnePumpLeaveTheKeyUp)
{
    Post(WM_KEYDOWN, VK_TAB, Press);
    Post(WM_KEYUP, VK_TAB, Release);
    Pump();
    EXPECT_FALSE(KeyDown(KeyCode_Tab, &Input));
    EXPECT_FALSE(KeyWentDown(KeyCode_Tab, &Input));
}

TEST_F(Win32Pump, CharacterMessagesSetTheirEntries)
{
    Post(WM_CHAR, 'b', Press);
    Post(WM_CHAR, '?', Press);
    Pump();
    EXPECT_TRUE(KeyDown(KeyCode_b, &Input));
    EXPECT_TRUE(KeyDown(KeyCode_QuestionMark, &Input));

    // The A key has no index while characters are translated: the system
    // turns it into its character, which the same pump takes.
    Post(WM_KEYDOWN, 'A', Press);
    Pump();
    EXPECT_FALSE(KeyDown(KeyCode_A, &Input));
    EXPECT_TRUE(KeyDown(KeyCode_a, &Input));

    // With Alt held the key comes as a system key; its character is a system
    // character (WM_SYSCHAR), which the pump passes on and does not read.
    const LPARAM AltHeld = Press | (1 << 29);
    Post(WM_SYSKEYDOWN, 'C', AltHeld);
    Pump();
    Pump();
    EXPECT_FALSE(KeyDown(KeyCode_c, &Input));
    EXPECT_FALSE(KeyDown(KeyCode_C, &Input));
}

// The quit message that it posts is taken by the same pump (PeekMessage
// returns WM_QUIT whatever the window filter) and goes nowhere.
TEST_F(Win32Pump, CloseRequestFromTheQueueDoesNotClose)
{
    Post(WM_CLOSE, 0, 0);
    Pump();
    Pump();
    EXPECT_TRUE(IsWindow(Native(Window)));
    EXPECT_EQ(Closes, 0);
}

TEST_F(Win32Pump, MinimisedWindowHasAnEmptyClientAreaAndKeepsRunning)
{
    CreateOpenGLContext(*Window);
    ShowWindow(Native(Window), SW_MINIMIZE);
    for (int frame = 0; frame < 3; frame += 1)
    {
        UpdateWindowSize(Window);
        Pump();
        SwapWindowBuffers(*Window);
    }
    EXPECT_TRUE(IsIconic(Native(Window)));
    EXPECT_EQ(Window->Height, 0);
    // Restored, the client area is back.
    ShowWindow(Native(Window), SW_RESTORE);
    UpdateWindowSize(Window);
    EXPECT_GT(Window->Width, 0);
    EXPECT_GT(Window->Height, 0);
    wglMakeCurrent(nullptr, nullptr);
}

TEST_F(Win32Pump, MouseIsInClientPixelsCountedUpwards)
{
    // Away from the screen's edges, so that points outside the client area
    // are still on the screen.
    SetWindowPos(Native(Window), nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const POINT clientPoints[] = {{10, 20}, {300, 5}, {-40, -30}, {Window->Width + 7, Window->Height + 9}};
    for (POINT client : clientPoints)
    {
        POINT screen = client;
        ClientToScreen(Native(Window), &screen);
        SetCursorPos(screen.x, screen.y);
        Pump();
        Pump(); // the position as the system has it after the move
        EXPECT_EQ(Input.Current->MouseX, client.x);
        EXPECT_EQ(Input.Current->MouseY, Window->Height - client.y);
    }
}

// Posted button messages leave GetKeyState alone, as a click that came and
// went before the sample does: the press is noted where it was made.
TEST_F(Win32Pump, ClickTakenBeforeTheSampleIsDownForOneFrameWhereItWasMade)
{
    Pump();
    Post(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
    Post(WM_LBUTTONUP, 0, MAKELPARAM(31, 41));
    Pump();
    EXPECT_FALSE(KeyDown(KeyCode_MouseLeftButton, &Input));
    Pump();
    EXPECT_TRUE(KeyWentDown(KeyCode_MouseLeftButton, &Input));
    EXPECT_EQ(Input.Current->MouseX, 30);
    EXPECT_EQ(Input.Current->MouseY, Window->Height - 40);
    EXPECT_EQ(Input.DragStartX, 30);
    Pump();
    EXPECT_FALSE(KeyDown(KeyCode_MouseLeftButton, &Input));

    // The right button's double click counts as its press.
    Post(WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(50, 60));
    Post(WM_RBUTTONUP, 0, MAKELPARAM(50, 60));
    Pump();
    Pump();
    EXPECT_TRUE(KeyWentDown(KeyCode_MouseRightButton, &Input));
    EXPECT_FALSE(KeyDown(KeyCode_MouseLeftButton, &Input));
}

// The window holds the mouse from a press until the last button is released,
// so that a release outside it still reaches it.
TEST_F(Win32Pump, PressTakesTheMouseUntilTheLastButtonIsReleased)
{
    HWND handle = Native(Window);
    Post(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    Pump();
    EXPECT_EQ(GetCapture(), handle);
    Post(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(10, 10));
    Post(WM_LBUTTONUP, MK_RBUTTON, MAKELPARAM(10, 10));
    Pump();
    EXPECT_EQ(GetCapture(), handle) << "the right button is still held";
    Post(WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
    Pump();
    EXPECT_EQ(GetCapture(), nullptr);
}

//~ Console

// The console line on a real console (the program started from a terminal
// or from its Start menu entry): it is written, it does not stop the
// program where the console cannot say whether a selection is in progress
// (Wine has no GetConsoleSelectionInfo), and it shows the character typed.
TEST(Win32Console, TheLineShowsTheCharacterTypedOnARealConsole)
{
    // One console for the process, made at the first run of the test: under
    // Wine, freeing a console made here loses the test's own output after it.
    // Made again when it is gone: the Ctrl+C test frees the process's console
    // when the binary runs its tests again.
    HANDLE savedOut = GetStdHandle(STD_OUTPUT_HANDLE);
    static HANDLE console = INVALID_HANDLE_VALUE;
    CONSOLE_SCREEN_BUFFER_INFO still = {};
    if (console != INVALID_HANDLE_VALUE && !GetConsoleScreenBufferInfo(console, &still))
    {
        CloseHandle(console);
        console = INVALID_HANDLE_VALUE;
    }
    if (console == INVALID_HANDLE_VALUE)
    {
        FreeConsole();
        ASSERT_TRUE(AllocConsole());
        // Hidden, so that its window does not take the pointer of later tests.
        ShowWindow(GetConsoleWindow(), SW_HIDE);
        console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    }
    ASSERT_NE(console, INVALID_HANDLE_VALUE);
    SetStdHandle(STD_OUTPUT_HANDLE, console);

    // The character messages of the window come in the ANSI code page.
    InputState input;
    InitInputState(&input, false, true);
    const char typed = (char)0xE9;
    HandleCharacterMessage(&input, (s8)typed, 1);
    wchar_t expected = 0;
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, &typed, 1, &expected, 1), 1);

    CONSOLE_SCREEN_BUFFER_INFO info = {};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(console, &info));
    EXPECT_EQ(info.dwCursorPosition.X, 0) << "the line ends the row";
    ASSERT_GT(info.dwCursorPosition.Y, 0);
    wchar_t row[64] = {};
    DWORD read = 0;
    COORD start = {0, (SHORT)(info.dwCursorPosition.Y - 1)};
    ASSERT_TRUE(ReadConsoleOutputCharacterW(console, row, 33, start, &read));
    std::wstring shown(row, read);
    EXPECT_EQ(shown, std::wstring(L"Translated Char Not Recognized: ") + expected);

    SetStdHandle(STD_OUTPUT_HANDLE, savedOut);
}

//~ Files

class Win32Files : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char folder[MAX_PATH];
        ASSERT_GT(GetTempPathA(sizeof(folder), folder), 0u);
        ASSERT_NE(GetTempFileNameA(folder, "lum", 0, Path), 0u);
    }
    void TearDown() override { DeleteFileA(Path); }

    void Write(const void* bytes, DWORD size)
    {
        HANDLE file = CreateFileA(Path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, bytes, size, &written, nullptr);
        CloseHandle(file);
        ASSERT_EQ(written, size);
    }

    char Path[MAX_PATH];
};

TEST_F(Win32Files, ReadsTheWholeFile)
{
    u8 bytes[70000];
    for (size_t i = 0; i < sizeof(bytes); i += 1) bytes[i] = (u8)(i * 7 + 3);
    Write(bytes, sizeof(bytes));
    FileContents contents = ReadEntireFile(Path);
    ASSERT_EQ(contents.Size, sizeof(bytes));
    EXPECT_EQ(memcmp(contents.Data, bytes, sizeof(bytes)), 0);
    FreeFileContents(&contents);
    EXPECT_EQ(contents.Data, nullptr);
}

TEST_F(Win32Files, EmptyMissingAndLockedFilesReadAsNothing)
{
    Write("", 0);
    FileContents empty = ReadEntireFile(Path);
    EXPECT_EQ(empty.Size, 0u);
    EXPECT_EQ(empty.Data, nullptr);

    FileContents missing = ReadEntireFile("Q:\\no\\such\\file.otf");
    EXPECT_EQ(missing.Size, 0u);
    EXPECT_EQ(missing.Data, nullptr);

    // Shared for reading only: a writer holding the file shuts the reader out,
    // another reader does not.
    Write("font", 4);
    HANDLE writer = CreateFileA(Path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadEntireFile(Path).Size, 0u);
    CloseHandle(writer);
    HANDLE reader =
        CreateFileA(Path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    FileContents shared = ReadEntireFile(Path);
    EXPECT_EQ(shared.Size, 4u);
    FreeFileContents(&shared);
    CloseHandle(reader);
}

TEST_F(Win32Files, EveryReadThatGivesNothingSaysWhy)
{
    char folder[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof(folder), folder), 0u);
    std::string missing = std::string(folder) + "lumarind-no-such-file.otf";
    Write("", 0);
    // A pipe with its server waiting, as a FIFO is under Wine: it opens, but
    // has no size to read, and is not an empty file.
    const char pipeName[] = "\\\\.\\pipe\\lumarind-font-pipe";
    HANDLE server =
        CreateNamedPipeA(pipeName, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();
    struct Case
    {
        std::string Path;
        FileProblem Problem;
        const char* Words;
    };
    const Case cases[] = {
        {"Q:\\no\\such\\file.otf", FileProblem_NotFound, "file not found"}, // no drive Q:
        {missing, FileProblem_NotFound, "file not found"},
        {folder, FileProblem_NotRegular, "not a regular file"},
        {Path, FileProblem_Empty, "empty file"},
        {pipeName, FileProblem_NotRegular, "not a regular file"},
        {"NUL", FileProblem_NotRegular, "not a regular file"}, // a device
    };
    for (const Case& c : cases)
    {
        FileContents contents = ReadEntireFile(c.Path.c_str());
        EXPECT_EQ(contents.Size, 0u) << c.Path;
        EXPECT_EQ(contents.Problem, c.Problem) << c.Path;
        char words[300];
        EXPECT_STREQ(DescribeFileProblem(&contents, words, sizeof(words)), c.Words) << c.Path;
    }
    CloseHandle(server);

    // Held by a writer that shares it for reading only: the system's own
    // words, without their full stop and line end.
    Write("font", 4);
    HANDLE writer =
        CreateFileA(Path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    FileContents locked = ReadEntireFile(Path);
    CloseHandle(writer);
    EXPECT_EQ(locked.Problem, FileProblem_Unreadable);
    EXPECT_EQ(locked.SystemError, ERROR_SHARING_VIOLATION);
    char words[300];
    std::string text = DescribeFileProblem(&locked, words, sizeof(words));
    EXPECT_EQ(text.rfind("unreadable (", 0), 0u) << text;
    EXPECT_GT(text.size(), strlen("unreadable ()")) << text;
    EXPECT_EQ(text.find_first_of("\r\n."), std::string::npos) << text;
    EXPECT_EQ(text.back(), ')') << text;
}

// The program's paths are UTF-8: folders and files whose names lie outside
// the ANSI code page are read as they are.
TEST_F(Win32Files, PathsOutsideTheAnsiCodePageAreRead)
{
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    const struct
    {
        const wchar_t* Folder;
        const char* Utf8Folder;
    } cases[] = {
        {L"\u0141\u00f3d\u017a", "\xc5\x81\xc3\xb3"
                                 "d\xc5\xba"},         // Lodz with its accents
        {L"\u6771\u4eac", "\xe6\x9d\xb1\xe4\xba\xac"}, // Tokyo
    };
    char narrowTemp[MAX_PATH * 3];
    ASSERT_GT(WideCharToMultiByte(CP_UTF8, 0, temp, -1, narrowTemp, sizeof(narrowTemp), nullptr, nullptr), 0);
    for (const auto& c : cases)
    {
        std::wstring folder = std::wstring(temp) + c.Folder;
        std::wstring file = folder + L"\\font.otf";
        CreateDirectoryW(folder.c_str(), nullptr);
        HANDLE handle =
            CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(handle, "font", 4, &written, nullptr);
        CloseHandle(handle);

        std::string path = std::string(narrowTemp) + c.Utf8Folder + "\\font.otf";
        FileContents contents = ReadEntireFile(path.c_str());
        EXPECT_EQ(contents.Size, 4u) << path;
        FreeFileContents(&contents);
        // A folder is told apart from a missing file by its name too.
        std::string folderPath = std::string(narrowTemp) + c.Utf8Folder;
        EXPECT_EQ(ReadEntireFile(folderPath.c_str()).Problem, FileProblem_NotRegular) << folderPath;
        DeleteFileW(file.c_str());
        RemoveDirectoryW(folder.c_str());
    }
}

// "P:\\" is read where it says, then under the data root beside the folder
// that holds the program's folder; other paths are read as given.
TEST(Win32Places, AProgramPathIsAlsoLookedForBesideTheProgram)
{
    wchar_t module[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, module, MAX_PATH), 0u);
    char utf8Module[MAX_PATH * 3];
    ASSERT_GT(WideCharToMultiByte(CP_UTF8, 0, module, -1, utf8Module, sizeof(utf8Module), nullptr, nullptr), 0);
    std::string root = utf8Module;
    root = root.substr(0, root.rfind('\\'));
    root = root.substr(0, root.rfind('\\'));

    struct Case
    {
        const char* Path;
        std::string Second; // empty: one place
    };
    const Case cases[] = {
        {"P:\\data\\Gotham-Light.otf", root + "\\share\\lumarind\\data\\Gotham-Light.otf"},
        {"p:\\a", root + "\\share\\lumarind\\a"},
        {"Q:\\data\\Gotham-Light.otf", ""},
        {"P:/data/Gotham-Light.otf", ""},
        {"C:\\fonts\\x.ttf", ""},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        ProgramPlaces places = {};
        FindProgramPlaces(c.Path, &places);
        ASSERT_EQ(places.Count, c.Second.empty() ? 1 : 2) << c.Path;
        EXPECT_STREQ(places.Paths[0], c.Path);
        if (!c.Second.empty())
        {
            EXPECT_EQ(std::string(places.Paths[1]), c.Second) << c.Path;
        }
    }
}

//~ The program's arguments

// Words outside the ANSI code page arrive in UTF-8, split as the C runtime
// splits a command line (quotes, backslashes before a quote).
TEST(Win32Arguments, TheWideCommandLineIsSplitIntoUtf8Words)
{
    int count = 0;
    char** words = nullptr;
    ASSERT_TRUE(SplitCommandLine(L"C:\\\u0141\u00f3d\u017a\\lumarind.exe --sacn=\u6771\u4eac.example "
                                 L"\"two words\" --universe=5 \"\" a\\\"b",
                                 &count, &words));
    const char* expected[] = {"C:\\\xc5\x81\xc3\xb3"
                              "d\xc5\xba\\lumarind.exe",
                              "--sacn=\xe6\x9d\xb1\xe4\xba\xac.example",
                              "two words",
                              "--universe=5",
                              "",
                              "a\"b"};
    ASSERT_EQ(count, (int)ArrayCount(expected));
    for (int i = 0; i < count; i += 1) EXPECT_STREQ(words[i], expected[i]) << "word " << i;
    EXPECT_EQ(words[count], nullptr);
}

// The program reads its own command line, not the C runtime's ANSI copy.
TEST(Win32Arguments, TheProgramsArgumentsAreItsOwnCommandLine)
{
    int count = 0, ownCount = 0;
    char** words = nullptr;
    char** own = nullptr;
    char ansi[] = "ansi";
    char* runtime[] = {ansi, nullptr};
    ReadProgramArguments(1, runtime, &count, &words);
    ASSERT_TRUE(SplitCommandLine(GetCommandLineW(), &ownCount, &own));
    ASSERT_EQ(count, ownCount);
    for (int i = 0; i < count; i += 1) EXPECT_STREQ(words[i], own[i]) << "word " << i;
}

//~ Datagrams

// A socket of the test's own that receives on 127.0.0.1.
static SOCKET ListenOnLoopback(u16 port)
{
    SOCKET listener = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in where = {};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(listener, (sockaddr*)&where, sizeof(where)), 0) << WSAGetLastError();
    DWORD wait = 2000;
    setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, (const char*)&wait, sizeof(wait));
    return listener;
}

// Sends only where nothing can leave: the script that runs these tests puts
// them in a network namespace of their own and says so.
#define REQUIRE_PRIVATE_NETWORK()                                                                                      \
    do                                                                                                                 \
    {                                                                                                                  \
        const char* private_ = getenv("LUMARIND_TEST_PRIVATE_NETWORK");                                                \
        if (!private_ || strcmp(private_, "1") != 0)                                                                   \
            GTEST_SKIP() << "not in a network namespace of the run's own (scripts/win32.sh makes one)";                \
    } while (0)

TEST(Win32Datagrams, ADatagramArrivesWholeFromANonBlockingSocket)
{
    REQUIRE_PRIVATE_NETWORK();
    DatagramDestination destination;
    char problem[256] = "";
    s32 count = 0;
    ASSERT_EQ(ResolveDatagramHost("127.0.0.1", 5568, AddressFamilies_Any, false, &destination, 1, &count, problem,
                                  sizeof(problem)),
              ResolveResult_Resolved)
        << problem;
    EXPECT_STREQ(destination.Text, "127.0.0.1");
    SOCKET listener = ListenOnLoopback(5568);
    u8 packet[638];
    for (u32 i = 0; i < sizeof(packet); i += 1) packet[i] = (u8)(i * 5 + 1);
    s32 error = 0;
    ASSERT_EQ(SendDatagram(&destination, packet, sizeof(packet), &error), DatagramResult_Sent) << error;
    u8 received[1024];
    int got = recv(listener, (char*)received, sizeof(received), 0);
    ASSERT_EQ(got, (int)sizeof(packet)) << WSAGetLastError();
    EXPECT_EQ(memcmp(received, packet, sizeof(packet)), 0);
    // Nothing comes for the sender's own socket: a read returns at once. On
    // a blocking socket it would wait, and closing the socket ends the wait.
    std::atomic<bool> returned{false};
    int read = 0, readError = 0;
    std::thread reader([&] {
        read = recv((SOCKET)destination.Socket, (char*)received, sizeof(received), 0);
        readError = WSAGetLastError();
        returned = true;
    });
    for (int waited = 0; !returned && waited < 2000; waited += 10) Sleep(10);
    bool waitedForData = !returned;
    if (waitedForData) CloseDatagramDestination(&destination);
    reader.join();
    EXPECT_FALSE(waitedForData) << "the socket blocks";
    EXPECT_EQ(read, SOCKET_ERROR);
    EXPECT_EQ(readError, WSAEWOULDBLOCK);
    closesocket(listener);
    CloseDatagramDestination(&destination);
}

// Nothing listens: the refusal of one datagram comes back on a later send,
// in the system's words.
TEST(Win32Datagrams, ARefusalComesBackOnALaterSend)
{
    REQUIRE_PRIVATE_NETWORK();
    DatagramDestination destination;
    char problem[256] = "";
    s32 count = 0;
    ASSERT_EQ(ResolveDatagramHost("127.0.0.1", 5570, AddressFamilies_Any, false, &destination, 1, &count, problem,
                                  sizeof(problem)),
              ResolveResult_Resolved)
        << problem;
    u8 packet[200] = {};
    s32 failures = 0, error = 0, lastError = 0;
    for (int i = 0; i < 6; i += 1)
    {
        if (SendDatagram(&destination, packet, sizeof(packet), &error) == DatagramResult_Failed) failures += 1;
        if (error) lastError = error;
        Sleep(10);
    }
    EXPECT_GE(failures, 1);
    EXPECT_TRUE(lastError == WSAECONNRESET || lastError == WSAECONNREFUSED) << lastError;
    EXPECT_TRUE(NetworkErrorIsRefusal(lastError)) << "a refusal is said to be one, as the output's lines say";
    EXPECT_FALSE(NetworkErrorIsRefusal(WSAENETUNREACH));
    char words[256] = "";
    DescribeNetworkError(lastError, words, sizeof(words));
    EXPECT_GT(strlen(words), 5u) << words;
    CloseDatagramDestination(&destination);
}

// A group without a route is unreachable: reported, not waited on.
TEST(Win32Datagrams, AGroupWithoutARouteIsUnreachable)
{
    REQUIRE_PRIVATE_NETWORK();
    const u8 group[4] = {239, 255, 0, 1};
    DatagramDestination destination;
    SetIpv4Destination(&destination, group, 5568);
    EXPECT_STREQ(destination.Text, "239.255.0.1");
    u8 packet[200] = {};
    s32 error = 0;
    EXPECT_EQ(SendDatagram(&destination, packet, sizeof(packet), &error), DatagramResult_Failed);
    EXPECT_EQ(error, WSAENETUNREACH);
    // Words, also where the system's message table has none for the error.
    char words[256] = "";
    DescribeNetworkError(error, words, sizeof(words));
    EXPECT_GT(strlen(words), 5u);
    EXPECT_EQ(strstr(words, "10051"), nullptr) << words;
    CloseDatagramDestination(&destination);
}

// For IPv4 only, an IPv6 address is told apart from a host that does not
// resolve; the IPv4 addresses of a name are kept.
TEST(Win32Datagrams, IPv4OnlyKeepsTheIpv4AddressesAndRefusesAnIpv6One)
{
    DatagramDestination found[HostAddressCapacity];
    s32 count = -1;
    char problem[256] = "";
    EXPECT_EQ(ResolveDatagramHost("::1", 6454, AddressFamilies_Ipv4Only, true, found, HostAddressCapacity, &count,
                                  problem, sizeof(problem)),
              ResolveResult_NotIpv4);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(ResolveDatagramHost("::1", 5568, AddressFamilies_Any, false, found, HostAddressCapacity, &count, problem,
                                  sizeof(problem)),
              ResolveResult_Resolved)
        << problem;
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(found[0].Text, "::1");
    ASSERT_EQ(ResolveDatagramHost("localhost", 6454, AddressFamilies_Ipv4Only, true, found, HostAddressCapacity, &count,
                                  problem, sizeof(problem)),
              ResolveResult_Resolved)
        << problem;
    ASSERT_GE(count, 1);
    for (s32 i = 0; i < count; i += 1) EXPECT_EQ(strchr(found[i].Text, ':'), nullptr) << found[i].Text;
    EXPECT_TRUE(found[0].AllowBroadcast);
}

TEST(Win32Datagrams, AHostThatDoesNotResolveIsRefusedInTheSystemsWords)
{
    DatagramDestination destination;
    char problem[256] = "";
    s32 count = -1;
    EXPECT_EQ(ResolveDatagramHost("no-such-host.invalid", 5568, AddressFamilies_Any, false, &destination, 1, &count,
                                  problem, sizeof(problem)),
              ResolveResult_Failed);
    EXPECT_EQ(count, 0);
    EXPECT_GT(strlen(problem), 5u) << problem;
    EXPECT_EQ(strchr(problem, '\n'), nullptr) << problem;
}

//~ Clock

TEST(Win32Clock, TicksCountUpAtTheWindowsFrequency)
{
    PlatformWindow window = {};
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    window.ClockFrequency = frequency.QuadPart;
    s64 start = GetClockTicks();
    SleepMilliseconds(2);
    s64 end = GetClockTicks();
    EXPECT_GT(end, start);
    EXPECT_EQ(GetSecondsElapsed(start, start, window), 0.0f);
    EXPECT_EQ(GetSecondsElapsed(start, start + window.ClockFrequency, window), 1.0f);
    SleepMilliseconds(-5); // returns at once
}

// Sleep returns on the system's timer tick, 15.6 ms by default: the first
// window asks for 1 ms, once however many windows open.
TEST(Win32Clock, TheFirstWindowAsksForOneMillisecondTimerResolution)
{
    PlatformWindow* window = OpenTestWindow("Win32TimerTest");
    PlatformWindow* another = OpenTestWindow("Win32TimerTest2");
    EXPECT_EQ(TimerPeriodRequests, 1);
    EXPECT_EQ(TimerPeriodAsked, 1u);
    DestroyWindow(Native(window));
    DestroyWindow(Native(another));
}

// The program's end: what it wrote is out, the code is the one given, and
// nothing of the C runtime's exit runs (under Wine that part can outlast the
// server's patience on a loaded machine). An exit handler that changed the
// code would show.
static void ExitWithFour() { _exit(4); }

TEST(Win32ProcessDeathTest, EndProcessFlushesTheStreamsAndEndsAtOnceWithItsCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto end = [] {
        setvbuf(stderr, nullptr, _IOFBF, 4096);
        fputs("the last line, still buffered", stderr);
        atexit(ExitWithFour);
        EndProcess(3);
    };
    EXPECT_EXIT(end(), testing::ExitedWithCode(3), "the last line, still buffered");
}

// A drive P: that is an offline network drive or an empty card reader must
// not raise the system's "No disk" box: the first window, before the font is
// looked for, adds the two quiet bits to the ones already set, once.
TEST(Win32ErrorMode, TheFirstWindowQuietensFileErrorsKeepingTheBitsSet)
{
    OpenTestWindow("Win32ErrorModeTest");
    OpenTestWindow("Win32ErrorModeTest2");
    EXPECT_EQ(ErrorModeCalls, 1);
    EXPECT_EQ(ErrorModeAsked, InheritedErrorMode | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    EXPECT_EQ(GetErrorMode(), InheritedErrorMode | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

//~ Resources

static std::string VersionString(const char* name)
{
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, sizeof(module));
    DWORD size = GetFileVersionInfoSizeA(module, nullptr);
    if (size == 0) return "";
    std::string block(size, 0);
    if (!GetFileVersionInfoA(module, 0, size, block.data())) return "";
    std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
    char* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), key.c_str(), (void**)&value, &length) || !value) return "";
    return value;
}

// The program beside this test's folder: <build>\\bin\\lumarind.exe.
static std::string ProgramBesideTheTests()
{
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, sizeof(module));
    std::string root = module;
    root = root.substr(0, root.rfind('\\'));
    root = root.substr(0, root.rfind('\\'));
    return root + "\\bin\\lumarind.exe";
}

// Marked terminal-server aware, as its installer is, so that a Remote Desktop
// server runs it as it is instead of mapping its Windows folder per user.
TEST(Win32Resources, TheProgramIsTerminalServerAware)
{
    std::string program = ProgramBesideTheTests();
    FileContents image = ReadEntireFile(program.c_str());
    ASSERT_GT(image.Size, sizeof(IMAGE_DOS_HEADER)) << program;
    IMAGE_DOS_HEADER dos;
    memcpy(&dos, image.Data, sizeof(dos));
    ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
    ASSERT_LE((u64)dos.e_lfanew + sizeof(IMAGE_NT_HEADERS64), image.Size);
    IMAGE_NT_HEADERS64 headers;
    memcpy(&headers, image.Data + dos.e_lfanew, sizeof(headers));
    ASSERT_EQ(headers.Signature, IMAGE_NT_SIGNATURE);
    EXPECT_TRUE(headers.OptionalHeader.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE);
    FreeFileContents(&image);
}

TEST(Win32Resources, VersionInformationAndManifest)
{
    EXPECT_EQ(VersionString("ProductVersion"), LUMARIND_VERSION);
    EXPECT_EQ(VersionString("FileVersion"), LUMARIND_VERSION);
    EXPECT_EQ(VersionString("ProductName"), "Lumarind");

    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)); // RT_MANIFEST
    ASSERT_NE(found, nullptr);
    const char* bytes = (const char*)LockResource(LoadResource(nullptr, found));
    std::string manifest(bytes, SizeofResource(nullptr, found));
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos) << "Windows 10 and 11";
    // The window is scaled by the system on high-DPI screens.
    EXPECT_EQ(manifest.find("dpiAware"), std::string::npos);
    EXPECT_EQ(manifest.find("dpiAwareness"), std::string::npos);
}
