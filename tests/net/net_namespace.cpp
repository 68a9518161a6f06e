// The test's own network namespace, set up with iproute2.
#include "tests/net/net_namespace.h"

#include "tests/net/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <string.h>
#include <unistd.h>

// Runs `ip` with the arguments and waits for it to end; *error is written on failure only, as the
// command line followed by what the command printed, such as "ip link set lo up: ...".
static bool Ip(const std::vector<std::string>& arguments, std::string* error)
{
    std::vector<std::string> command = {"ip"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::string output;
    if (RunCommand(command, &output)) return true;
    std::string line;
    for (const std::string& word : command) line += (line.empty() ? "" : " ") + word;
    *error = line + ": " + output;
    return false;
}

bool EnterOwnNetworkNamespace(std::string* reason)
{
    // unshare moves the calling thread only, and threads and children inherit the namespace when
    // they are created, so this has to come before they start.
    if (unshare(CLONE_NEWNET) != 0)
    {
        *reason = std::string("cannot make a network namespace of its own (unshare: ") + strerror(errno) +
                  "); the receiver tests need root or CAP_SYS_ADMIN";
        return false;
    }
    // Loopback is down in a new namespace.
    return SetLinkUp("lo", true, reason);
}

static bool WriteSysctl(const char* path, const char* value, std::string* error)
{
    // /proc/sys/net belongs to the namespace of the process that opens it.
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    // A failed open skips the write, and a short write counts as failure.
    bool written = fd >= 0 && write(fd, value, strlen(value)) == (ssize_t)strlen(value);
    if (fd >= 0) close(fd);
    if (!written) *error = std::string("cannot write ") + path + ": " + strerror(errno);
    return written;
}

bool AddReceiverLink(std::string* error)
{
    // The link must exist before it can take an address or has a conf directory; the first step
    // that fails ends the chain and leaves its reason in *error.
    return Ip({"link", "add", ReceiverLinkName, "type", "veth", "peer", "name", ReceiverLinkPeer}, error) &&
           Ip({"address", "add", ReceiverAddress "/32", "dev", ReceiverLinkName}, error) &&
           WriteSysctl("/proc/sys/net/ipv4/conf/" ReceiverLinkName "/route_localnet", "1", error) &&
           SetLinkUp(ReceiverLinkPeer, true, error) && SetLinkUp(ReceiverLinkName, true, error);
}

bool AddMulticastRoute(std::string* error)
{
    // The kernel accepts this route only while lr0 is up and holds the source address, so
    // AddReceiverLink comes first.
    return Ip({"route", "add", "239.0.0.0/8", "dev", ReceiverLinkName, "src", ReceiverAddress}, error);
}

bool AddReceiverIpv6Address(std::string* error)
{
    return Ip({"-6", "address", "add", ReceiverIpv6Address "/128", "dev", ReceiverLinkName, "nodad"}, error);
}

bool SetLinkUp(const char* name, bool up, std::string* error)
{
    // Taking a link down also drops the IPv4 routes over it, and bringing it up again does not
    // restore the one from AddMulticastRoute.
    return Ip({"link", "set", name, up ? "up" : "down"}, error);
}
