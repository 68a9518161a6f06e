// The POSIX datagram sender on real sockets, in a network namespace that the
// test makes for itself (only its loopback exists there): a name keeps every
// address it resolves to, datagrams arrive whole, unicast sockets are
// connected so that a refusal comes back, a multicast group needs a route,
// and a send never waits.
#include "platform/platform.h"
#include "tools/testing/private_network.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

// Tests build a DatagramDestination by host name or by raw group address, send a patterned packet
// through it and compare what a Listener on the same port reads back. The destination carries the
// socket from call to call: -1 before the first send, reused by later sends, and -1 again once
// closed. The macro comes first in a test and must expand in the test's own body, because
// GTEST_SKIP returns from the function it stands in.
#define ENTER_PRIVATE_NETWORK()                                                                                        \
    do                                                                                                                 \
    {                                                                                                                  \
        char why[256];                                                                                                 \
        if (!EnterPrivateNetwork(why, sizeof(why))) GTEST_SKIP() << why;                                               \
    } while (0)

// A receiving socket of the test's own, bound to `address`:`port`.
struct Listener
{
    int Fd = -1;
    ~Listener()
    {
        if (Fd >= 0) close(Fd);
    }
    // Gives false when either the socket or the bind fails; a failed socket call is noticed only
    // in the return line. Any family but AF_INET is treated as IPv6. Call it once per object,
    // since Fd is overwritten.
    bool Listen(int family, const char* address, u16 port)
    {
        Fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_storage where = {};
        socklen_t size = 0;
        if (family == AF_INET)
        {
            sockaddr_in* ipv4 = (sockaddr_in*)&where;
            ipv4->sin_family = AF_INET;
            ipv4->sin_port = htons(port);
            inet_pton(AF_INET, address, &ipv4->sin_addr);
            size = sizeof(*ipv4);
        }
        else
        {
            sockaddr_in6* ipv6 = (sockaddr_in6*)&where;
            ipv6->sin6_family = AF_INET6;
            ipv6->sin6_port = htons(port);
            inet_pton(AF_INET6, address, &ipv6->sin6_addr);
            size = sizeof(*ipv6);
        }
        // Two seconds at most, so that a lost datagram fails the comparison instead of hanging the
        // test.
        timeval wait = {2, 0};
        setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        return Fd >= 0 && bind(Fd, (sockaddr*)&where, size) == 0;
    }
    // Takes one datagram per call. The buffer exceeds the largest packet sent here (638 bytes), so
    // nothing is cut off. A timeout or error gives an empty vector, which equals no packet of
    // these tests.
    std::vector<u8> Receive()
    {
        u8 buffer[2048];
        ssize_t got = recv(Fd, buffer, sizeof(buffer), 0);
        return got < 0 ? std::vector<u8>() : std::vector<u8>(buffer, buffer + got);
    }
};

// Neighbouring bytes differ by 7 modulo 256, so shifted or missing data shows: seed 3 gives 3, 10,
// 17 and so on.
static std::vector<u8> Packet(u32 size, u8 seed)
{
    std::vector<u8> bytes(size);
    for (u32 i = 0; i < size; i += 1) bytes[i] = (u8)(seed + i * 7);
    return bytes;
}

static DatagramDestination Resolved(const char* host, u16 port)
{
    DatagramDestination destination;
    char problem[256] = "";
    s32 count = 0;
    EXPECT_EQ(
        ResolveDatagramHost(host, port, AddressFamilies_Any, false, &destination, 1, &count, problem, sizeof(problem)),
        ResolveResult_Resolved)
        << problem;
    EXPECT_EQ(count, 1);
    return destination;
}

// The hosts file of the test's own while it lasts (private_network.h).
struct PrivateHosts
{
    char Why[256] = "";
    bool Made;
    explicit PrivateHosts(const char* text) : Made(UsePrivateHostsFile(text, Why, sizeof(Why))) {}
    ~PrivateHosts() { EndPrivateHostsFile(); }
};

// The numeric addresses that getaddrinfo gives for `host`, in its order,
// each once.
static std::vector<std::string> ResolverOrder(const char* host)
{
    addrinfo hints = {};
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo* found = nullptr;
    std::vector<std::string> order;
    if (getaddrinfo(host, "5568", &hints, &found) != 0) return order;
    for (const addrinfo* a = found; a; a = a->ai_next)
    {
        char text[NI_MAXHOST];
        getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof(text), nullptr, 0, NI_NUMERICHOST);
        if (std::find(order.begin(), order.end(), text) == order.end()) order.push_back(text);
    }
    freeaddrinfo(found);
    return order;
}

static std::vector<std::string> Texts(const DatagramDestination* destinations, s32 count)
{
    std::vector<std::string> texts;
    for (s32 i = 0; i < count; i += 1) texts.push_back(destinations[i].Text);
    return texts;
}

// A name of several addresses keeps each of them once, in the resolver's
// order; for IPv4 only, its IPv4 ones; a host with no IPv4 address at all is
// told apart from one that does not resolve.
TEST(Datagrams, EveryAddressOfANameIsKeptInTheResolversOrder)
{
    ENTER_PRIVATE_NETWORK();
    PrivateHosts hosts("127.0.0.1 several.test\n::1 several.test\n192.0.2.9 several.test\n"
                       "127.0.0.1 several.test\n::1 only6.test\n");
    if (!hosts.Made) GTEST_SKIP() << hosts.Why;
    std::vector<std::string> order = ResolverOrder("several.test");
    ASSERT_EQ(order.size(), 3u) << "the hosts file of the test's own";
    std::vector<std::string> ipv4;
    for (const std::string& text : order)
        if (text.find(':') == std::string::npos) ipv4.push_back(text);

    DatagramDestination found[HostAddressCapacity];
    s32 count = 0;
    char problem[256] = "";
    ASSERT_EQ(ResolveDatagramHost("several.test", 5568, AddressFamilies_Any, false, found, HostAddressCapacity, &count,
                                  problem, sizeof(problem)),
              ResolveResult_Resolved)
        << problem;
    EXPECT_EQ(Texts(found, count), order);
    for (s32 i = 0; i < count; i += 1) EXPECT_EQ(found[i].Socket, -1);
    ASSERT_EQ(ResolveDatagramHost("several.test", 6454, AddressFamilies_Ipv4Only, true, found, HostAddressCapacity,
                                  &count, problem, sizeof(problem)),
              ResolveResult_Resolved);
    EXPECT_EQ(Texts(found, count), ipv4);
    EXPECT_TRUE(found[0].AllowBroadcast);
    ASSERT_EQ(ResolveDatagramHost("several.test", 5568, AddressFamilies_Any, false, found, 2, &count, problem,
                                  sizeof(problem)),
              ResolveResult_Resolved);
    EXPECT_EQ(Texts(found, count), std::vector<std::string>(order.begin(), order.begin() + 2)) << "the first two";

    for (const char* host : {"only6.test", "::1"})
    {
        SCOPED_TRACE(host);
        EXPECT_EQ(ResolveDatagramHost(host, 6454, AddressFamilies_Ipv4Only, true, found, HostAddressCapacity, &count,
                                      problem, sizeof(problem)),
                  ResolveResult_NotIpv4);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(ResolveDatagramHost(host, 5568, AddressFamilies_Any, false, found, HostAddressCapacity, &count,
                                      problem, sizeof(problem)),
                  ResolveResult_Resolved);
        EXPECT_EQ(Texts(found, count), std::vector<std::string>{"::1"});
    }
}

TEST(Datagrams, AUnicastDatagramArrivesWholeFromAConnectedNonBlockingSocket)
{
    ENTER_PRIVATE_NETWORK();
    struct Case
    {
        int Family;
        const char* Host;
        // The numeric address, used both to bind the listener and as the expected destination
        // text. For "localhost" it differs from Host.
        const char* Text;
    } cases[] = {{AF_INET, "127.0.0.1", "127.0.0.1"}, {AF_INET6, "::1", "::1"}, {AF_INET, "localhost", "127.0.0.1"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Host);
        Listener listener;
        ASSERT_TRUE(listener.Listen(c.Family, c.Text, 5568));
        DatagramDestination destination = Resolved(c.Host, 5568);
        EXPECT_STREQ(destination.Text, c.Text);
        EXPECT_EQ(destination.Socket, -1) << "no socket before the first send";
        std::vector<u8> packet = Packet(638, 3);
        s32 error = 0;
        ASSERT_EQ(SendDatagram(&destination, packet.data(), (u32)packet.size(), &error), DatagramResult_Sent)
            << strerror(error);
        EXPECT_EQ(listener.Receive(), packet);

        int fd = (int)destination.Socket;
        sockaddr_storage peer = {};
        socklen_t size = sizeof(peer);
        EXPECT_EQ(getpeername(fd, (sockaddr*)&peer, &size), 0) << "the socket is connected to its host";
        // O_NONBLOCK is a file status flag and FD_CLOEXEC a descriptor flag, hence two different
        // fcntl queries.
        EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
        CloseDatagramDestination(&destination);
        EXPECT_EQ(destination.Socket, -1);
    }
}

// Nothing listens: the kernel's port unreachable comes back on a connected
// socket as ECONNREFUSED on a later send, and the send after that works
// again. Neither waits.
TEST(Datagrams, ARefusalComesBackOnALaterSend)
{
    ENTER_PRIVATE_NETWORK();
    DatagramDestination destination = Resolved("127.0.0.1", 5568);
    std::vector<u8> packet = Packet(306, 1);
    std::vector<DatagramResult> results;
    s32 refused = 0;
    for (s32 i = 0; i < 6; i += 1)
    {
        s32 error = 0;
        results.push_back(SendDatagram(&destination, packet.data(), (u32)packet.size(), &error));
        if (results.back() == DatagramResult_Failed) refused += error == ECONNREFUSED;
    }
    EXPECT_EQ(results[0], DatagramResult_Sent);
    EXPECT_EQ(results[1], DatagramResult_Failed);
    EXPECT_EQ(refused, 3) << "every other send";
    EXPECT_TRUE(NetworkErrorIsRefusal(ECONNREFUSED));
    EXPECT_FALSE(NetworkErrorIsRefusal(ENETUNREACH));
    char words[128];
    DescribeNetworkError(ECONNREFUSED, words, sizeof(words));
    EXPECT_STREQ(words, strerror(ECONNREFUSED));
    CloseDatagramDestination(&destination);
}

// A group is sent to, not connected to: with no route to it the send fails
// (Network is unreachable); with one it reaches a member of the group.
TEST(Datagrams, AMulticastGroupIsReachedThroughItsRoute)
{
    ENTER_PRIVATE_NETWORK();
    const u8 group[4] = {239, 255, 0, 7};
    DatagramDestination destination;
    SetIpv4Destination(&destination, group, 5568);
    EXPECT_STREQ(destination.Text, "239.255.0.7");
    std::vector<u8> packet = Packet(180, 9);
    s32 error = 0;
    EXPECT_EQ(SendDatagram(&destination, packet.data(), (u32)packet.size(), &error), DatagramResult_Failed);
    EXPECT_EQ(error, ENETUNREACH);

    // The route is the test's own: the namespace lives as long as the
    // process, which may run the test again.
    ASSERT_TRUE(AddLoopbackMulticastRoute());
    struct RouteTakenAway
    {
        ~RouteTakenAway() { EXPECT_TRUE(RemoveLoopbackMulticastRoute()); }
    } takenAway;
    Listener member;
    ASSERT_TRUE(member.Listen(AF_INET, "0.0.0.0", 5568));
    ip_mreq join = {};
    inet_pton(AF_INET, "239.255.0.7", &join.imr_multiaddr);
    inet_pton(AF_INET, "127.0.0.1", &join.imr_interface);
    ASSERT_EQ(setsockopt(member.Fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof(join)), 0) << strerror(errno);
    ASSERT_EQ(SendDatagram(&destination, packet.data(), (u32)packet.size(), &error), DatagramResult_Sent)
        << strerror(error);
    EXPECT_EQ(member.Receive(), packet);
    sockaddr_storage peer = {};
    socklen_t size = sizeof(peer);
    EXPECT_NE(getpeername((int)destination.Socket, (sockaddr*)&peer, &size), 0) << "a group's socket is not connected";
    CloseDatagramDestination(&destination);
}

// A host that does not resolve is refused with the resolver's own words.
TEST(Datagrams, AHostThatDoesNotResolveIsRefusedInTheResolversWords)
{
    ENTER_PRIVATE_NETWORK();
    addrinfo hints = {};
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    int failure = getaddrinfo("no-such-host.invalid", "5568", &hints, &found);
    ASSERT_NE(failure, 0);
    DatagramDestination destination;
    char problem[256] = "";
    s32 count = -1;
    EXPECT_EQ(ResolveDatagramHost("no-such-host.invalid", 5568, AddressFamilies_Any, false, &destination, 1, &count,
                                  problem, sizeof(problem)),
              ResolveResult_Failed);
    EXPECT_EQ(count, 0);
    EXPECT_STREQ(problem, gai_strerror(failure));
}
