// The window registry over a stand-in backend: slots handed out in order with
// their numbers, the lookup by native handle, the reset for tests, and the
// stop at a 17th window.
#include "platform/backend_provides.h"
#include "platform/backend_calls.h"
#include "tests/support/invariant_stop.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

// Stand-in backend: every window opens, with a handle derived from its
// number; the window named "no window" fails as a failed native call would.
b32 OpenWindow(PlatformWindow* window, const char* title, const char*, s32, s32, WindowCloseCallback closeCallback)
{
    window->CloseCallback = closeCallback;
    window->ClockFrequency = 1000;
    if (strcmp(title, "no window") == 0) return false;
    window->Handle = 0x1000 + (NativeWindowHandle)window->Id;
    return true;
}

static void IgnoreClose(PlatformWindow*) {}

// Every test starts from an empty registry and leaves one behind, so that the
// tests hold in any order and when repeated in one process.
class WindowRegistryTest : public ::testing::Test
{
  protected:
    void SetUp() override { ResetWindowRegistry(); }
    void TearDown() override { ResetWindowRegistry(); }
};

using WindowRegistryDeathTest = WindowRegistryTest;

TEST_F(WindowRegistryTest, HandsOutSlotsInOrderAndFindsThemByHandle)
{
    PlatformWindow* first = CreatePlatformWindow("Lumarind", "Lumarind", 1080, 768, IgnoreClose);
    PlatformWindow* second = CreatePlatformWindow("Second", "Lumarind", 10, 10, nullptr);
    PlatformWindow* failed = CreatePlatformWindow("no window", "Lumarind", 10, 10, nullptr);

    EXPECT_EQ(first->Id, 0);
    EXPECT_EQ(second->Id, 1);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(first->CloseCallback, &IgnoreClose);
    EXPECT_EQ(second->CloseCallback, nullptr);
    // The size stays 0 until the first size refresh.
    EXPECT_EQ(first->Width, 0);
    EXPECT_EQ(first->Height, 0);

    // A window that did not open still takes its slot and number.
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->Id, 2);
    EXPECT_EQ(failed->Handle, 0u);

    EXPECT_EQ(FindWindowByHandle(0x1000), first);
    EXPECT_EQ(FindWindowByHandle(0x1001), second);
    EXPECT_EQ(FindWindowByHandle(0x1003), nullptr);
    EXPECT_EQ(FindWindowByHandle(0), failed);
}

TEST_F(WindowRegistryTest, ResetHandsOutSlotZeroAndNumberZeroAgain)
{
    PlatformWindow* first = CreatePlatformWindow("Lumarind", "Lumarind", 1080, 768, nullptr);
    CreatePlatformWindow("Second", "Lumarind", 10, 10, nullptr);
    first->Width = 1080;

    ResetWindowRegistry();
    EXPECT_EQ(FindWindowByHandle(0x1000), nullptr);
    EXPECT_EQ(FindWindowByHandle(0x1001), nullptr);
    PlatformWindow* again = CreatePlatformWindow("Again", "Lumarind", 10, 10, nullptr);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->Id, 0);
    EXPECT_EQ(again->Width, 0); // the record starts empty, as on first use
    EXPECT_EQ(FindWindowByHandle(0x1000), again);
    EXPECT_EQ(FindWindowByHandle(0x1001), nullptr);
}

static void CreateWindows(s32 count)
{
    for (s32 i = 0; i < count; i += 1) CreatePlatformWindow("Lumarind", "Lumarind", 100, 100, nullptr);
}

TEST_F(WindowRegistryDeathTest, SixteenWindowsFitAndASeventeenthStops)
{
    // Each statement runs in a fresh process, which starts with this test's
    // empty registry.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CreateWindows(WindowRegistryCapacity);
            PlatformWindow* last = FindWindowByHandle(0x1000 + WindowRegistryCapacity - 1);
            exit(last && last->Id == WindowRegistryCapacity - 1 ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
    // The invariant aborts before a 17th record is written past the slots
    // (which the address sanitizer would report with an exit code instead).
    EXPECT_EXIT(CreateWindows(WindowRegistryCapacity + 1), testing::KilledBySignal(SIGABRT),
                InvariantStop("window_registry\\.cpp", "the window registry holds 16 windows"));
}
