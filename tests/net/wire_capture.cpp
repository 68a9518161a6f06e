// tshark's field output parsed into packets.
#include "tests/net/wire_capture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

// Runs tshark as a child process that writes one tab-separated line per datagram to a temporary
// file, and turns those lines into WirePacket values. A caller starts the capture, lets the test
// send, syncs, and then picks packets by universe or Port-Address before or after stopping. The
// output file is read only while a marker is awaited and once at the stop, so Packets does not
// grow between those calls. WireCapture carries the shared state: how far the file has been read,
// the packets so far and the marker numbers.
enum
{
    MarkerPort = 9,
    E131SlotOffset = 126, // the first slot after the start code
    // The Length field takes octets 16 and 17, so the data begins at 18.
    ArtDmxSlotOffset = 18,
};

// The fields printed, in this order.
static const char* const Fields[] = {
    "frame.time_epoch",
    "sll.pkttype",
    "ip.dst",
    "udp.dstport",
    "acn.preamble_size",
    "acn.postamble_size",
    "acn.packet_identifier",
    "acn.pdu.flags",
    "acn.pdu.length",
    "acn.protocol_id",
    "acn.cid",
    "acn.dmx_vector",
    "acn.dmx.source_name",
    "acn.dmx.priority",
    "acn.dmx.reserved", // the synchronization address
    "acn.dmx.seq_number",
    "acn.dmx.options",
    "acn.dmx.option_s",
    "acn.dmx.option_p",
    "acn.dmx.universe",
    "acn.dmp_vector",
    "acn.dmx.first_property_address",
    "acn.dmx.increment",
    "acn.dmx.count",
    "acn.dmx.start_code2",
    "artnet.header.id",
    "artnet.header.opcode",
    "artnet.header.protver",
    "artnet.output.sequence",
    "artnet.output.physical",
    "artnet.output.universe",
    "artnet.output.length",
    "udp.payload",
    "ipv6.dst",
};
// ParseLine picks fields by their position in this table and rejects a line with another count. A
// new field belongs at the end, as ipv6.dst at index 33 is, or the indices after it must move too.
enum
{
    FieldCount = sizeof(Fields) / sizeof(Fields[0])
};

// Empty parts are kept, so a field that tshark leaves blank still holds its place: "a", tab, tab,
// "b" gives three parts. Empty text gives one empty part.
static std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// A number as tshark prints it (decimal, or 0x for hexadecimal fields); -1
// when absent.
static long Number(const std::string& text)
{
    // strtol would give 0 for empty text, and 0 is a real value for a sequence number or a start
    // code.
    if (text.empty()) return -1;
    // Base 0 lets the prefix choose: "0x5000" gives 20480 and "100" gives 100. Parsing stops at a
    // comma, so a field that occurs several times yields its first value.
    return strtol(text.c_str(), nullptr, 0);
}

static std::vector<int> Numbers(const std::string& text)
{
    std::vector<int> numbers;
    // Without this, Split's single empty part would turn an absent field into a list holding -1.
    if (text.empty()) return numbers;
    for (const std::string& part : Split(text, ',')) numbers.push_back((int)Number(part));
    return numbers;
}

static std::vector<uint8_t> Hex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    // Comparing i + 1 with the size, not i with the size less one, keeps empty text from wrapping
    // around; a lone last digit is dropped.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
    {
        char pair[3] = {text[i], text[i + 1], 0};
        bytes.push_back((uint8_t)strtol(pair, nullptr, 16));
    }
    return bytes;
}

// Up to `count` bytes from `offset` on, as many as the payload holds.
static std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t offset, int count)
{
    // The sign is tested before the cast below, where a negative count would become a huge size.
    // An absent property count arrives here as -2.
    if (count <= 0 || offset >= bytes.size()) return {};
    size_t end = std::min(bytes.size(), offset + (size_t)count);
    return std::vector<uint8_t>(bytes.begin() + (long)offset, bytes.begin() + (long)end);
}

static bool IsMulticast(const std::string& address)
{
    in_addr parsed = {};
    in6_addr parsed6 = {};
    // Dotted IPv4 text does not parse as IPv6 and falls through to the test below, which needs
    // host byte order, hence ntohl. Text that is neither, such as an empty destination, counts as
    // not multicast.
    if (inet_pton(AF_INET6, address.c_str(), &parsed6) == 1) return IN6_IS_ADDR_MULTICAST(&parsed6);
    return inet_pton(AF_INET, address.c_str(), &parsed) == 1 && IN_MULTICAST(ntohl(parsed.s_addr));
}

// False means the line is to be skipped; the packet may then be partly filled and must not be
// used.
static bool ParseLine(const WireCapture& capture, const std::string& line, WirePacket* packet)
{
    std::vector<std::string> f = Split(line, '\t');
    if (f.size() != FieldCount) return false;
    *packet = WirePacket{};
    // "any" sees a multicast datagram leave on its link and arrive again (on
    // the link itself and on its peer); the one going out counts.
    const int outgoing = 4;
    // An IPv6 datagram has no ip.dst, so its address comes from the last column.
    packet->Destination = f[2].empty() ? f[33] : f[2];
    if (IsMulticast(packet->Destination) && Number(f[1]) != outgoing) return false;
    double epoch = strtod(f[0].c_str(), nullptr);
    // A double near 1.7e9 seconds resolves about 240 ns, so the result is good to some hundreds of
    // nanoseconds, not to one.
    packet->MonotonicNs = (int64_t)(epoch * 1e9) - capture.RealtimeMinusMonotonicNs;
    packet->DestinationPort = (int)Number(f[3]);
    packet->Marker = packet->DestinationPort == MarkerPort;
    std::vector<uint8_t> payload = Hex(f[32]);
    // The payload is the number as decimal text: octets 0x31 0x32 are "12", marker 12.
    if (packet->Marker) packet->MarkerNumber = atoi(std::string(payload.begin(), payload.end()).c_str());

    // Both fields must be there: an ACN packet without a DMX sequence number is not taken for a
    // data packet.
    packet->E131 = !f[4].empty() && !f[15].empty();
    packet->PreambleSize = (int)Number(f[4]);
    packet->PostambleSize = (int)Number(f[5]);
    packet->PacketIdentifier = f[6];
    packet->PduFlags = Numbers(f[7]);
    packet->PduLengths = Numbers(f[8]);
    packet->RootVector = Number(f[9]);
    packet->Cid = f[10];
    packet->FramingVector = Number(f[11]);
    packet->SourceName = f[12];
    packet->Priority = (int)Number(f[13]);
    packet->SyncAddress = (int)Number(f[14]);
    packet->Sequence = (int)Number(f[15]);
    packet->Options = (int)Number(f[16]);
    packet->Terminated = Number(f[17]) == 1;
    packet->Preview = Number(f[18]) == 1;
    packet->Universe = (int)Number(f[19]);
    packet->DmpVector = (int)Number(f[20]);
    packet->FirstAddress = (int)Number(f[21]);
    packet->Increment = (int)Number(f[22]);
    packet->PropertyCount = (int)Number(f[23]);
    packet->StartCode = (int)Number(f[24]);
    // The property count includes the start code, which the offset has already passed: a count of
    // 511 means 510 slots.
    if (packet->E131) packet->Slots = Slice(payload, E131SlotOffset, packet->PropertyCount - 1);

    packet->ArtDmx = f[26] == "0x5000";
    packet->ArtId = f[25];
    packet->OpCode = (int)Number(f[26]);
    packet->ProtocolVersion = (int)Number(f[27]);
    packet->ArtSequence = (int)Number(f[28]);
    packet->Physical = (int)Number(f[29]);
    packet->PortAddress = (int)Number(f[30]);
    packet->Length = (int)Number(f[31]);
    // Length includes any padding slot the sender added, so 179 slots sent as 180 come back as
    // 180.
    if (packet->ArtDmx) packet->Slots = Slice(payload, ArtDmxSlotOffset, packet->Length);
    return true;
}

// Each call reads the whole file again but parses only from ReadUpTo on, so no line is added
// twice.
static void ReadPackets(WireCapture* capture)
{
    std::string text = ReadWholeTextFile(capture->OutputPath);
    while (capture->ReadUpTo < text.size())
    {
        size_t end = text.find('\n', capture->ReadUpTo);
        // tshark may be in the middle of writing a line; it stays unread until its newline is
        // there.
        if (end == std::string::npos) break;
        std::string line = text.substr(capture->ReadUpTo, end - capture->ReadUpTo);
        // This moves on before parsing, so a rejected line is not tried again.
        capture->ReadUpTo = end + 1;
        WirePacket packet;
        if (!ParseLine(*capture, line, &packet)) continue;
        // LastMarkerSeen only rises, so a marker captured twice or late does no harm.
        if (!packet.Marker) capture->Packets.push_back(packet);
        else if (packet.MarkerNumber > capture->LastMarkerSeen) capture->LastMarkerSeen = packet.MarkerNumber;
    }
}

static void SendMarker(WireCapture* capture)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(MarkerPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Counting up before sending makes the first marker 1, above the 0 that LastMarkerSeen starts
    // from.
    capture->LastMarkerSent += 1;
    std::string text = std::to_string(capture->LastMarkerSent);
    sendto(fd, text.data(), text.size(), 0, (sockaddr*)&address, sizeof(address));
    close(fd);
}

// Polls every 5 ms. Only the sleeps count towards the timeout, not the time spent reading, so the
// real wait can be longer. A child that has ended stops the wait early.
static bool WaitForMarker(WireCapture* capture, int number, int timeoutMilliseconds)
{
    for (int waited = 0; capture->LastMarkerSeen < number; waited += 5)
    {
        if (waited >= timeoutMilliseconds || !ChildIsRunning(&capture->Process)) return false;
        usleep(5000);
        ReadPackets(capture);
    }
    return true;
}

bool StartWireCapture(WireCapture* capture, std::string* error)
{
    *capture = WireCapture{};
    capture->OutputPath = MakeTemporaryFile("tshark");
    if (capture->OutputPath.empty())
    {
        *error = "cannot make tshark's output file";
        return false;
    }
    capture->ErrorPath = capture->OutputPath + ".log";
    timespec realtime = {}, monotonic = {};
    clock_gettime(CLOCK_REALTIME, &realtime);
    clock_gettime(CLOCK_MONOTONIC, &monotonic);
    // The nanosecond difference may be negative and still adds up: 1000.2 s against 300.7 s is 700
    // s less 0.5 s, or 699.5 s. The offset is taken once, so a later step of the real-time clock
    // would shift MonotonicNs.
    capture->RealtimeMinusMonotonicNs =
        ((int64_t)realtime.tv_sec - (int64_t)monotonic.tv_sec) * 1000000000 + (realtime.tv_nsec - monotonic.tv_nsec);

    ChildOptions options;
    // The parser depends on several of these: -l flushes after each packet so that polling sees
    // it, occurrence=a prints every layer's value joined by commas for Numbers, and the tab
    // separator is what ParseLine splits at. Port 9 is in the filter for the markers.
    options.Command = {"tshark",
                       "-i",
                       "any",
                       "-n",
                       "-l",
                       "--enable-heuristic",
                       "acn",
                       "-o",
                       "acn.dmx_enable:TRUE",
                       "-f",
                       "udp port 5568 or udp port 6454 or udp port 9",
                       "-T",
                       "fields",
                       "-E",
                       "occurrence=a",
                       "-E",
                       "separator=/t"};
    // The order of the -e options is the order of the printed columns.
    for (const char* field : Fields)
    {
        options.Command.push_back("-e");
        options.Command.push_back(field);
    }
    options.OutputPath = capture->OutputPath;
    options.ErrorPath = capture->ErrorPath;
    if (!StartChild(&capture->Process, options, error)) return false;
    // tshark says so once its capture runs (about half a second): what is
    // sent from then on is captured.
    for (int waited = 0; ReadWholeTextFile(capture->ErrorPath).find("Capture started") == std::string::npos;
         waited += 5)
    {
        // On this failure the child and both files are left for StopWireCapture to clear up.
        if (waited >= 20000 || !ChildIsRunning(&capture->Process))
        {
            *error = "tshark did not start its capture; its log:\n" + ReadWholeTextFile(capture->ErrorPath);
            return false;
        }
        usleep(5000);
    }
    return true;
}

// While the capture runs, this is the call that brings Packets up to date, so it comes before
// E131Packets or ArtDmxPackets.
bool SyncWireCapture(WireCapture* capture, std::string* error)
{
    SendMarker(capture);
    if (WaitForMarker(capture, capture->LastMarkerSent, 10000)) return true;
    *error = "tshark did not print the marker within 10 s; its log:\n" + ReadWholeTextFile(capture->ErrorPath);
    return false;
}

void StopWireCapture(WireCapture* capture)
{
    // tshark ends its capture on SIGINT as on Ctrl-C, and removes its
    // temporary file; what it had not yet printed is lost (SyncWireCapture
    // first to have it).
    StopChild(&capture->Process, SIGINT);
    // Read after the child has stopped, when the file no longer grows, and before it is unlinked.
    ReadPackets(capture);
    if (!capture->OutputPath.empty())
    {
        unlink(capture->OutputPath.c_str());
        unlink(capture->ErrorPath.c_str());
    }
    // An empty path marks the files as gone, so a second stop does not unlink them again.
    capture->OutputPath.clear();
}

// Returns copies, which stay valid when a later sync makes Packets grow.
std::vector<WirePacket> E131Packets(const WireCapture& capture, int universe)
{
    std::vector<WirePacket> packets;
    for (const WirePacket& packet : capture.Packets)
    {
        if (packet.E131 && packet.Universe == universe) packets.push_back(packet);
    }
    return packets;
}

// Port-Address 0 is a valid one and stays distinct from an absent field, which is -1.
std::vector<WirePacket> ArtDmxPackets(const WireCapture& capture, int portAddress)
{
    std::vector<WirePacket> packets;
    for (const WirePacket& packet : capture.Packets)
    {
        if (packet.ArtDmx && packet.PortAddress == portAddress) packets.push_back(packet);
    }
    return packets;
}
