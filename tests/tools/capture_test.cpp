// The capture library against a stand-in window whose drawing and input
// report are known: coordinates, PNG row order, output, exit codes, steps.
#include "tools/capture/capture_steps.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

// Starts the probe program, or a shell in its place, through StartCapture, acts on it through the
// CaptureSession, and compares pixels, printed lines, exit codes and standard error with known
// values. The session tests begin from ProbeOptions and adjust the copy they get. CaptureProbe
// opens a session before each of its tests and ends it afterwards; the other tests with a session
// call StartCapture and EndCapture themselves. The last three tests start no program and feed
// words to the step parser and splitter.
static CaptureOptions ProbeOptions()
{
    CaptureOptions options = {};
    options.Program = CAPTURE_PROBE_PATH;
    options.KeepOutput = true;
    options.StartTimeoutMilliseconds = 10000;
    return options;
}

static bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

class CaptureProbe : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The program inherits the environment when it starts, so a CAPTURE_PROBE_EXIT left set
        // has to go first; CloseReportsTheProgramsExitCode skips its own unsetenv when its ASSERT
        // fails.
        unsetenv("CAPTURE_PROBE_EXIT");
        ASSERT_TRUE(StartCapture(&Session, ProbeOptions()));
    }
    void TearDown() override { EndCapture(&Session); }

    // Waits until the probe has printed `count` lines; returns its output.
    std::string OutputLines(int count)
    {
        std::string output;
        // Polls every 10 ms, for nominally 5 seconds at most. On a timeout the output so far is
        // returned, and the caller's comparison then shows what is missing.
        for (int waited = 0; waited < 5000; waited += 10)
        {
            output = CaptureOutput(&Session);
            int lines = 0;
            for (char c : output) lines += c == '\n';
            if (lines >= count) break;
            CaptureWait(10);
        }
        return output;
    }

    CaptureSession Session = {};
};

TEST_F(CaptureProbe, PixelsAreAddressedBottomUpAndPngRowsRunTopDown)
{
    CaptureImage image = {};
    ASSERT_TRUE(CaptureGrab(&Session, &image));
    ASSERT_EQ(image.Width, 320);
    ASSERT_EQ(image.Height, 240);

    // The red block covers x 10..49 and y 20..39 counted from the bottom.
    struct Sample
    {
        int X, Y;
        // Two opposite corners of the block are red, and the points one pixel beyond its left,
        // right, lower and upper sides are not, which pins both its place and the direction of y.
        bool Red;
    } samples[] = {{10, 20, true}, {49, 39, true}, {9, 20, false}, {50, 20, false}, {10, 19, false}, {10, 40, false}};
    for (const Sample& s : samples)
    {
        CapturePixel p = CapturePixelAt(image, s.X, s.Y);
        EXPECT_EQ(p.r == 255 && p.g == 0 && p.b == 0, s.Red) << "pixel (" << s.X << ", " << s.Y << ")";
    }
    EXPECT_EQ(CapturePixelAt(image, 319, 239).g, 255) << "green block at the top right";
    EXPECT_EQ(CapturePixelAt(image, -1, 0).r, 0) << "outside the image reads black";

    char path[] = "/tmp/lumarind-capture-test-XXXXXX.png";
    // The 4 is the length of the ".png" suffix, which mkstemps leaves alone while it replaces the
    // X's before it.
    int fd = mkstemps(path, 4);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(WriteCapturePng(image, path));
    int width = 0, height = 0, channels = 0;
    unsigned char* png = stbi_load(path, &width, &height, &channels, 3);
    unlink(path);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    // The file's first row is the window's top: green at its right end.
    EXPECT_EQ(png[(319) * 3 + 1], 255);
    // y 20 from the bottom is row 239 - 20 = 219 of the file, so the red byte of x 10 lies at (219
    // * 320 + 10) * 3 = 210270.
    EXPECT_EQ(png[((239 - 20) * 320 + 10) * 3 + 0], 255) << "red block near the bottom";
    stbi_image_free(png);
    FreeCaptureImage(&image);
}

TEST_F(CaptureProbe, InputArrivesWhereTheProgramCountsIt)
{
    ASSERT_TRUE(CaptureClick(&Session, 25, 30));
    ASSERT_TRUE(CaptureDrag(&Session, 100, 100, 200, 150));
    ASSERT_TRUE(CaptureKey(&Session, "Escape"));
    // Click and drag give two lines each and the key one, hence 5. No line stands for the movement
    // within the drag.
    EXPECT_EQ(OutputLines(5), "press 1 25 30\n"
                              "release 1 25 30\n"
                              "press 1 100 100\n"
                              "release 1 200 150\n"
                              "key Escape\n");
    EXPECT_FALSE(CaptureKey(&Session, "NoSuchKeyName"));
    EXPECT_EQ(CloseCapture(&Session), 0);
    EXPECT_STREQ(CaptureErrors(&Session), "");
}

TEST(Capture, CloseReportsTheProgramsExitCode)
{
    for (const char* code : {"0", "7"})
    {
        // Set before the start because the program gets its copy of the environment then; the
        // final 1 overwrites the previous round's value.
        setenv("CAPTURE_PROBE_EXIT", code, 1);
        CaptureSession session = {};
        ASSERT_TRUE(StartCapture(&session, ProbeOptions()));
        testing::internal::CaptureStderr();
        EXPECT_EQ(CloseCapture(&session), atoi(code));
        std::string lines = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(CaptureIsRunning(&session));
        // Only an exit other than 0 gets lines, which say how it ended.
        EXPECT_EQ(Holds(lines, "ended with code 7 after the close"), atoi(code) == 7) << lines;
        EXPECT_EQ(lines.empty(), atoi(code) == 0) << lines;
        EndCapture(&session);
    }
    unsetenv("CAPTURE_PROBE_EXIT");
}

// The program's arguments come after the program, also behind a launcher
// (env here, which runs the probe with the words after it), each one word.
TEST(Capture, TheProgramsArgumentsFollowTheProgramAlsoBehindALauncher)
{
    for (bool launcher : {false, true})
    {
        SCOPED_TRACE(launcher ? "behind env" : "direct");
        CaptureOptions options = ProbeOptions();
        if (launcher)
        {
            // env takes words of the form NAME=value as settings up to the first other word, which
            // has to be the probe's path. The --sacn argument has an equals sign too, but comes
            // after that path and so reaches the probe.
            options.Launcher[0] = "env";
            options.Launcher[1] = "PROBE_MARK=1";
            options.LauncherCount = 2;
        }
        options.Arguments[0] = "--sacn=127.0.0.1";
        options.Arguments[1] = "two words";
        options.ArgumentCount = 2;
        CaptureSession session = {};
        ASSERT_TRUE(StartCapture(&session, options));
        EXPECT_STREQ(CaptureOutput(&session), "args [--sacn=127.0.0.1] [two words]\n");
        EXPECT_EQ(CloseCapture(&session), 0);
        EndCapture(&session);
    }
}

TEST(Capture, AProgramThatCannotRunIsReportedWithoutWaiting)
{
    CaptureOptions options = ProbeOptions();
    options.Program = "/nonexistent/lumarind";
    options.StartTimeoutMilliseconds = 60000;
    CaptureSession session = {};
    EXPECT_FALSE(StartCapture(&session, options));
    EXPECT_TRUE(session.Exited);
    // 127 is the code shells use for a command that cannot be found.
    EXPECT_EQ(session.ExitCode, 127);
    EXPECT_NE(std::string(CaptureErrors(&session)).find("cannot run"), std::string::npos);
    EndCapture(&session);
}

// A start through `sh -c <script>`, whose $0 is the stand-in window and $1 a
// file that counts the tries; what the start wrote to standard error.
struct ShellStart
{
    bool Started;
    int Tries;
    std::string Lines;
};

// Runs the script in place of the window program and tells how the start went. The shell takes the
// word after the script as $0 and the next as $1, so a script becomes the probe with exec "$0" and
// finds the counter in "$1". A session that started must also close with 0.
static ShellStart StartThroughShell(const char* script, bool retry)
{
    char counter[] = "/tmp/lumarind-capture-tries-XXXXXX";
    int fd = mkstemp(counter);
    if (fd >= 0) close(fd);
    // The prefix appends an empty line before the script proper runs, so that even a script that
    // ends at once is counted.
    std::string wrapped = std::string("echo >>\"$1\"; ") + script;
    CaptureOptions options = ProbeOptions();
    options.Launcher[0] = "/bin/sh";
    options.Launcher[1] = "-c";
    // Points into wrapped, which therefore has to stay alive and unchanged through StartCapture.
    options.Launcher[2] = wrapped.c_str();
    options.Launcher[3] = CAPTURE_PROBE_PATH; // $0
    options.Launcher[4] = counter;            // $1
    options.LauncherCount = 5;
    options.Program = "unused"; // $2
    options.RetrySilentEarlyEnd = retry;
    CaptureSession session = {};
    testing::internal::CaptureStderr();
    ShellStart start = {};
    start.Started = StartCapture(&session, options);
    // Ends before CloseCapture, so Lines holds only what the start wrote.
    start.Lines = testing::internal::GetCapturedStderr();
    if (start.Started)
    {
        EXPECT_EQ(CloseCapture(&session), 0);
    }
    EndCapture(&session);
    FILE* tries = fopen(counter, "r");
    for (int c = tries ? fgetc(tries) : EOF; c != EOF; c = fgetc(tries)) start.Tries += c == '\n';
    if (tries) fclose(tries);
    unlink(counter);
    return start;
}

TEST(Capture, AnEarlyEndSaysWhatTheProgramWroteOrThatItWroteNothing)
{
    struct Case
    {
        const char* Script;
        bool Silent;
        // Texts that the report must contain; nullptr marks an unused place. The printf case
        // writes no final newline, yet its last line is expected to end with one.
        const char* Expected[2];
    } cases[] = {
        {"exit 1", true, {"ended with code 1 before its window \"Lumarind\" appeared", nullptr}},
        {"echo 'Lumarind: cannot create the window' >&2; exit 1",
         false,
         {"its standard error:\n    Lumarind: cannot create the window\n", "its standard output: nothing"}},
        {"printf 'first\\nsecond' ; exit 3",
         false,
         {"its standard error: nothing", "its standard output:\n    first\n    second\n"}},
        {"kill -9 $$", true, {"was ended by signal 9 (Killed) before its window", nullptr}},
    };
    for (const Case& c : cases)
    {
        ShellStart start = StartThroughShell(c.Script, false);
        EXPECT_FALSE(start.Started) << c.Script;
        EXPECT_EQ(start.Tries, 1) << c.Script;
        for (const char* expected : c.Expected)
        {
            if (expected)
            {
                EXPECT_TRUE(Holds(start.Lines, expected)) << c.Script << " wrote:\n" << start.Lines;
            }
        }
        // The note belongs to a program that wrote to neither stream; output on one of them is
        // enough to leave it out.
        EXPECT_EQ(Holds(start.Lines, "ended without a line: not the program's own stop"), c.Silent) << start.Lines;
    }
}

// A script that counts fewer than 2 lines in $1 ends early, otherwise it becomes the probe. With a
// silent exit 1 the first try sees 1 line and ends, the second sees 2 and starts, so Tries is 2.
// One that writes something first stays at 1. The plain exit 1 shows that a second failure is
// final.
TEST(Capture, OnlyAStartThatEndedWithoutALineIsTriedOnceMore)
{
    // $1 holds one line per try so far, this one included.
    struct Case
    {
        const char* Script;
        bool Started;
        int Tries;
    } cases[] = {
        {"[ $(wc -l <\"$1\") -ge 2 ] || exit 1; exec \"$0\"", true, 2},
        {"[ $(wc -l <\"$1\") -ge 2 ] || kill -9 $$; exec \"$0\"", true, 2},
        {"[ $(wc -l <\"$1\") -ge 2 ] || { echo 'Lumarind: out of memory' >&2; exit 1; }; exec \"$0\"", false, 1},
        {"[ $(wc -l <\"$1\") -ge 2 ] || { echo partial; exit 1; }; exec \"$0\"", false, 1},
        {"exit 1", false, 2},
    };
    for (const Case& c : cases)
    {
        ShellStart start = StartThroughShell(c.Script, true);
        EXPECT_EQ(start.Started, c.Started) << c.Script << " wrote:\n" << start.Lines;
        EXPECT_EQ(start.Tries, c.Tries) << c.Script;
        // The first end stays in the log, with the new start after it.
        EXPECT_TRUE(Holds(start.Lines, "before its window")) << c.Script;
        EXPECT_EQ(Holds(start.Lines, "once more"), c.Tries == 2) << start.Lines;
    }
    EXPECT_EQ(StartThroughShell("[ $(wc -l <\"$1\") -ge 2 ] || exit 1; exec \"$0\"", false).Tries, 1)
        << "tried once more without being asked";
}

TEST(Capture, AWindowLargerThanTheScreenIsReportedAsUnreadable)
{
    CaptureOptions options = ProbeOptions();
    options.ScreenWidth = 200; // the probe's window is 320 by 240
    options.ScreenHeight = 200;
    options.StartTimeoutMilliseconds = 1000;
    CaptureSession session = {};
    testing::internal::CaptureStderr();
    bool started = StartCapture(&session, options);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(started);
    EXPECT_NE(errors.find("larger than the screen"), std::string::npos) << errors;
    EndCapture(&session);
}

TEST(CaptureSteps, ParsesEveryStepWithItsArguments)
{
    // Nothing separates the steps, so the parser has to know how many words each kind takes. These
    // 20 words make 9 steps, from move at index 0 to close at 8.
    const char* words[] = {"move", "1", "-2", "press", "release", "click", "3",  "4",    "drag",  "5",
                           "6",    "7", "8",  "key",   "Escape",  "wait",  "50", "shot", "a.png", "close"};
    CaptureStepList list = {};
    ASSERT_TRUE(ParseCaptureSteps(words, (int)(sizeof(words) / sizeof(words[0])), &list));
    ASSERT_EQ(list.Count, 9);
    EXPECT_EQ(list.Steps[0].Kind, CaptureStep_Move);
    EXPECT_EQ(list.Steps[0].Numbers[1], -2);
    EXPECT_EQ(list.Steps[3].Kind, CaptureStep_Click);
    EXPECT_EQ(list.Steps[4].Kind, CaptureStep_Drag);
    EXPECT_EQ(list.Steps[4].Numbers[3], 8);
    EXPECT_STREQ(list.Steps[5].Text, "Escape");
    EXPECT_EQ(list.Steps[6].Numbers[0], 50);
    EXPECT_STREQ(list.Steps[7].Text, "a.png");
    EXPECT_EQ(list.Steps[8].Kind, CaptureStep_Close);
}

TEST(CaptureSteps, RejectsMalformedSteps)
{
    const char* cases[][3] = {
        {"jump", nullptr, nullptr}, {"click", "10", nullptr},   {"move", "1", "x"},
        {"wait", "-5", nullptr},    {"shot", nullptr, nullptr}, {"wait", "99999999999", nullptr},
    };
    for (const auto& words : cases)
    {
        int count = words[1] ? (words[2] ? 3 : 2) : 1;
        CaptureStepList list = {};
        EXPECT_FALSE(ParseCaptureSteps(words, count, &list)) << words[0];
        EXPECT_EQ(list.Count, 0) << words[0];
    }
}

TEST(CaptureSteps, StepsFilesHaveCommentsAndFreeLayout)
{
    // Covers a comment line, a comment after a space and one directly behind a word, a tab, and a
    // CR LF line end; click 10 20 wait 500 shot out.png makes 7 words.
    char text[] = "# start\nclick 10 20   # the Sine button\n\twait 500\r\nshot out.png#end";
    const char* words[16];
    int count = SplitCaptureWords(text, words, 16);
    ASSERT_EQ(count, 7);
    EXPECT_STREQ(words[0], "click");
    EXPECT_STREQ(words[2], "20");
    EXPECT_STREQ(words[6], "out.png");
    char more[] = "a b c d";
    // Four words do not fit in 3 places, which gives -1 and not a shortened list.
    EXPECT_EQ(SplitCaptureWords(more, words, 3), -1);
}
