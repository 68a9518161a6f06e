// The real program's command line, as a table of bad inputs: each is one line
// on standard error that names the option and the reason, then the line that
// points to --help, exit code 2 and no window: the private X server on which
// the program runs sees no window shown at all. --help and --version print on
// standard output and exit 0, also without a window. The program runs in a
// network namespace of the test's own, so that nothing it might send leaves it.
#include "tests/e2e/e2e_support.h"
#include "tests/support/test_file.h"
#include "tools/testing/private_network.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

// Last: its macros (None, Bool) would rename GoogleTest's own names.
#include <X11/Xlib.h>

extern char** environ;

struct ProgramResult
{
    bool Ended;
    int ExitCode;
    std::string Output;
    std::string Errors;
    // Top-level windows the X server saw shown meanwhile. Shown, not made:
    // under Wine the launcher's readiness probe and Wine's own desktop make
    // hidden windows of their own.
    int WindowsShown;
};

static std::string ReadMemoryFile(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t got;
    for (off_t at = 0; (got = pread(fd, buffer, sizeof(buffer), at)) > 0; at += got) text.append(buffer, (size_t)got);
    // The Windows C runtime ends its lines with "\r\n".
    std::string lines;
    for (size_t i = 0; i < text.size(); i += 1)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines.push_back(text[i]);
    return lines;
}

class CommandLineRun : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char why[256];
        if (!EnterPrivateNetwork(why, sizeof(why))) GTEST_SKIP() << why;
        ASSERT_TRUE(LoadE2eProgram(&Program));
        ASSERT_TRUE(StartPrivateXvfb(&Server));
        Display = XOpenDisplay(Server.Display);
        ASSERT_NE(Display, nullptr);
    }

    void TearDown() override
    {
        if (Display) XCloseDisplay(Display);
        if (Server.Pid > 0) StopPrivateXvfb(&Server);
    }

    // Counts the windows the server has shown since the last look.
    void CountWindows(ProgramResult* result)
    {
        XSync(Display, False);
        while (XPending(Display))
        {
            XEvent event;
            XNextEvent(Display, &event);
            result->WindowsShown += event.type == MapNotify;
        }
    }

    // Runs the program (behind its launcher, if any) with `arguments` and
    // waits for it to end, or with `untilAWindow` for its first window, when
    // it is ended.
    ProgramResult Run(const std::vector<std::string>& arguments, bool untilAWindow = false)
    {
        ProgramResult result = {};
        // Every window the server shows from now on is reported to us.
        XSelectInput(Display, DefaultRootWindow(Display), SubstructureNotifyMask);
        XSync(Display, True);

        std::vector<std::string> words;
        for (int i = 0; i < Program.LauncherCount; i += 1) words.push_back(Program.Launcher[i]);
        words.push_back(Program.Program);
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);

        int output = memfd_create("lumarind-stdout", MFD_CLOEXEC);
        int errors = memfd_create("lumarind-stderr", MFD_CLOEXEC);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
        pid_t pid = 0;
        int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0) << argv[0] << ": " << strerror(spawned);
        // A deadline for a program that never ends, not a measure: a fresh
        // Wine takes some seconds to start.
        for (int waited = 0; spawned == 0 && waited < Program.TimeoutMilliseconds; waited += 10)
        {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
            {
                result.Ended = true;
                result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            CountWindows(&result);
            if (untilAWindow && result.WindowsShown > 0) break;
            timespec tick = {0, 10 * 1000 * 1000};
            nanosleep(&tick, nullptr);
        }
        if (spawned == 0 && !result.Ended)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        result.Output = ReadMemoryFile(output);
        result.Errors = ReadMemoryFile(errors);
        close(output);
        close(errors);
        CountWindows(&result);
        return result;
    }

    // Runs a command line that must be refused: the program ends with exit
    // code 2 before any window, and writes nothing to standard output.
    ProgramResult RunRefused(const std::vector<std::string>& arguments)
    {
        std::string command;
        for (const std::string& word : arguments)
        {
            command.append(" ").append(word, 0, 40);
            if (word.size() > 40) command.append("...");
        }
        SCOPED_TRACE("lumarind" + command);
        ProgramResult result = Run(arguments);
        EXPECT_TRUE(result.Ended) << "the program did not end";
        EXPECT_EQ(result.ExitCode, 2);
        EXPECT_EQ(result.Output, "");
        EXPECT_EQ(result.WindowsShown, 0);
        return result;
    }

    void ExpectRefused(const std::vector<std::string>& arguments, const std::string& line,
                       const std::string& host = "");

    E2eProgram Program;
    PrivateXvfb Server = {};
    ::Display* Display = nullptr;
};

static const char TryHelp[] = "Try 'lumarind --help' for more information.\n";

// The resolver's words for a name that does not resolve, as this machine's
// resolver gives them (a Windows build under Wine has words of its own).
static std::string ResolverWords(const char* host)
{
    addrinfo hints = {};
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    int failure = getaddrinfo(host, "5568", &hints, &found);
    if (failure == 0) freeaddrinfo(found);
    return failure == 0 ? "(it resolves)" : gai_strerror(failure);
}

// The program refuses `arguments`: exit code 2, no window, nothing on
// standard output, and on standard error `line` and the line that points to
// --help. A line about a host that does not resolve ends in the resolver's
// own words, which `line` leaves out: this machine's, or under a launcher
// (Wine) any words at all. `host` is the host as given, when `line` names it
// shortened.
void CommandLineRun::ExpectRefused(const std::vector<std::string>& arguments, const std::string& line,
                                   const std::string& host)
{
    SCOPED_TRACE(line);
    ProgramResult result = RunRefused(arguments);
    if (!result.Ended) return;
    std::string expected = line + "\n" + TryHelp;
    size_t resolving = line.find("cannot resolve '");
    if (resolving != std::string::npos)
    {
        size_t end = result.Errors.find('\n');
        ASSERT_NE(end, std::string::npos) << result.Errors;
        ASSERT_LE(line.size(), end) << result.Errors;
        std::string words = result.Errors.substr(line.size(), end - line.size());
        EXPECT_FALSE(words.empty());
        if (Program.LauncherCount == 0)
        {
            size_t hostStart = resolving + 16;
            std::string named = line.substr(hostStart, line.find('\'', hostStart) - hostStart);
            EXPECT_EQ(words, ResolverWords(host.empty() ? named.c_str() : host.c_str()));
        }
        expected = line + words + "\n" + TryHelp;
    }
    EXPECT_EQ(result.Errors, expected);
}

TEST_F(CommandLineRun, EveryBadInputIsOneLineExitCode2AndNoWindow)
{
    struct Case
    {
        std::vector<std::string> Arguments;
        std::string Line; // the first line, without its line end; a host's line ends in the resolver's words
    } cases[] = {
        // Unknown options and stray arguments.
        {{"--bogus"}, "lumarind: unrecognized option '--bogus'"},
        {{"--sacn=127.0.0.1", "--frobnicate=3"}, "lumarind: unrecognized option '--frobnicate=3'"},
        {{"-x"}, "lumarind: invalid option -- 'x'"},
        {{"stray"}, "lumarind: unexpected argument 'stray'"},
        {{"--artnet=127.0.0.1", "stray"}, "lumarind: unexpected argument 'stray'"},
        {{"--sacn", "127.0.0.1"}, "lumarind: unexpected argument '127.0.0.1' (a host is given as --sacn=127.0.0.1)"},
        // Missing values and values where none belongs.
        {{"--artnet"}, "lumarind: option '--artnet' requires an argument"},
        {{"--sacn", "--universe"}, "lumarind: option '--universe' requires an argument"},
        {{"--version=2"}, "lumarind: option '--version' doesn't allow an argument"},
        {{"--sacn="}, "lumarind: option '--sacn': the host is empty"},
        {{"--artnet="}, "lumarind: option '--artnet': the host is empty"},
        // Malformed universes and universes out of range.
        {{"--universe=abc", "--sacn"}, "lumarind: option '--universe': 'abc' is not a number"},
        {{"--universe=-1", "--sacn"}, "lumarind: option '--universe': '-1' is not a number"},
        {{"--universe=", "--sacn"}, "lumarind: option '--universe': '' is not a number"},
        {{"--universe=0", "--sacn"}, "lumarind: option '--universe': 0 is out of range for '--sacn' (1 to 63999)"},
        {{"--universe=64000", "--sacn=127.0.0.1"},
         "lumarind: option '--universe': 64000 is out of range for '--sacn' (1 to 63999)"},
        {{"--universe=99999999999999", "--sacn"},
         "lumarind: option '--universe': 99999999999999 is out of range for '--sacn' (1 to 63999)"},
        {{"--universe=32768", "--artnet=127.0.0.1"},
         "lumarind: option '--universe': 32768 is out of range for '--artnet' (0 to 32767)"},
        // A universe applies to every output after it, each in its own range.
        {{"--universe=40000", "--sacn", "--artnet=127.0.0.1"},
         "lumarind: option '--universe': 40000 is out of range for '--artnet' (0 to 32767)"},
        // Options given twice, and a universe that belongs to no output.
        {{"--sacn", "--sacn=127.0.0.1"}, "lumarind: option '--sacn' given twice"},
        {{"--artnet=127.0.0.1", "--artnet=127.0.0.2"}, "lumarind: option '--artnet' given twice"},
        {{"--universe=2", "--universe=3", "--sacn"},
         "lumarind: option '--universe' given twice before an output option"},
        {{"--sacn", "--universe=3"},
         "lumarind: option '--universe=3' is followed by no output option (--sacn, --artnet)"},
        // Art-Net is IPv4 alone.
        {{"--artnet=::1"}, "lumarind: option '--artnet': '::1' is an IPv6 address; Art-Net needs an IPv4 address"},
        // A host that does not resolve.
        {{"--sacn=nothing.invalid"}, "lumarind: option '--sacn': cannot resolve 'nothing.invalid': "},
        {{"--universe=4", "--artnet=no-such-controller.invalid"},
         "lumarind: option '--artnet': cannot resolve 'no-such-controller.invalid': "},
    };
    for (const Case& c : cases) ExpectRefused(c.Arguments, c.Line);
}

// A long value (a host of 600 or 5,000 characters, an option, a universe)
// is named by its first 58 bytes, "..." and its last 58, so that the line
// ends with its reason, as every other line does.
static std::string Shortened(const std::string& value)
{
    return value.size() <= 120 ? value : value.substr(0, 58) + "..." + value.substr(value.size() - 58);
}

// A name of `length` characters, in labels of nine, each numbered, that ends
// in ".invalid": a name that never resolves and whose every part differs.
static std::string LongHost(size_t length)
{
    std::string host;
    for (int label = 0; host.size() + 9 + 8 <= length; label += 1)
    {
        char text[16];
        snprintf(text, sizeof(text), "n%07d.", label);
        host += text;
    }
    host.append(length - 8 - host.size(), 'z');
    return host + ".invalid";
}

TEST_F(CommandLineRun, ALongValueIsShortenedInItsMiddleAndTheLineEndsWithItsReason)
{
    std::string host600 = LongHost(600), host5000 = LongHost(5000);
    ASSERT_EQ(host600.size(), 600u);
    ASSERT_EQ(host5000.size(), 5000u);
    ExpectRefused({"--sacn=" + host600},
                  "lumarind: option '--sacn': cannot resolve '" + Shortened(host600) + "': ", host600);
    ExpectRefused({"--universe=2", "--artnet=" + host5000},
                  "lumarind: option '--artnet': cannot resolve '" + Shortened(host5000) + "': ", host5000);
    std::string option = "--" + host5000;
    ExpectRefused({option}, "lumarind: unrecognized option '" + Shortened(option) + "'");
    ExpectRefused({"--sacn", host600}, "lumarind: unexpected argument '" + Shortened(host600) +
                                           "' (a host is given as --sacn=" + Shortened(host600) + ")");
    std::string universe(600, '7');
    ExpectRefused({"--universe=" + universe, "--sacn"}, "lumarind: option '--universe': " + Shortened(universe) +
                                                            " is out of range for '--sacn' (1 to 63999)");
    // A value in characters of three bytes each is cut between characters:
    // 19 of them, 57 bytes, on either side.
    std::string ideographs, nineteen;
    for (int i = 0; i < 200; i += 1) ideographs += "東";
    for (int i = 0; i < 19; i += 1) nineteen += "東";
    ExpectRefused({"--universe=" + ideographs, "--sacn"},
                  "lumarind: option '--universe': '" + nineteen + "..." + nineteen + "' is not a number");
}

// A name whose addresses are IPv6 alone cannot take Art-Net either.
TEST_F(CommandLineRun, AnArtNetHostNeedsAnIpv4Address)
{
    char why[256];
    if (!UsePrivateHostsFile("::1 only6.test\n::1 both.test\n127.0.0.1 both.test\n", why, sizeof(why)))
        GTEST_SKIP() << why;
    struct HostsTakenAway
    {
        ~HostsTakenAway() { EndPrivateHostsFile(); }
    } takenAway;
    ExpectRefused({"--artnet=only6.test"},
                  "lumarind: option '--artnet': 'only6.test' has IPv6 addresses only; Art-Net needs an IPv4 address");
    ExpectRefused({"--artnet=::1", "--sacn=::1"},
                  "lumarind: option '--artnet': '::1' is an IPv6 address; Art-Net needs an IPv4 address");
    // E1.31 takes them.
    ProgramResult result = Run({"--sacn=only6.test"}, true);
    EXPECT_FALSE(result.Ended) << "exit code " << result.ExitCode << ", " << result.Errors;
    EXPECT_GT(result.WindowsShown, 0);
}

// An argument outside the ANSI code page of a Windows build arrives as typed.
TEST_F(CommandLineRun, AnArgumentIsReadAsTypedInAnyScript)
{
    ProgramResult result = Run({"--universe=Łódź東京", "--sacn"});
    ASSERT_TRUE(result.Ended);
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_EQ(result.Errors, std::string("lumarind: option '--universe': 'Łódź東京' is not a number\n") + TryHelp);
    EXPECT_EQ(result.WindowsShown, 0);
}

TEST_F(CommandLineRun, HelpAndVersionPrintOnStandardOutputAndExit0WithoutAWindow)
{
    ProgramResult help = Run({"--help"});
    ASSERT_TRUE(help.Ended);
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_EQ(help.Errors, "");
    EXPECT_EQ(help.WindowsShown, 0);
    EXPECT_EQ(help.Output.rfind("Usage: lumarind [OPTION]...\n", 0), 0u) << help.Output;
    for (const char* option :
         {"--sacn[=HOST]", "--artnet=HOST", "--universe=N", "--sculpture=FILE", "--describe", "--help", "--version"})
        EXPECT_NE(help.Output.find("      " + std::string(option)), std::string::npos) << option;

    // Help comes first, whatever follows it; --version likewise.
    for (std::vector<std::string> arguments : {std::vector<std::string>{"--version"}, {"--version", "--bogus"}})
    {
        ProgramResult version = Run(arguments);
        ASSERT_TRUE(version.Ended);
        EXPECT_EQ(version.ExitCode, 0);
        EXPECT_EQ(version.Output, "lumarind " LUMARIND_VERSION "\n");
        EXPECT_EQ(version.Errors, "");
        EXPECT_EQ(version.WindowsShown, 0);
    }
}

// The window check sees windows: the program started without an option
// makes its window.
TEST_F(CommandLineRun, TheWindowCheckSeesTheProgramsWindow)
{
    ProgramResult result = Run({}, true);
    EXPECT_FALSE(result.Ended) << "exit code " << result.ExitCode << ", " << result.Errors;
    EXPECT_GT(result.WindowsShown, 0);
}

//~ The sculpture file

// A folder of the test's own for the files the program is given.
class SculptureFileRun : public CommandLineRun
{
  protected:
    void SetUp() override
    {
        CommandLineRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        char folder[] = "/tmp/lumarind-sculpture-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        Folder = folder;
    }
    void TearDown() override
    {
        if (!Folder.empty()) std::filesystem::remove_all(Folder);
        CommandLineRun::TearDown();
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        std::string path = Folder + "/" + name;
        FILE* file = fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr) << path;
        if (file)
        {
            fwrite(bytes.data(), 1, bytes.size(), file);
            fclose(file);
        }
        return path;
    }
    // The path as the program is given it.
    std::string Named(const std::string& path) { return ProgramSidePath(Program, path); }

    std::string Folder;
};

TEST_F(SculptureFileRun, AFileThatCannotBeShownIsOneLineExitCode2AndNoWindow)
{
    std::string good = Named(ExampleSculpture(Program, "cube.json"));
    std::string missing = Named(Folder + "/missing.json");
    std::string empty = Named(Write("empty.json", ""));
    std::string fifo = Folder + "/fifo.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fifo = Named(fifo);
    std::string huge = Write("huge.json", "");
    ASSERT_EQ(truncate(huge.c_str(), (256ll << 20) + 1), 0);
    huge = Named(huge);
    std::string bad =
        Named(Write("bad.json", "{\n  \"lumarind_sculpture\": 1,\n  \"strips\": [\n"
                                "    {\"from\": 0, \"to\": 1, \"lights\": 5, \"colour\": \"red\"}\n  ]\n}\n"));
    std::string map = Named(Write("map.json", "[[0, 0], [1, 1]] [[2, 2]]"));
    std::string folder = Named(Folder);
    std::string device = Named("/dev/null");
    struct Case
    {
        std::vector<std::string> Arguments;
        std::string Line;
    } cases[] = {
        {{"--sculpture=" + good, "--sculpture=" + good}, "lumarind: option '--sculpture' given twice"},
        {{"--sculpture="}, "lumarind: option '--sculpture': the file name is empty"},
        {{"--sculpture"}, "lumarind: option '--sculpture' requires an argument"},
        {{"--sculpture=" + missing}, "lumarind: " + missing + ": file not found"},
        {{"--sculpture=" + folder}, "lumarind: " + folder + ": not a regular file"},
        // A FIFO's open would wait for a writer who never comes.
        {{"--sculpture=" + fifo}, "lumarind: " + fifo + ": not a regular file"},
        {{"--sculpture=" + device}, "lumarind: " + device + ": not a regular file"},
        {{"--sculpture=" + empty}, "lumarind: " + empty + ": empty file"},
        {{"--sculpture=" + huge}, "lumarind: " + huge + ": too large (more than 256 MiB)"},
        {{"--sculpture=" + bad, "--sacn"},
         "lumarind: " + bad +
             ":4:39: unknown key \"colour\" in a strip (a strip has \"from\", \"to\" and \"lights\", or \"points\")"},
        {{"--describe", "--sculpture=" + map},
         "lumarind: " + map + ":1:18: more after the end of the JSON value: the file holds one object or one array"},
        // The file is read before a host is looked up.
        {{"--sacn=nothing.invalid", "--sculpture=" + empty}, "lumarind: " + empty + ": empty file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(RunRefused(c.Arguments).Errors, c.Line + "\n" + TryHelp);
    }
}

// What a user types into each controller, for the strip of 300 lights:
// lights 0-169 in the first universe, channels 1-510, and 170-299 in the
// next, channels 1-390. No host is looked up and nothing is sent.
TEST_F(SculptureFileRun, DescribeTellsEachStripsUniversesAndChannelsWithoutTheNetwork)
{
    std::string strip = Named(ExampleSculpture(Program, "strip-300.json"));
    ProgramResult result =
        Run({"--sculpture=" + strip, "--describe", "--artnet=controller.invalid", "--universe=9", "--sacn"});
    ASSERT_TRUE(result.Ended);
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_EQ(result.Errors, "");
    EXPECT_EQ(result.WindowsShown, 0);
    EXPECT_EQ(result.Output, "Sculpture \"Strip of 300\", from " + strip +
                                 "\n"
                                 "  300 lights on 1 strip, 2 nodes\n"
                                 "  extent 5000 x 0 x 0 (x, y, z in the file's units)\n"
                                 "\n"
                                 "E1.31 (sACN) multicast, universes 9 to 10:\n"
                                 "  strip  lights          universe   channels\n"
                                 "  0      0-169           9          1-510\n"
                                 "         170-299         10         1-390\n"
                                 "\n"
                                 "Art-Net to controller.invalid, Port-Addresses 0 (0:0:0) to 1 (0:0:1):\n"
                                 "  strip  lights          port-address         channels\n"
                                 "  0      0-169           0 (0:0:0)            1-510\n"
                                 "         170-299         1 (0:0:1)            1-390\n");

    // Without a file, the demo cube; without an output, E1.31 from universe 1.
    ProgramResult cube = Run({"--describe"});
    ASSERT_TRUE(cube.Ended);
    EXPECT_EQ(cube.ExitCode, 0);
    EXPECT_EQ(cube.WindowsShown, 0);
    EXPECT_EQ(cube.Output.rfind("Sculpture \"Demo cube\", built in", 0), 0u) << cube.Output;
    EXPECT_NE(cube.Output.find("  60 lights on 12 strips, 8 nodes\n"), std::string::npos) << cube.Output;
    EXPECT_NE(cube.Output.find("E1.31 (sACN) multicast, universe 1, as --sacn sends it"), std::string::npos);
    EXPECT_NE(cube.Output.find("  11     55-59           1          166-180\n"), std::string::npos) << cube.Output;
}

// A file in a folder whose name lies outside a Windows build's ANSI code page
// is read as it is named.
TEST_F(SculptureFileRun, AFileInAFolderNamedInAnyScriptIsRead)
{
    std::string folder = Folder + "/Łódź東京";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    std::vector<u8> panel = ReadTestFile(ExampleSculpture(Program, "panel-16x16.json").c_str());
    ASSERT_FALSE(panel.empty());
    std::string path = Named(Write("Łódź東京/panel.json", std::string(panel.begin(), panel.end())));
    ProgramResult result = Run({"--describe", "--sculpture=" + path});
    ASSERT_TRUE(result.Ended);
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_EQ(result.Output.rfind("Sculpture \"Panel 16 x 16 (serpentine)\", from " + path + "\n  256 lights", 0), 0u)
        << result.Output;
}
