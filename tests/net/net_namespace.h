// A network namespace of the test's own, and the links its receivers need.
//
// Every test that sends enters a namespace of its own first, so that what it
// and its children (the X server, the program, Wine's server, olad, tshark)
// send stays inside: loopback up, and for E1.31 a veth pair whose end
// "lr0" holds 127.0.0.2/32 with route_localnet, because OLA's E1.31 plugin
// binds an interface with an IPv4 address and loopback does not serve. The
// multicast groups 239.0.0.0/8 are routed over it with source 127.0.0.2.
#pragma once

#include <string>

#define ReceiverLinkName "lr0"
#define ReceiverLinkPeer "lr1"
#define ReceiverAddress "127.0.0.2"
#define ReceiverIpv6Address "fd00::2" // a unique local address, for IPv6 multicast over lr0

// Moves this process (and what it starts from now on) into a new network
// namespace with loopback up. False, with the reason, when it cannot: then
// the test is to be skipped, saying why.
bool EnterOwnNetworkNamespace(std::string* reason);

// The veth pair with ReceiverAddress on lr0, both ends up.
bool AddReceiverLink(std::string* error);
// The route of 239.0.0.0/8 over lr0, source ReceiverAddress.
bool AddMulticastRoute(std::string* error);
// ReceiverIpv6Address on lr0, usable at once (no duplicate address
// detection), so that IPv6 multicast has a source and a link: the loopback
// carries none.
bool AddReceiverIpv6Address(std::string* error);
// Takes a link down or brings it up ("lo", "lr0").
bool SetLinkUp(const char* name, bool up, std::string* error);
