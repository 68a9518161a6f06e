// Child processes of the receiver tests.
#include "tests/net/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts commands with fork and exec, sends their output to files and follows them until they end.
// The waiting and stopping functions learn of the end through Reap, which stores the exit code in
// the ChildProcess, because a pid can be waited for only once. After that the stored result
// answers and the pid is left alone, as the system may give it to another process. RunCommand
// strings the steps together: temporary file, start, wait, read, delete.
static bool Reap(ChildProcess* child, bool block)
{
    if (child->Exited) return true;
    // A child that was not started has pid 0, and waitpid would take 0 to mean any child in the
    // caller's group.
    if (child->Pid <= 0) return false;
    int status = 0;
    pid_t got;
    do
    {
        got = waitpid(child->Pid, &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    // With WNOHANG a running child yields 0, which ends here as well as an error does.
    if (got != child->Pid) return false;
    child->Exited = true;
    // A child ended by SIGKILL, signal 9, gets 137.
    child->ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

static int OpenOutput(const std::string& path)
{
    return open(path.empty() ? "/dev/null" : path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

bool StartChild(ChildProcess* child, const ChildOptions& options, std::string* error)
{
    *child = ChildProcess{};
    if (options.Command.empty())
    {
        *error = "no command";
        return false;
    }
    // What the child needs is prepared before the fork: after it only
    // async-signal-safe calls are made.
    std::vector<char*> argv;
    // The pointers lead into options.Command, which must stay unchanged until the fork. execvp
    // does not write to the words, so the cast is harmless.
    for (const std::string& word : options.Command) argv.push_back((char*)word.c_str());
    argv.push_back(nullptr);
    uid_t uid = 0;
    gid_t gid = 0;
    gid_t groups[64];
    int groupCount = 0;
    if (!options.User.empty())
    {
        passwd* user = getpwnam(options.User.c_str());
        if (!user)
        {
            *error = "no user " + options.User;
            return false;
        }
        uid = user->pw_uid;
        gid = user->pw_gid;
        groupCount = 64;
        if (getgrouplist(options.User.c_str(), gid, groups, &groupCount) < 0) groupCount = 0;
    }
    int output = OpenOutput(options.OutputPath);
    // Without an error path both streams share one descriptor, which is why the closing code below
    // compares the two before closing the second.
    int errors = options.ErrorPath.empty() ? output : OpenOutput(options.ErrorPath);
    if (output < 0 || errors < 0)
    {
        *error = "cannot open the output files: " + std::string(strerror(errno));
        if (output >= 0) close(output);
        if (errors >= 0 && errors != output) close(errors);
        return false;
    }
    int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0)
    {
        // Parent and child both set the group, so it exists whichever of them runs first, and
        // StopChild can signal it at once.
        setpgid(0, 0);
        // Nothing that a test starts may outlive it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent ended before prctl ran, no death signal would come, so a changed parent
        // pid is checked for.
        if (getppid() != parent) _exit(126);
        // The copies made by dup2 do not inherit O_CLOEXEC, so they survive the exec while the
        // originals close.
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(errors, STDERR_FILENO);
        // The user is changed last: once root is given up, setgroups and setgid would be refused.
        if (!options.User.empty() &&
            (setgroups((size_t)groupCount, groups) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
        {
            dprintf(STDERR_FILENO, "cannot become %s: %s\n", options.User.c_str(), strerror(errno));
            _exit(126);
        }
        execvp(argv[0], argv.data());
        dprintf(STDERR_FILENO, "cannot run %s: %s\n", argv[0], strerror(errno));
        // execvp returns only on failure. StartChild still returns true in the parent, and the
        // failure shows as exit code 127 with its message in the error output. _exit keeps stdio
        // buffers copied by the fork from being flushed twice.
        _exit(127);
    }
    // The close calls may overwrite errno before the fork's result is reported.
    int forkError = errno;
    close(input);
    close(output);
    if (errors != output) close(errors);
    if (pid < 0)
    {
        *error = "cannot fork: " + std::string(strerror(forkError));
        return false;
    }
    setpgid(pid, pid);
    child->Pid = pid;
    return true;
}

// Asking also reaps an ended child, so ExitCode is valid once this turns false for a started
// child.
bool ChildIsRunning(ChildProcess* child) { return child->Pid > 0 && !Reap(child, false); }

bool WaitForChild(ChildProcess* child, int timeoutMilliseconds)
{
    // The child is polled before the limit is tested, so a timeout of 0 still checks once. Only
    // the 5 ms sleeps are counted, so the real wait can be somewhat longer.
    for (int waited = 0; !Reap(child, false); waited += 5)
    {
        if (child->Pid <= 0 || waited >= timeoutMilliseconds) return false;
        usleep(5000);
    }
    return true;
}

int StopChild(ChildProcess* child, int signal, int graceMilliseconds)
{
    if (child->Pid <= 0) return -1;
    if (!Reap(child, false))
    {
        // The negative pid reaches the whole group, including processes the child started. The
        // second call reaches the child even if its group could not be made.
        kill(-child->Pid, signal);
        kill(child->Pid, signal);
        if (!WaitForChild(child, graceMilliseconds))
        {
            kill(-child->Pid, SIGKILL);
            kill(child->Pid, SIGKILL);
            Reap(child, true);
        }
    }
    return child->ExitCode;
}

std::string MakeTemporaryFile(const char* name)
{
    std::string path = std::string("/tmp/lumarind-") + name + "-XXXXXX";
    // mkstemp replaces the X characters in place, so it needs the string's own buffer.
    int fd = mkstemp(path.data());
    if (fd < 0) return "";
    close(fd);
    return path;
}

bool RunCommand(const std::vector<std::string>& command, std::string* output)
{
    std::string path = MakeTemporaryFile("command");
    if (path.empty())
    {
        *output = "cannot make a temporary file";
        return false;
    }
    ChildOptions options;
    options.Command = command;
    options.OutputPath = path;
    ChildProcess child;
    std::string error;
    bool started = StartChild(&child, options, &error);
    bool ended = started && WaitForChild(&child, 20000);
    if (started && !ended) StopChild(&child, SIGKILL);
    *output = started ? ReadWholeTextFile(path) : error;
    unlink(path.c_str());
    return ended && child.ExitCode == 0;
}

std::string ReadWholeTextFile(const std::string& path)
{
    std::string text;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return text;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, got);
    fclose(file);
    return text;
}
