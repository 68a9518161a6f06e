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

b32 ResolveDatagramHost(const char* host, u16 port, b32 allowBroadcast, DatagramDestination* destination, char* problem,
                        u32 problemSize)
{
    memset(destination, 0, sizeof(*destination));
    destination->Socket = -1;
    destination->AllowBroadcast = allowBroadcast;
    if (!StartWinsock())
    {
        DescribeNetworkError(WSAGetLastError(), problem, problemSize);
        return false;
    }
    // In wide characters, so that a name outside the ANSI code page is the
    // one looked up.
    wchar_t wideHost[1024];
    if (!WidenPath(host, wideHost, (int)ArrayCount(wideHost)))
    {
        DescribeNetworkError((s32)GetLastError(), problem, problemSize);
        return false;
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
        return false;
    }
    b32 fits = found->ai_addrlen <= NetworkAddressCapacity;
    if (fits)
    {
        memcpy(destination->Address, found->ai_addr, found->ai_addrlen);
        destination->AddressSize = (u32)found->ai_addrlen;
        NameAddress(destination);
    }
    FreeAddrInfoW(found);
    if (!fits) snprintf(problem, problemSize, "an address of a kind this program cannot send to");
    return fits;
}

void SetIpv4Destination(DatagramDestination* destination, const u8* address, u16 port)
{
    memset(destination, 0, sizeof(*destination));
    destination->Socket = -1;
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

// A non-blocking socket for the destination: connected unless it is a
// multicast group. False with the WSA error set when any step fails.
static b32 OpenSocket(DatagramDestination* destination, const sockaddr_storage& address)
{
    if (!StartWinsock()) return false;
    SOCKET handle = WSASocketW(address.ss_family, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (handle == INVALID_SOCKET) return false;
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
        return false;
    }
    destination->Socket = (intptr_t)handle;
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
    if (destination->Socket != -1) closesocket((SOCKET)destination->Socket);
    destination->Socket = -1;
}

void DescribeNetworkError(s32 error, char* buffer, u32 bufferSize) { DescribeSystemError(error, buffer, bufferSize); }
