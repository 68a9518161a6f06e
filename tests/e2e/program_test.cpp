// The real program from outside: its window, the cube and the status lines on
// screen, the orbit drag and its floor, running without the font and saying
// why, and the console line for a character without a key code.
#include "tests/e2e/e2e_fixture.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

static const float DefaultEye[3] = {0, 5, 250};

// The client size the program asks for; a build whose window size counts a
// frame sets LUMARIND_E2E_CLIENT_SIZE (WxH) to the client size it gets.
static void ExpectedClientSize(int* width, int* height)
{
    *width = 1080;
    *height = 768;
    const char* size = getenv("LUMARIND_E2E_CLIENT_SIZE");
    if (size) sscanf(size, "%dx%d", width, height);
}

using ProgramRun = LumarindRun;

TEST_F(ProgramRun, OpensItsWindowAndDrawsTheCubeAndTheStatusLines)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    int width = 0, height = 0;
    ExpectedClientSize(&width, &height);
    EXPECT_EQ(Width, width);
    EXPECT_EQ(Height, height);
    char name[64];
    ASSERT_TRUE(TestXReadTextProperty(Session.Display, Session.Window, "WM_NAME", name, sizeof(name)));
    EXPECT_STREQ(name, "Lumarind");

    ExpectNodesAt(DefaultEye);

    // No pattern plays yet: the lights are white, all within the cube's reach
    // (corners wobble 25 units around the 50-unit corners).
    float lineHeight = FontLineHeight(Program.FontPath.c_str());
    ASSERT_GT(lineHeight, 0) << "font " << Program.FontPath;
    E2eRect scene = {0, 201, (float)Width, (float)Height - 2 * lineHeight - 12};
    E2eRect reach = ProjectWorldBox(DefaultEye, -77, 77, Width, Height);
    E2eRect reachInScene = {fmaxf(reach.MinX, scene.MinX), fmaxf(reach.MinY, scene.MinY), fminf(reach.MaxX, scene.MaxX),
                            fminf(reach.MaxY, scene.MaxY)};
    int whiteInReach = CountColorIn(Image, reachInScene, E2eColor_White);
    EXPECT_GE(whiteInReach, 60 * 2) << "sixty white lights of a few pixels each";
    EXPECT_EQ(CountColorIn(Image, scene, E2eColor_White), whiteInReach) << "white outside the cube's reach";

    // The status lines: white text from x 10 on the two baselines at the top.
    E2eRect status = {10, (float)Height - 2 * lineHeight - 9, 400, (float)Height - 5};
    int lit = 0;
    for (int y = (int)status.MinY; y < (int)status.MaxY; y += 1)
    {
        for (int x = 10; x < 400; x += 1)
        {
            CapturePixel p = CapturePixelAt(Image, x, y);
            lit += p.r > 96 && p.g > 96 && p.b > 96;
        }
    }
    EXPECT_GT(lit, 200) << "the status lines' text";
}

TEST_F(ProgramRun, LeftDragTurnsTheCameraOnlyWhenItStartsAboveThePanelFloor)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Below the 200-pixel floor, right of the panels: the camera stays.
    ASSERT_TRUE(CaptureDrag(&Session, Width - 60, 100, Width - 60, 500));
    ExpectNodesAt(DefaultEye);

    // Above it: 100 pixels to the right turns the camera 1 radian about y.
    ASSERT_TRUE(CaptureDrag(&Session, 700, 400, 800, 400));
    const float turned[3] = {-210.36774f, 5, 135.07556f};
    ExpectNodesAt(turned);
}

TEST_F(ProgramRun, WindowCarriesItsClassProcessAndIconForTheDesktop)
{
    // Under a launcher (Wine) these properties are the launcher's own.
    if (Program.LauncherCount > 0) GTEST_SKIP() << "the window belongs to " << Program.Launcher[0];
    ASSERT_NO_FATAL_FAILURE(Start());
    char instance[64], className[64];
    ASSERT_TRUE(
        TestXReadClass(Session.Display, Session.Window, instance, sizeof(instance), className, sizeof(className)));
    EXPECT_STREQ(instance, "lumarind");
    EXPECT_STREQ(className, "Lumarind"); // the desktop entry's StartupWMClass
    unsigned long pid = 0;
    ASSERT_EQ(TestXReadCardinals(Session.Display, Session.Window, "_NET_WM_PID", &pid, 1), 1);
    EXPECT_EQ(pid, (unsigned long)Session.Pid);

    // Images of 16, 32 and 48 px, each its width and height and its pixels,
    // with both opaque and clear ones.
    std::vector<unsigned long> icon(8192);
    long held = TestXReadCardinals(Session.Display, Session.Window, "_NET_WM_ICON", icon.data(), (long)icon.size());
    ASSERT_GT(held, 0);
    ASSERT_LE(held, (long)icon.size());
    size_t at = 0;
    for (unsigned long size : {16ul, 32ul, 48ul})
    {
        ASSERT_LE(at + 2 + size * size, (size_t)held) << size << " px";
        EXPECT_EQ(icon[at], size);
        EXPECT_EQ(icon[at + 1], size);
        const unsigned long* pixels = &icon[at + 2];
        EXPECT_EQ(pixels[0] >> 24, 0u) << size << " px: the corner is clear";
        EXPECT_EQ(pixels[size / 2 * size + size / 2] >> 24, 255u) << size << " px: the middle is opaque";
        at += 2 + size * size;
    }
    EXPECT_EQ(at, (size_t)held);
}

// A copy of the program whose data root holds no font, a damaged one, or a
// FIFO (which no open may wait on): it runs and closes as ever, without text,
// and says why in one line on standard error, naming every place it looked.
// Standard output stays empty.
TEST_F(ProgramRun, RunsWithoutItsFontAndSaysWhyInOneLine)
{
    std::vector<unsigned char> damaged(2000, 0);
    {
        // The start of a real font: a header that promises tables the file lacks.
        FILE* font = fopen(Program.FontPath.c_str(), "rb");
        ASSERT_NE(font, nullptr) << Program.FontPath;
        damaged.resize(fread(damaged.data(), 1, damaged.size(), font));
        fclose(font);
    }
    enum FontFile
    {
        FontFile_None,
        FontFile_Damaged,
        FontFile_Fifo,
    };
    struct Case
    {
        const char* Name;
        FontFile Font;
        const char* Reason;
    };
    const Case cases[] = {
        {"missing", FontFile_None, "file not found"},
        {"damaged", FontFile_Damaged, "refused by the font check"},
        {"a FIFO", FontFile_Fifo, "not a regular file"},
    };
    namespace fs = std::filesystem;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        char root[] = "/tmp/lumarind-nofont-XXXXXX";
        ASSERT_NE(mkdtemp(root), nullptr);
        fs::path source = fs::path(Program.Program);
        fs::path bin = fs::path(root) / "bin";
        std::error_code error;
        fs::create_directories(bin, error);
        ASSERT_FALSE(error) << error.message();
        fs::copy_file(source, bin / source.filename(), error);
        ASSERT_FALSE(error) << error.message();
        // A Windows build needs the libraries that lie beside it.
        for (const fs::directory_entry& entry : fs::directory_iterator(source.parent_path(), error))
        {
            if (entry.path().extension() == ".dll") fs::copy_file(entry.path(), bin / entry.path().filename(), error);
        }
        fs::path data = fs::path(root) / "share" / "lumarind" / "data";
        if (c.Font != FontFile_None)
        {
            fs::create_directories(data, error);
            ASSERT_FALSE(error) << error.message();
        }
        if (c.Font == FontFile_Fifo)
        {
            ASSERT_EQ(mkfifo((data / "Gotham-Light.otf").c_str(), 0600), 0);
        }
        if (c.Font == FontFile_Damaged)
        {
            FILE* font = fopen((data / "Gotham-Light.otf").c_str(), "wb");
            ASSERT_NE(font, nullptr);
            fwrite(damaged.data(), 1, damaged.size(), font);
            fclose(font);
        }
        std::string copy = (bin / source.filename()).string();

        ASSERT_NO_FATAL_FAILURE(Start(copy.c_str()));
        ChecksOwnErrors = true;
        ExpectNodesAt(DefaultEye);
        EXPECT_EQ(CloseCapture(&Session), 0);
        std::string errors = CaptureErrors(&Session);
        std::erase(errors, '\r'); // a Windows build's C runtime ends its lines with \r\n
        EXPECT_STREQ(CaptureOutput(&Session), "");

        // "Lumarind: no text: <place>: <reason>[; <place>: <reason>]\n", the
        // last place the data root of the copy; on Windows "P:\data\..." first.
        const std::string prefix = "Lumarind: no text: ";
        ASSERT_EQ(errors.rfind(prefix, 0), 0u) << errors;
        ASSERT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
        std::string places = errors.substr(prefix.size(), errors.size() - prefix.size() - 1);
        size_t last = places.rfind("; ");
        std::string final = last == std::string::npos ? places : places.substr(last + 2);
        if (last != std::string::npos)
        {
            EXPECT_EQ(places.rfind("P:\\data\\Gotham-Light.otf: ", 0), 0u) << places;
        }
        std::string ending = std::string(": ") + c.Reason;
        ASSERT_GT(final.size(), ending.size()) << final;
        EXPECT_EQ(final.substr(final.size() - ending.size()), ending) << final;
        std::string path = final.substr(0, final.size() - ending.size());
        std::string folder = fs::path(root).filename().string();
        EXPECT_NE(path.find(folder), std::string::npos) << path << " is not in the copy " << root;
        std::string tail = "share/lumarind/data/Gotham-Light.otf";
        ASSERT_GT(path.size(), tail.size()) << path;
        std::string pathTail = path.substr(path.size() - tail.size());
        std::replace(pathTail.begin(), pathTail.end(), '\\', '/');
        EXPECT_EQ(pathTail, tail) << path;

        EndCapture(&Session);
        Started = false;
        fs::remove_all(root, error);
    }
}

TEST_F(ProgramRun, EscapePrintsTheUnrecognisedCharacterLine)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(CaptureKey(&Session, "Escape"));
    std::string output;
    for (int waited = 0; waited < 5000 && output.find('\n') == std::string::npos; waited += 20)
    {
        CaptureWait(20);
        output = CaptureOutput(&Session);
    }
    // A Windows build's C runtime writes its line ends as \r\n.
    std::erase(output, '\r');
    EXPECT_EQ(output, "Translated Char Not Recognized: \x1b\n");
}
