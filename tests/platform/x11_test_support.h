// Shared set-up of the X11 platform tests: the program's window with its
// context on the private server, a second connection that plays the user
// (XTest) and window manager, and a handler that counts X errors.
#pragma once

// GoogleTest before Xlib: Xlib's None and Bool macros break its headers.
#include <gtest/gtest.h>

#include "platform/x11_internal.h"
#include "tools/testing/x_test_input.h"

inline s32 CloseCount;
inline s32 XErrorCount;
// The platform's own X error handler, installed when it connects.
inline int (*ProgramErrorHandler)(Display*, XErrorEvent*);

inline void CountClose(PlatformWindow*) { CloseCount += 1; }

inline int CountXError(Display*, XErrorEvent* error)
{
    XErrorCount += 1;
    ADD_FAILURE() << "X error " << (int)error->error_code << " on request " << (int)error->request_code;
    return 0;
}

class X11WindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        CloseCount = 0;
        XErrorCount = 0;
        // Slot 0 and number 0, whatever ran before in this process.
        ResetWindowRegistry();
        Window = CreatePlatformWindow("Lumarind", "Lumarind", 1080, 768, CountClose);
        ASSERT_NE(Window->Handle, 0u);
        UpdateWindowSize(Window);
        CreateOpenGLContext(*Window);
        InitInputState(&Input, false, true);
        // From here on any X error of the program fails the test.
        int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(CountXError);
        if (previous != CountXError) ProgramErrorHandler = previous;
        User = TestXOpenDisplay();
        ASSERT_NE(User, nullptr);
    }

    // The windows go with their test, and so do their slots: the registry and
    // the backend hold 16 windows each, and the tests run one after another
    // in one process (repeated, too) without seeing each other's windows.
    void TearDown() override
    {
        TestXCloseDisplay(User);
        ReleaseTestWindows();
        EXPECT_EQ(XErrorCount, 0);
    }

    // Closes every window the backend still has open (a test's second window
    // too), lets the server answer every request on them, then empties the
    // backend's records and the registry. Nothing is in flight by then that
    // could name a window no longer known.
    static void ReleaseTestWindows()
    {
        for (s32 i = 0; i < X11.WindowCount; i += 1) CloseX11Window(&X11.Windows[i]);
        if (X11.Connection) XSync(X11.Connection, False);
        X11.WindowCount = 0;
        ResetWindowRegistry();
    }

    // One frame of the program's loop, without drawing.
    void Frame()
    {
        UpdateWindowSize(Window);
        PumpWindowMessages(&Input, *Window);
    }

    // Runs frames until `done` holds or about two seconds have passed; the
    // server delivers injected events to the program's connection a little
    // later than the injecting call returns.
    template <typename Condition> bool FramesUntil(Condition done)
    {
        for (s32 frame = 0; frame < 400; frame += 1)
        {
            Frame();
            if (done()) return true;
            TestXSleepMilliseconds(5);
        }
        return false;
    }

    bool KeyIs(s32 key, bool down)
    {
        return FramesUntil([&] { return (Input.Current->Keys[key] != 0) == down; });
    }

    TestXWindow Handle() const { return (TestXWindow)Window->Handle; }

    PlatformWindow* Window = nullptr;
    InputState Input = {};
    TestXDisplay* User = nullptr;
};
