// One universe's stream of packets, whatever the protocol: when its next
// packet goes out (the rate rule), and whether its destination is failing or
// sending again (the rule for the lines that say so). Pure: the time is passed in.
#pragma once

#include "output/light_slots.h"

//~ The rate rule

// A universe is sent no faster than DMX512 can refresh its slots. A DMX512
// transmitter sends a break of at least 92 us, a mark after break of at
// least 12 us, then the start code and the slots, each 44 us long (11 bits
// of 4 us), and never starts two breaks less than 1204 us apart. So N slots
// refresh at most every max(1204, 92 + 12 + 44 (N + 1)) us: 22.7 ms (44
// times a second) for 512 slots, 8.1 ms for the demo cube's 180.
//
// While its slots stay the same, a universe sends three more copies of them
// and then one packet every 0.9 s (E1.31 asks for one every 800 to 1000 ms,
// so that receivers, which declare a source lost after 2.5 s, keep it;
// Art-Net asks for one at least every 4 s).
enum
{
    DmxBreakMicroseconds = 92,
    DmxMarkAfterBreakMicroseconds = 12,
    DmxSlotMicroseconds = 44, // the start code's too
    DmxShortestBreakToBreakMicroseconds = 1204,
    UnchangedCopies = 3,
};
static const f64 KeepAliveSeconds = 0.9;

// The shortest time between two packets of a universe of `slotCount` slots.
f64 DmxRefreshPeriod(s32 slotCount);

struct UniverseStream
{
    b32 Started;      // a packet has been sent
    f64 LastSendTime; // seconds, on the caller's clock
    s32 CopiesLeft;   // copies of unchanged slots still to send before the keep-alive
    u8 Sequence;      // of the last packet sent
    s32 SlotCount;    // of the last packet sent
    u8 Slots[DmxSlotCapacity];
} LUM_PACKED;

// True when the universe's packet, carrying `slots`, goes out at time `now`
// (seconds; any clock that does not run backwards); it then becomes the
// stream's last packet. The caller sends it and advances the sequence.
b32 UniverseSendsNow(UniverseStream* stream, const u8* slots, s32 slotCount, f64 now);

//~ Failing and sending again

// A destination that starts failing costs one line, and one more when it
// sends again. Sending again is said only after three sends in a row that
// worked: a connected UDP socket reports the refusal of one datagram on the
// next send, so a destination with nothing listening alternates between a
// send that works and one that fails, and must not cost a line a frame.
enum
{
    SendsInARowToRecover = 3
};

struct DestinationHealth
{
    b32 Failing;
    s32 SendsInARow; // that worked, while failing
} LUM_PACKED;

enum HealthChange
{
    HealthChange_None,
    HealthChange_Failing,   // say why, and that it is still trying
    HealthChange_Recovered, // say that it sends again
};

HealthChange NoteSendOutcome(DestinationHealth* health, b32 sent);
