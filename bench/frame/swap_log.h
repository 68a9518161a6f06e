// What the swap-timing library and the benchmarks agree on: the environment
// variables that steer the library and the lines of its log.
#pragma once

#include "foundation/base.h"

#include <stdio.h>

// The file the log goes to; without it the library only passes calls on.
#define SwapLogPathVariable "LUMARIND_SWAP_LOG"
// Write the log after this many swaps (default: at exit only).
#define SwapLogCountVariable "LUMARIND_SWAP_COUNT"
// Or once this many seconds have gone by since the first swap, when that
// comes first (default: no limit), so that slow frames end a launch in time.
#define SwapLogSecondsVariable "LUMARIND_SWAP_SECONDS"

enum
{
    SwapLogCapacity = 65536 // swaps kept; later ones are passed on unrecorded
};

// One swap, times in nanoseconds of CLOCK_MONOTONIC: when the call came in and
// when the real swap returned; the process's CPU time (all threads) then;
// when the swapping thread last came back from a sleep or a yield before this
// swap and after the one before (0 when it did not sleep: the frame began as
// the last one ended); and how many non-blocking sends (the light output's
// datagrams) had gone out and had been refused as the socket would have waited
// (or had no buffer), counted from the start. A log line holds the six numbers
// in this order.
struct SwapRecord
{
    s64 EnterNs;
    s64 ReturnNs;
    s64 CpuNs;
    s64 WokeNs;
    s64 SendsDone;
    s64 SendsRefused;
};

// The first line of a log, when the process opened an X display: "display"
// and the time of its first XOpenDisplay, which a program calls once its own
// start (command line, files) is done.
#define SwapLogDisplayFormat "display %lld\n"

// One line of the log into `record`; false when it is not a swap's line.
inline b32 ReadSwapLogLine(const char* line, SwapRecord* record)
{
    long long f[6] = {};
    if (sscanf(line, "%lld %lld %lld %lld %lld %lld", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]) != 6) return false;
    *record = SwapRecord{f[0], f[1], f[2], f[3], f[4], f[5]};
    return true;
}
