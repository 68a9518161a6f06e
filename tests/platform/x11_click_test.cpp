// Clicks and event storms on the X11 backend, with real XTest input: a press
// counts where it was made and a click released before the next frame still
// counts, a press made on another window or under another client's grab is
// not the program's, a drag released outside the window ends, and events the
// program has no use for leave nothing behind.
#include "tests/platform/x11_test_support.h"

#include <X11/extensions/XTest.h>

class X11ClickTest : public X11WindowTest
{
  protected:
    void SetUp() override
    {
        X11WindowTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(TestXMovePointer(User, Handle(), 540, 384));
        TestXFocusWindow(User, Handle());
        Frame(); // the set-up's own events are handled
    }

    // Waits until `count` events of `type` wait in the program's queue, so
    // that the next pump takes all of them at once.
    bool WaitForQueued(s32 type, s32 count)
    {
        for (s32 wait = 0; wait < 400; wait += 1)
        {
            XSync(X11.Connection, False);
            QueueCount counter = {type, 0};
            XEvent event;
            XCheckIfEvent(X11.Connection, &event, CountQueued, (XPointer)&counter);
            if (counter.Found >= count) return true;
            TestXSleepMilliseconds(5);
        }
        return false;
    }

    bool LeftDown() { return KeyDown(KeyCode_MouseLeftButton, &Input); }

  private:
    struct QueueCount
    {
        s32 Type;
        s32 Found;
    };

    // Sees every queued event and takes none.
    static Bool CountQueued(Display*, XEvent* event, XPointer argument)
    {
        QueueCount* counter = (QueueCount*)argument;
        if (event->type == counter->Type) counter->Found += 1;
        return False;
    }
};

// The pointer moves away between the press and the next frame's sample; the
// press is released before that sample, or still held.
TEST_F(X11ClickTest, PressIsSeenWhereItWasMadeHeldOrReleasedBeforeTheFrame)
{
    const bool holds[] = {false, true};
    for (bool held : holds)
    {
        SCOPED_TRACE(held ? "held" : "released");
        ASSERT_TRUE(TestXMovePointer(User, Handle(), 300, 500));
        TestXPressButton(User, 1);
        if (!held) TestXReleaseButton(User, 1);
        ASSERT_TRUE(TestXMovePointer(User, Handle(), 10, 10));
        ASSERT_TRUE(WaitForQueued(ButtonPress, 1));

        Frame(); // samples (up), then takes the press
        EXPECT_FALSE(LeftDown());
        Frame();
        EXPECT_TRUE(KeyWentDown(KeyCode_MouseLeftButton, &Input));
        EXPECT_EQ(Input.Current->MouseX, 300);
        EXPECT_EQ(Input.Current->MouseY, 768 - 500);
        EXPECT_EQ(Input.DragStartX, 300);
        EXPECT_EQ(Input.DragStartY, 768 - 500);
        // Then at the pointer: up after a click, down and dragged from the
        // press while held.
        Frame();
        EXPECT_EQ(LeftDown(), held);
        EXPECT_EQ(Input.Current->MouseX, 10);
        EXPECT_EQ(Input.Current->MouseY, 768 - 10);
        EXPECT_EQ(Input.DragStartY, 768 - 500);
        if (held) TestXReleaseButton(User, 1);
        ASSERT_TRUE(FramesUntil([&] { return !LeftDown(); }));
    }
}

TEST_F(X11ClickTest, ClicksWithinOneFrameCountAsOne)
{
    TestXClick(User, 1, 0);
    TestXClick(User, 1, 0);
    ASSERT_TRUE(WaitForQueued(ButtonRelease, 2));
    Frame();
    s32 framesDown = 0;
    for (s32 frame = 0; frame < 4; frame += 1)
    {
        Frame();
        framesDown += LeftDown();
    }
    EXPECT_EQ(framesDown, 1);
}

// Where the press goes instead of the program's window.
enum PressElsewhere
{
    PressElsewhere_UnderAnotherClientsGrab,
    PressElsewhere_OnAWindowLaidOverIt,
};

TEST_F(X11ClickTest, PressesThatGoToAnotherClientAreNotTheProgramsOwn)
{
    const PressElsewhere cases[] = {PressElsewhere_UnderAnotherClientsGrab, PressElsewhere_OnAWindowLaidOverIt};
    for (PressElsewhere where : cases)
    {
        SCOPED_TRACE(where == PressElsewhere_UnderAnotherClientsGrab ? "grab" : "window laid over it");
        // The other client: a window of its own, over the program's middle.
        TestXDisplay* other = TestXOpenDisplay();
        ASSERT_NE(other, nullptr);
        XSetWindowAttributes attributes = {};
        attributes.override_redirect = True;
        attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
        ::Window cover = XCreateWindow(other, DefaultRootWindow(other), 340, 184, 400, 400, 0, CopyFromParent,
                                       InputOnly, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
        if (where == PressElsewhere_OnAWindowLaidOverIt) XMapRaised(other, cover);
        if (where == PressElsewhere_UnderAnotherClientsGrab)
        {
            int grabbed = XGrabPointer(other, DefaultRootWindow(other), False, ButtonPressMask | ButtonReleaseMask,
                                       GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
            ASSERT_EQ(grabbed, GrabSuccess);
        }
        TestXSync(other);
        ASSERT_TRUE(TestXMovePointer(User, Handle(), 540, 384));

        // A held press and a quick click, each with frames to show them.
        s32 framesDown = 0;
        TestXPressButton(User, 1);
        for (s32 frame = 0; frame < 10; frame += 1, TestXSleepMilliseconds(5))
        {
            Frame();
            framesDown += LeftDown();
        }
        TestXReleaseButton(User, 1);
        TestXClick(User, 1, 0);
        for (s32 frame = 0; frame < 10; frame += 1, TestXSleepMilliseconds(5))
        {
            Frame();
            framesDown += LeftDown();
        }
        EXPECT_EQ(framesDown, 0);
        TestXCloseDisplay(other);
        TestXSync(User);
        Frame();
    }
    // The program's own clicks count again.
    TestXClick(User, 1, 0);
    EXPECT_TRUE(FramesUntil([&] { return LeftDown(); }));
}

TEST_F(X11ClickTest, DragReleasedOutsideTheWindowEnds)
{
    TestXPressButton(User, 1);
    ASSERT_TRUE(FramesUntil([&] { return LeftDown(); }));
    // Beyond the window's right and bottom edges, on the screen.
    ASSERT_TRUE(TestXMovePointer(User, Handle(), 1200, 900));
    Frame();
    EXPECT_TRUE(LeftDown());
    TestXReleaseButton(User, 1);
    EXPECT_TRUE(FramesUntil([&] { return !LeftDown(); }));
    // Back inside, the button stays up and the next press goes down anew.
    ASSERT_TRUE(TestXMovePointer(User, Handle(), 540, 384));
    for (s32 frame = 0; frame < 5; frame += 1) Frame();
    EXPECT_FALSE(LeftDown());
}

// Any client may send the program's window an event whose window field names
// another window; the pump takes it with the rest and drops it.
TEST_F(X11ClickTest, EventsNamingAnotherWindowLeaveNothingQueued)
{
    // Close requests and key presses, of the kinds the program reads.
    const s32 sent = 2000;
    for (s32 i = 0; i < sent; i += 1)
    {
        XEvent event = {};
        if (i % 2)
        {
            event.xclient.type = ClientMessage;
            event.xclient.message_type = X11.WmProtocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = (long)X11.WmDeleteWindow;
        }
        else
        {
            event.xkey.type = KeyPress;
            event.xkey.keycode = XKeysymToKeycode(User, XK_F3);
        }
        event.xany.window = (::Window)(0x5000000 + i);
        XSendEvent(User, Handle(), False, NoEventMask, &event);
    }
    TestXSync(User);
    // The program's own round trip reads every event sent before it.
    XSync(X11.Connection, False);
    Frame();
    EXPECT_EQ(XQLength(X11.Connection), 0);
    EXPECT_EQ(CloseCount, 0);
    EXPECT_EQ(Input.Current->Keys[KeyCode_F3], 0);
}

// As xdotool types a key sym the keyboard lacks, many times over: each key
// press follows a change of the keyboard map. Reading the map anew for each
// press costs a round trip each, which stalls the frame.
TEST_F(X11ClickTest, KeysAfterAKeyboardMapStormTypeTheRightCharacters)
{
    int first = 0, last = 0;
    XDisplayKeycodes(User, &first, &last);
    KeyCode spare = (KeyCode)last; // Xvfb's keyboard leaves the last code empty
    const s32 pairs = 500;
    for (s32 pair = 0; pair < pairs; pair += 1)
    {
        KeySym sym = pair % 2 ? XK_F7 : XK_F6;
        XChangeKeyboardMapping(User, spare, 1, &sym, 1);
        XTestFakeKeyEvent(User, spare, True, CurrentTime);
        XTestFakeKeyEvent(User, spare, False, CurrentTime);
    }
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(User, spare, 1, &none, 1);
    TestXSync(User);
    ASSERT_TRUE(WaitForQueued(KeyRelease, pairs));

    unsigned long firstRequest = NextRequest(X11.Connection);
    Frame();
    unsigned long requests = NextRequest(X11.Connection) - firstRequest;
    EXPECT_LT(requests, 40ul) << "requests sent by one frame for " << pairs << " map changes and keys";

    // The keys typed after it read the map as it is now.
    const TestXKeySym syms[] = {XK_a, XK_q, XK_5};
    const s32 keys[] = {KeyCode_a, KeyCode_q, KeyCode_5};
    for (s32 i = 0; i < 3; i += 1)
    {
        ASSERT_TRUE(TestXTapKey(User, syms[i]));
        EXPECT_TRUE(FramesUntil([&] { return Input.Current->Keys[keys[i]] != 0; })) << "key " << keys[i];
    }
    EXPECT_EQ(Input.Current->Keys[KeyCode_F6], 0);
    EXPECT_EQ(Input.Current->Keys[KeyCode_F7], 0);
}

// An unmapped window (iconified, say) loses the press's implicit grab, and
// its release goes elsewhere: the button is up for the program at once.
TEST_F(X11ClickTest, DragEndsWhenTheWindowIsUnmapped)
{
    TestXPressButton(User, 1);
    ASSERT_TRUE(FramesUntil([&] { return LeftDown(); }));
    XUnmapWindow(User, Handle());
    TestXSync(User);
    EXPECT_TRUE(FramesUntil([&] { return !LeftDown(); }));
    TestXReleaseButton(User, 1);
    XMapWindow(User, Handle());
    TestXSync(User);
    ASSERT_EQ(TestXFindWindow(User, "Lumarind", 2000), Handle());
    for (s32 frame = 0; frame < 5; frame += 1) Frame();
    EXPECT_FALSE(LeftDown());
}
