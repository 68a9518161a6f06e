// The program's frames seen from outside: the X server's damage reports on
// its window, one per drawn frame, with the server's own time stamps, so
// that a test that reads them late loses no time. The server counts its
// milliseconds on CLOCK_MONOTONIC, which the stamps are put back on. Reports
// less than 3 ms apart count as one frame (a frame's drawing may come as
// several).
#pragma once

#include "tools/capture/capture.h"

#include <stdint.h>

#include <vector>

struct FrameWatch
{
    TestXDisplay* Display;
    unsigned long Drawable;
    unsigned long Damage;
    int EventBase;
    std::vector<int64_t> FramesNs; // CLOCK_MONOTONIC
    unsigned long MarkWindow;      // a window of the watch's own, for marks
    int MarksSent;
    std::vector<int> FramesBeforeMark; // per mark: how many frames were reported before it
};

// Starts watching the session's window; false when the server has no DAMAGE.
bool StartFrameWatch(FrameWatch* watch, CaptureSession* session);
// Takes the reports that have come in since the last call.
void ReadFrames(FrameWatch* watch);
// Puts a mark into the server's stream of reports and returns its number
// (from 0): the frames reported before the mark are the ones drawn before
// the request that this connection makes next, such as reading the
// window's pixels, which goes out with the mark and which the server takes
// right after it. Any round trip between the two lets frames in: mark from
// CaptureGrab's `beforeRead`.
int MarkFrames(FrameWatch* watch);

// Frames drawn in [fromNs, toNs).
int FramesBetween(const FrameWatch& watch, int64_t fromNs, int64_t toNs);
void StopFrameWatch(FrameWatch* watch);
