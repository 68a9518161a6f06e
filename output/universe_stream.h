// One universe's stream of packets, whatever the protocol: when its next
// packet goes out (the rate rule), and which of its host's addresses it goes
// to as they fail or take their packets (the rule for the lines that say
// so). Pure: the time and the sends' outcomes are passed in.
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

//~ Failing, moving on and sending again

// A universe's packets go to one of the addresses its host resolved to, in
// the resolver's order (a multicast group is one address of its own). A send
// that fails moves on to the next address, if there is one, and costs one
// line that names both; the output stays with an address that takes its
// packets. Once every address has failed, one line says so, and the output
// keeps trying them in turn without another line until one takes three sends
// in a row, which costs one line more. A host of one address costs one line
// when it starts failing and one when it sends again.
//
// Three sends in a row, because a connected UDP socket reports the refusal of
// one datagram on the next send: an address with nothing listening
// alternates between a send that works and one that fails, and must not
// count as taking its packets, nor cost a line a frame.
enum
{
    SendsInARowToRecover = 3
};

struct AddressRota
{
    s32 Count;        // addresses, at least 1
    s32 Current;      // the one the packets go to, from 0
    s32 FailedInARow; // addresses that failed one after another since one took its packets
    s32 SendsInARow;  // that worked at the current address, up to SendsInARowToRecover
    b32 Failing;      // every address has failed, and none has taken its packets since
} LUM_PACKED;

enum RotaChange
{
    RotaChange_None,
    RotaChange_MovedOn,   // the address failed: say why, and name the next, which the packets now go to
    RotaChange_Failing,   // every address has failed (the only one has): say why, and that it is still trying
    RotaChange_Recovered, // an address takes its packets again after every one had failed: say which
};

void StartAddressRota(AddressRota* rota, s32 count);
// The outcome of a send to the current address; Current may move on.
RotaChange NoteRotaOutcome(AddressRota* rota, b32 sent);
