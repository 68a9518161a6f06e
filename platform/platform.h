// Everything the rest of the program may ask of the operating system: the
// window and its OpenGL context, the input state and message pump, the clock,
// sleep, whole-file reading, the program's arguments, random bytes, UDP
// datagrams sent out and a thread to send them on. No native type appears
// here; native handles are opaque integers. What the backends and the portable platform code offer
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
// kept so that the frame that shows it shows it where it was made, and so
// that a click released before that sample still counts. Shown: the last
// frame showed such a click, so this frame shows the button up.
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
// How many of GetClockTicks' ticks make a second.
s64 GetClockFrequency();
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
    FileProblem_TooLarge,   // 4 GiB or more, or more than the read's own limit
    FileProblem_NoMemory,
    FileProblem_Empty // 0 bytes, which reads as nothing, as a missing file does
};

struct FileContents
{
    u32 Size; // 0 when nothing was read
    u8* Data;
    FileProblem Problem; // why Size is 0
    s32 SystemError;     // the system's error number behind the problem, 0 when none
    u32 LargestSize;     // the limit of a read that refused a file as too large; 0 for 4 GiB
};

// Paths are the program's own: "P:\data\..." names the program's data root.
// Only a regular file is read: a folder, a device or a pipe is refused at once.
FileContents ReadEntireFile(const char* path);
// The same for a file of at most `largestSize` bytes: a larger one is
// refused (FileProblem_TooLarge) before a byte is read or a block taken.
FileContents ReadEntireFileUpTo(const char* path, u32 largestSize);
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

//~ Interrupts

// For a program whose close has work left to do (the light output's last
// packets): from now on SIGINT and SIGTERM (on Win32, Ctrl+C and Ctrl+Break
// on its console) close the window as its close box does, at the next pump,
// instead of ending the process at once.
void CloseWindowOnInterrupt(PlatformWindow window);

//~ The program's arguments

// The program's arguments in UTF-8, the program's name first. On POSIX they
// are main's own; on Win32 they are read from the wide command line, so that
// an argument outside the ANSI code page arrives as it was typed. The words
// live for the whole run.
void ReadProgramArguments(int mainCount, char** mainWords, int* count, char*** words);

//~ Random bytes

// Fills `buffer` from the system's random source; false when it cannot.
b32 ReadSystemRandom(u8* buffer, u32 size);

//~ Datagrams out

enum
{
    NetworkAddressCapacity = 32, // a socket address, IPv4 or IPv6, as the system lays it
    NetworkAddressTextSize = 64,
    HostAddressCapacity = 64 // the addresses of one host that are kept, more than a name ever has
};

// Where a stream of UDP datagrams goes (a record of alignment 1, so that the
// arena can hold it: the address is copied out before it is read). Its socket is opened by the first
// send and again after a send found none: non-blocking, never bound to a
// port of its own choice and never read. A unicast destination's socket is
// connected, so that the system reports a refusal (an ICMP port unreachable)
// on a later send; a multicast group's is not, and each datagram is sent to
// the group.
struct DatagramDestination
{
    u8 Address[NetworkAddressCapacity];
    u32 AddressSize;
    char Text[NetworkAddressTextSize]; // the numeric address, as "192.0.2.7" or "::1"
    b32 AllowBroadcast;                // a broadcast address may be sent to
    intptr_t Socket;                   // the native socket; -1 while none is open
} LUM_PACKED;

enum DatagramResult
{
    DatagramResult_Sent,
    DatagramResult_Dropped, // the socket could not take it without waiting: lost, not an error
    DatagramResult_Failed,  // the system's error number says why
};

enum AddressFamilies
{
    AddressFamilies_Any,      // IPv4 and IPv6
    AddressFamilies_Ipv4Only, // for a protocol that knows no other
};

enum ResolveResult
{
    ResolveResult_Resolved,
    ResolveResult_Failed,  // the resolver's own words are in `problem`
    ResolveResult_NotIpv4, // IPv4 only was asked for: the host is an IPv6 address, or a name of IPv6 ones only
};

// Resolves `host` (a name, an IPv4 or an IPv6 address) once, with
// getaddrinfo, and keeps every address it gives in the order it gives them
// (the system's preference, RFC 6724), each address once, the first
// `capacity` of them; `*count` says how many were kept.
ResolveResult ResolveDatagramHost(const char* host, u16 port, AddressFamilies families, b32 allowBroadcast,
                                  DatagramDestination* destinations, s32 capacity, s32* count, char* problem,
                                  u32 problemSize);
// An IPv4 destination from its four octets, for the groups of a multicast.
void SetIpv4Destination(DatagramDestination* destination, const u8* address, u16 port);
// Sends one datagram now, never waiting. A socket that cannot be opened or
// connected fails as a send does, and is tried again by the next send.
DatagramResult SendDatagram(DatagramDestination* destination, const u8* data, u32 size, s32* error);
void CloseDatagramDestination(DatagramDestination* destination);
// The system's own words for a network error number (errno on POSIX, a
// WSA error on Win32), without a trailing full stop.
void DescribeNetworkError(s32 error, char* buffer, u32 bufferSize);
// Whether a failed send's error is a refusal: the ICMP port unreachable of
// an earlier datagram, which a connected socket reports on a later send
// (ECONNREFUSED on POSIX, WSAECONNRESET on Win32).
b32 NetworkErrorIsRefusal(s32 error);

//~ Threads

// A thread of the program's own, which takes no signals (they go to the
// main thread, whose waits they end). A thread that cannot be started is
// no failure: its caller does the work itself.
typedef void ThreadWork(void* data);
// The thread reads its work from this record: it stays where it is until
// JoinThread.
struct PlatformThread
{
    intptr_t Handle;
    ThreadWork* Work;
    void* Data;
};
b32 StartThread(PlatformThread* thread, ThreadWork* work, void* data);
// Waits until the thread's work has returned, and forgets the thread.
void JoinThread(PlatformThread* thread);

// A count that one thread raises and another waits for (a semaphore): what
// one thread wrote before it raised the count, the thread that took it sees.
struct PlatformSemaphore
{
    alignas(8) u8 Storage[32]; // the system's own record
};
b32 InitSemaphore(PlatformSemaphore* semaphore);
void FreeSemaphore(PlatformSemaphore* semaphore);
void RaiseSemaphore(PlatformSemaphore* semaphore);
// Waits until the count is above 0, and takes one.
void WaitSemaphore(PlatformSemaphore* semaphore);
