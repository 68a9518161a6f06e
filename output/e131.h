// E1.31 (streaming ACN) data packets: a root layer, a framing layer and a DMP
// layer, each packed by its own function into the caller's buffer. A
// universe's packet is laid once, whole; each packet after that rewrites only
// what moves (sequence number, options and slots).
#pragma once

#include "foundation/base.h"

//~ The packet's fields: offsets from the start of the packet, and values

enum
{
    // Root layer.
    E131_PreambleSizeOffset = 0,
    E131_PostambleSizeOffset = 2,
    E131_PacketIdentifierOffset = 4,
    E131_RootFlagsLengthOffset = 16,
    E131_RootVectorOffset = 18,
    E131_CidOffset = 22,
    E131_FramingLayerOffset = 38,
    // Framing layer.
    E131_FramingFlagsLengthOffset = 38,
    E131_FramingVectorOffset = 40,
    E131_SourceNameOffset = 44,
    E131_PriorityOffset = 108,
    E131_SynchronizationOffset = 109,
    E131_SequenceOffset = 111,
    E131_OptionsOffset = 112,
    E131_UniverseOffset = 113,
    E131_DmpLayerOffset = 115,
    // DMP layer.
    E131_DmpFlagsLengthOffset = 115,
    E131_DmpVectorOffset = 117,
    E131_AddressDataTypeOffset = 118,
    E131_FirstPropertyAddressOffset = 119,
    E131_AddressIncrementOffset = 121,
    E131_PropertyCountOffset = 123,
    E131_StartCodeOffset = 125,
    E131_SlotsOffset = 126,

    E131_HeaderSize = E131_SlotsOffset,
    E131_PacketCapacity = E131_HeaderSize + 512,
    E131_CidSize = 16,
    E131_SourceNameSize = 64,
    E131_PacketIdentifierSize = 12,

    E131_PreambleSize = 0x0010,
    E131_PostambleSize = 0x0000,
    E131_FlagsHighNibble = 0x7, // beside each layer's 12-bit length
    E131_RootVectorData = 0x00000004,
    E131_FramingVectorData = 0x00000002,
    E131_DmpVectorSetProperty = 0x02,
    E131_AddressDataType = 0xA1,
    E131_FirstPropertyAddress = 0x0000,
    E131_AddressIncrement = 0x0001,
    E131_NullStartCode = 0x00,
    E131_DefaultPriority = 100,
    E131_NoSynchronization = 0,

    // Option bits.
    E131_OptionPreviewData = 0x80,
    E131_OptionStreamTerminated = 0x40,
    E131_OptionForceSynchronization = 0x20,

    E131_Port = 5568,
    E131_FirstUniverse = 1,
    E131_LastUniverse = 63999,
    // A receiver takes three packets with Stream_Terminated as the end of a stream.
    E131_TerminatorCount = 3,
};

extern const u8 E131PacketIdentifier[E131_PacketIdentifierSize]; // "ASC-E1.17" and three NULs

//~ The layers

// Each writes its layer's header at `buffer` and returns its length; the
// length given is that of the whole layer with everything it carries.
u32 PackE131RootLayer(u8* buffer, u32 layerLength, const u8* cid);
u32 PackE131FramingLayer(u8* buffer, u32 layerLength, const char* sourceName, u8 priority, u16 universe);
u32 PackE131DmpLayer(u8* buffer, u32 slotCount);

//~ A universe's packet

// Lays the whole header of a data packet for `slotCount` slots (0 to 512) at
// `packet` (room for E131_PacketCapacity), sequence and options 0 and the
// slots all zero; returns the packet's length, 126 + slotCount.
u32 LayE131DataPacket(u8* packet, const u8* cid, const char* sourceName, u16 universe, u32 slotCount);
// What moves from one packet of a universe to the next; the slot count is
// the one the packet was laid with.
void UpdateE131DataPacket(u8* packet, u8 sequence, u8 options, const u8* slots);
// The packet's length as laid.
u32 E131PacketLength(const u8* packet);

// E1.31 sequence numbers count up by one per packet of a universe and wrap
// from 255 to 0.
inline u8 NextE131Sequence(u8 sequence) { return (u8)(sequence + 1); }

// The multicast group of a universe: 239.255.hi.lo.
void E131MulticastGroup(u16 universe, u8* address);

// A random UUID (RFC 4122 version 4) from 16 random bytes.
void MakeRandomUuid(const u8* random, u8* uuid);
