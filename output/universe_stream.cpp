// The rate rule of a universe's stream, and the rule of the addresses its
// packets go to.
#include "output/universe_stream.h"

#include <string.h>

f64 DmxRefreshPeriod(s32 slotCount)
{
    // At 24 slots the sum is 92 + 12 + 44 * 25 = 1204, so the floor decides only below that.
    s32 frame = DmxBreakMicroseconds + DmxMarkAfterBreakMicroseconds + DmxSlotMicroseconds * (slotCount + 1);
    s32 shortest = frame > DmxShortestBreakToBreakMicroseconds ? frame : DmxShortestBreakToBreakMicroseconds;
    return (f64)shortest * 1e-6;
}

b32 UniverseSendsNow(UniverseStream* stream, const u8* slots, s32 slotCount, f64 now)
{
    Invariant(slotCount >= 0 && slotCount <= DmxSlotCapacity, "a universe holds at most 512 slots");
    if (stream->Started)
    {
        f64 since = now - stream->LastSendTime;
        // Slots that come too early are not stored, so a change among them still shows against the
        // last packet sent. The negated test also holds back a NaN time.
        if (!(since >= DmxRefreshPeriod(slotCount))) return false;
        b32 same = slotCount == stream->SlotCount && memcmp(slots, stream->Slots, (size_t)slotCount) == 0;
        // A change during the copies starts the count of three again.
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

void StartAddressRota(AddressRota* rota, s32 count)
{
    Invariant(count >= 1, "a destination has an address");
    memset(rota, 0, sizeof(*rota));
    rota->Count = count;
}

RotaChange NoteRotaOutcome(AddressRota* rota, b32 sent)
{
    if (sent)
    {
        if (rota->SendsInARow == SendsInARowToRecover) return RotaChange_None;
        rota->SendsInARow += 1;
        if (rota->SendsInARow < SendsInARowToRecover) return RotaChange_None;
        // Cleared only at the third send in a row, so an address that alternates between working
        // and failing cannot reset the count.
        rota->FailedInARow = 0;
        if (!rota->Failing) return RotaChange_None;
        rota->Failing = false;
        return RotaChange_Recovered;
    }
    rota->SendsInARow = 0;
    rota->Current = (rota->Current + 1) % rota->Count;
    if (rota->Failing) return RotaChange_None;
    rota->FailedInARow += 1;
    // With two addresses the first failure gives 1 < 2 and moves on, the second gives Failing; a
    // single address gives Failing at once.
    if (rota->FailedInARow < rota->Count) return RotaChange_MovedOn;
    rota->Failing = true;
    return RotaChange_Failing;
}
