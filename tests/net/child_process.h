// The processes that the receiver tests start (ip, olad, the OLA reader,
// tshark): a command with its output in files, in a process group of its
// own, optionally as another user, ended by its own pid.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ChildProcess
{
    pid_t Pid;
    bool Exited;
    int ExitCode; // the exit status, or 128 + the signal that ended it
};

struct ChildOptions
{
    std::vector<std::string> Command; // the program (looked up in PATH) and its arguments
    std::string OutputPath;           // standard output goes here (appended); /dev/null when empty
    std::string ErrorPath;            // standard error; the output's file when empty
    std::string User;                 // run as this user and its groups; as we are when empty
};

// Starts the command; false, with the reason in *error, when it cannot.
bool StartChild(ChildProcess* child, const ChildOptions& options, std::string* error);
bool ChildIsRunning(ChildProcess* child);
// Sends `signal` to the child's group, waits up to `graceMilliseconds`, then
// kills it. Returns its exit code (see ChildProcess).
int StopChild(ChildProcess* child, int signal, int graceMilliseconds = 3000);
// Waits for the child to end by itself; false when it still runs after
// `timeoutMilliseconds`.
bool WaitForChild(ChildProcess* child, int timeoutMilliseconds);

// Runs a command to its end; true when it exits with 0. *output gets its
// standard output and error.
bool RunCommand(const std::vector<std::string>& command, std::string* output);

// A new empty file /tmp/lumarind-NAME-XXXXXX; "" when none can be made.
std::string MakeTemporaryFile(const char* name);
// A whole file, "" when it cannot be read.
std::string ReadWholeTextFile(const std::string& path);
