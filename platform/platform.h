// Everything the rest of the program may ask of the operating system: the
// window and its OpenGL context, the input state and message pump, the clock,
// sleep and whole-file reading. No native type appears here; native handles
// are opaque integers. What the backends and the portable platform code offer
// each other is in backend_provides.h (what each backend implements) and
// backend_calls.h (the shared rules that backends call), which only platform/
// and tests include.
#pragma once

#include "foundation/base.h"

//~ Window and drawing context

typedef uintptr_t NativeWindowHandle;

struct PlatformWindow;
typedef void (*WindowCloseCallback)(PlatformWindow* window);

struct PlatformWindow
{
    s32 Id;
    s32 Width;
    s32 Height;
    WindowCloseCallback CloseCallback;
    NativeWindowHandle Handle;
    s64 ClockFrequency;
};

// Width and height are the requested size of the whole window, frame included
// (on X11, which has no outer size, the client area).
PlatformWindow* CreatePlatformWindow(const char* title, const char* className, s32 width, s32 height,
                                     WindowCloseCallback closeCallback);
void UpdateWindowSize(PlatformWindow* window);
void CreateOpenGLContext(PlatformWindow window);
void SwapWindowBuffers(PlatformWindow window);

//~ Input

// Key codes: indexes into InputFrame.Keys. The constants name no type of
// their own, so that no window system's headers (X11 has a type KeyCode)
// clash with them.
// clang-format off
enum
{
    KeyCode_Space = 1,
    KeyCode_Tab = 2,
    KeyCode_CapsLock = 3,
    KeyCode_LeftShift = 4,
    KeyCode_RightShift = 5,
    KeyCode_LeftCtrl = 6,
    KeyCode_RightCtrl = 7,
    KeyCode_Alt = 9,
    KeyCode_PageUp = 10,
    KeyCode_PageDown = 11,
    KeyCode_Backspace = 12,
    KeyCode_Delete = 13,
    KeyCode_Enter = 14,
    KeyCode_F1 = 16, KeyCode_F2, KeyCode_F3, KeyCode_F4, KeyCode_F5, KeyCode_F6,
    KeyCode_F7, KeyCode_F8, KeyCode_F9, KeyCode_F10, KeyCode_F11, KeyCode_F12,
    KeyCode_A = 28, KeyCode_B, KeyCode_C, KeyCode_D, KeyCode_E, KeyCode_F, KeyCode_G, KeyCode_H, KeyCode_I,
    KeyCode_J, KeyCode_K, KeyCode_L, KeyCode_M, KeyCode_N, KeyCode_O, KeyCode_P, KeyCode_Q, KeyCode_R,
    KeyCode_S, KeyCode_T, KeyCode_U, KeyCode_V, KeyCode_W, KeyCode_X, KeyCode_Y, KeyCode_Z,
    KeyCode_a = 54, KeyCode_b, KeyCode_c, KeyCode_d, KeyCode_e, KeyCode_f, KeyCode_g, KeyCode_h, KeyCode_i,
    KeyCode_j, KeyCode_k, KeyCode_l, KeyCode_m, KeyCode_n, KeyCode_o, KeyCode_p, KeyCode_q, KeyCode_r,
    KeyCode_s, KeyCode_t, KeyCode_u, KeyCode_v, KeyCode_w, KeyCode_x, KeyCode_y, KeyCode_z,
    KeyCode_0 = 80, KeyCode_1, KeyCode_2, KeyCode_3, KeyCode_4, KeyCode_5, KeyCode_6, KeyCode_7, KeyCode_8,
    KeyCode_9,
    KeyCode_Num0 = 90, KeyCode_Num1, KeyCode_Num2, KeyCode_Num3, KeyCode_Num4, KeyCode_Num5, KeyCode_Num6,
    KeyCode_Num7, KeyCode_Num8, KeyCode_Num9,
    KeyCode_Bang = 100,
    KeyCode_At = 101,
    KeyCode_Pound = 102,
    KeyCode_Dollar = 103,
    KeyCode_Percent = 104,
    KeyCode_Caret = 105,
    KeyCode_Ampersand = 106,
    KeyCode_Star = 107,
    KeyCode_LeftParen = 108,
    KeyCode_RightParen = 109,
    KeyCode_Minus = 110,
    KeyCode_Plus = 111,
    KeyCode_Equals = 112,
    KeyCode_Underscore = 113,
    KeyCode_LeftCurlyBracket = 114,
    KeyCode_RightCurlyBracket = 115,
    KeyCode_LeftSquareBracket = 116,
    KeyCode_RightSquareBracket = 117,
    KeyCode_Colon = 118,
    KeyCode_Semicolon = 119,
    KeyCode_SingleQuote = 120,
    KeyCode_DoubleQuote = 121,
    KeyCode_ForwardSlash = 122,
    KeyCode_Backslash = 123,
    KeyCode_Pipe = 124,
    KeyCode_Comma = 125,
    KeyCode_Period = 126,
    KeyCode_QuestionMark = 127,
    KeyCode_LessThan = 128,
    KeyCode_GreaterThan = 129,
    KeyCode_Tilde = 130,
    KeyCode_BackQuote = 131,
    KeyCode_UpArrow = 132,
    KeyCode_DownArrow = 133,
    KeyCode_LeftArrow = 134,
    KeyCode_RightArrow = 135,
    KeyCode_MouseLeftButton = 136,
    KeyCode_MouseMiddleButton = 137,
    KeyCode_MouseRightButton = 138,
    KeyCode_Count = 139
};
// clang-format on

struct InputFrame
{
    s32 Keys[KeyCode_Count];
    s32 MouseX;
    s32 MouseY; // upwards from the bottom edge of the client area
};

enum
{
    MouseButtonCount = 3 // left, middle, right
};

// A press the window's events brought since the last sample of the buttons,
// kept so that a click released before that sample still counts. Shown: the
// last frame showed such a click, so this frame shows the button up.
struct NotedPress
{
    b32 Pressed;
    s32 X;
    s32 YUp;
    b32 Shown;
};

struct InputState
{
    u8 MapNumpadKeys;
    u8 TranslateCharacters;
    InputFrame Frames[2];
    InputFrame* Current;
    InputFrame* Previous;
    s32 DragStartX;
    s32 DragStartY;
    // Filled by the pump's button events, read and cleared by the next sample.
    NotedPress Presses[MouseButtonCount];
};

void InitInputState(InputState* input, b32 mapNumpadKeys, b32 translateCharacters);
b32 KeyDown(s32 key, const InputState* input);
b32 KeyWentDown(s32 key, const InputState* input);
void PumpWindowMessages(InputState* input, PlatformWindow window);

//~ Process

// Ends the process with `exitCode` once the program is done, with standard
// output and error flushed. On Win32 the process ends at once, without the
// unloading that ExitProcess does (see win32_system.cpp); on POSIX it exits
// as from main.
[[noreturn]] void EndProcess(s32 exitCode);

//~ Clock and sleep

s64 GetClockTicks();
f32 GetSecondsElapsed(s64 start, s64 end, PlatformWindow window);
void SleepMilliseconds(s32 milliseconds);

//~ Files

// Why a read gave nothing. Callers need only Size; this is for telling the user.
enum FileProblem
{
    FileProblem_None,       // the whole file was read
    FileProblem_NotFound,   // no such file, folder or drive
    FileProblem_NotRegular, // a folder, a device or a pipe: nothing with a size to read
    FileProblem_Unreadable, // there but not openable or readable; SystemError says why
    FileProblem_TooLarge,   // 4 GiB or more
    FileProblem_NoMemory,
    FileProblem_Empty // 0 bytes, which reads as nothing, as a missing file does
};

struct FileContents
{
    u32 Size; // 0 when nothing was read
    u8* Data;
    FileProblem Problem; // why Size is 0
    s32 SystemError;     // the system's error number behind the problem, 0 when none
};

// Paths are the program's own: "P:\data\..." names the program's data root.
FileContents ReadEntireFile(const char* path);
// A few words on why `contents` holds nothing ("file not found", "empty file",
// "unreadable (Permission denied)"), written into `buffer`, which is returned.
const char* DescribeFileProblem(const FileContents* contents, char* buffer, u32 bufferSize);

enum
{
    ProgramPlaceCapacity = 2,
    ProgramPlacePathSize = 4096
};

// The file-system paths where one of the program's own paths is looked for,
// in the order to read them.
struct ProgramPlaces
{
    s32 Count;
    char Paths[ProgramPlaceCapacity][ProgramPlacePathSize];
};

// On Win32 a "P:\" path is read where it says and then under the data root
// share\lumarind\ beside the program's bin\ folder, for the many machines that
// have no drive P:. On POSIX "P:\" is that data root, one place. Any other
// path is its own one place.
void FindProgramPlaces(const char* path, ProgramPlaces* places);
void FreeFileContents(FileContents* contents);
