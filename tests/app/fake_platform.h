// Stand-in window, input, clock, sleep and file operations for running the
// frame loop without a window system or a real clock. Tests set the script
// fields of the one FakePlatform record and read back what the loop did.
#pragma once

#include "app/lumarind_state.h"
#include "platform/platform.h"

enum FakeEventType
{
    FakeEvent_Pump,
    FakeEvent_Close, // the close callback ran inside the pump
    FakeEvent_Swap,
    FakeEvent_Sleep,
    FakeEvent_ClockRead
};

// A datagram as the program handed it to the platform.
struct FakeDatagram
{
    char Destination[64]; // the destination's text: the host as given, or the group
    u16 Port;
    u32 Size;
    u8 Bytes[700];
    s32 Frame; // the swaps before it: the frame it belongs to
    s64 Ticks;
    DatagramResult Result; // what the send was told
};

struct FakeEvent
{
    FakeEventType Type;
    s32 Milliseconds; // sleeps only
    s64 Ticks;        // the clock when the event happened
};

enum
{
    FakeClockFrequency = 1000000, // ticks are microseconds
    FakeEventCapacity = 4096,
    FakeFrameCapacity = 64,
    FakeDatagramCapacity = 1024,
    FakeNetworkError = 111 // what a failed send reports, "Connection refused"
};

struct FakePlatform
{
    // Script.
    s32 ClientWidth;
    s32 ClientHeight;
    s64 WorkTicksPerFrame;   // time the frame's own steps take, added at the swap
    s64 ZeroSleepTicks;      // a sleep of 0 ms yields for this long
    s64 SleepOvershootTicks; // added to every sleep of 1 ms or more
    s32 ClosePumpNumber;     // 1-based pump during which the window closes; 0: never
    s32 ResizePumpNumber;    // 1-based pump during which the client area becomes ResizeWidth by ResizeHeight
    s32 ResizeWidth, ResizeHeight;
    s32 MouseX, MouseY, MouseLeftDown;
    const u8* FileData; // served for any path but SculpturePath; null: no such file
    u32 FileSize;
    const char* SculpturePath; // served SculptureData (of SculptureSize bytes)
    const u8* SculptureData;
    u32 SculptureSize;
    LumarindState* App; // when set, each pump records t and dt
    // Called at the start of every pump with its 1-based number, so that a
    // test can act inside a run whose state it does not hold.
    void (*OnPump)(InputState* input, s32 pumpNumber);
    u8 RandomSeed; // random bytes are RandomSeed, RandomSeed + 1, ...
    // What each send reports, by its number from 0; Sent unless set. A
    // failure's error is FakeNetworkError, a refusal, unless set.
    DatagramResult DatagramResults[FakeDatagramCapacity];
    s32 DatagramErrors[FakeDatagramCapacity];
    // Threads start (real ones) only when set; otherwise a start fails, and
    // the program does the thread's work itself, in step with the frames.
    b32 ThreadsStart;

    // What happened.
    const InputState* PumpedInput; // the input state the last pump was handed
    s64 Now;
    const char* Title;
    const char* ClassName;
    s32 RequestedWidth, RequestedHeight;
    s32 ContextsCreated;
    const char* PathRead;
    s32 EventCount;
    FakeEvent Events[FakeEventCapacity];
    s32 PumpCount;
    s32 SwapCount;
    f64 PumpTime[FakeFrameCapacity];      // t seen by frame i's pump
    f32 PumpFrameTime[FakeFrameCapacity]; // dt seen by frame i's pump
    b32 ClosesOnInterrupt;                // the program asked interrupts to close the window
    s32 DatagramCount;                    // every send, also those beyond the capacity
    FakeDatagram Datagrams[FakeDatagramCapacity];
    s32 ThreadsStarted;
    s32 ThreadsJoined;
};

extern FakePlatform Fake;

// Clears everything and empties the window registry: a 1080 by 768 client
// area, frames that take no time, sleeps of 0 ms that take 100 microseconds,
// no file, no close.
void ResetFakePlatform();
