// olad in the test's namespace, configured through its config folder.
#include "tests/net/ola_daemon.h"

#include "tests/net/net_namespace.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

// Runs olad from a throwaway config folder. Starting writes a config file for each listed plugin,
// patches the requested universes to input ports, hands the folder to the olad user and then polls
// the RPC port until it accepts a connection. Later failures leave the folder, and perhaps the
// process, recorded in the OlaDaemon, so StopOlaDaemon has to be called after a false result too.
// Stopping deletes the log along with the folder.
#define OlaUser "olad"
enum
{
    OlaRpcPort = 9010,
    OlaE131Plugin = 11, // the plugin ids that ola-port.conf names ports by
    OlaArtNetPlugin = 2,
};

// Every plugin of OLA 0.10 (the names of their config files).
static const char* const OlaPlugins[] = {
    "artnet",  "dummy",   "e131",    "espnet",           "ftdidmx", "gpio",     "karate",
    "kinet",   "milinst", "opendmx", "openpixelcontrol", "osc",     "pathport", "renard",
    "sandnet", "shownet", "spi",     "stageprofi",       "uartdmx", "usbdmx",   "usbserial",
};

static bool WriteConfig(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first in the condition, so the file is closed even after a short write.
    // Buffered data may fail only at this point, hence its result counts.
    return fclose(file) == 0 && written;
}

static bool RpcPortAnswers()
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(OlaRpcPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // An accepted connection is proof enough that olad listens. It is closed again without sending
    // a request.
    bool answered = connect(fd, (sockaddr*)&address, sizeof(address)) == 0;
    close(fd);
    return answered;
}

bool StartOlaDaemon(OlaDaemon* daemon, const OlaSetup& setup, std::string* error)
{
    *daemon = OlaDaemon{};
    passwd* user = getpwnam(OlaUser);
    if (!user)
    {
        *error = "no user " OlaUser " (it comes with the package ola)";
        return false;
    }
    // mkdtemp fills in the X characters in place, so this has to be a writable array.
    char folder[] = "/tmp/lumarind-olad-XXXXXX";
    if (!mkdtemp(folder))
    {
        *error = std::string("cannot make a config folder: ") + strerror(errno);
        return false;
    }
    daemon->Folder = folder;

    bool written = true;
    for (const char* plugin : OlaPlugins)
    {
        // A plugin stays disabled unless it is one of the two below and has universes to receive.
        std::string text = "enabled = false\n";
        if (strcmp(plugin, "e131") == 0 && !setup.E131Universes.empty())
        {
            // The port count follows the list: two universes give input_ports = 2, matching the
            // ports 0 and 1 patched below.
            text = "enabled = true\nip = " ReceiverAddress "\ninput_ports = " +
                   std::to_string(setup.E131Universes.size()) + "\noutput_ports = 0\nignore_preview = true\n";
        }
        if (strcmp(plugin, "artnet") == 0 && !setup.ArtNetUniverses.empty())
        {
            text = "enabled = true\nip = 127.0.0.1\nuse_loopback = true\nnet = 0\nsubnet = 0\noutput_ports = 0\n";
        }
        written = written && WriteConfig(daemon->Folder + "/ola-" + plugin + ".conf", text);
    }
    // Input port k of a plugin's first device feeds the OLA universe of the
    // same number as the network universe it listens to.
    std::string ports;
    for (size_t k = 0; k < setup.E131Universes.size(); k += 1)
    {
        ports += std::to_string(OlaE131Plugin) + "-1-I-" + std::to_string(k) + " = " +
                 std::to_string(setup.E131Universes[k]) + "\n";
    }
    for (size_t k = 0; k < setup.ArtNetUniverses.size(); k += 1)
    {
        ports += std::to_string(OlaArtNetPlugin) + "-1-I-" + std::to_string(k) + " = " +
                 std::to_string(setup.ArtNetUniverses[k]) + "\n";
    }
    written = written && WriteConfig(daemon->Folder + "/ola-port.conf", ports);
    std::error_code ignored;
    // The files belong to the user running the test. The loop comes after the last config file is
    // written, so ola-port.conf changes owner too.
    for (const auto& entry : std::filesystem::directory_iterator(daemon->Folder, ignored))
    {
        written = written && chown(entry.path().c_str(), user->pw_uid, user->pw_gid) == 0;
    }
    // mkdtemp makes the folder accessible to its owner alone, so olad could not enter it without
    // this change.
    written = written && chown(folder, user->pw_uid, user->pw_gid) == 0;
    if (!written)
    {
        *error = "cannot write olad's config in " + daemon->Folder + ": " + strerror(errno);
        return false;
    }

    ChildOptions options;
    options.Command = {"olad", "-l", "3", "--no-http", "--no-register-with-dns-sd", "-c", daemon->Folder};
    // StartChild opens the log before it switches user, so olad itself needs no right to create
    // it.
    options.OutputPath = daemon->Folder + "/olad.log";
    options.User = OlaUser;
    if (!StartChild(&daemon->Process, options, error)) return false;
    for (int waited = 0; !RpcPortAnswers(); waited += 5)
    {
        // A daemon that has ended is noticed at once instead of after the full 10 seconds. On a
        // timeout it is still running, and the reported exit code is the initial 0.
        if (!ChildIsRunning(&daemon->Process) || waited >= 10000)
        {
            *error = "olad did not answer on its RPC port (exit code " + std::to_string(daemon->Process.ExitCode) +
                     "); its log:\n" + OlaLog(*daemon);
            return false;
        }
        usleep(5000);
    }
    return true;
}

void StopOlaDaemon(OlaDaemon* daemon)
{
    // olad is stopped before its folder is removed, so it cannot write there during the deletion.
    // After a start that failed early, pid 0 and an empty Folder make both steps do nothing.
    StopChild(&daemon->Process, SIGTERM);
    if (!daemon->Folder.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(daemon->Folder, ignored);
    }
    *daemon = OlaDaemon{};
}

// The log is read afresh on each call, so it can be used while olad runs, but gives an empty
// string after StopOlaDaemon.
std::string OlaLog(const OlaDaemon& daemon) { return ReadWholeTextFile(daemon.Folder + "/olad.log"); }
