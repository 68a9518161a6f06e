// ArtDmx packets.
#include "output/artnet.h"

#include <string.h>

const u8 ArtNetId[ArtNet_IdSize] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};

// Adding the lowest bit rounds an odd count up: 3 gives 4, while 512 stays 512. The lower bound
// then turns 0 into 2.
u32 ArtDmxDataLength(u32 slotCount)
{
    u32 even = slotCount + (slotCount & 1);
    return even < (u32)ArtNet_ShortestData ? (u32)ArtNet_ShortestData : even;
}

u32 LayArtDmxPacket(u8* packet, u16 portAddress, u32 slotCount)
{
    Invariant(slotCount <= 512 && portAddress <= ArtNet_LastPortAddress, "an ArtDmx universe as Art-Net allows");
    u32 dataLength = ArtDmxDataLength(slotCount);
    memcpy(packet + ArtNet_IdOffset, ArtNetId, ArtNet_IdSize);
    // The two 16-bit orders differ: opcode 0x5000 is stored as 0x00, 0x50, but a data length of
    // 512 as 0x02, 0x00.
    packet[ArtNet_OpCodeOffset] = (u8)ArtNet_OpDmx;
    packet[ArtNet_OpCodeOffset + 1] = (u8)(ArtNet_OpDmx >> 8);
    packet[ArtNet_VersionOffset] = (u8)(ArtNet_ProtocolVersion >> 8);
    packet[ArtNet_VersionOffset + 1] = (u8)ArtNet_ProtocolVersion;
    packet[ArtNet_SequenceOffset] = 0;
    packet[ArtNet_PhysicalOffset] = ArtNet_Physical;
    packet[ArtNet_SubUniOffset] = (u8)portAddress;
    packet[ArtNet_NetOffset] = (u8)(portAddress >> 8);
    packet[ArtNet_LengthOffset] = (u8)(dataLength >> 8);
    packet[ArtNet_LengthOffset + 1] = (u8)dataLength;
    // Clearing dataLength bytes, not slotCount, also zeroes the padding slot, which
    // UpdateArtDmxPacket does not write when it is given the same count.
    memset(packet + ArtNet_DataOffset, 0, dataLength);
    return ArtNet_HeaderSize + dataLength;
}

void UpdateArtDmxPacket(u8* packet, u8 sequence, const u8* slots, u32 slotCount)
{
    packet[ArtNet_SequenceOffset] = sequence;
    memcpy(packet + ArtNet_DataOffset, slots, slotCount);
}
