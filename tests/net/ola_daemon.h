// OLA's daemon as a receiver of the program's packets: olad run as its own
// user (it refuses root) in the test's namespace, with every plugin but the
// ones asked for switched off (a plugin without a config file runs with its
// defaults, and some bind the first interface they find), its ports patched
// before the start, and no HTTP server. It sends nothing itself: the
// plugins get input ports only.
#pragma once

#include "tests/net/child_process.h"

#include <string>
#include <vector>

struct OlaSetup
{
    // E1.31 (on ReceiverAddress, so the receiver link must exist) and
    // Art-Net (on 127.0.0.1; Port-Addresses 0 to 15, net and subnet 0)
    // universes to receive; each is patched to the OLA universe of the same
    // number.
    std::vector<int> E131Universes;
    std::vector<int> ArtNetUniverses;
};

struct OlaDaemon
{
    ChildProcess Process;
    std::string Folder; // its config folder, owned by the olad user; the log is olad.log in it
};

// Starts olad and waits until its RPC port answers. False, with the reason
// and olad's log, when it does not.
bool StartOlaDaemon(OlaDaemon* daemon, const OlaSetup& setup, std::string* error);
void StopOlaDaemon(OlaDaemon* daemon);
std::string OlaLog(const OlaDaemon& daemon);
