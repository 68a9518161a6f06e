// Runs the real program on a private X server of its own and drives it as a
// user would: real pointer, button and key events, read-back of the client
// area, and the window manager's close request. Used by the capture tool and
// by the end-to-end tests.
//
// Coordinates are the program's own: x from the left edge of the client area,
// y upwards from its bottom edge. A pointer at (x, y) is where the program's
// input state reports MouseX = x, MouseY = y; pixel (x, y) is the one whose
// lower-left corner is at (x, y), as OpenGL counts rows.
#pragma once

#include "tools/capture/capture_image.h"
#include "tools/testing/private_xvfb.h"
#include "tools/testing/x_test_input.h"

#include <sys/types.h>

enum
{
    CaptureMaxArguments = 16
};

struct CaptureOptions
{
    // The command: the launcher's words (e.g. "wine"), then the program.
    const char* Launcher[CaptureMaxArguments];
    int LauncherCount;
    const char* Program;
    // The program's own arguments, passed after it (after the launcher's
    // words and the program when there is a launcher).
    const char* Arguments[CaptureMaxArguments];
    int ArgumentCount;
    const char* WindowName;       // "Lumarind" when null
    int StartTimeoutMilliseconds; // for the window and its first frame; 20000 when 0
    int ScreenWidth;              // of the private X server; 1280 x 1024 when 0
    int ScreenHeight;
    // Keep the program's standard output and error for the caller to read
    // (CaptureOutput, CaptureErrors); otherwise they go where ours go.
    bool KeepOutput;
    // With KeepOutput: a program that ends before its window without having
    // written a line (under Wine, a server that went away during the start)
    // is started once more; the first end stays on standard error. One that
    // wrote a line is never started again: its line says why it stopped.
    bool RetrySilentEarlyEnd;
    // The program redraws by itself: the start waits for its frames up to
    // the start timeout, and fails without them. Otherwise a short look
    // decides, which a loaded machine can make come out wrong.
    bool RedrawsByItself;
};

struct CaptureSession
{
    PrivateXvfb Server;
    TestXDisplay* Display;
    TestXWindow Window;
    pid_t Pid;
    int OutputFd; // memory files holding the program's output, -1 when not kept
    int ErrorFd;
    bool Exited;
    int ExitCode; // the exit status, or 128 + the signal that ended it
    int Signal;   // the signal that ended it, 0 when it exited
    char* Output; // filled by CaptureOutput / CaptureErrors, freed by EndCapture
    char* Errors;
    bool Animated;        // the program redraws by itself: input waits for its frames
    unsigned long Damage; // the server's damage record of the window (0: none), which counts its frames
    bool HadDisplay;      // DISPLAY as it was before the session, restored at its end
    char SavedDisplay[64];
    char Program[256]; // for the lines that say how it ended
};

// The program beside the running tool: the tools and lumarind live in the same
// bin/ folder (build tree or install tree); "lumarind" when that is unknown.
const char* CaptureProgramBesideThisTool();

// Starts the server and the program and waits until the program's window is
// mapped and shows its first drawing. False, with a line on standard error,
// when any of that fails; EndCapture is still to be called.
bool StartCapture(CaptureSession* session, const CaptureOptions& options);
// Closes the window as a window manager does (WM_DELETE_WINDOW), waits for
// the program to end and returns its exit code; -1 when it had to be killed.
// A code other than 0 gets lines on standard error that say how it ended and
// what the program wrote (see ReportCaptureEnd).
int CloseCapture(CaptureSession* session, int timeoutMilliseconds = 10000);
// Ends the program if it still runs, stops the server, frees the session.
void EndCapture(CaptureSession* session);

// True while the program has not exited.
bool CaptureIsRunning(CaptureSession* session);
bool CaptureClientSize(CaptureSession* session, int* width, int* height);

// Waits until the program has drawn `frames` frames into its window: two
// mean that a whole frame has run after the call began. A frame is a damage
// report of the X server on the window, whether the picture changed or not
// (a sculpture that stands still draws the same picture every frame); on a
// server without DAMAGE, a change of the window's content. False after
// `timeoutMilliseconds` without them.
bool CaptureWaitForFrames(CaptureSession* session, int frames = 2, int timeoutMilliseconds = 2000);

// Input, in program coordinates (see above). For a program that redraws by
// itself, presses and releases return once a frame has seen them, so that
// input is not lost or merged when the program runs slowly.
bool CaptureMove(CaptureSession* session, int x, int y);
void CapturePress(CaptureSession* session);
void CaptureRelease(CaptureSession* session);
// Move, press, hold about 50 ms so that the press spans frames, release.
bool CaptureClick(CaptureSession* session, int x, int y);
// Move, then `count` clicks with no pause between press and release, as
// `xdotool click` makes them; returns once frames have run after them.
bool CaptureQuickClicks(CaptureSession* session, int x, int y, int count = 1);
// Press at (x0, y0), move to (x1, y1) in a few steps across frames, release.
bool CaptureDrag(CaptureSession* session, int x0, int y0, int x1, int y1);
// Press at (x0, y0) and move to (x1, y1), then release there when `release`,
// all before the program can look at the pointer again: the server takes no
// other client's request meanwhile. So the frame that first sees the press
// finds the pointer already at (x1, y1). Returns once frames have run after.
bool CapturePressAndMove(CaptureSession* session, int x0, int y0, int x1, int y1, bool release);
// A key by its X key sym name ("Escape", "a", "Return"): the window gets the
// focus and the pointer is moved inside it first if it is not there yet.
bool CaptureKey(CaptureSession* session, const char* name);
void CaptureWait(int milliseconds);

// Reads the client area as it is now; `beforeRead` as for TestXReadPixels.
bool CaptureGrab(CaptureSession* session, CaptureImage* image, TestXBeforeRead beforeRead = nullptr,
                 void* context = nullptr);

// The program's output so far (zero-terminated, "" when not kept). Valid until
// the next call or EndCapture.
const char* CaptureOutput(CaptureSession* session);
const char* CaptureErrors(CaptureSession* session);

// Lines on standard error for a program that has ended (`when` says at what
// point, e.g. "after the close"): its exit code or the signal that ended it,
// and, when its output is kept, what it wrote to standard error and output,
// or that it ended without a line, which is not the program's own stop.
void ReportCaptureEnd(CaptureSession* session, const char* when);
// True when the program wrote nothing at all (output kept) to either stream.
bool CaptureWroteNothing(CaptureSession* session);
