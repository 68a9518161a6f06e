// The platform's thread and semaphores, on POSIX and (in the Win32 tests,
// under Wine) on Win32: work handed back and forth in turns, each side
// seeing what the other wrote before it raised the count.
#include "platform/platform.h"

#include <gtest/gtest.h>

struct Turns
{
    PlatformSemaphore Handed;
    PlatformSemaphore Done;
    s32 Value;  // written by the test before each hand-over
    s64 Answer; // written by the thread before it says done
    b32 Stop;
    s32 Rounds; // that the thread saw
};

static void AnswerInTurns(void* data)
{
    Turns* turns = (Turns*)data;
    for (;;)
    {
        WaitSemaphore(&turns->Handed);
        if (turns->Stop) return;
        turns->Answer = (s64)turns->Value * 3 + 1;
        turns->Rounds += 1;
        RaiseSemaphore(&turns->Done);
    }
}

TEST(PlatformThreads, WorkHandedInTurnsIsSeenWholeAndTheThreadEndsWhenTold)
{
    static Turns turns; // the thread outlives no test's stack
    turns = {};
    ASSERT_TRUE(InitSemaphore(&turns.Handed));
    ASSERT_TRUE(InitSemaphore(&turns.Done));
    PlatformThread thread = {};
    ASSERT_TRUE(StartThread(&thread, AnswerInTurns, &turns));
    const s32 rounds = 2000;
    for (s32 i = 0; i < rounds; i += 1)
    {
        turns.Value = i;
        RaiseSemaphore(&turns.Handed);
        WaitSemaphore(&turns.Done);
        ASSERT_EQ(turns.Answer, (s64)i * 3 + 1) << "round " << i;
    }
    turns.Stop = true;
    RaiseSemaphore(&turns.Handed);
    JoinThread(&thread);
    EXPECT_EQ(turns.Rounds, rounds);
    FreeSemaphore(&turns.Handed);
    FreeSemaphore(&turns.Done);
}

// A count raised several times before anyone waits is taken as many times.
TEST(PlatformThreads, RaisesAreCounted)
{
    PlatformSemaphore count;
    ASSERT_TRUE(InitSemaphore(&count));
    for (s32 i = 0; i < 3; i += 1) RaiseSemaphore(&count);
    for (s32 i = 0; i < 3; i += 1) WaitSemaphore(&count);
    FreeSemaphore(&count);
}
