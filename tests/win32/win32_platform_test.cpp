// The Win32 backend against the real system (Wine in CI): window class and
// window, pixel format, the close path, the message pump and the file calls.
#include "platform/platform_backend.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string.h>

static HWND Native(const PlatformWindow* window) { return (HWND)window->Handle; }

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

// Every window class may be registered once per process, so each test opens
// its window under a class name of its own.
static PlatformWindow* OpenTestWindow(const char* className, WindowCloseCallback callback = CountClose)
{
    Closes = 0;
    ClosedWindow = nullptr;
    PlatformWindow* window = CreatePlatformWindow("Lumarind", className, 1080, 768, callback);
    TakeQuitMessage();
    return window;
}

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
    EXPECT_EQ(GetClassLongPtrA(handle, GCL_STYLE), (ULONG_PTR)(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(GetClassLongPtrA(handle, GCLP_HICON), 0u);
    EXPECT_EQ(GetClassLongPtrA(handle, GCLP_HCURSOR), 0u);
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

TEST(Win32Window, ASecondWindowOfTheSameClassHasNoHandle)
{
    PlatformWindow* first = OpenTestWindow("Win32TwiceTest");
    PlatformWindow* second = OpenTestWindow("Win32TwiceTest");
    EXPECT_NE(first->Handle, 0u);
    EXPECT_EQ(second->Handle, 0u);
    EXPECT_EQ(second->Id, first->Id + 1);
    DestroyWindow(Native(first));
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

TEST_F(Win32Pump, KeyMessagesSetAndClearTheirEntries)
{
    const struct
    {
        UINT Message;
        WPARAM VirtualKey;
        s32 Key;
    } cases[] = {
        {WM_KEYDOWN, VK_SPACE, KeyCode_Space},   {WM_KEYDOWN, VK_F12, KeyCode_F12},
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
    HANDLE reader = CreateFileA(Path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    FileContents shared = ReadEntireFile(Path);
    EXPECT_EQ(shared.Size, 4u);
    FreeFileContents(&shared);
    CloseHandle(reader);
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
