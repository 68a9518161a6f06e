// What goes over the wire, as tshark decodes it: tshark captures every UDP
// datagram for ports 5568 (E1.31) and 6454 (Art-Net) on all links of the
// test's namespace and prints the fields of each (E1.31 with the ACN
// heuristic, ArtDmx as it decodes it by default). The slots come from the
// datagram's payload, after the header whose fields tshark names.
//
// A marker, a datagram of the test's own to 127.0.0.1 port 9, orders the
// capture against what the test does: once tshark has printed a marker,
// every packet sent before it has been printed too. tshark prints a packet
// up to half a second after it was sent.
#pragma once

#include "tests/net/child_process.h"

#include <stdint.h>

#include <string>
#include <vector>

struct WirePacket
{
    int64_t MonotonicNs;     // the kernel's time stamp, on CLOCK_MONOTONIC
    std::string Destination; // IPv4 or IPv6
    int DestinationPort;
    bool Marker;
    int MarkerNumber;

    // An E1.31 data packet: every field that tshark decodes, -1 or "" when
    // it printed none.
    bool E131;
    int PreambleSize, PostambleSize;
    std::string PacketIdentifier;
    std::vector<int> PduFlags, PduLengths; // root, framing, DMP layer
    long RootVector, FramingVector;
    std::string Cid, SourceName;
    int Priority, SyncAddress, Sequence, Options, Universe;
    bool Terminated, Preview;
    int DmpVector, FirstAddress, Increment, PropertyCount, StartCode;

    // An ArtDmx packet.
    bool ArtDmx;
    std::string ArtId;
    int OpCode, ProtocolVersion, ArtSequence, Physical, PortAddress, Length;

    std::vector<uint8_t> Slots; // E1.31: after the start code; ArtDmx: Length of them
};

struct WireCapture
{
    ChildProcess Process;
    std::string OutputPath, ErrorPath;
    size_t ReadUpTo;
    std::vector<WirePacket> Packets;    // markers left out
    int LastMarkerSent, LastMarkerSeen; // markers are numbered from 1
    int64_t RealtimeMinusMonotonicNs;
};

// Starts tshark and waits until it captures (it takes about half a second).
bool StartWireCapture(WireCapture* capture, std::string* error);
// Sends a marker and waits until tshark has printed it: then Packets holds
// everything sent before the call.
bool SyncWireCapture(WireCapture* capture, std::string* error);
void StopWireCapture(WireCapture* capture);

// The packets of a kind, in order: E1.31 data packets of `universe`, or
// ArtDmx packets of a Port-Address.
std::vector<WirePacket> E131Packets(const WireCapture& capture, int universe);
std::vector<WirePacket> ArtDmxPackets(const WireCapture& capture, int portAddress);
