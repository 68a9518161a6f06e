// The arena's pushes and marks, and the invariant checks that stop the
// program on overflow and on marks ended out of order.
#include "foundation/arena.h"
#include "tests/support/emulator.h"
#include "tests/support/invariant_stop.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace
{

const std::string ArenaFull = InvariantStop("arena\\.cpp", "arena full");

struct ArenaTest : testing::Test
{
    MemoryArena Arena = {};
    void SetUp() override { InitMemoryArena(&Arena, 100); }
    void TearDown() override { free(Arena.Base); }
};

TEST_F(ArenaTest, BlocksFollowEachOtherWithoutGaps)
{
    EXPECT_EQ(Arena.Used, 0u);
    u8* first = (u8*)PushSize(&Arena, 15);
    u8* second = (u8*)PushSize(&Arena, 12);
    EXPECT_EQ(first, Arena.Base);
    EXPECT_EQ(second, Arena.Base + 15);
    EXPECT_EQ(Arena.Used, 27u);

    // An empty request returns the current end and takes nothing.
    EXPECT_EQ(PushSize(&Arena, 0), Arena.Base + 27);
    EXPECT_EQ(Arena.Used, 27u);
}

TEST_F(ArenaTest, OneByteAlwaysStaysFree)
{
    EXPECT_EQ(PushSize(&Arena, 99), Arena.Base);
    EXPECT_EQ(Arena.Used, 99u);
    EXPECT_DEATH(PushSize(&Arena, 1), ArenaFull);
    EXPECT_EQ(PushSize(&Arena, 0), Arena.Base + 99);
}

TEST_F(ArenaTest, HugeRequestsCannotWrapAroundTheCheck)
{
    PushSize(&Arena, 1);
    EXPECT_DEATH(PushSize(&Arena, 0xFFFFFFFFu), ArenaFull);
    EXPECT_DEATH(PushSize(&Arena, 0xFFFFFFFFu - 50), ArenaFull);
}

TEST(Arena, EmptyArenaRefusesEvenAnEmptyRequest)
{
    MemoryArena arena = {};
    InitMemoryArena(&arena, 0);
    EXPECT_DEATH(PushSize(&arena, 0), ArenaFull);
    free(arena.Base);
}

TEST_F(ArenaTest, EndingAMarkTakesBackLaterBlocks)
{
    PushSize(&Arena, 7);
    TemporaryMemory mark = BeginTemporaryMemory(&Arena);
    EXPECT_EQ(mark.Base, Arena.Base);
    EXPECT_EQ(mark.Used, 7u);
    EXPECT_EQ(Arena.Used, 7u);

    void* firstAfterMark = PushSize(&Arena, 10);
    PushSize(&Arena, 20);
    PushSize(&Arena, 30);
    EndTemporaryMemory(&Arena, mark);
    EXPECT_EQ(Arena.Used, 7u);
    EXPECT_EQ(PushSize(&Arena, 5), firstAfterMark);
}

TEST_F(ArenaTest, NestedMarksEndInStackOrder)
{
    TemporaryMemory outer = BeginTemporaryMemory(&Arena);
    PushSize(&Arena, 10);
    TemporaryMemory inner = BeginTemporaryMemory(&Arena);
    PushSize(&Arena, 10);
    EndTemporaryMemory(&Arena, inner);
    EXPECT_EQ(Arena.Used, 10u);
    EndTemporaryMemory(&Arena, outer);
    EXPECT_EQ(Arena.Used, 0u);
}

TEST_F(ArenaTest, MarkEndedAfterAnEarlierOneStops)
{
    TemporaryMemory a = BeginTemporaryMemory(&Arena);
    PushSize(&Arena, 10);
    TemporaryMemory b = BeginTemporaryMemory(&Arena);
    EndTemporaryMemory(&Arena, a);
    EXPECT_DEATH(EndTemporaryMemory(&Arena, b), InvariantStop("arena\\.cpp", "mark ended out of stack order"));
}

TEST_F(ArenaTest, MarkOfAnotherArenaStops)
{
    MemoryArena other = {};
    InitMemoryArena(&other, 100);
    TemporaryMemory mark = BeginTemporaryMemory(&other);
    EXPECT_DEATH(EndTemporaryMemory(&Arena, mark), InvariantStop("arena\\.cpp", "mark of another arena"));
    free(other.Base);
}

TEST_F(ArenaTest, MarkPastTheArenaEndStops)
{
    TemporaryMemory forged = {Arena.Base, 101};
    EXPECT_DEATH(EndTemporaryMemory(&Arena, forged), InvariantStop("arena\\.cpp", "mark past the end of the arena"));
}

TEST_F(ArenaTest, TypedPushesAdvanceByTheRecordSize)
{
    struct Triple
    {
        u8 Bytes[3];
    };
    PushSize(&Arena, 1);
    Triple* triples = PushArray<Triple>(&Arena, 4);
    EXPECT_EQ((u8*)triples, Arena.Base + 1);
    EXPECT_EQ(Arena.Used, 1 + 4 * sizeof(Triple));
}

// The heap cannot give the block: the program stops where the cause is, with
// the line that every stop on a failure of the system has. The child's
// address space is capped, so that a block of 4 GiB cannot be had; the
// sanitizers reserve far more address space than the cap, so they skip it,
// and qemu-user does not apply the cap (the emulator needs the space itself).
TEST(ArenaHeap, ABlockTheHeapCannotGiveStopsWithALine)
{
    if (RunsUnderEmulator()) GTEST_SKIP() << "qemu-user does not apply RLIMIT_AS, so the heap never runs out";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the cap leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the cap leaves";
#endif
#endif
    auto initWithCappedAddressSpace = [] {
        rlimit cap = {1ul << 30, 1ul << 30};
        setrlimit(RLIMIT_AS, &cap);
        MemoryArena arena = {};
        InitMemoryArena(&arena, 0xFFFFFFFFu);
        fprintf(stderr, "arena block at %p\n", (void*)arena.Base);
    };
    EXPECT_EXIT(initWithCappedAddressSpace(), testing::ExitedWithCode(1),
                "^Lumarind: out of memory: no block of 4294967295 bytes for an arena\n$");
}

// The stop's line goes to standard error first and then to the reporter that
// a backend set (on Win32 the message box), the same line.
TEST(ErrorStop, TheLineGoesToStandardErrorAndThenToTheReporter)
{
    auto stopWithReporter = [] {
        SetErrorReporter([](const char* line) { fprintf(stderr, "reported [%s]\n", line); });
        StopWithError("GLX: %s %d", "no visual of depth", 24);
    };
    EXPECT_EXIT(stopWithReporter(), testing::ExitedWithCode(1),
                "^Lumarind: GLX: no visual of depth 24\nreported \\[Lumarind: GLX: no visual of depth 24\\]\n$");
}

} // namespace
