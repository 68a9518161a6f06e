// The rate rule and the failing/sending-again rule of a universe's stream.
#include "output/universe_stream.h"

#include <string.h>

// Decides when a universe's slots go out and when its destination counts as failing or recovered;
// both rules keep their state in the caller's structs, and nothing here sends or reads a clock.
f64 DmxRefreshPeriod(s32 slotCount)
{
    s32 frame = DmxBreakMicroseconds + DmxMarkAfterBreakMicroseconds + DmxSlotMicroseconds * (slotCount + 1);
    // The floor rules up to 24 slots, where 104 + 44 * 25 is 1204 exactly.
    s32 shortest = frame > DmxShortestBreakToBreakMicroseconds ? frame : DmxShortestBreakToBreakMicroseconds;
    return (f64)shortest * 1e-6;
}

b32 UniverseSendsNow(UniverseStream* stream, const u8* slots, s32 slotCount, f64 now)
{
    Invariant(slotCount >= 0 && slotCount <= DmxSlotCapacity, "a universe holds at most 512 slots");
    if (stream->Started)
    {
        f64 since = now - stream->LastSendTime;
        // Slots held back here are not stored, so a change that came too early still compares as a
        // change on a later call.
        if (!(since >= DmxRefreshPeriod(slotCount))) return false;
        b32 same = slotCount == stream->SlotCount && memcmp(slots, stream->Slots, (size_t)slotCount) == 0;
        if (!same) stream->CopiesLeft = UnchangedCopies;
        else if (stream->CopiesLeft > 0) stream->CopiesLeft -= 1;
        else if (since < KeepAliveSeconds) return false;
    }
    else
    {
        stream->Started = true;
        stream->CopiesLeft = UnchangedCopies;
    }
    stream->LastSendTime = now;
    stream->SlotCount = slotCount;
    memcpy(stream->Slots, slots, (size_t)slotCount);
    return true;
}

HealthChange NoteSendOutcome(DestinationHealth* health, b32 sent)
{
    if (!sent)
    {
        // A failure restarts the count, so good, good, bad needs three more good sends.
        health->SendsInARow = 0;
        if (health->Failing) return HealthChange_None;
        health->Failing = true;
        return HealthChange_Failing;
    }
    if (!health->Failing) return HealthChange_None;
    health->SendsInARow += 1;
    if (health->SendsInARow < SendsInARowToRecover) return HealthChange_None;
    health->Failing = false;
    health->SendsInARow = 0;
    return HealthChange_Recovered;
}
