// The user's sculpture in the frame loop, against the stand-in platform: read
// before the window, built into a permanent arena sized for it and for its
// outputs, standing still while the patterns colour it and the output sends
// it; without a file, the demo cube as always.
#include "app/light_output.h"
#include "app/lumarind.h"
#include "app/lumarind_state.h"
#include "patterns/builtin_patterns.h"
#include "sculpture/sculpture_draw.h"
#include "tests/app/fake_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A strip of 400 lights and a strip of points: three universes.
const char Gate[] = R"({"lumarind_sculpture": 1, "nodes": [[0, 0], [400, 0]],
  "strips": [{"from": 0, "to": 1, "lights": 399}, {"points": [[200, 100, 50]]}]})";

class PieceFrames : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetFakePlatform();
        memset(&App, 0, sizeof(App));
        Fake.SculpturePath = "gate.json";
        Fake.SculptureData = (const u8*)Gate;
        Fake.SculptureSize = (u32)strlen(Gate);
    }
    void TearDown() override
    {
        free(App.PermanentArena.Base);
        free(App.ScratchArena.Base);
        FreeFileContents(&App.FontContents);
        FreeSculptureDraft(&App.PieceFile);
    }

    // Reads the command line as the program does; false when it stops there.
    bool Take(std::vector<std::string> arguments, int* exitCode)
    {
        Words = arguments;
        Words.insert(Words.begin(), "lumarind");
        std::vector<char*> pointers;
        for (std::string& word : Words) pointers.push_back(word.data());
        pointers.push_back(nullptr);
        return TakeCommandLine((int)Words.size(), pointers.data(), &App, exitCode);
    }

    std::vector<std::string> Words;
    LumarindState App;
};

TEST_F(PieceFrames, AFilesSculptureIsBuiltInAnArenaSizedForItAndStandsStill)
{
    int exitCode = -1;
    ASSERT_TRUE(Take({"--sculpture=gate.json", "--sacn=192.0.2.7", "--artnet=192.0.2.8"}, &exitCode));
    ASSERT_TRUE(App.PieceStandsStill);
    u64 needs =
        SculptureArenaNeeds(&App.PieceFile) + LightOutputArenaNeeds(&App.Output, 400) + SculptureDrawingSize(2, 400);
    // Three universes of each output: their packets are in the needs.
    EXPECT_GT(LightOutputArenaNeeds(&App.Output, 400), 6 * sizeof(UniverseOutput));
    StartLumarind(&App);
    EXPECT_EQ(App.PermanentArena.Size, 64u * 1024 * 1024 + needs);
    EXPECT_EQ(App.PieceFile.Nodes, nullptr) << "the draft is given back once built";
    ASSERT_EQ(App.Piece.LightCount, 400);
    ASSERT_EQ(App.Piece.NodeCount, 2);
    ASSERT_EQ(App.Output.Outputs[LightProtocol_Sacn].UniverseCount, 3);

    std::vector<vec4> before;
    for (s32 i = 0; i < App.Piece.LightCount; i += 1) before.push_back(App.Piece.Lights[i].Position);
    AddPattern(&PatternKinds[1], &App.Patterns, &App.Piece, &App.PermanentArena); // "Solid"
    for (s32 frame = 0; frame < 10; frame += 1) RunLumarindFrame(&App);
    for (s32 i = 0; i < App.Piece.LightCount; i += 1)
    {
        EXPECT_TRUE(App.Piece.Lights[i].Position == before[(size_t)i]) << "light " << i;
        EXPECT_TRUE((App.Piece.Lights[i].Color == vec4{0, 0, 1, 1})) << "light " << i;
    }
    // The first frame's packets: 170, 170 and 60 lights, for each output.
    std::vector<u32> sizes;
    for (s32 i = 0; i < 6; i += 1) sizes.push_back(Fake.Datagrams[i].Size);
    EXPECT_EQ(sizes, (std::vector<u32>{126 + 510, 18 + 510, 126 + 510, 18 + 510, 126 + 180, 18 + 180}));
}

// What the arena is sized for is what the outputs take: unicast and
// multicast, and universes past a protocol's last, which are not sent.
TEST_F(PieceFrames, TheOutputsTakeWhatTheArenaIsSizedFor)
{
    const std::vector<std::string> lines[] = {
        {"--sacn=192.0.2.7", "--artnet=192.0.2.8"},
        {"--universe=7", "--sacn"},
        {"--universe=63998", "--sacn", "--universe=32767", "--artnet=192.0.2.8"},
    };
    for (const std::vector<std::string>& line : lines)
    {
        SCOPED_TRACE(line[0]);
        memset(&App.Output, 0, sizeof(App.Output));
        int exitCode = -1;
        ASSERT_TRUE(Take(line, &exitCode));
        for (s32 lights : {1, 400, 1000000})
        {
            MemoryArena arena = {};
            InitMemoryArena(&arena, 64u * 1024 * 1024);
            LightOutput output = App.Output;
            OpenLightOutput(&output, lights, &arena);
            EXPECT_EQ(arena.Used, LightOutputArenaNeeds(&App.Output, lights)) << lights << " lights";
            free(arena.Base);
        }
    }
}

TEST_F(PieceFrames, WithoutAFileTheDemoCubeWobblesInTheUsualArena)
{
    int exitCode = -1;
    ASSERT_TRUE(Take({}, &exitCode));
    EXPECT_FALSE(App.PieceStandsStill);
    StartLumarind(&App);
    EXPECT_EQ(App.PermanentArena.Size, 64u * 1024 * 1024);
    EXPECT_EQ(App.Piece.LightCount, 60);
    RunLumarindFrame(&App);
    vec4 first = App.Piece.Lights[0].Position;
    for (s32 frame = 0; frame < 5; frame += 1) RunLumarindFrame(&App);
    EXPECT_FALSE(App.Piece.Lights[0].Position == first) << "the cube moves";
}

TEST_F(PieceFrames, ABadFileStopsBeforeTheWindowWithExitCode2)
{
    Fake.SculptureSize = 20; // cut inside the nodes
    int exitCode = -1;
    EXPECT_FALSE(Take({"--sculpture=gate.json"}, &exitCode));
    EXPECT_EQ(exitCode, 2);
    EXPECT_EQ(Fake.RequestedWidth, 0) << "no window";
    EXPECT_EQ(App.PieceFile.Nodes, nullptr);
}

} // namespace
