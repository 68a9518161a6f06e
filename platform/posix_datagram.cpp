// UDP datagrams out on POSIX sockets. Sockets are non-blocking: a send never
// waits. None is bound to a port of its own choice, none listens and none is
// read.
#include "platform/backend_calls.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static_assert(sizeof(sockaddr_in6) <= NetworkAddressCapacity, "a socket address fits its record");

//~ Destinations

// The record's address, copied to where the system's types may be read.
static sockaddr_storage AddressOf(const DatagramDestination* destination)
{
    sockaddr_storage address = {};
    memcpy(&address, destination->Address, destination->AddressSize);
    return address;
}

static void NameAddress(DatagramDestination* destination)
{
    // A numeric address (IPv6 with a scope name at most) fits the record.
    sockaddr_storage address = AddressOf(destination);
    if (getnameinfo((const sockaddr*)&address, destination->AddressSize, destination->Text, sizeof(destination->Text),
                    nullptr, 0, NI_NUMERICHOST) != 0)
        snprintf(destination->Text, sizeof(destination->Text), "?");
}

ResolveResult ResolveDatagramHost(const char* host, u16 port, AddressFamilies families, b32 allowBroadcast,
                                  DatagramDestination* destinations, s32 capacity, s32* count, char* problem,
                                  u32 problemSize)
{
    *count = 0;
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    char service[8];
    snprintf(service, sizeof(service), "%u", (unsigned)port);
    addrinfo* found = nullptr;
    int failed = getaddrinfo(host, service, &hints, &found);
    if (failed != 0)
    {
        snprintf(problem, problemSize, "%s", failed == EAI_SYSTEM ? strerror(errno) : gai_strerror(failed));
        return ResolveResult_Failed;
    }
    // The resolver's order is the system's preference (RFC 6724).
    b32 otherFamily = false;
    for (const addrinfo* address = found; address && *count < capacity; address = address->ai_next)
    {
        DatagramDestination* kept =
            KeepResolvedAddress(address->ai_addr, (u32)address->ai_addrlen, address->ai_family == AF_INET, families,
                                allowBroadcast, destinations, count, &otherFamily);
        if (kept) NameAddress(kept);
    }
    freeaddrinfo(found);
    return EndResolve(*count, otherFamily, problem, problemSize);
}

void SetIpv4Destination(DatagramDestination* destination, const u8* address, u16 port)
{
    ClearDatagramDestination(destination, false);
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
    if (address.ss_family == AF_INET) return IN_MULTICAST(ntohl(((const sockaddr_in*)&address)->sin_addr.s_addr));
    if (address.ss_family == AF_INET6) return IN6_IS_ADDR_MULTICAST(&((const sockaddr_in6*)&address)->sin6_addr);
    return false;
}

// The multicast groups share one socket of each address family for the
// whole run: a socket that is not connected takes a datagram to any group,
// and a large sculpture's thousands of universes would otherwise hold a
// socket each, past the usual limit of 1,024 open files.
static int GroupSockets[2] = {-1, -1}; // IPv4, IPv6

static int* GroupSocketOf(const sockaddr_storage& address) { return &GroupSockets[address.ss_family == AF_INET6]; }

// A non-blocking socket for the destination: connected unless it is a
// multicast group, whose socket is its family's shared one. False with errno
// when the system refuses any step.
static b32 OpenSocket(DatagramDestination* destination, const sockaddr_storage& address)
{
    if (IsMulticast(address))
    {
        int* shared = GroupSocketOf(address);
        if (*shared < 0) *shared = socket(address.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
        if (*shared < 0) return false;
        destination->Socket = *shared;
        return true;
    }
    int socketFd = socket(address.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (socketFd < 0) return false;
    int on = 1;
    b32 ready = !destination->AllowBroadcast || setsockopt(socketFd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) == 0;
    ready = ready && connect(socketFd, (const sockaddr*)&address, destination->AddressSize) == 0;
    if (!ready)
    {
        int error = errno;
        close(socketFd);
        errno = error;
        return false;
    }
    destination->Socket = socketFd;
    return true;
}

DatagramResult SendDatagram(DatagramDestination* destination, const u8* data, u32 size, s32* error)
{
    *error = 0;
    sockaddr_storage address = AddressOf(destination);
    if (destination->Socket < 0 && !OpenSocket(destination, address))
    {
        *error = errno;
        return DatagramResult_Failed;
    }
    int socketFd = (int)destination->Socket;
    ssize_t sent = IsMulticast(address) ? sendto(socketFd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL,
                                                 (const sockaddr*)&address, destination->AddressSize)
                                        : send(socketFd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent == (ssize_t)size) return DatagramResult_Sent;
    // A full send buffer (or queue) drops this datagram; the next one goes.
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS || errno == EINTR))
        return DatagramResult_Dropped;
    *error = sent < 0 ? errno : EMSGSIZE;
    return DatagramResult_Failed;
}

void CloseDatagramDestination(DatagramDestination* destination)
{
    // A group's socket is its family's, shared by every group: it stays.
    sockaddr_storage address = AddressOf(destination);
    if (destination->Socket >= 0 && !IsMulticast(address)) close((int)destination->Socket);
    destination->Socket = -1;
}

void DescribeNetworkError(s32 error, char* buffer, u32 bufferSize)
{
    snprintf(buffer, bufferSize, "%s", strerror(error));
}

b32 NetworkErrorIsRefusal(s32 error) { return error == ECONNREFUSED; }
