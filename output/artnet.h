// Art-Net ArtDmx packets: a universe's packet is laid once; each packet after
// that rewrites its sequence number and its data.
#pragma once

#include "foundation/base.h"

enum
{
    ArtNet_IdOffset = 0,
    ArtNet_OpCodeOffset = 8,   // low byte first
    ArtNet_VersionOffset = 10, // high byte first
    ArtNet_SequenceOffset = 12,
    ArtNet_PhysicalOffset = 13,
    ArtNet_SubUniOffset = 14, // the Port-Address's low byte: Sub-Net and Universe
    ArtNet_NetOffset = 15,    // its high seven bits
    ArtNet_LengthOffset = 16, // high byte first
    ArtNet_DataOffset = 18,

    ArtNet_HeaderSize = ArtNet_DataOffset,
    ArtNet_PacketCapacity = ArtNet_HeaderSize + 512,
    ArtNet_IdSize = 8,

    ArtNet_OpDmx = 0x5000,
    ArtNet_ProtocolVersion = 14,
    ArtNet_Physical = 0,
    ArtNet_Port = 6454,
    ArtNet_FirstPortAddress = 0,
    ArtNet_LastPortAddress = 32767, // 15 bits: Net, Sub-Net, Universe
    // The data is even in length, from 2 to 512.
    ArtNet_ShortestData = 2,
};

extern const u8 ArtNetId[ArtNet_IdSize]; // "Art-Net" and a NUL

// The Length field for `slotCount` slots: even, at least 2 (an odd count is
// padded with one zero slot).
u32 ArtDmxDataLength(u32 slotCount);
// Lays the whole packet for `slotCount` slots (0 to 512) at `packet` (room
// for ArtNet_PacketCapacity), sequence 0 and the data all zero; returns the
// packet's length, 18 + ArtDmxDataLength(slotCount).
u32 LayArtDmxPacket(u8* packet, u16 portAddress, u32 slotCount);
// The sequence number and the `slotCount` slots the packet was laid for; the
// padding slot stays zero.
void UpdateArtDmxPacket(u8* packet, u8 sequence, const u8* slots, u32 slotCount);

// ArtDmx sequence numbers run from 1 to 255 and wrap to 1: 0 would tell the
// receiver that the sender does not sequence its packets.
inline u8 NextArtDmxSequence(u8 sequence) { return sequence >= 255 ? 1 : (u8)(sequence + 1); }
