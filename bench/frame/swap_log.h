// What the swap-timing library and the frame benchmark agree on: the
// environment variables that steer the library and the lines of its log.
#pragma once

#include "foundation/base.h"

// The file the log goes to; without it the library only passes calls on.
#define SwapLogPathVariable "LUMARIND_SWAP_LOG"
// Write the log after this many swaps (default: at exit only).
#define SwapLogCountVariable "LUMARIND_SWAP_COUNT"

enum
{
    SwapLogCapacity = 65536 // swaps kept; later ones are passed on unrecorded
};

// One swap: CLOCK_MONOTONIC when the call came in and when the real swap
// returned, and the process's CPU time (all threads) when it returned, each
// in nanoseconds. A log line holds the three numbers in this order.
struct SwapRecord
{
    s64 EnterNs;
    s64 ReturnNs;
    s64 CpuNs;
};
