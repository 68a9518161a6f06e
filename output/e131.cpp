// E1.31 data packets, packed layer by layer in network byte order.
#include "output/e131.h"

#include <string.h>

const u8 E131PacketIdentifier[E131_PacketIdentifierSize] = {0x41, 0x53, 0x43, 0x2D, 0x45, 0x31,
                                                            0x2E, 0x31, 0x37, 0x00, 0x00, 0x00};

// The casts drop everything above the low 16 bits; Write32 relies on this when it passes its whole
// value for the lower half. 0x12345678 is thus stored as 0x12, 0x34, 0x56, 0x78.
static void Write16(u8* at, u32 value)
{
    at[0] = (u8)(value >> 8);
    at[1] = (u8)value;
}

static void Write32(u8* at, u32 value)
{
    Write16(at, value >> 16);
    Write16(at + 2, value);
}

static u32 Read16(const u8* at) { return (u32)at[0] << 8 | at[1]; }

// A layer's first two octets: the flags in the high nibble, its length in
// the twelve bits below.
static void WriteFlagsAndLength(u8* at, u32 layerLength)
{
    // A longer layer would carry into bit 12 and above and so alter the flags.
    Invariant(layerLength <= 0x0FFF, "an E1.31 layer is at most 4095 octets long");
    Write16(at, (u32)E131_FlagsHighNibble << 12 | layerLength);
}

// layerLength counts from the flags field, not from the start of the buffer, because the preamble,
// postamble and identifier stand before the root layer's length. The return value is the distance
// to the framing layer, where the caller goes on.
u32 PackE131RootLayer(u8* buffer, u32 layerLength, const u8* cid)
{
    Write16(buffer + E131_PreambleSizeOffset, E131_PreambleSize);
    Write16(buffer + E131_PostambleSizeOffset, E131_PostambleSize);
    memcpy(buffer + E131_PacketIdentifierOffset, E131PacketIdentifier, E131_PacketIdentifierSize);
    WriteFlagsAndLength(buffer + E131_RootFlagsLengthOffset, layerLength);
    Write32(buffer + E131_RootVectorOffset, E131_RootVectorData);
    memcpy(buffer + E131_CidOffset, cid, E131_CidSize);
    return E131_FramingLayerOffset;
}

// The framing layer's fields, from its own start.
enum
{
    // The header's offsets count from the start of the packet, but the layer's packer gets a
    // pointer to its own layer, so the layer's start is subtracted from each.
    Framing_Vector = E131_FramingVectorOffset - E131_FramingLayerOffset,
    Framing_SourceName = E131_SourceNameOffset - E131_FramingLayerOffset,
    Framing_Priority = E131_PriorityOffset - E131_FramingLayerOffset,
    Framing_Synchronization = E131_SynchronizationOffset - E131_FramingLayerOffset,
    Framing_Sequence = E131_SequenceOffset - E131_FramingLayerOffset,
    Framing_Options = E131_OptionsOffset - E131_FramingLayerOffset,
    Framing_Universe = E131_UniverseOffset - E131_FramingLayerOffset,
    Framing_Size = E131_DmpLayerOffset - E131_FramingLayerOffset,
};

// layerLength must cover the DMP layer as well, since that lies inside this one; only the framing
// fields themselves are written here.
u32 PackE131FramingLayer(u8* buffer, u32 layerLength, const char* sourceName, u8 priority, u16 universe)
{
    WriteFlagsAndLength(buffer, layerLength);
    Write32(buffer + Framing_Vector, E131_FramingVectorData);
    // NUL-padded; a name of 64 octets or more keeps its first 63 and a NUL.
    memset(buffer + Framing_SourceName, 0, E131_SourceNameSize);
    // The search stops after 63 octets, so the copy leaves at least one NUL from the memset in
    // place.
    size_t nameLength = strnlen(sourceName, E131_SourceNameSize - 1);
    memcpy(buffer + Framing_SourceName, sourceName, nameLength);
    buffer[Framing_Priority] = priority;
    Write16(buffer + Framing_Synchronization, E131_NoSynchronization);
    buffer[Framing_Sequence] = 0;
    buffer[Framing_Options] = 0;
    Write16(buffer + Framing_Universe, universe);
    return Framing_Size;
}

// The DMP layer's fields, from its own start.
enum
{
    Dmp_Vector = E131_DmpVectorOffset - E131_DmpLayerOffset,
    Dmp_AddressDataType = E131_AddressDataTypeOffset - E131_DmpLayerOffset,
    Dmp_FirstPropertyAddress = E131_FirstPropertyAddressOffset - E131_DmpLayerOffset,
    Dmp_AddressIncrement = E131_AddressIncrementOffset - E131_DmpLayerOffset,
    Dmp_PropertyCount = E131_PropertyCountOffset - E131_DmpLayerOffset,
    Dmp_StartCode = E131_StartCodeOffset - E131_DmpLayerOffset,
    Dmp_HeaderSize = E131_SlotsOffset - E131_DmpLayerOffset,
};

// Writes up to and including the start code and returns the distance to the first slot; filling
// the slots is left to the caller. The layer's length still counts them.
u32 PackE131DmpLayer(u8* buffer, u32 slotCount)
{
    WriteFlagsAndLength(buffer, Dmp_HeaderSize + slotCount);
    buffer[Dmp_Vector] = E131_DmpVectorSetProperty;
    buffer[Dmp_AddressDataType] = E131_AddressDataType;
    Write16(buffer + Dmp_FirstPropertyAddress, E131_FirstPropertyAddress);
    Write16(buffer + Dmp_AddressIncrement, E131_AddressIncrement);
    // The start code is a property too.
    Write16(buffer + Dmp_PropertyCount, slotCount + 1);
    buffer[Dmp_StartCode] = E131_NullStartCode;
    return Dmp_HeaderSize;
}

u32 LayE131DataPacket(u8* packet, const u8* cid, const char* sourceName, u16 universe, u32 slotCount)
{
    Invariant(slotCount <= 512, "a universe holds at most 512 slots");
    u32 length = E131_HeaderSize + slotCount;
    u8* at = packet;
    // The layers are nested, so the root and framing lengths both run to the end of the packet,
    // each from its own flags field. The calls must keep this order, as each one moves `at` to
    // where the next layer begins.
    at += PackE131RootLayer(at, length - E131_RootFlagsLengthOffset, cid);
    at += PackE131FramingLayer(at, length - E131_FramingLayerOffset, sourceName, E131_DefaultPriority, universe);
    at += PackE131DmpLayer(at, slotCount);
    memset(at, 0, slotCount);
    return length;
}

// The stored property count includes the start code, which E131_HeaderSize already covers, hence
// the 1 taken off: 512 slots are stored as 513 and give the header plus 512.
u32 E131PacketLength(const u8* packet) { return E131_HeaderSize + Read16(packet + E131_PropertyCountOffset) - 1; }

// The slot count is read back from the packet, so it must have been laid by LayE131DataPacket
// first, and `slots` must hold as many values as it was laid for.
void UpdateE131DataPacket(u8* packet, u8 sequence, u8 options, const u8* slots)
{
    packet[E131_SequenceOffset] = sequence;
    packet[E131_OptionsOffset] = options;
    memcpy(packet + E131_SlotsOffset, slots, E131PacketLength(packet) - E131_HeaderSize);
}

// The universe fills the last two octets, high byte first: universe 258 (0x0102) ends in 1 and 2.
void E131MulticastGroup(u16 universe, u8* address)
{
    address[0] = 239;
    address[1] = 255;
    address[2] = (u8)(universe >> 8);
    address[3] = (u8)universe;
}

// Needs 16 random octets and keeps 122 of their bits; the other six are fixed. An octet 6 of 0xFF
// becomes 0x4F, and an octet 8 of 0xFF becomes 0xBF.
void MakeRandomUuid(const u8* random, u8* uuid)
{
    memcpy(uuid, random, 16);
    uuid[6] = (u8)((uuid[6] & 0x0F) | 0x40); // version 4: random
    uuid[8] = (u8)((uuid[8] & 0x3F) | 0x80); // the variant of RFC 4122
}
