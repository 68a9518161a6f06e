// UDP datagrams out on Winsock 2 (ws2_32). Sockets are non-blocking
// (FIONBIO): a send never waits. None is bound to a port of its
// own choice, none listens and none is read. Winsock is started once, by the
// first call that needs it.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/win32_internal.h"

#include <stdio.h>
#include <string.h>

static_assert(sizeof(sockaddr_in6) <= NetworkAddressCapacity, "a socket address fits its record");

//~ Destinations

static b32 StartWinsock()
{
    static b32 started;
    static int failure;
    if (started) return failure == 0;
    started = true;
    WSADATA data = {};
    failure = WSAStartup(MAKEWORD(2, 2), &data);
    if (failure) WSASetLastError(failure);
    return failure == 0;
}

// The record's address, copied to where the system's types may be read.
static sockaddr_storage AddressOf(const DatagramDestination* destination)
{
    sockaddr_storage address = {};
    memcpy(&address, destination->Address, destination->AddressSize);
    return address;
}

static void NameAddress(DatagramDestination* destination)
{
    sockaddr_storage address = AddressOf(destination);
    if (getnameinfo((const sockaddr*)&address, (int)destination->AddressSize, destination->Text,
                    sizeof(destination->Text), nullptr, 0, NI_NUMERICHOST) != 0)
        snprintf(destination->Text, sizeof(destination->Text), "?");
}

ResolveResult ResolveDatagramHost(const char* host, u16 port, AddressFamilies families, b32 allowBroadcast,
                                  DatagramDestination* destinations, s32 capacity, s32* count, char* problem,
                                  u32 problemSize)
{
    *count = 0;
    if (!StartWinsock())
    {
        DescribeNetworkError(WSAGetLastError(), problem, problemSize);
        return ResolveResult_Failed;
    }
    // In wide characters, so that a name outside the ANSI code page is the
    // one looked up.
    wchar_t wideHost[1024];
    if (!WidenPath(host, wideHost, (int)ArrayCount(wideHost)))
    {
        DescribeNetworkError((s32)GetLastError(), problem, problemSize);
        return ResolveResult_Failed;
    }
    wchar_t service[8];
    _snwprintf(service, ArrayCount(service), L"%u", (unsigned)port);
    ADDRINFOW hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    ADDRINFOW* found = nullptr;
    int failed = GetAddrInfoW(wideHost, service, &hints, &found);
    if (failed != 0)
    {
        DescribeNetworkError(failed, problem, problemSize);
        return ResolveResult_Failed;
    }
    // The resolver's order is the system's preference (RFC 6724).
    b32 otherFamily = false;
    for (const ADDRINFOW* address = found; address && *count < capacity; address = address->ai_next)
    {
        DatagramDestination* kept =
            KeepResolvedAddress(address->ai_addr, (u32)address->ai_addrlen, address->ai_family == AF_INET, families,
                                allowBroadcast, destinations, count, &otherFamily);
        if (kept) NameAddress(kept);
    }
    FreeAddrInfoW(found);
    return EndResolve(*count, otherFamily, problem, problemSize);
}

void SetIpv4Destination(DatagramDestination* destination, const u8* address, u16 port)
{
    ClearDatagramDestination(destination, false);
    StartWinsock();
    sockaddr_in ipv4 = {};
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(port);
    memcpy(&ipv4.sin_addr, address, 4);
    memcpy(destination->Address, &ipv4, sizeof(ipv4));
    destination->AddressSize = sizeof(ipv4);
    NameAddress(destination);
}

static b32 IsMulticast(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET) return (ntohl(((const sockaddr_in*)&address)->sin_addr.s_addr) >> 28) == 0xE;
    if (address.ss_family == AF_INET6) return IN6_IS_ADDR_MULTICAST(&((const sockaddr_in6*)&address)->sin6_addr);
    return false;
}

// The multicast groups share one socket of each address family for the
// whole run: a socket that is not connected takes a datagram to any group,
// and a large sculpture's thousands of universes need no socket each.
static SOCKET GroupSockets[2] = {INVALID_SOCKET, INVALID_SOCKET}; // IPv4, IPv6

// A non-blocking socket; connected to `address` unless it is a multicast
// group. INVALID_SOCKET with the WSA error set when any step fails.
static SOCKET MakeSocket(const DatagramDestination* destination, const sockaddr_storage& address)
{
    SOCKET handle = WSASocketW(address.ss_family, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (handle == INVALID_SOCKET) return INVALID_SOCKET;
    u_long nonBlocking = 1;
    BOOL on = TRUE;
    b32 ready = ioctlsocket(handle, FIONBIO, &nonBlocking) == 0;
    ready = ready && (!destination->AllowBroadcast ||
                      setsockopt(handle, SOL_SOCKET, SO_BROADCAST, (const char*)&on, sizeof(on)) == 0);
    ready = ready &&
            (IsMulticast(address) || connect(handle, (const sockaddr*)&address, (int)destination->AddressSize) == 0);
    if (!ready)
    {
        int error = WSAGetLastError();
        closesocket(handle);
        WSASetLastError(error);
        return INVALID_SOCKET;
    }
    return handle;
}

// The destination's socket: its own, or for a multicast group its family's
// shared one. False with the WSA error set when any step fails.
static b32 OpenSocket(DatagramDestination* destination, const sockaddr_storage& address)
{
    if (!StartWinsock()) return false;
    if (!IsMulticast(address))
    {
        SOCKET handle = MakeSocket(destination, address);
        if (handle == INVALID_SOCKET) return false;
        destination->Socket = (intptr_t)handle;
        return true;
    }
    SOCKET* shared = &GroupSockets[address.ss_family == AF_INET6];
    if (*shared == INVALID_SOCKET) *shared = MakeSocket(destination, address);
    if (*shared == INVALID_SOCKET) return false;
    destination->Socket = (intptr_t)*shared;
    return true;
}

DatagramResult SendDatagram(DatagramDestination* destination, const u8* data, u32 size, s32* error)
{
    *error = 0;
    sockaddr_storage address = AddressOf(destination);
    if (destination->Socket == -1 && !OpenSocket(destination, address))
    {
        *error = WSAGetLastError();
        return DatagramResult_Failed;
    }
    SOCKET handle = (SOCKET)destination->Socket;
    int sent = IsMulticast(address) ? sendto(handle, (const char*)data, (int)size, 0, (const sockaddr*)&address,
                                             (int)destination->AddressSize)
                                    : send(handle, (const char*)data, (int)size, 0);
    if (sent == (int)size) return DatagramResult_Sent;
    int failure = sent == SOCKET_ERROR ? WSAGetLastError() : WSAEMSGSIZE;
    // A full send buffer drops this datagram; the next one goes. An ICMP
    // refusal of an earlier datagram comes back as WSAECONNRESET: a failure.
    if (failure == WSAEWOULDBLOCK || failure == WSAENOBUFS) return DatagramResult_Dropped;
    *error = failure;
    return DatagramResult_Failed;
}

void CloseDatagramDestination(DatagramDestination* destination)
{
    // A group's socket is its family's, shared by every group: it stays.
    sockaddr_storage address = AddressOf(destination);
    if (destination->Socket != -1 && !IsMulticast(address)) closesocket((SOCKET)destination->Socket);
    destination->Socket = -1;
}

// The titles of the Windows Sockets error codes, for a system whose message
// table has no text for one (Wine has none for most).
static const struct
{
    s32 Error;
    const char* Words;
} WinsockTitles[] = {
    {WSAEACCES, "Permission denied"},
    {WSAEMSGSIZE, "Message too long"},
    {WSAEAFNOSUPPORT, "Address family not supported by protocol family"},
    {WSAEADDRNOTAVAIL, "Cannot assign requested address"},
    {WSAENETDOWN, "Network is down"},
    {WSAENETUNREACH, "Network is unreachable"},
    {WSAENETRESET, "Network dropped connection on reset"},
    {WSAECONNRESET, "Connection reset by peer"},
    {WSAENOBUFS, "No buffer space available"},
    {WSAECONNREFUSED, "Connection refused"},
    {WSAEHOSTDOWN, "Host is down"},
    {WSAEHOSTUNREACH, "No route to host"},
    {WSAHOST_NOT_FOUND, "Host not found"},
    {WSATRY_AGAIN, "Nonauthoritative host not found"},
    {WSANO_RECOVERY, "This is a nonrecoverable error"},
    {WSANO_DATA, "Valid name, no data record of requested type"},
};

void DescribeNetworkError(s32 error, char* buffer, u32 bufferSize)
{
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, (DWORD)error, 0,
                                  buffer, bufferSize, nullptr);
    if (length > 0)
    {
        DescribeSystemError(error, buffer, bufferSize);
        return;
    }
    for (const auto& title : WinsockTitles)
    {
        if (title.Error != error) continue;
        snprintf(buffer, bufferSize, "%s", title.Words);
        return;
    }
    DescribeSystemError(error, buffer, bufferSize);
}

// Winsock reports the ICMP port unreachable of an earlier datagram on a
// connected UDP socket as WSAECONNRESET; WSAECONNREFUSED is its own word for
// the same, where a system uses it.
b32 NetworkErrorIsRefusal(s32 error) { return error == WSAECONNRESET || error == WSAECONNREFUSED; }
