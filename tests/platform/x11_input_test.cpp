// Real keys and clicks, injected through XTest, reach the input state by the
// portable rules: characters, key indexes, the polled mouse and drag start.
#include "tests/platform/x11_test_support.h"

#include <X11/extensions/XTest.h>

#include <string>

class X11InputTest : public X11WindowTest
{
  protected:
    void SetUp() override
    {
        X11WindowTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(TestXMovePointer(User, Handle(), 540, 384));
        TestXFocusWindow(User, Handle());
    }

    // Presses and releases a key code that the map now gives F5.
    void ExpectKeyCodeGivesF5(int keyCode)
    {
        XTestFakeKeyEvent(User, (unsigned)keyCode, True, CurrentTime);
        TestXSync(User);
        EXPECT_TRUE(KeyIs(KeyCode_F5, true));
        XTestFakeKeyEvent(User, (unsigned)keyCode, False, CurrentTime);
        TestXSync(User);
        EXPECT_TRUE(KeyIs(KeyCode_F5, false));
    }

    // Taps a key, then F12 as a marker: once F12's press has arrived, every
    // event before it has been handled too.
    void TapAndSettle(TestXKeySym sym, bool shift)
    {
        ASSERT_TRUE(TestXTapKey(User, sym, shift));
        ASSERT_TRUE(TestXPressKey(User, XK_F12));
        ASSERT_TRUE(KeyIs(KeyCode_F12, true));
        ASSERT_TRUE(TestXReleaseKey(User, XK_F12));
        ASSERT_TRUE(KeyIs(KeyCode_F12, false));
    }
};

TEST_F(X11InputTest, LettersArriveAsCharacters)
{
    TapAndSettle(XK_a, false);
    EXPECT_NE(Input.Current->Keys[KeyCode_a], 0);
    // The key message itself sets no letter entry.
    EXPECT_EQ(Input.Current->Keys[KeyCode_A], 0);

    TapAndSettle(XK_a, true);
    EXPECT_NE(Input.Current->Keys[KeyCode_A], 0);
    // Shift is a key of its own and is up again.
    EXPECT_EQ(Input.Current->Keys[KeyCode_LeftShift], 0);

    // Characters are only ever pressed: their entries stay set.
    TapAndSettle(XK_1, true);
    EXPECT_NE(Input.Current->Keys[KeyCode_Bang], 0);
    EXPECT_EQ(Input.Current->Keys[KeyCode_1], 0);
    EXPECT_NE(Input.Current->Keys[KeyCode_a], 0);

    // A shifted key sym taps its key with Shift held: it types itself.
    TapAndSettle(XK_Z, false);
    EXPECT_NE(Input.Current->Keys[KeyCode_Z], 0);
    EXPECT_EQ(Input.Current->Keys[KeyCode_z], 0);
    TapAndSettle(XK_colon, false);
    EXPECT_NE(Input.Current->Keys[KeyCode_Colon], 0);
    EXPECT_EQ(Input.Current->Keys[KeyCode_Semicolon], 0);
}

TEST_F(X11InputTest, KeysWithoutAnIndexPrintTheConsoleLine)
{
    testing::internal::CaptureStdout();
    TapAndSettle(XK_Escape, false);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "Translated Char Not Recognized: \x1b\n");

    // Ctrl+A types 0x01; Ctrl is a key of its own.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(TestXPressKey(User, XK_Control_L));
    ASSERT_TRUE(KeyIs(KeyCode_LeftCtrl, true));
    TapAndSettle(XK_a, false);
    ASSERT_TRUE(TestXReleaseKey(User, XK_Control_L));
    ASSERT_TRUE(KeyIs(KeyCode_LeftCtrl, false));
    printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "Translated Char Not Recognized: \x01\n");

    // With Alt held (and no Ctrl) a key types system characters, which are
    // not character messages: no entry, no console line. Alt itself is a key.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(TestXPressKey(User, XK_Alt_L));
    ASSERT_TRUE(KeyIs(KeyCode_Alt, true));
    TapAndSettle(XK_a, false);
    TapAndSettle(XK_Escape, false);
    ASSERT_TRUE(TestXReleaseKey(User, XK_Alt_L));
    ASSERT_TRUE(KeyIs(KeyCode_Alt, false));
    printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "");
    EXPECT_EQ(Input.Current->Keys[KeyCode_a], 0);
}

TEST_F(X11InputTest, NamedKeysSetTheirIndexes)
{
    struct Case
    {
        TestXKeySym Sym;
        s32 Key;
    };
    // clang-format off
    const Case cases[] = {
        {XK_F1, KeyCode_F1},           {XK_F10, KeyCode_F10},           {XK_Up, KeyCode_UpArrow},
        {XK_Down, KeyCode_DownArrow},  {XK_Left, KeyCode_LeftArrow},    {XK_Right, KeyCode_RightArrow},
        {XK_space, KeyCode_Space},     {XK_Return, KeyCode_Enter},      {XK_BackSpace, KeyCode_Backspace},
        {XK_Tab, KeyCode_Tab},         {XK_Shift_R, KeyCode_RightShift}, {XK_Control_R, KeyCode_RightCtrl},
        {XK_Alt_L, KeyCode_Alt},       {XK_Prior, KeyCode_PageUp},      {XK_Next, KeyCode_PageDown},
        {XK_Delete, KeyCode_Delete},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        ASSERT_TRUE(TestXPressKey(User, c.Sym)) << "key sym 0x" << std::hex << c.Sym;
        ASSERT_TRUE(KeyIs(c.Key, true)) << "key " << c.Key;
        EXPECT_TRUE(KeyWentDown(c.Key, &Input)) << "key " << c.Key;
        Frame();
        EXPECT_TRUE(KeyDown(c.Key, &Input)) << "key " << c.Key;
        EXPECT_FALSE(KeyWentDown(c.Key, &Input)) << "key " << c.Key;
        ASSERT_TRUE(TestXReleaseKey(User, c.Sym));
        ASSERT_TRUE(KeyIs(c.Key, false)) << "key " << c.Key;
    }
}

TEST_F(X11InputTest, MouseCountsUpFromTheBottomAndIsNotClamped)
{
    struct Case
    {
        s32 X, YDown;
    };
    // The window sits at the screen's top-left corner, so positions beyond
    // its right and bottom edges are on the screen.
    const Case cases[] = {{0, 0}, {100, 200}, {1079, 767}, {1200, 900}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(TestXMovePointer(User, Handle(), c.X, c.YDown));
        Frame();
        EXPECT_EQ(Input.Current->MouseX, c.X);
        EXPECT_EQ(Input.Current->MouseY, 768 - c.YDown);
    }
    ASSERT_TRUE(TestXMovePointerUp(User, Handle(), 30, 40));
    Frame();
    EXPECT_EQ(Input.Current->MouseY, 40);
}

TEST_F(X11InputTest, HeldButtonWentDownOnceAndDragStartStaysAtThePress)
{
    ASSERT_TRUE(TestXMovePointer(User, Handle(), 300, 500));
    TestXPressButton(User, 1);
    ASSERT_TRUE(KeyIs(KeyCode_MouseLeftButton, true));
    EXPECT_TRUE(KeyWentDown(KeyCode_MouseLeftButton, &Input));
    EXPECT_EQ(Input.DragStartX, 300);
    EXPECT_EQ(Input.DragStartY, 768 - 500);

    const s32 path[][2] = {{320, 480}, {400, 300}, {10, 10}};
    for (const auto& point : path)
    {
        ASSERT_TRUE(TestXMovePointer(User, Handle(), point[0], point[1]));
        Frame();
        EXPECT_TRUE(KeyDown(KeyCode_MouseLeftButton, &Input));
        EXPECT_FALSE(KeyWentDown(KeyCode_MouseLeftButton, &Input));
        EXPECT_EQ(Input.Current->MouseX, point[0]);
        EXPECT_EQ(Input.DragStartX, 300);
        EXPECT_EQ(Input.DragStartY, 768 - 500);
    }
    TestXReleaseButton(User, 1);
    ASSERT_TRUE(KeyIs(KeyCode_MouseLeftButton, false));

    // The right and middle buttons are polled the same way.
    TestXPressButton(User, 3);
    ASSERT_TRUE(KeyIs(KeyCode_MouseRightButton, true));
    TestXReleaseButton(User, 3);
    ASSERT_TRUE(KeyIs(KeyCode_MouseRightButton, false));
    TestXClick(User, 2);
    ASSERT_TRUE(KeyIs(KeyCode_MouseMiddleButton, true));
    EXPECT_EQ(Input.Current->Keys[KeyCode_MouseLeftButton], 0);
    ASSERT_TRUE(KeyIs(KeyCode_MouseMiddleButton, false));

    // The wheel (buttons 4 and 5, held as a wheel click holds them) changes
    // no entry.
    for (int wheel = 4; wheel <= 5; wheel += 1)
    {
        TestXPressButton(User, wheel);
        Frame();
        Frame();
        for (s32 key = 0; key < KeyCode_Count; key += 1) EXPECT_EQ(Input.Current->Keys[key], 0) << "key " << key;
        TestXReleaseButton(User, wheel);
    }
}

TEST_F(X11InputTest, NumberPadDigitsNeedNumLockAndTheMapping)
{
    InitInputState(&Input, true, true);
    // Num Lock off: the 0 key of the pad is Insert, which has no index.
    TapAndSettle(XK_KP_0, false);
    EXPECT_EQ(Input.Current->Keys[KeyCode_Num0], 0);

    TapAndSettle(XK_Num_Lock, false);
    ASSERT_TRUE(TestXPressKey(User, XK_KP_0));
    ASSERT_TRUE(KeyIs(KeyCode_Num0, true));
    ASSERT_TRUE(TestXReleaseKey(User, XK_KP_0));
    ASSERT_TRUE(KeyIs(KeyCode_Num0, false));

    // Without the mapping the pad digit is typed as its character.
    InitInputState(&Input, false, true);
    TapAndSettle(XK_KP_7, false);
    EXPECT_EQ(Input.Current->Keys[KeyCode_Num7], 0);
    EXPECT_NE(Input.Current->Keys[KeyCode_7], 0);
    TapAndSettle(XK_Num_Lock, false);
}

// As xdotool does for a key sym the keyboard lacks: gives the highest key
// code without key syms the one key sym `sym`. 0 when none is spare.
static int MapSpareKey(Display* display, KeySym sym)
{
    int first = 0, last = 0, perCode = 0;
    XDisplayKeycodes(display, &first, &last);
    KeySym* map = XGetKeyboardMapping(display, (KeyCode)first, last - first + 1, &perCode);
    int spare = 0;
    for (int code = last; code >= first && !spare; code -= 1)
    {
        bool empty = true;
        for (int i = 0; i < perCode; i += 1) empty = empty && map[(code - first) * perCode + i] == NoSymbol;
        if (empty) spare = code;
    }
    XFree(map);
    if (spare) XChangeKeyboardMapping(display, spare, 1, &sym, 1);
    TestXSync(display);
    return spare;
}

TEST_F(X11InputTest, KeysRemappedWhileRunningAreReadWithTheNewMap)
{
    int spare = MapSpareKey(User, XK_F5);
    ASSERT_NE(spare, 0) << "no spare key code";
    // The program's F5 key now has two codes; press the new one.
    ExpectKeyCodeGivesF5(spare);
}

TEST_F(X11InputTest, CharactersFrom0x80UpPrintTheirByte)
{
    // e acute is Latin-1 0xE9: one byte, which has no index.
    ASSERT_NE(MapSpareKey(User, XK_eacute), 0) << "no spare key code";
    testing::internal::CaptureStdout();
    TapAndSettle(XK_eacute, false);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "Translated Char Not Recognized: \xe9\n");
}

// Counts the queued events of a type without taking any: the predicate sees
// every event in the queue and accepts none.
static Bool CountEventsOfType(Display*, XEvent* event, XPointer counter)
{
    s32* count = (s32*)counter;
    if (event->type == count[0]) count[1] += 1;
    return False;
}

static s32 QueuedEvents(s32 type)
{
    XSync(X11.Connection, False);
    s32 counter[2] = {type, 0};
    XEvent event;
    XCheckIfEvent(X11.Connection, &event, CountEventsOfType, (XPointer)counter);
    return counter[1];
}

// One pump handles every event queued before it, as the Win32 pump empties
// the message queue: keys pressed together are all down after one frame.
TEST_F(X11InputTest, OnePumpHandlesEveryQueuedEvent)
{
    const TestXKeySym syms[] = {XK_F1, XK_F2, XK_F3, XK_F4, XK_F5};
    const s32 keys[] = {KeyCode_F1, KeyCode_F2, KeyCode_F3, KeyCode_F4, KeyCode_F5};
    const s32 types[] = {KeyPress, KeyRelease};
    for (s32 type : types)
    {
        SCOPED_TRACE(type == KeyPress ? "presses" : "releases");
        Frame(); // the set-up's own events are handled
        for (TestXKeySym sym : syms)
            ASSERT_TRUE(type == KeyPress ? TestXPressKey(User, sym) : TestXReleaseKey(User, sym));
        TestXSync(User);
        for (s32 wait = 0; wait < 400 && QueuedEvents(type) < 5; ++wait) TestXSleepMilliseconds(5);
        ASSERT_EQ(QueuedEvents(type), 5);
        Frame();
        for (s32 key : keys) EXPECT_EQ(Input.Current->Keys[key] != 0, type == KeyPress) << "key " << key;
    }
}

TEST_F(X11InputTest, KeyboardMapStormIsReadOnceInAPump)
{
    // A remapping tool changes the map many times in a row; each change
    // reaches every client as a MappingNotify. Reading the map anew for each
    // costs round trips to the server, which stall the frame.
    int spare = MapSpareKey(User, XK_F6);
    ASSERT_NE(spare, 0) << "no spare key code";
    const int changes = 300;
    for (int change = 1; change <= changes; change += 1)
    {
        KeySym sym = change == changes ? XK_F5 : (change % 2 ? XK_F7 : XK_F6);
        XChangeKeyboardMapping(User, spare, 1, &sym, 1);
    }
    TestXSync(User);
    // Every MappingNotify came before the reply: all are in the queue now.
    XSync(X11.Connection, False);
    ASSERT_GE(XEventsQueued(X11.Connection, QueuedAlready), changes);

    unsigned long first = NextRequest(X11.Connection);
    PumpWindowMessages(&Input, *Window);
    unsigned long requests = NextRequest(X11.Connection) - first;
    EXPECT_LT(requests, 20ul) << "requests sent by one pump for " << changes << " map changes";

    // The map read is the last one: the spare key is F5 now.
    ExpectKeyCodeGivesF5(spare);
}
