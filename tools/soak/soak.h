// The soak: seeded random input against the real program on a private X
// server for a given time or number of actions, watching for crashes,
// sanitizer reports, X errors, stalls and the growth of resident memory.
#pragma once

#include "tools/capture/capture.h"

#include <stdint.h>

struct SoakOptions
{
    uint64_t Seed;
    double DurationSeconds; // 0: no time limit
    long ActionCount;       // 0: no count limit (one of the two is set)
    const char* Program;
    const char* Launcher[CaptureMaxArguments];
    int LauncherCount;
    int StallMilliseconds; // a gap between frames longer than this is a stall
    bool Verbose;          // one line per action
};

enum SoakAction
{
    SoakAction_Move,
    SoakAction_MoveOutside,
    SoakAction_Click,
    SoakAction_Drag,
    SoakAction_Key,
    SoakAction_Resize,
    SoakAction_Unmap,
    SoakAction_Wait,
    SoakAction_Count
};

struct SoakReport
{
    long Actions;
    long ActionsOfKind[SoakAction_Count];
    double Seconds;
    long Frames;          // damage reports of the program's window while mapped
    double MappedSeconds; // time the window was mapped, over which frames count
    long Stalls;
    long LongestGapMilliseconds;
    long ResidentStartKiB; // VmRSS after the first frames
    long ResidentEndKiB;   // VmRSS before the close
    long ResidentPeakKiB;  // VmHWM before the close
    bool Started;
    bool EndedEarly;  // the program ended before the close
    bool ClosedClean; // exit code 0 after WM_DELETE_WINDOW
    int ExitCode;
    long ConsoleBytes; // what it wrote to standard output
    bool ErrorOutput;  // anything on standard error (sanitizer reports, X errors)
};

extern const char* const SoakActionNames[SoakAction_Count];

// Runs the soak; false when the program could not be started. The program's
// standard error is printed as it stands when it wrote any.
bool RunSoak(const SoakOptions& options, SoakReport* report);
// True when the run found nothing: clean exit, no error output, no stall.
bool SoakIsClean(const SoakReport& report);

//~ Inside the soak

// splitmix64: small, seeded, the same sequence on every machine.
struct SoakRandom
{
    uint64_t State;
};
uint64_t NextRandom(SoakRandom* random);
// Uniform in [low, high].
int RandomBetween(SoakRandom* random, int low, int high);

// Frames seen from outside, without changing what the program does: every
// frame's swap draws into the window, which the server reports (XDamage) with
// its own time stamp. Reports less than 3 ms apart belong to one frame.
struct SoakFrameWatch
{
    unsigned long Damage; // 0 when the server has no XDamage
    unsigned long Drawable;
    int EventBase;
    long Frames;
    unsigned long LastFrameStamp; // server time of the last frame, ms
    bool HaveFrame;
    bool SkipGap;              // the window was just mapped again
    long long LastFrameWallMs; // our clock when the last frame came in
    bool InStall;
    long Stalls;
    long LongestGapMilliseconds;
    int StallMilliseconds;
};

struct SoakTarget
{
    CaptureSession* Session;
    TestXWindow Window; // the program's top-level window
    int Width, Height;  // its client size as last set
    bool Mapped;
    int ScreenWidth, ScreenHeight;
    SoakFrameWatch Watch;
    long long MappedSinceMs; // while mapped
    double MappedSeconds;
};

long long SoakNowMilliseconds();
bool StartFrameWatch(SoakTarget* target, int stallMilliseconds);
// Reads the frame reports that have come in; checks for an ongoing stall.
void WatchFrames(SoakTarget* target);
// Waits `milliseconds`, watching frames all the while.
void SoakWait(SoakTarget* target, int milliseconds);
// The window goes or comes back: frames are not expected while it is unmapped.
void SetSoakWindowMapped(SoakTarget* target, bool mapped);

// Picks and plays one random action; returns its kind.
SoakAction PlayRandomAction(SoakTarget* target, SoakRandom* random, bool verbose);
// Leaves no key or button held and the window mapped at its first size.
void RestoreSoakTarget(SoakTarget* target);
