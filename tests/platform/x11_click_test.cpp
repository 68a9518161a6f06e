// Clicks and event storms on the X11 backend, with real XTest input: a press
// counts where it was made and a click released before the next frame still
// counts, a press made on another window or under another client's grab is
// not the program's, a drag released outside the window ends, and events the
// program has no use for leave nothing behind.
#include "tests/platform/x11_test_support.h"

#include <X11/extensions/XTest.h>

#include <iterator>
#include <string>
#include <vector>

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

// What another client may send to the program's window, and what of it the
// program takes.
struct SentEvent
{
    const char* Name;
    s32 Type;
    bool NamesTheWindow; // or another XID, in every window field
    Atom MessageType;    // of a client message, with its first datum
    Atom Protocol;
    bool Taken;
};

// The structure events name the window they are reported to and the one
// they are about, at the same place in each.
static bool NamesTwoWindows(s32 type)
{
    return type == DestroyNotify || type == UnmapNotify || type == MapNotify || type == ConfigureNotify ||
           type == ReparentNotify || type == GravityNotify || type == CirculateNotify || type == CreateNotify ||
           type == MapRequest || type == ConfigureRequest || type == CirculateRequest;
}

static XEvent MakeSentEvent(const SentEvent& sent, Window window, Window other)
{
    Window named = sent.NamesTheWindow ? window : other;
    XEvent event = {};
    event.type = sent.Type;
    event.xany.window = named;
    if (NamesTwoWindows(sent.Type)) event.xmap.window = named;
    if (sent.Type == KeyPress || sent.Type == KeyRelease) event.xkey.keycode = XKeysymToKeycode(X11.Connection, XK_F3);
    if (sent.Type == ButtonPress || sent.Type == ButtonRelease) event.xbutton.button = Button1;
    if (sent.Type == ClientMessage)
    {
        event.xclient.message_type = sent.MessageType;
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)sent.Protocol;
    }
    return event;
}

// Events from another client that the program has no use for are dropped as
// Xlib reads them, before they take a place in its queue: those naming a
// window that is not the program's, forged ones of the kinds only the server
// may send, and client messages the window never asked for.
TEST_F(X11ClickTest, EventsThatAreNotTheProgramsAreDroppedBeforeTheyAreQueued)
{
    Atom ping = XInternAtom(X11.Connection, "_NET_WM_PING", False);
    Atom takeFocus = XInternAtom(X11.Connection, "WM_TAKE_FOCUS", False);
    Atom unknown = XInternAtom(X11.Connection, "LUMARIND_TEST", False);
    std::vector<SentEvent> cases;
    // Every core type, naming another XID; a close among them.
    const Atom protocols = X11.WmProtocols, close = X11.WmDeleteWindow;
    for (s32 type = KeyPress; type < GenericEvent; type += 1)
        cases.push_back({"another window", type, false, protocols, close, false});
    const SentEvent toTheWindow[] = {
        // Forged: the pump takes these from the server alone.
        {"forged", ButtonPress, true, 0, 0, false},
        {"forged", ButtonRelease, true, 0, 0, false},
        {"forged", MapNotify, true, 0, 0, false},
        {"forged", UnmapNotify, true, 0, 0, false},
        {"forged", DestroyNotify, true, 0, 0, false},
        {"forged", MappingNotify, true, 0, 0, false},
        // Client messages the window did not ask for.
        {"_NET_WM_PING", ClientMessage, true, protocols, ping, false},
        {"WM_TAKE_FOCUS", ClientMessage, true, protocols, takeFocus, false},
        {"not WM_PROTOCOLS", ClientMessage, true, unknown, close, false},
        // Kinds the pump has no use for.
        {"unused", Expose, true, 0, 0, false},
        {"unused", PropertyNotify, true, 0, 0, false},
        // Taken: keys that another client types into the window, as a typing
        // tool does.
        {"typed", KeyPress, true, 0, 0, true},
        {"typed", KeyRelease, true, 0, 0, true},
    };
    cases.insert(cases.end(), std::begin(toTheWindow), std::end(toTheWindow));

    ::Window other = XAllocID(User);
    for (const SentEvent& sent : cases)
    {
        SCOPED_TRACE(std::string(sent.Name) + ", type " + std::to_string(sent.Type));
        XEvent event = MakeSentEvent(sent, Handle(), other);
        ASSERT_TRUE(XSendEvent(User, Handle(), False, NoEventMask, &event));
        TestXSync(User);
        // The program's own round trip reads every event sent before it.
        XSync(X11.Connection, False);
        EXPECT_EQ(XQLength(X11.Connection), sent.Taken ? 1 : 0);
        Frame();
        EXPECT_EQ(XQLength(X11.Connection), 0);
    }
    EXPECT_EQ(CloseCount, 0);
    // The window manager's close is taken too.
    ASSERT_TRUE(TestXSendClose(User, Handle()));
    XSync(X11.Connection, False);
    EXPECT_EQ(XQLength(X11.Connection), 1);
    Frame();
    EXPECT_EQ(CloseCount, 1);
}

// Everything the program needs from the server still arrives: a resize, the
// keyboard map's change, the keys of a second window of the process (which
// wait for that window's own pump), and the close; also after a flood of
// keys typed into the window, whose memory the pump gives back.
TEST_F(X11ClickTest, EventsTheProgramNeedsStillArrive)
{
    XEvent typed = {};
    typed.xkey.window = Handle();
    typed.xkey.keycode = XKeysymToKeycode(User, XK_F3);
    for (s32 i = 0; i < 4000; i += 1)
    {
        typed.type = i % 2 ? KeyRelease : KeyPress;
        XSendEvent(User, Handle(), False, NoEventMask, &typed);
    }
    TestXSync(User);
    XSync(X11.Connection, False);
    EXPECT_EQ(XQLength(X11.Connection), 4000);
    Frame();
    EXPECT_EQ(XQLength(X11.Connection), 0);
    EXPECT_FALSE(KeyDown(KeyCode_F3, &Input));

    // Resized, as by the window manager: the next size refresh sees it.
    XResizeWindow(User, Handle(), 640, 480);
    TestXSync(User);
    Frame();
    EXPECT_EQ(Window->Width, 640);
    EXPECT_EQ(Window->Height, 480);

    // A key code that the keyboard map gives F5 from now on.
    int first = 0, last = 0;
    XDisplayKeycodes(User, &first, &last);
    KeySym f5 = XK_F5;
    XChangeKeyboardMapping(User, last, 1, &f5, 1);
    TestXSync(User);
    XTestFakeKeyEvent(User, (unsigned)last, True, CurrentTime);
    TestXSync(User);
    EXPECT_TRUE(FramesUntil([&] { return KeyDown(KeyCode_F5, &Input); })) << "the key remapped to F5";
    XTestFakeKeyEvent(User, (unsigned)last, False, CurrentTime);
    TestXSync(User);
    EXPECT_TRUE(FramesUntil([&] { return !KeyDown(KeyCode_F5, &Input); }));
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(User, last, 1, &none, 1);
    TestXSync(User);

    // A second window of the process, focused: its keys reach its own pump.
    PlatformWindow* second = CreatePlatformWindow("Second", "Lumarind", 200, 100, nullptr);
    ASSERT_NE(second->Handle, 0u);
    InputState secondInput = {};
    InitInputState(&secondInput, false, true);
    TestXFocusWindow(User, (TestXWindow)second->Handle);
    ASSERT_TRUE(TestXPressKey(User, XK_F6));
    bool secondSaw = false;
    for (s32 frame = 0; frame < 400 && !secondSaw; frame += 1, TestXSleepMilliseconds(5))
    {
        Frame();
        UpdateWindowSize(second);
        PumpWindowMessages(&secondInput, *second);
        secondSaw = KeyDown(KeyCode_F6, &secondInput);
    }
    EXPECT_TRUE(secondSaw) << "the second window's key press";
    EXPECT_FALSE(KeyDown(KeyCode_F6, &Input)) << "the first window's pump left it alone";
    ASSERT_TRUE(TestXReleaseKey(User, XK_F6));

    // The window manager's close.
    ASSERT_TRUE(TestXSendClose(User, Handle()));
    EXPECT_TRUE(FramesUntil([] { return CloseCount > 0; }));
    EXPECT_EQ(CloseCount, 1);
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
