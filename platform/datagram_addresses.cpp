// What every backend's resolve shares: which of the resolver's addresses are
// kept, and what a resolve that kept none says.
#include "platform/backend_calls.h"

#include <stdio.h>
#include <string.h>

void ClearDatagramDestination(DatagramDestination* destination, b32 allowBroadcast)
{
    memset(destination, 0, sizeof(*destination));
    destination->Socket = -1;
    destination->AllowBroadcast = allowBroadcast;
}

DatagramDestination* KeepResolvedAddress(const void* address, u32 size, b32 ipv4, AddressFamilies families,
                                         b32 allowBroadcast, DatagramDestination* kept, s32* count, b32* otherFamily)
{
    if (families == AddressFamilies_Ipv4Only && !ipv4)
    {
        *otherFamily = true;
        return nullptr;
    }
    if (size > NetworkAddressCapacity) return nullptr;
    // A hosts file may name an address twice; it is tried once.
    for (s32 i = 0; i < *count; i += 1)
        if (kept[i].AddressSize == size && memcmp(kept[i].Address, address, size) == 0) return nullptr;
    DatagramDestination* destination = &kept[*count];
    ClearDatagramDestination(destination, allowBroadcast);
    memcpy(destination->Address, address, size);
    destination->AddressSize = size;
    *count += 1;
    return destination;
}

ResolveResult EndResolve(s32 count, b32 otherFamily, char* problem, u32 problemSize)
{
    if (count > 0) return ResolveResult_Resolved;
    snprintf(problem, problemSize, "%s",
             otherFamily ? "no IPv4 address" : "an address of a kind this program cannot send to");
    return otherFamily ? ResolveResult_NotIpv4 : ResolveResult_Failed;
}
