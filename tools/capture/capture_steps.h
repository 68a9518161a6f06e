// The capture tool's input steps: parsed from command-line words or from a
// steps file, then played against a running capture session.
//
//   move X Y            pointer to (X, Y)
//   press / release     left button down / up
//   click X Y           move, press, hold 50 ms, release
//   drag X0 Y0 X1 Y1    press at (X0, Y0), move to (X1, Y1) across frames, release
//   key NAME            tap a key by its X key sym name (Escape, a, Return)
//   wait MS             sleep MS milliseconds
//   shot FILE.png       write the client area as a PNG file
//   close               close the window as a window manager does
//
// X and Y are client-area pixels, x from the left edge, y upwards from the
// bottom edge: the program's own convention.
#pragma once

#include "tools/capture/capture.h"

enum CaptureStepKind
{
    CaptureStep_Move,
    CaptureStep_Press,
    CaptureStep_Release,
    CaptureStep_Click,
    CaptureStep_Drag,
    CaptureStep_Key,
    CaptureStep_Wait,
    CaptureStep_Shot,
    CaptureStep_Close,
};

struct CaptureStep
{
    CaptureStepKind Kind;
    int Numbers[4];
    const char* Text; // key name or file; points into the words parsed
};

enum
{
    CaptureStepCapacity = 256
};

struct CaptureStepList
{
    CaptureStep Steps[CaptureStepCapacity];
    int Count;
};

// Appends the steps that `words` spell to `list`. False, with a line on
// standard error naming the word, for an unknown step, a missing or malformed
// number or a full list; the list then holds the steps before it.
bool ParseCaptureSteps(const char* const* words, int count, CaptureStepList* list);

// Splits a steps file's text into words in place: blanks and line ends
// separate, '#' starts a comment up to the end of the line. Returns how many
// words were stored (at most `capacity`); -1 when there were more.
int SplitCaptureWords(char* text, const char** words, int capacity);

// Plays the steps in order and stops at the first that fails. `exitCode`
// gets the program's exit code when a close step ended it, else stays as is.
bool RunCaptureSteps(CaptureSession* session, const CaptureStepList& list, int* exitCode);
