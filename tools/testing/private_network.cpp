// The private network namespace: unshare(CLONE_NEWNET), the loopback brought
// up with SIOCSIFFLAGS and the multicast route added over rtnetlink; the
// private hosts file: unshare(CLONE_NEWNS) and a bind mount.
#include "tools/testing/private_network.h"

#include <arpa/inet.h>
#include <errno.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sched.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

// Gives a test process its own loopback-only network and its own /etc/hosts. EnterPrivateNetwork
// comes first: SetLoopbackUp and the two route functions act on whatever network namespace the
// caller is in at that moment. Each namespace is entered at most once per process, and a static
// state and reason keep the outcome for later calls. The hosts text, by contrast, can be replaced
// any number of times; HostsFilePath links UsePrivateHostsFile to EndPrivateHostsFile, which has
// to run at the end or the temporary file stays in /tmp.
bool SetLoopbackUp(bool up)
{
    int control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (control < 0) return false;
    ifreq request = {};
    snprintf(request.ifr_name, sizeof(request.ifr_name), "lo");
    // The current flags are read first because SIOCSIFFLAGS sets the whole word: only IFF_UP may
    // change.
    bool done = ioctl(control, SIOCGIFFLAGS, &request) == 0;
    if (up) request.ifr_flags = (short)(request.ifr_flags | IFF_UP);
    else request.ifr_flags = (short)(request.ifr_flags & ~IFF_UP);
    done = done && ioctl(control, SIOCSIFFLAGS, &request) == 0;
    close(control);
    return done;
}

bool EnterPrivateNetwork(char* why, int whySize)
{
    static int state; // 0 not tried, 1 entered, -1 failed
    static char reason[200];
    if (state == 0)
    {
        // Set before the attempt, so that either failure below leaves -1 and later calls repeat
        // the stored reason instead of trying again.
        state = -1;
        if (unshare(CLONE_NEWNET) != 0)
            snprintf(reason, sizeof(reason), "cannot make a network namespace of its own (unshare: %s)",
                     strerror(errno));
        else if (!SetLoopbackUp(true))
            snprintf(reason, sizeof(reason), "cannot bring up the loopback of its own network namespace");
        else state = 1;
    }
    snprintf(why, (size_t)whySize, "%s", state == 1 ? "" : reason);
    return state == 1;
}

// Appends one attribute at the message's aligned end and grows nlmsg_len over it, so the next call
// continues there. Nothing checks the room: the caller's buffer must hold every attribute. Here
// the length starts at 28 (16 + 12), and three attributes of 4 + 4 bytes take it to 52, using 24
// of the 64 bytes.
static void AddAttribute(nlmsghdr* message, unsigned short type, const void* data, unsigned short length)
{
    rtattr* attribute = (rtattr*)((char*)message + NLMSG_ALIGN(message->nlmsg_len));
    attribute->rta_type = type;
    attribute->rta_len = (unsigned short)RTA_LENGTH(length);
    memcpy(RTA_DATA(attribute), data, length);
    message->nlmsg_len = NLMSG_ALIGN(message->nlmsg_len) + RTA_ALIGN(attribute->rta_len);
}

// Adds (RTM_NEWROUTE) or deletes (RTM_DELROUTE) the route of 239.0.0.0/8 over
// the loopback, and waits for the kernel's answer.
static bool ChangeLoopbackMulticastRoute(unsigned short change)
{
    int link = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (link < 0) return false;
    struct
    {
        nlmsghdr Header;
        rtmsg Route;
        char Attributes[64];
    } request = {};
    request.Header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.Header.nlmsg_type = change;
    // Without NLM_F_ACK the kernel would stay silent on success and the recv below would wait
    // forever.
    request.Header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
    // With these flags, adding the route when it is already there replaces it rather than failing
    // with EEXIST.
    if (change == RTM_NEWROUTE) request.Header.nlmsg_flags |= NLM_F_CREATE | NLM_F_REPLACE;
    request.Route.rtm_family = AF_INET;
    request.Route.rtm_dst_len = 8;
    request.Route.rtm_table = RT_TABLE_MAIN;
    request.Route.rtm_protocol = RTPROT_BOOT;
    request.Route.rtm_scope = RT_SCOPE_LINK;
    request.Route.rtm_type = RTN_UNICAST;
    in_addr groups = {}, source = {};
    inet_pton(AF_INET, "239.0.0.0", &groups);
    inet_pton(AF_INET, "127.0.0.1", &source);
    int loopback = (int)if_nametoindex("lo");
    AddAttribute(&request.Header, RTA_DST, &groups, sizeof(groups));
    AddAttribute(&request.Header, RTA_OIF, &loopback, sizeof(loopback));
    AddAttribute(&request.Header, RTA_PREFSRC, &source, sizeof(source));

    sockaddr_nl kernel = {};
    kernel.nl_family = AF_NETLINK;
    // Sends only the filled part, nlmsg_len, not the whole struct with its unused attribute bytes.
    bool done = sendto(link, &request, request.Header.nlmsg_len, 0, (sockaddr*)&kernel, sizeof(kernel)) > 0;
    // The kernel's answer: an error message whose code is 0 on success.
    char answer[512];
    ssize_t got = done ? recv(link, answer, sizeof(answer), 0) : -1;
    const nlmsghdr* reply = (const nlmsghdr*)answer;
    // The length test comes first, so the buffer is looked at only when a full error message
    // arrived. The signed cast keeps a got of -1 below the limit.
    done = got >= (ssize_t)NLMSG_LENGTH(sizeof(nlmsgerr)) && reply->nlmsg_type == NLMSG_ERROR &&
           ((const nlmsgerr*)NLMSG_DATA(reply))->error == 0;
    close(link);
    return done;
}

bool AddLoopbackMulticastRoute() { return ChangeLoopbackMulticastRoute(RTM_NEWROUTE); }
bool RemoveLoopbackMulticastRoute() { return ChangeLoopbackMulticastRoute(RTM_DELROUTE); }

// Path of the file now bound over /etc/hosts; empty when there is none.
static char HostsFilePath[64];

bool UsePrivateHostsFile(const char* text, char* why, int whySize)
{
    static int state; // 0 not tried, 1 in a mount namespace of its own, -1 failed
    static char reason[200];
    if (state == 0)
    {
        state = -1;
        // Private first: a mount made under a shared / would reach the
        // machine's own namespace.
        if (unshare(CLONE_NEWNS) != 0)
            snprintf(reason, sizeof(reason), "cannot make a mount namespace of its own (unshare: %s)", strerror(errno));
        else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            snprintf(reason, sizeof(reason), "cannot make its mounts private (%s)", strerror(errno));
        else state = 1;
    }
    if (state != 1)
    {
        snprintf(why, (size_t)whySize, "%s", reason);
        return false;
    }
    // Undoes an earlier call first, so that mounts do not pile up and the old path is not lost
    // when the buffer is overwritten. If the new file then fails, the earlier text is gone too.
    EndPrivateHostsFile();
    // mkstemp writes the chosen name into this buffer, so the template is set afresh on each call.
    snprintf(HostsFilePath, sizeof(HostsFilePath), "/tmp/lumarind-hosts-XXXXXX");
    int file = mkstemp(HostsFilePath);
    size_t length = strlen(text);
    // A short write counts as a failure: a cut-off hosts file would lack names.
    bool written = file >= 0 && write(file, text, length) == (ssize_t)length;
    if (file >= 0) close(file);
    if (!written || mount(HostsFilePath, "/etc/hosts", nullptr, MS_BIND, nullptr) != 0)
    {
        snprintf(why, (size_t)whySize, "cannot put a hosts file of its own over /etc/hosts (%s)", strerror(errno));
        if (file >= 0) unlink(HostsFilePath);
        HostsFilePath[0] = 0;
        return false;
    }
    snprintf(why, (size_t)whySize, "%s", "");
    return true;
}

void EndPrivateHostsFile()
{
    if (!HostsFilePath[0]) return;
    // MNT_DETACH takes the mount out of sight at once, even while some process still has the file
    // open, where a plain unmount would fail as busy.
    umount2("/etc/hosts", MNT_DETACH);
    unlink(HostsFilePath);
    // Marks that nothing is mounted, so that a second call does not unmount anything else.
    HostsFilePath[0] = 0;
}
