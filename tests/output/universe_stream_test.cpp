// A universe's stream as a table of times: never faster than DMX512 refreshes
// its slots, three more copies of unchanged slots, then a keep-alive every
// 0.9 s; and the addresses of a destination as they fail: moving on, one
// line each way.
#include "output/universe_stream.h"

#include <gtest/gtest.h>
#include <string.h>

// DMX512 refresh: break 92 us + mark after break 12 us + 44 us per slot and
// for the start code, at least 1204 us from break to break.
TEST(UniverseStream, TheShortestPeriodIsADmx512FrameOfTheSlots)
{
    struct Case
    {
        s32 Slots;
        f64 Seconds;
    } cases[] = {
        {512, 0.022676}, // 44.1 times a second
        {510, 0.022588}, // a universe of 170 lights
        {180, 0.008068}, // the demo cube
        {24, 0.001204},  // 1204 us: the shortest break to break
        {3, 0.001204},   {0, 0.001204},
    };
    for (const Case& c : cases) EXPECT_NEAR(DmxRefreshPeriod(c.Slots), c.Seconds, 1e-9) << c.Slots << " slots";
}

// One step: at `Time` the universe holds slots of `Version` (each version
// its own bytes) and the stream decides.
struct Step
{
    f64 Time;
    s32 Version;
    bool Sends;
};

static void RunSteps(s32 slotCount, const Step* steps, s32 count)
{
    UniverseStream stream = {};
    for (s32 i = 0; i < count; i += 1)
    {
        u8 slots[512];
        memset(slots, steps[i].Version, sizeof(slots));
        EXPECT_EQ(UniverseSendsNow(&stream, slots, slotCount, steps[i].Time), steps[i].Sends)
            << "step " << i << " at " << steps[i].Time << " s";
        if (steps[i].Sends)
        {
            EXPECT_EQ(stream.Slots[slotCount - 1], steps[i].Version) << "step " << i;
        }
    }
}

TEST(UniverseStream, AFullUniverseSendsAtMost44TimesASecondThenCopiesThenKeepsAlive)
{
    const Step steps[] = {
        {0.000, 1, true},   // the first packet
        {0.0226, 2, false}, // changed, but 22.6 ms is less than a DMX512 frame of 512 slots
        {0.0227, 2, true},  // 22.7 ms
        {0.0454, 2, true},  // unchanged: three more copies
        {0.0681, 2, true},  //
        {0.0908, 2, true},  //
        {0.1135, 2, false}, // then none
        {0.9907, 2, false}, // 0.8999 s after the last
        {0.9908, 2, true},  // 0.9 s: the keep-alive
        {1.0135, 2, false}, // unchanged: no copies after a keep-alive
        {1.8908, 2, true},  // the next keep-alive
        {1.9000, 3, false}, // changed 9.2 ms later: too soon
        {1.9136, 3, true},  // 22.8 ms later
        {1.9363, 4, true},  // changed again: a new run of copies
        {1.9590, 4, true},  //
        {1.9817, 4, true},  //
        {2.0044, 4, true},  //
        {2.0271, 4, false}, //
        {2.0272, 5, true},  // a change goes out at once
    };
    RunSteps(512, steps, (s32)ArrayCount(steps));
}

TEST(UniverseStream, TheDemoCubesUniverseGoesEveryFrameWhileItChanges)
{
    // 180 slots refresh every 8.068 ms, well inside a frame of 16.7 ms.
    const f64 frame = 1.0 / 60.0;
    const Step steps[] = {
        {0 * frame, 1, true}, {1 * frame, 2, true}, {2 * frame, 3, true}, {3 * frame, 4, true},
        {4 * frame, 4, true}, {5 * frame, 4, true}, {6 * frame, 4, true}, {7 * frame, 4, false},
    };
    RunSteps(180, steps, (s32)ArrayCount(steps));
    // Faster than the frames, a change waits out the 8.068 ms.
    const Step fast[] = {{1.0, 1, true}, {1.008067, 2, false}, {1.008069, 2, true}};
    RunSteps(180, fast, (s32)ArrayCount(fast));
}

TEST(UniverseStream, AStreamKeptAliveSendsAboutEverySecondAtAnyFrameRate)
{
    // At 60 and at 20 frames a second, unchanged slots for 10 s: after the
    // three copies, the gaps between packets lie within 800 to 1000 ms.
    for (f64 frame : {1.0 / 60.0, 1.0 / 20.0})
    {
        UniverseStream stream = {};
        u8 slots[512] = {};
        f64 last = -1;
        s32 packets = 0;
        for (s32 i = 0; i * frame < 10.0; i += 1)
        {
            f64 now = i * frame;
            if (!UniverseSendsNow(&stream, slots, 180, now)) continue;
            packets += 1;
            if (packets > 4)
            {
                EXPECT_GE(now - last, 0.8) << "frame " << frame << ", packet " << packets;
                EXPECT_LE(now - last, 1.0) << "frame " << frame << ", packet " << packets;
            }
            last = now;
        }
        EXPECT_GE(packets, 4 + 10);
    }
}

TEST(UniverseStream, ADifferentSlotCountIsAChange)
{
    UniverseStream stream = {};
    u8 slots[512] = {};
    EXPECT_TRUE(UniverseSendsNow(&stream, slots, 180, 0));
    for (s32 i = 1; i <= 3; i += 1) EXPECT_TRUE(UniverseSendsNow(&stream, slots, 180, 0.1 * i));
    EXPECT_FALSE(UniverseSendsNow(&stream, slots, 180, 0.4));
    EXPECT_TRUE(UniverseSendsNow(&stream, slots, 183, 0.5));
}

// One address: one line when it starts failing, one after three sends in a
// row that worked.
TEST(AddressRota, OneAddressCostsOneLineWhenFailingStartsAndOneAfterThreeSendsInARow)
{
    struct Step
    {
        bool Sent;
        RotaChange Change;
    } steps[] = {
        {true, RotaChange_None},  {false, RotaChange_Failing},  // nothing listens
        {true, RotaChange_None},  {false, RotaChange_None},     // a refused send every other
        {true, RotaChange_None},  {true, RotaChange_None},      //
        {false, RotaChange_None}, {true, RotaChange_None},      //
        {true, RotaChange_None},  {true, RotaChange_Recovered}, // three in a row
        {true, RotaChange_None},  {false, RotaChange_Failing},
    };
    AddressRota rota;
    StartAddressRota(&rota, 1);
    for (size_t i = 0; i < ArrayCount(steps); i += 1)
    {
        EXPECT_EQ(NoteRotaOutcome(&rota, steps[i].Sent), steps[i].Change) << "send " << i;
        EXPECT_EQ(rota.Current, 0);
    }
}

// Several addresses: a failure moves on to the next, in the resolver's order,
// and the output stays with one that takes its packets; once every address
// has failed, one line, then the addresses in turn without a line until one
// takes three sends in a row.
TEST(AddressRota, AFailureMovesOnAndEveryAddressFailingIsOneLine)
{
    struct Step
    {
        bool Sent;
        RotaChange Change;
        s32 CurrentAfter;
    } steps[] = {
        // ::1, then 127.0.0.1, then 10.0.0.1: nothing listens on the first.
        {true, RotaChange_None, 0},
        {false, RotaChange_MovedOn, 1},
        // The second takes its packets: the output stays.
        {true, RotaChange_None, 1},
        {true, RotaChange_None, 1},
        {true, RotaChange_None, 1},
        {true, RotaChange_None, 1},
        // Its receiver goes: on to the third, which refuses too, and the
        // first again: every address has failed since one took its packets.
        {false, RotaChange_MovedOn, 2},
        {true, RotaChange_None, 2},
        {false, RotaChange_MovedOn, 0},
        {false, RotaChange_Failing, 1},
        // In turn, without a line, while they fail.
        {true, RotaChange_None, 1},
        {false, RotaChange_None, 2},
        {false, RotaChange_None, 0},
        {true, RotaChange_None, 0},
        {true, RotaChange_None, 0},
        {false, RotaChange_None, 1},
        // The second takes three in a row: one line, and it stays.
        {true, RotaChange_None, 1},
        {true, RotaChange_None, 1},
        {true, RotaChange_Recovered, 1},
        {true, RotaChange_None, 1},
        // A failure later moves on again with its own line.
        {false, RotaChange_MovedOn, 2},
    };
    AddressRota rota;
    StartAddressRota(&rota, 3);
    for (size_t i = 0; i < ArrayCount(steps); i += 1)
    {
        EXPECT_EQ(NoteRotaOutcome(&rota, steps[i].Sent), steps[i].Change) << "send " << i;
        EXPECT_EQ(rota.Current, steps[i].CurrentAfter) << "send " << i;
    }
}
