// The random actions of the soak: what a hostile user, a window manager and
// other clients do to the window, each from the seeded sequence.
#include "tools/soak/soak.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <stdio.h>

// Plays weighted random actions on the program's window, one for each call of PlayRandomAction.
// The action and then its points, buttons, keys and pauses are drawn from one SoakRandom state, so
// adding, dropping or reordering a draw changes what a seed plays from there on. Points are picked
// with y upwards from the size kept in SoakTarget and turned over in MoveTo, so code that resizes
// the window must also write that size. The names below are indexed by SoakAction and must keep
// its order.
const char* const SoakActionNames[SoakAction_Count] = {"move", "move outside", "click",     "drag",
                                                       "key",  "resize",       "unmap/map", "wait"};

// The state advances by an odd constant, so it passes through all 2^64 values before repeating,
// and 0 is a usable seed. The rest scrambles only the copy z; unsigned overflow wraps by
// definition.
uint64_t NextRandom(SoakRandom* random)
{
    uint64_t z = (random->State += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The remainder of a draw is shifted up by low: for -300 to -1 the span is 300, the remainder 0 to
// 299 and the result -300 to -1. The span is computed in int and must fit in one.
int RandomBetween(SoakRandom* random, int low, int high)
{
    // A range of one value, or a reversed one, gives low and takes no draw from the sequence.
    if (high <= low) return low;
    return low + (int)(NextRandom(random) % (uint64_t)(high - low + 1));
}

// Keys of every kind: with and without a key code, control keys, the pad,
// and e acute (Latin-1 0xE9), which the soak maps onto a spare key.
static const TestXKeySym Keys[] = {
    XK_a,      XK_z,      XK_A,           XK_q,         XK_0,          XK_9,        XK_space,    XK_Return,
    XK_Escape, XK_Tab,    XK_BackSpace,   XK_Delete,    XK_Left,       XK_Right,    XK_Up,       XK_Down,
    XK_Prior,  XK_Next,   XK_Home,        XK_End,       XK_F1,         XK_F4,       XK_F10,      XK_F12,
    XK_minus,  XK_equal,  XK_bracketleft, XK_semicolon, XK_apostrophe, XK_comma,    XK_slash,    XK_backslash,
    XK_grave,  XK_exclam, XK_at,          XK_KP_0,      XK_KP_7,       XK_KP_Enter, XK_Num_Lock, XK_Caps_Lock,
    XK_eacute, XK_Insert, XK_Menu,
};

// PlayKey holds keys from this list and RestoreSoakTarget releases the whole list, so a modifier
// added here is let go at the end too.
static const TestXKeySym Modifiers[] = {XK_Shift_L, XK_Control_L, XK_Alt_L, XK_Shift_R, XK_Control_R};

// A point in program coordinates (y upwards): anywhere in the client area,
// in the panels below the 200-pixel floor, or outside the window.
static void PickPoint(SoakTarget* target, SoakRandom* random, int where, int* x, int* y)
{
    // A side of 1 pixel counts as 2, so after a resize to 1x1 the coordinates are still drawn from
    // 0 to 1.
    int width = target->Width > 1 ? target->Width : 2;
    int height = target->Height > 1 ? target->Height : 2;
    if (where == 0)
    {
        *x = RandomBetween(random, 0, width - 1);
        *y = RandomBetween(random, 0, height - 1);
    }
    else if (where == 1)
    {
        *x = RandomBetween(random, 0, width < 1000 ? width - 1 : 1000);
        *y = RandomBetween(random, 0, height < 200 ? height - 1 : 200);
    }
    else
    {
        *x = RandomBetween(random, -300, width + 300);
        // Only y is kept off the client range: at height 768 it comes from -300 to -1 or from 768
        // to 1068, while x may also lie over the window.
        bool below = RandomBetween(random, 0, 1) != 0;
        *y = below ? RandomBetween(random, -300, -1) : RandomBetween(random, height, height + 300);
    }
}

// X counts y downwards from the top, so at height 768 a y of 700 is sent as 68.
static void MoveTo(SoakTarget* target, int x, int y)
{
    TestXMovePointer(target->Session->Display, target->Window, x, target->Height - y);
}

static void PlayDrag(SoakTarget* target, SoakRandom* random, int button)
{
    int x0, y0, x1, y1;
    // A drag starts in the client area or the panels; only its end may also be picked outside the
    // window.
    PickPoint(target, random, RandomBetween(random, 0, 1), &x0, &y0);
    PickPoint(target, random, RandomBetween(random, 0, 2), &x1, &y1);
    TestXDisplay* display = target->Session->Display;
    MoveTo(target, x0, y0);
    TestXPressButton(display, button);
    SoakWait(target, RandomBetween(random, 0, 40));
    int steps = RandomBetween(random, 1, 10);
    for (int i = 1; i <= steps; i += 1)
    {
        // Multiplying before dividing makes the last step land exactly on the end point: from 100
        // to 400 in 3 steps x is 200, 300, 400.
        MoveTo(target, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        SoakWait(target, RandomBetween(random, 0, 25));
    }
    TestXReleaseButton(display, button);
}

static void PlayKey(SoakTarget* target, SoakRandom* random)
{
    TestXDisplay* display = target->Session->Display;
    TestXKeySym key = Keys[RandomBetween(random, 0, (int)(sizeof(Keys) / sizeof(Keys[0])) - 1)];
    TestXKeySym held[2];
    // One tap in four is played with one or two modifiers held. The picks are independent, so both
    // may be the same key.
    int heldCount = RandomBetween(random, 0, 3) == 0 ? RandomBetween(random, 1, 2) : 0;
    for (int i = 0; i < heldCount; i += 1)
    {
        held[i] = Modifiers[RandomBetween(random, 0, (int)(sizeof(Modifiers) / sizeof(Modifiers[0])) - 1)];
        TestXPressKey(display, held[i]);
    }
    TestXTapKey(display, key, false, RandomBetween(random, 0, 40));
    // The last key pressed is released first, so the holds stay nested.
    for (int i = heldCount - 1; i >= 0; i -= 1) TestXReleaseKey(display, held[i]);
}

static void PlayResize(SoakTarget* target, SoakRandom* random)
{
    int width, height;
    switch (RandomBetween(random, 0, 4))
    {
    case 0: width = height = 1; break;
    case 1:
        width = RandomBetween(random, 1, 64);
        height = RandomBetween(random, 1, 64);
        break;
    case 2:
        // Up past the screen.
        width = RandomBetween(random, target->ScreenWidth, 4000);
        height = RandomBetween(random, target->ScreenHeight, 4000);
        break;
    case 3:
        width = 1080;
        height = 768;
        break;
    default:
        width = RandomBetween(random, 1, target->ScreenWidth);
        height = RandomBetween(random, 1, target->ScreenHeight);
        break;
    }
    XResizeWindow(target->Session->Display, target->Window, (unsigned)width, (unsigned)height);
    // False leaves queued events in place; True would throw away damage reports that WatchFrames
    // has yet to read.
    XSync(target->Session->Display, False);
    // The size asked for is noted at once, without waiting for an event, because the next
    // PickPoint and MoveTo work from it.
    target->Width = width;
    target->Height = height;
}

static void PlayUnmap(SoakTarget* target, SoakRandom* random)
{
    Display* display = target->Session->Display;
    XUnmapWindow(display, target->Window);
    XSync(display, False);
    // Marked unmapped before the wait, so that the silence is neither counted as mapped time nor
    // taken for a stall.
    SetSoakWindowMapped(target, false);
    SoakWait(target, RandomBetween(random, 10, 400));
    XMapWindow(display, target->Window);
    XSync(display, False);
    SetSoakWindowMapped(target, true);
    // A window loses the input focus when it is unmapped, so it is given back for the keys that
    // follow.
    TestXFocusWindow(display, target->Window);
}

SoakAction PlayRandomAction(SoakTarget* target, SoakRandom* random, bool verbose)
{
    // Weights out of 100.
    int roll = RandomBetween(random, 0, 99);
    // Each bound is a running total, so the weights are 24, 6, 16, 14, 24, 5, 3 and 8. A roll of
    // 45 is a click, 46 a drag. Changing one weight means moving all bounds after it.
    SoakAction action = roll < 24   ? SoakAction_Move
                        : roll < 30 ? SoakAction_MoveOutside
                        : roll < 46 ? SoakAction_Click
                        : roll < 60 ? SoakAction_Drag
                        : roll < 84 ? SoakAction_Key
                        : roll < 89 ? SoakAction_Resize
                        : roll < 92 ? SoakAction_Unmap
                                    : SoakAction_Wait;
    TestXDisplay* display = target->Session->Display;
    int x = 0, y = 0;
    switch (action)
    {
    case SoakAction_Move:
        PickPoint(target, random, RandomBetween(random, 0, 1), &x, &y);
        MoveTo(target, x, y);
        break;
    case SoakAction_MoveOutside:
        PickPoint(target, random, 2, &x, &y);
        MoveTo(target, x, y);
        break;
    case SoakAction_Click:
    {
        PickPoint(target, random, RandomBetween(random, 0, 1), &x, &y);
        MoveTo(target, x, y);
        // One click in six uses buttons 2 to 5, of which X takes 4 and 5 as the wheel.
        int button = RandomBetween(random, 0, 5) == 0 ? RandomBetween(random, 2, 5) : 1;
        TestXPressButton(display, button);
        SoakWait(target, RandomBetween(random, 0, 80));
        TestXReleaseButton(display, button);
        break;
    }
    case SoakAction_Drag: PlayDrag(target, random, RandomBetween(random, 0, 7) == 0 ? 3 : 1); break;
    case SoakAction_Key: PlayKey(target, random); break;
    case SoakAction_Resize: PlayResize(target, random); break;
    case SoakAction_Unmap: PlayUnmap(target, random); break;
    default: break;
    }
    // For SoakAction_Wait this pause is the whole action. After the others it is short, but even
    // at 0 ms SoakWait reads the waiting frame reports once.
    SoakWait(target, RandomBetween(random, 0, action == SoakAction_Wait ? 300 : 20));
    if (verbose) printf("lumarind-soak: %s\n", SoakActionNames[action]);
    return action;
}

void RestoreSoakTarget(SoakTarget* target)
{
    Display* display = target->Session->Display;
    // Covers each button PlayRandomAction can press, whether or not it is held now.
    for (int button = 1; button <= 5; button += 1) TestXReleaseButton(display, button);
    for (TestXKeySym modifier : Modifiers) TestXReleaseKey(display, modifier);
    if (!target->Mapped)
    {
        XMapWindow(display, target->Window);
        SetSoakWindowMapped(target, true);
    }
    XResizeWindow(display, target->Window, 1080, 768);
    XSync(display, False);
    target->Width = 1080;
    target->Height = 768;
    TestXFocusWindow(display, target->Window);
}
