// The user's sculpture on the wire, against OLA: the lights go out in the
// file's wiring order, 170 to a universe, as many universes as they fill;
// the example cube's slots are the built-in cube's.
#include "tests/e2e/light_run.h"

#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

class SculptureLights : public LightRun
{
  protected:
    // OLA on `universes`, then the program with E1.31 to it and `file`.
    void StartWith(const char* file, const std::vector<int>& universes)
    {
        MakeLinks();
        if (HasFatalFailure()) return;
        OlaSetup setup;
        setup.E131Universes = universes;
        std::string error;
        ASSERT_TRUE(StartOlaDaemon(&Daemon, setup, &error)) << error;
        ASSERT_TRUE(StartOlaReader(&Reader, universes, &error)) << error;
        StartCaptureOfTheWire();
        if (HasFatalFailure()) return;
        ArgumentText = {"--sculpture=" + ProgramSidePath(Program, ExampleSculpture(Program, file))};
        StartProgram(SacnUnicast);
    }

    // What OLA holds of `universe` once "Solid" has gone out.
    std::vector<uint8_t> HeldAfterSolid(int universe)
    {
        EXPECT_TRUE(WaitForOlaUpdates(&Reader, universe, 1, 10000))
            << "OLA got nothing of universe " << universe << "; its log:\n"
            << OlaLog(Daemon);
        const OlaUpdate* held = LastOlaUpdate(Reader, universe);
        return held ? held->Slots : std::vector<uint8_t>{};
    }
};

static std::vector<uint8_t> BlueSlots(int lights)
{
    std::vector<uint8_t> slots;
    for (int k = 0; k < lights; k += 1) slots.insert(slots.end(), {0, 0, 255});
    return slots;
}

TEST_F(SculptureLights, TheStripOf300FillsTwoUniversesInWiringOrder)
{
    StartWith("strip-300.json", {1, 2});
    if (HasFatalFailure() || IsSkipped()) return;
    PressLibrary(1); // "Solid"
    std::vector<uint8_t> first = HeldAfterSolid(1);
    std::vector<uint8_t> second = HeldAfterSolid(2);
    EXPECT_EQ(first.size(), 510u);
    EXPECT_EQ(SlotsText(first), SlotsText(BlueSlots(170)));
    EXPECT_EQ(second.size(), 390u);
    EXPECT_EQ(SlotsText(second), SlotsText(BlueSlots(130)));

    // On the wire: one packet each for universes 1 and 2, and nothing more.
    ASSERT_EQ(CloseCapture(&Session), 0);
    SyncWire();
    std::vector<WirePacket> one = E131Packets(Wire, 1), two = E131Packets(Wire, 2), three = E131Packets(Wire, 3);
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    EXPECT_TRUE(three.empty()) << three.size() << " packets of universe 3";
    ExpectFieldsOf(SacnUnicast, one.front(), 510);
    EXPECT_EQ(two.front().Universe, 2);
    EXPECT_EQ(two.front().Slots.size(), 390u);
}

TEST_F(SculptureLights, TheExampleCubeGivesTheBuiltInCubesSlots)
{
    StartWith("cube.json", {1});
    if (HasFatalFailure() || IsSkipped()) return;
    PressLibrary(1);
    std::vector<uint8_t> held = HeldAfterSolid(1);
    EXPECT_EQ(held.size(), (size_t)CubeSlotCount);
    EXPECT_EQ(SlotsText(held), SlotsText(BlueSlots(60)));
}

// A multicast output sends to every universe's group: the 1177 universes of
// a pixel map of 200,000 lights, started under the usual soft limit of 1024
// open files, all go out (a socket a group would run out of files).
TEST_F(SculptureLights, AMulticastOutputOfMoreUniversesThanTheUsualFileLimitSendsThemAll)
{
    if (Program.LauncherCount > 0) GTEST_SKIP() << "a limit of open files is POSIX's";
    char path[] = "/tmp/lumarind-map-XXXXXX";
    int file = mkstemp(path);
    ASSERT_GE(file, 0);
    std::string text = "[";
    for (int i = 0; i < 200000; i += 1)
        text += (i ? ",[" : "[") + std::to_string(i % 500) + "," + std::to_string(i / 500) + "]";
    text += "]";
    ASSERT_EQ(write(file, text.data(), text.size()), (ssize_t)text.size());
    close(file);

    MakeLinks();
    if (!HasFatalFailure()) StartCaptureOfTheWire();
    rlimit saved = {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit usual = saved;
    if (usual.rlim_cur > 1024) usual.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &usual), 0);
    ArgumentText = {std::string("--sculpture=") + path};
    if (!HasFatalFailure()) StartProgram(SacnMulticast); // from universe 7
    setrlimit(RLIMIT_NOFILE, &saved);
    unlink(path);
    if (HasFatalFailure()) return;
    PressLibrary(1);
    CaptureWaitForFrames(&Session, 30, 20000);
    ChecksOwnErrors = true;
    ASSERT_EQ(CloseCapture(&Session), 0);
    std::string errors = ProgramErrors();
    EXPECT_EQ(errors.find("Too many open files"), std::string::npos) << errors.substr(0, 400);
    SyncWire();
    EXPECT_FALSE(E131Packets(Wire, 7).empty()) << "the first universe";
    EXPECT_FALSE(E131Packets(Wire, 7 + 1176).empty()) << "the last universe";
}
