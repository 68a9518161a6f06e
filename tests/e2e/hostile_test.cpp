// The real program in hostile surroundings: a font path that is no regular
// file, and standard streams that are closed, full, gone or paused. The
// program must draw its frames whatever they do, and exit 0 on close.
// Linux only: the launchers are shell redirections.
#include "tests/e2e/e2e_fixture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

class HostileRun : public LumarindRun
{
  protected:
    void TearDown() override
    {
        LumarindRun::TearDown();
        std::error_code error;
        if (!Root.empty()) fs::remove_all(Root, error);
    }

    // Starts the program through `bash -c <script>`, whose $0 is the program;
    // call as ASSERT_NO_FATAL_FAILURE(StartWithShell(...)), as Start.
    void StartWithShell(const std::string& script, const char* programPath = nullptr)
    {
        Script = script;
        CaptureOptions options = E2eCaptureOptions(Program, programPath);
        options.Launcher[0] = "/bin/bash";
        options.Launcher[1] = "-c";
        options.Launcher[2] = Script.c_str();
        options.LauncherCount = 3;
        ASSERT_TRUE(StartCapture(&Session, options)) << "the start (the lines above say how it ended)";
        Started = true;
        ASSERT_TRUE(CaptureClientSize(&Session, &Width, &Height));
    }

    // A copy of the program in a tree of its own (bin/, share/lumarind/data/),
    // so that its font path can be anything without touching the build's.
    std::string CopyProgram()
    {
        char root[] = "/tmp/lumarind-hostile-XXXXXX";
        if (!mkdtemp(root)) return "";
        Root = root;
        std::error_code error;
        fs::create_directories(Root / "bin", error);
        fs::create_directories(Root / "share/lumarind/data", error);
        fs::path source = Program.Program;
        fs::copy_file(source, Root / "bin" / source.filename(), error);
        if (error) return "";
        return (Root / "bin" / source.filename()).string();
    }

    // Types Escape, whose character has no key code, so that every tap writes
    // the console line; then the frames must go on and the close must work.
    void TypeConsoleLinesAndClose()
    {
        for (int tap = 0; tap < 3; tap += 1) ASSERT_TRUE(CaptureKey(&Session, "Escape"));
        EXPECT_TRUE(CaptureWaitForFrames(&Session, 2, 3000)) << "no frames after the console lines";
        EXPECT_EQ(CloseCapture(&Session), 0) << "exit code after WM_DELETE_WINDOW";
    }

    fs::path Root;
    std::string Script;
};

TEST_F(HostileRun, FifoAtTheFontPathStartsWithoutText)
{
    // Opening a FIFO for reading waits for a writer, who never comes.
    std::string copy = CopyProgram();
    ASSERT_FALSE(copy.empty());
    ASSERT_EQ(mkfifo((Root / "share/lumarind/data/Gotham-Light.otf").c_str(), 0600), 0);
    // The start waits for the first drawing: a program stuck in open() shows none.
    ASSERT_NO_FATAL_FAILURE(StartWithShell("exec \"$0\"", copy.c_str()));
    ChecksOwnErrors = true;
    EXPECT_TRUE(CaptureWaitForFrames(&Session, 2, 3000));
    EXPECT_EQ(CloseCapture(&Session), 0);
    // It runs without text and says why.
    std::string errors = CaptureErrors(&Session);
    EXPECT_NE(errors.find("Gotham-Light.otf: not a regular file\n"), std::string::npos) << errors;
}

TEST_F(HostileRun, ConsoleLineWithStandardStreamsClosed)
{
    // With fd 1 closed at launch the X connection would take its number and
    // the console line would be written into the connection.
    const char* scripts[] = {"exec \"$0\" >&-", "exec \"$0\" <&- >&- 2>&-"};
    for (const char* script : scripts)
    {
        SCOPED_TRACE(script);
        ASSERT_NO_FATAL_FAILURE(StartWithShell(script));
        TypeConsoleLinesAndClose();
        EndCapture(&Session);
        Started = false;
    }
}

// A pipe whose write end the program gets as standard output (as fd 47, not
// closed on exec); the test keeps or closes the read end.
struct TestPipe
{
    int Read = -1;
    int Write = -1;
    ~TestPipe()
    {
        if (Read >= 0) close(Read);
        if (Write >= 0) close(Write);
    }
};

static bool MakeProgramPipe(TestPipe* pipeEnds)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    pipeEnds->Read = ends[0];
    pipeEnds->Write = dup2(ends[1], 47); // without close-on-exec
    close(ends[1]);
    return pipeEnds->Write == 47;
}

TEST_F(HostileRun, ConsoleLineIntoAPipeWhoseReaderHasGone)
{
    // As `lumarind | head -1` once head has exited: the write fails with
    // EPIPE, and SIGPIPE would end the program.
    TestPipe pipeEnds;
    ASSERT_TRUE(MakeProgramPipe(&pipeEnds));
    close(pipeEnds.Read);
    pipeEnds.Read = -1;
    ASSERT_NO_FATAL_FAILURE(StartWithShell("exec \"$0\" >&47 47>&-"));
    TypeConsoleLinesAndClose();
}

TEST_F(HostileRun, ConsoleLineIntoAFullPipe)
{
    // A reader that never reads: once the pipe is full a blocking write waits
    // for good. The pipe is filled before the start and left blocking.
    TestPipe pipeEnds;
    ASSERT_TRUE(MakeProgramPipe(&pipeEnds));
    int flags = fcntl(pipeEnds.Write, F_GETFL);
    ASSERT_EQ(fcntl(pipeEnds.Write, F_SETFL, flags | O_NONBLOCK), 0);
    char block[4096] = {};
    while (write(pipeEnds.Write, block, sizeof(block)) > 0)
    {
    }
    while (write(pipeEnds.Write, block, 1) > 0)
    {
    }
    ASSERT_EQ(fcntl(pipeEnds.Write, F_SETFL, flags), 0);
    ASSERT_NO_FATAL_FAILURE(StartWithShell("exec \"$0\" >&47 47>&-"));
    TypeConsoleLinesAndClose();
}

TEST_F(HostileRun, ConsoleLineIntoAPausedTerminal)
{
    // A terminal whose output is stopped, as Ctrl+S stops it: writes wait
    // until it goes on. Other processes share the terminal, so the program
    // must leave its blocking mode alone.
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int opened = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(opened, 0);
    int terminal = dup2(opened, 47);
    close(opened);
    ASSERT_EQ(terminal, 47);
    ASSERT_EQ(tcflow(terminal, TCOOFF), 0);

    ASSERT_NO_FATAL_FAILURE(StartWithShell("exec \"$0\" >&47 47>&-"));
    TypeConsoleLinesAndClose();
    EXPECT_EQ(fcntl(terminal, F_GETFL) & O_NONBLOCK, 0) << "the terminal was left non-blocking";
    tcflow(terminal, TCOON);
    close(terminal);
    close(master);
}
