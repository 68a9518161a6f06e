// Reading a sculpture file: the good forms into the model (positions, counts,
// wiring order), the example cube against the demo cube at rest, and every
// kind of bad file refused with one problem at its line and column.
#include "sculpture/demo_cube.h"
#include "sculpture/sculpture_file.h"

#include "tests/support/test_file.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// One file read and built, in an arena that holds exactly its needs (plus
// the byte an arena always keeps free), starting on an odd address as in
// the program.
struct BuiltFile
{
    // Reading fills this, and the destructor frees it whether the file was good or refused. The
    // name is looked at long after the constructor is done.
    SculptureDraft Draft = {};
    SculptureFileProblem Problem = {};
    MemoryArena Arena = {};
    Sculpture Model = {};
    // Stays false for a refused file, and then Model is still all zeros, so a test asserts on this
    // before it looks at counts or positions.
    bool Read = false;

    // The text is often a temporary that is gone as soon as the constructor returns, so nothing
    // that the tests read later, such as Draft.Name, may point into it.
    explicit BuiltFile(const std::string& text) : BuiltFile((const u8*)text.data(), (u32)text.size()) {}
    BuiltFile(const u8* bytes, u32 size)
    {
        Read = ReadSculptureFile(bytes, size, &Draft, &Problem);
        // Arena.Base is still null here, which the free in the destructor accepts.
        if (!Read) return;
        u64 needs = SculptureArenaNeeds(&Draft);
        // The 96 is the 95 bytes pushed next and the one spare byte, so the build finds exactly
        // `needs` bytes: an estimate that is too small leaves it no slack.
        InitMemoryArena(&Arena, (u32)needs + 96);
        PushSize(&Arena, 95);
        BuildSculpture(&Draft, &Model, &Arena);
        // Equality catches an estimate that is too high as well as one too low; the 95 is what was
        // pushed before the build.
        EXPECT_EQ(Arena.Used, 95 + needs) << "the arena needs, against what the build took";
    }
    ~BuiltFile()
    {
        FreeSculptureDraft(&Draft);
        // The model's nodes, strips and lights lie in this block, so nothing taken from Model may
        // be used once the object goes out of scope.
        free(Arena.Base);
    }
};

// The tolerance is absolute. Fitted models span -50 to 50, where neighbouring floats are about
// 4e-6 apart, so 1e-4 forgives rounding and still catches a light in the wrong place. w is not
// compared.
void ExpectAt(vec4 actual, f32 x, f32 y, f32 z, const char* what, s32 index)
{
    EXPECT_NEAR(actual.x, x, 1e-4f) << what << " " << index;
    EXPECT_NEAR(actual.y, y, 1e-4f) << what << " " << index;
    EXPECT_NEAR(actual.z, z, 1e-4f) << what << " " << index;
}

// The directory is a string literal set by the build, joined to the slash at compile time. The
// bytes are copied by range, so a zero byte would not cut the text short.
std::string ExampleFile(const char* name)
{
    std::vector<u8> bytes = ReadTestFile((std::string(LUMARIND_SCULPTURES_DIR "/") + name).c_str());
    return std::string(bytes.begin(), bytes.end());
}

TEST(SculptureFile, NodesAndStripsAreLaidOutInWiringOrderAndFitted)
{
    // The box of nodes and points runs 0..133 by 0..200 by 0..6: centred on
    // (66.5, 100, 3) and scaled by 100 / 200.
    BuiltFile file(R"({
      "lumarind_sculpture": 1,
      "name": "Gate",
      "nodes": [[0, 0, 0], [0, 200, 0], [120, 200]],
      "strips": [
        {"from": 0, "to": 1, "lights": 120},
        {"lights": 72, "to": 2, "from": 1},
        {"points": [[130, 190, 5], [131, 180, 5], [133, 170, 6]]}
      ]
    })");
    // An assertion, since the checks below index arrays that a refused file does not have; the
    // message gives the place and the words of the problem.
    ASSERT_TRUE(file.Read) << file.Problem.Line << ":" << file.Problem.Column << ": " << file.Problem.Words;
    const Sculpture& gate = file.Model;
    EXPECT_STREQ(file.Draft.Name, "Gate");
    ASSERT_EQ(gate.NodeCount, 3);
    ASSERT_EQ(gate.StripCount, 3);
    // 120 and 72 lights between nodes and 3 points make 195. The counts are asserted first because
    // the loops below trust them.
    ASSERT_EQ(gate.LightCount, 195);
    // (0 - 66.5) / 2 is -33.25, (0 - 100) / 2 is -50 and (0 - 3) / 2 is -1.5. Node 2 was written
    // without a z, which counts as 0 and so also lands on -1.5.
    ExpectAt(gate.Nodes[0].Position, -33.25f, -50, -1.5f, "node", 0);
    ExpectAt(gate.Nodes[2].Position, 26.75f, 50, -1.5f, "node", 2);
    EXPECT_EQ(gate.Nodes[0].Position.w, 1.0f);

    // Light i of N from A towards B at A + (B - A) i / N: the first on A,
    // none on B. Strip by strip, light by light.
    for (s32 i = 0; i < 120; i += 1)
    {
        // A strip's indices point into the one array of lights and run on from strip to strip: 0
        // to 119 here, 120 to 191 for the next, 192 to 194 for the points.
        EXPECT_EQ((s32)gate.Strips[0].LightIndices[i], i);
        ExpectAt(gate.Lights[i].Position, -33.25f, -50 + 100.0f * (f32)i / 120, -1.5f, "light", i);
    }
    for (s32 i = 0; i < 72; i += 1)
    {
        EXPECT_EQ((s32)gate.Strips[1].LightIndices[i], 120 + i);
        // This strip was written with "from" as its last key and still runs from node 1 to node 2:
        // fitted, 60 units along x at y 50.
        ExpectAt(gate.Lights[120 + i].Position, -33.25f + 60.0f * (f32)i / 72, 50, -1.5f, "light", 120 + i);
    }
    // The point (130, 190, 5) becomes (63.5, 90, 2) about the centre, and half of that is (31.75,
    // 45, 1).
    ExpectAt(gate.Lights[192].Position, 31.75f, 45, 1, "light", 192);
    ExpectAt(gate.Lights[194].Position, 33.25f, 35, 1.5f, "light", 194);
    // A strip of points runs from its first light to its last.
    ExpectAt(gate.Strips[2].StartPoint, 31.75f, 45, 1, "start of strip", 2);
    ExpectAt(gate.Strips[2].EndPoint, 33.25f, 35, 1.5f, "end of strip", 2);
    // The end point is node 2 itself although no light sits there: the last light is at 71/72 of
    // the way.
    ExpectAt(gate.Strips[1].EndPoint, 26.75f, 50, -1.5f, "end of strip", 1);
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    for (s32 i = 0; i < gate.LightCount; i += 1) EXPECT_TRUE((gate.Lights[i].Color == vec4{1, 1, 1, 1})) << i;

    // Each node lists the lights of the strips laid out from it; a strip of
    // points starts at no node.
    EXPECT_EQ(gate.Nodes[0].Count, 120);
    // The list holds indices into all the lights, so node 1's first is 120, not 0. Node 2 is only
    // the end of a strip and therefore lists none.
    EXPECT_EQ(gate.Nodes[1].Count, 72);
    EXPECT_EQ((s32)gate.Nodes[1].LightList[0], 120);
    EXPECT_EQ(gate.Nodes[2].Count, 0);
}

TEST(SculptureFile, APixelMapIsOneStripOfPointsAndTwoDimensionsLieInTheViewPlane)
{
    // A byte-order mark, CRLF line ends, and [x, y] beside [x, y, z].
    BuiltFile file("\xEF\xBB\xBF[\r\n  [0, 0],\r\n  [10, 20, 0],\r\n  [20, 0]\r\n]\r\n");
    ASSERT_TRUE(file.Read) << file.Problem.Line << ":" << file.Problem.Column << ": " << file.Problem.Words;
    // The array at the top level is what makes it a pixel map. Such a file has no place for a name
    // or nodes, hence the empty name and the count of 0 below.
    EXPECT_TRUE(file.Draft.PixelMap);
    EXPECT_STREQ(file.Draft.Name, "");
    ASSERT_EQ(file.Model.NodeCount, 0);
    ASSERT_EQ(file.Model.StripCount, 1);
    ASSERT_EQ(file.Model.LightCount, 3);
    // The points span 20 by 20 around (10, 10, 0), so the scale is 100 / 20 = 5 and (0, 0) goes to
    // (-50, -50). The point with a written z of 0 and those without one share a plane.
    ExpectAt(file.Model.Lights[0].Position, -50, -50, 0, "light", 0);
    ExpectAt(file.Model.Lights[1].Position, 0, 50, 0, "light", 1);
    ExpectAt(file.Model.Lights[2].Position, 50, -50, 0, "light", 2);
}

TEST(SculptureFile, KeysInAnyOrderWholeNumbersWrittenAsFractionsAndAPrintableName)
{
    // The strips come before the nodes, so their indices can be checked only after the nodes are
    // read. 1e0, 4.0 and 1.0 are whole numbers however they are written.
    BuiltFile file("{\"strips\": [{\"to\": 1e0, \"lights\": 4.0, \"from\": 0}], \"name\": \"Tab\\there\\u00e9\","
                   " \"nodes\": [[0, 0], [4, 0]], \"lumarind_sculpture\": 1.0}");
    ASSERT_TRUE(file.Read) << file.Problem.Line << ":" << file.Problem.Column << ": " << file.Problem.Words;
    // The escaped tab is a control character and is shown as a question mark; the escaped e-acute
    // is printable and is kept as its two UTF-8 bytes.
    EXPECT_STREQ(file.Draft.Name, "Tab?here\xC3\xA9");
    ASSERT_EQ(file.Model.LightCount, 4);
    // The nodes span 0 to 4, so the centre is 2 and the scale 25. Light 1 of 4 lies at x 1, and (1
    // - 2) * 25 is -25.
    ExpectAt(file.Model.Lights[1].Position, -25, 0, 0, "light", 1);
}

// The cube of the examples, without the wobble, is the demo cube at rest:
// its nodes and strips as built, its lights placed along the strips as every
// frame places them.
TEST(SculptureFile, TheExampleCubeIsTheDemoCubeAtRest)
{
    std::string text = ExampleFile("cube.json");
    // Stops here with a plain failure if the example has no text, rather than with a reading
    // problem that hides the cause.
    ASSERT_FALSE(text.empty());
    BuiltFile file(text);
    ASSERT_TRUE(file.Read) << file.Problem.Line << ":" << file.Problem.Column << ": " << file.Problem.Words;

    MemoryArena arena = {};
    InitMemoryArena(&arena, 1 << 16);
    Sculpture cube = {};
    CreateDemoCube(&cube, &arena);
    // Must follow the creation, which gives the strips their ends. Without it the lights would be
    // compared as CreateDemoCube leaves them, not spread along the strips.
    PlaceLightsAlongStrips(&cube);

    const Sculpture& model = file.Model;
    // Asserted before the loops, which run to the demo cube's constants and index both models with
    // the same numbers.
    ASSERT_EQ(model.NodeCount, DemoCubeNodeCount);
    ASSERT_EQ(model.StripCount, DemoCubeStripCount);
    ASSERT_EQ(model.LightCount, DemoCubeLightCount);
    // Exact comparison without a tolerance: the fit and the placing of lights have to give the
    // very floats of the demo cube. w is left out.
    auto same = [](vec4 a, vec4 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    for (s32 k = 0; k < DemoCubeNodeCount; k += 1)
    {
        EXPECT_TRUE(same(model.Nodes[k].Position, cube.Nodes[k].Position)) << "node " << k;
        EXPECT_EQ(model.Nodes[k].Count, cube.Nodes[k].Count) << "node " << k;
        for (s32 i = 0; i < cube.Nodes[k].Count; i += 1)
            EXPECT_EQ((s32)model.Nodes[k].LightList[i], (s32)cube.Nodes[k].LightList[i]) << "node " << k;
    }
    for (s32 j = 0; j < DemoCubeStripCount; j += 1)
    {
        EXPECT_TRUE(same(model.Strips[j].StartPoint, cube.Strips[j].StartPoint)) << "strip " << j;
        EXPECT_TRUE(same(model.Strips[j].EndPoint, cube.Strips[j].EndPoint)) << "strip " << j;
    }
    for (s32 i = 0; i < DemoCubeLightCount; i += 1)
        EXPECT_TRUE(same(model.Lights[i].Position, cube.Lights[i].Position)) << "light " << i;
    free(arena.Base);
}

TEST(SculptureFile, EveryExampleReads)
{
    // The expected counts, in the order of the initialisers below. An example with 0 nodes is made
    // of points alone, since a strip between nodes could not name its ends.
    struct Example
    {
        const char* Name;
        s32 Lights, Strips, Nodes;
    };
    for (Example example :
         {Example{"cube.json", 60, 12, 8}, Example{"strip-300.json", 300, 1, 2}, Example{"panel-16x16.json", 256, 1, 0},
          Example{"pixel-map.json", 120, 1, 0}, Example{"sphere-of-rings.json", 10795, 59, 0}})
    {
        // Each turn builds and frees its own arena, sized from the file, so the sphere's 10795
        // lights need no larger fixed buffer than the strip's 300.
        BuiltFile file(ExampleFile(example.Name));
        ASSERT_TRUE(file.Read) << example.Name << ":" << file.Problem.Line << ":" << file.Problem.Column << ": "
                               << file.Problem.Words;
        EXPECT_EQ(file.Model.LightCount, example.Lights) << example.Name;
        EXPECT_EQ(file.Model.StripCount, example.Strips) << example.Name;
        EXPECT_EQ(file.Model.NodeCount, example.Nodes) << example.Name;
    }
}

//~ Bad files

struct BadFile
{
    // A std::string rather than a C string, so that a case can hold a zero byte; such cases give
    // their length explicitly.
    std::string Text;
    // Where the problem lies: the start of the first `At` in the text, or
    // the end of the text for TheEnd.
    std::string At;
    const char* Words; // the whole of the problem's words, or a part of them after '~'
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in BadFile's namespace.
// The cut at 60 characters keeps the names of failing cases readable.
void PrintTo(const BadFile& bad, std::ostream* out) { *out << bad.Text.substr(0, 60); }

// A marker compared by content, so no case may use these words as a real place in its text.
const char TheEnd[] = "(the end)";

// Line and column of the first `at` in ASCII text, counted by hand.
void PlaceOf(const std::string& text, const std::string& at, s32* line, s32* column)
{
    size_t offset = at == TheEnd ? text.size() : text.find(at);
    ASSERT_NE(offset, std::string::npos) << at;
    *line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; i += 1)
    {
        if (text[i] != '\n') continue;
        *line += 1;
        lineStart = i + 1;
    }
    *column = (s32)(offset - lineStart) + 1;
}

// An object left open after a comma: whatever is appended has to add at least one more key and the
// closing brace.
const char Version[] = "{\"lumarind_sculpture\": 1, ";

class BadSculptureFile : public testing::TestWithParam<BadFile>
{
};

TEST_P(BadSculptureFile, IsRefusedWithOneProblemAtItsPlace)
{
    const BadFile& bad = GetParam();
    SculptureDraft draft = {};
    SculptureFileProblem problem = {};
    // The size goes along with the pointer, so a zero byte inside the text reaches the reader
    // instead of ending it.
    EXPECT_FALSE(ReadSculptureFile((const u8*)bad.Text.data(), (u32)bad.Text.size(), &draft, &problem));
    // A refusal leaves no arrays in the draft, even when nodes or strips had been read before the
    // problem, so this test has nothing to free.
    EXPECT_EQ(draft.Nodes, nullptr);
    EXPECT_EQ(draft.Strips, nullptr);
    EXPECT_EQ(draft.Points, nullptr);
    s32 line = 0, column = 0;
    PlaceOf(bad.Text, bad.At, &line, &column);
    EXPECT_EQ(problem.Line, line) << problem.Words;
    EXPECT_EQ(problem.Column, column) << problem.Words;
    // With '~' the rest may stand anywhere in the words, for cases where only that part matters;
    // otherwise the whole text has to match, which also shows that a single problem was written.
    if (bad.Words[0] == '~') EXPECT_NE(strstr(problem.Words, bad.Words + 1), nullptr) << problem.Words;
    else EXPECT_STREQ(problem.Words, bad.Words);
}

// A file without nodes, for strips of points and for strips that name a node when there is none.
std::string Strips(const char* strips) { return std::string(Version) + "\"strips\": [" + strips + "]}"; }
std::string Gate(const char* strips)
{
    // Three nodes, so the good indices are 0 to 2. They stand before the strips, so an index can
    // be checked where it is read.
    return std::string(Version) + "\"nodes\": [[0, 0], [0, 2], [1, 2]], \"strips\": [" + strips + "]}";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, BadSculptureFile, testing::Values(
    // Not text, not JSON, more than one value.
    BadFile{"", TheEnd, "the file is empty"},
    BadFile{std::string("\xFF\xFE[\0]\0", 6), "", "not UTF-8: the file is UTF-16 (save it as UTF-8)"},
    BadFile{"[[1, 2],\n [3, \xC3\x28]]", "\xC3", "not UTF-8: the byte 0xC3"},
    BadFile{"[[1, 2], \"\xE9t\xE9\"]", "\xE9", "not UTF-8: the byte 0xE9"},
    BadFile{"[[1, \xED\xA0\x80]]", "\xED", "not UTF-8: the byte 0xED"}, // a surrogate
    BadFile{std::string("[[1, 2]\0]", 9), std::string("\0]", 2), "a zero byte: the file is not text"},
    BadFile{"  \n\t", TheEnd, "not JSON: unexpected end of input; expected '[', '{', or a literal"},
    BadFile{"[[1, 2],\n [3, 4]", TheEnd, "not JSON: unexpected end of input; expected ']'"},
    BadFile{"[[1, 2], [3, tru]]", "tru", "not JSON: invalid literal"},
    BadFile{"[[1, 2], [3, -]]", "-", "not JSON: invalid number; expected digit after '-'"},
    BadFile{"{\"name\": \"a\nb\"}", "\n",
            "not JSON: invalid string: control character U+000A (LF) must be escaped to \\u000A or \\n"},
    BadFile{"[[1, 2]] [[3, 4]]", "[[3", "more after the end of the JSON value: the file holds one object or one array"},
    BadFile{"[[1, 2]]\n\n  x", "x", "~more after the end"},
    BadFile{"{\"lumarind_sculpture\": 1 \"strips\": []}", "\"strips\"", "~not JSON: unexpected string literal"},
    BadFile{"[[1, 2,]]", "]]", "not JSON: unexpected ']'; expected '[', '{', or a literal"},
    BadFile{"[[1, 2],, [3, 4]]", ", [3", "~not JSON: unexpected ','"},
    // The top level, the version and the keys.
    BadFile{" 42", "42", "a sculpture file holds an object (a sculpture) or an array (a pixel map), not a number"},
    BadFile{"\n{\"strips\": [{\"points\": [[0, 0]]}]}", "{",
            "not a sculpture file: \"lumarind_sculpture\", the format's version (1), is missing"},
    BadFile{"{\"lumarind_sculpture\": 2, \"strips\": []}", "2",
            "unknown version 2 of the sculpture format: this program reads version 1"},
    BadFile{"{\"lumarind_sculpture\": \"1\"}", "\"1\"", "~the format's version, the number 1, not text"},
    BadFile{std::string(Version) + "\"nodes\": []}", "{", "\"strips\" is missing: a sculpture has at least one strip"},
    BadFile{std::string(Version) + "\"strips\": [],\n  \"colour\": 1}", "\"colour\"",
            "unknown key \"colour\" (a sculpture has \"lumarind_sculpture\", \"name\", \"nodes\" and \"strips\")"},
    BadFile{Strips("{\"points\": [[0, 0]], \"colour\": 1}"), "\"colour\"", "~unknown key \"colour\" in a strip"},
    BadFile{std::string(Version) + "\"name\": \"a\", \"name\": \"b\"}", "\"name\": \"b\"", "duplicate key \"name\""},
    BadFile{std::string(Version) + "\"name\": 7}", "7", "\"name\" must be text, not a number"},
    // Nodes and strips of the wrong type or shape.
    BadFile{std::string(Version) + "\"nodes\": {}}", "{}", "~\"nodes\" must be an array of nodes"},
    BadFile{std::string(Version) + "\"strips\": \"all\"}", "\"all\"", "\"strips\" must be an array of strips, not text"},
    BadFile{Strips("[0, 1]"), "[0", "~a strip must be an object"},
    BadFile{std::string(Version) + "\"nodes\": [7]}", "7", "a node must be an array, [x, y] or [x, y, z], not a number"},
    BadFile{std::string(Version) + "\"nodes\": [[0, 0], [1]]}", "[1]",
            "a node needs 2 or 3 numbers, [x, y] or [x, y, z], and this one has 1"},
    BadFile{std::string(Version) + "\"nodes\": [[0, 0, 0, 1]]}", "1]", "a node has more than 3 numbers: [x, y] or [x, y, z]"},
    BadFile{std::string(Version) + "\"nodes\": [[0, null]]}", "null", "a node's coordinates must be numbers, not null"},
    BadFile{"[[0, 0], [1e39, 0]]", "1e39",
            "1e39 is too large: a coordinate lies within about 3.4e38 of 0 (single precision)"},
    BadFile{"[[0, 0], [2, -1e400]]", "-1e400", "~-1e400 is too large"},
    // Strips between nodes.
    BadFile{Gate("{\"from\": 0, \"to\": 1, \"lights\": 3, \"points\": [[0, 0]]}"), "\"points\"",
            "a strip has either \"from\", \"to\" and \"lights\", or \"points\", not both"},
    BadFile{Gate("{}"), "{}", "a strip needs \"from\", \"to\" and \"lights\", or \"points\""},
    BadFile{Gate("{\"from\": 0, \"lights\": 3}"), "{\"from\"",
            "a strip between nodes needs \"from\", \"to\" and \"lights\": \"to\" is missing"},
    BadFile{Gate("{\"from\": 0, \"to\": 3, \"lights\": 3}"), "3, \"lights\"",
            "\"to\" is node 3, but the file has 3 nodes (0 to 2)"},
    BadFile{Strips("{\"from\": 0, \"to\": 1, \"lights\": 3}"), "0, \"to\"", "\"from\" is node 0, but the file has no nodes"},
    // An index before the nodes is checked once they are known.
    BadFile{std::string(Version) + "\"strips\": [{\"from\": 0, \"to\": 5, \"lights\": 3}], \"nodes\": [[0, 0], [1, 1]]}",
            "5, \"lights\"", "\"to\" is node 5, but the file has 2 nodes (0 to 1)"},
    BadFile{Gate("{\"from\": 1, \"to\": 1, \"lights\": 3}"), "1, \"lights\"",
            "\"from\" and \"to\" are both node 1: a strip runs between two nodes"},
    BadFile{Gate("{\"from\": -1, \"to\": 1, \"lights\": 3}"), "-1", "\"from\" is -1: a node's index is a whole number from 0"},
    BadFile{Gate("{\"from\": 0.5, \"to\": 1, \"lights\": 3}"), "0.5", "~\"from\" is 0.5:"},
    BadFile{Gate("{\"from\": \"a\", \"to\": 1, \"lights\": 3}"), "\"a\"", "\"from\" must be a node's index, not text"},
    BadFile{Gate("{\"from\": 0, \"to\": 1, \"lights\": 0}"), "0}",
            "\"lights\" is 0: a strip has a whole number of lights, 1 or more"},
    BadFile{Gate("{\"from\": 0, \"to\": 1, \"lights\": -4}"), "-4", "~\"lights\" is -4:"},
    BadFile{Gate("{\"from\": 0, \"to\": 1, \"lights\": 2.5}"), "2.5", "~\"lights\" is 2.5:"},
    BadFile{Gate("{\"from\": 0, \"to\": 1, \"lights\": 1000001}"), "1000001",
            "more than 1000000 lights: a sculpture has at most 1000000"},
    BadFile{Gate("{\"from\": 0, \"to\": 1, \"lights\": 600000},\n {\"from\": 1, \"to\": 2, \"lights\": 400001}"), "400001",
            "more than 1000000 lights: a sculpture has at most 1000000"},
    BadFile{Gate("{\"from\": 0, \"to\": 1, \"lights\": 1e30}"), "1e30", "~more than 1000000 lights"},
    BadFile{Gate("{\"from\": 0, \"to\": 1e30, \"lights\": 3}"), "1e30", "\"to\" is node 1e30, but the file has 3 nodes (0 to 2)"},
    // Strips of points, and no light at all.
    BadFile{Strips("{\"points\": []}"), "[]}", "\"points\" is empty: a strip of points has at least one light"},
    BadFile{Strips("{\"points\": [[0, 0], 5]}"), "5", "a point must be an array, [x, y] or [x, y, z], not a number"},
    BadFile{Strips("{\"points\": {}}"), "{}", "~\"points\" must be an array of points"},
    BadFile{Strips(""), "[]", "\"strips\" is empty: a sculpture has at least one light"},
    BadFile{"[]", "[", "the pixel map is empty: a sculpture has at least one light"},
    BadFile{"[[0, 0], [[1, 2]]]", "[1, 2]", "a point's coordinates must be numbers, not an array"}
));
// clang-format on

// The line exactly, where a file of several lines goes wrong well inside.
TEST(SculptureFile, AProblemSaysItsLineAndColumnInCharacters)
{
    std::string text =
        "{\n  \"lumarind_sculpture\": 1,\n  \"name\": \"\xC3\xA9t\xC3\xA9\", \"nodes\": [[0, 0], [1, 1]],\n"
        "  \"strips\": [{\"from\": 0, \"to\": 1, \"lights\": 3, \"colour\": \"red\"}]\n}\n";
    SculptureDraft draft = {};
    SculptureFileProblem problem = {};
    ASSERT_FALSE(ReadSculptureFile((const u8*)text.data(), (u32)text.size(), &draft, &problem));
    EXPECT_EQ(problem.Line, 4);
    EXPECT_EQ(problem.Column, 48);
    EXPECT_STREQ(problem.Words,
                 "unknown key \"colour\" in a strip (a strip has \"from\", \"to\" and \"lights\", or \"points\")");

    // Columns count characters: "été" is three, not five bytes.
    text = "{\"name\": \"\xC3\xA9t\xC3\xA9\", \"nodes\": 1}";
    // The draft and the problem are used again as the first refusal left them, so the reader has
    // to overwrite the old place and words.
    ASSERT_FALSE(ReadSculptureFile((const u8*)text.data(), (u32)text.size(), &draft, &problem));
    EXPECT_EQ(problem.Line, 1);
    // `{"name": "`, the three letters, `", "nodes": ` take 25 characters, so the 1 is the 26th;
    // counted in bytes it would be the 28th. The place is that of the wrong value, not of its key.
    EXPECT_EQ(problem.Column, 26);
}

TEST(SculptureFile, NestingAHundredThousandDeepIsRefusedAtOnce)
{
    // Three ways into the depth: a pixel map, a key the format does not know, and the value of a
    // known key that should be text.
    for (const char* opening : {"[", "{\"a\": ", "{\"lumarind_sculpture\": 1, \"name\": ["})
    {
        std::string text = opening;
        // The brackets are balanced but an opening object is left unclosed, which does not matter,
        // because the refusal has to come long before the end. A reader that recursed once a
        // bracket could run out of stack here.
        for (s32 i = 0; i < 100000; i += 1) text += "[";
        for (s32 i = 0; i < 100000; i += 1) text += "]";
        SculptureDraft draft = {};
        SculptureFileProblem problem = {};
        EXPECT_FALSE(ReadSculptureFile((const u8*)text.data(), (u32)text.size(), &draft, &problem)) << opening;
        EXPECT_EQ(problem.Line, 1) << problem.Words;
        // The longest opening is 35 characters, so a column below 40 means that reading stopped
        // within the first few brackets.
        EXPECT_LT(problem.Column, 40) << problem.Words;
    }
}

TEST(SculptureFile, AMillionLightsAreTheMostAndAMillionNodesTheMostNodes)
{
    // 999999 lights between nodes and one point make exactly the limit, so the total across both
    // kinds of strip is tested, and the file is built as well as read.
    std::string most = Gate("{\"from\": 0, \"to\": 1, \"lights\": 999999}, {\"points\": [[5, 5]]}");
    BuiltFile file(most);
    ASSERT_TRUE(file.Read) << file.Problem.Words;
    EXPECT_EQ(file.Model.LightCount, SculptureLightLimit);

    // The first point is already there, so the loop brings the count to one more than the limit.
    std::string one = "[[0, 0]";
    for (s32 i = 0; i < SculptureLightLimit; i += 1) one += ",[1,1]";
    one += "]";
    SculptureDraft draft = {};
    SculptureFileProblem problem = {};
    EXPECT_FALSE(ReadSculptureFile((const u8*)one.data(), (u32)one.size(), &draft, &problem));
    // The first point's text takes 7 characters and each later one 6, comma included, so the
    // second point opens at column 9 and the one too many at 9 + 6 * 999999 = 6000003. The problem
    // lies on that opening bracket.
    EXPECT_EQ(problem.Column, 9 + 6 * (SculptureLightLimit - 1)) << problem.Words;
    EXPECT_STREQ(problem.Words, "more than 1000000 lights: a sculpture has at most 1000000");

    std::string nodes = std::string(Version) + "\"nodes\": [[0, 0]";
    for (s32 i = 0; i < SculptureNodeLimit; i += 1) nodes += ",[1,1]";
    // The strips that follow are good, so the number of nodes is the only thing wrong with the
    // file.
    nodes += "], \"strips\": [{\"points\": [[0, 0]]}]}";
    EXPECT_FALSE(ReadSculptureFile((const u8*)nodes.data(), (u32)nodes.size(), &draft, &problem));
    EXPECT_STREQ(problem.Words, "more than 1000000 nodes: a sculpture has at most 1000000");
}

} // namespace
