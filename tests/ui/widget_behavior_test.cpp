// The widgets' behaviour without drawing: which frames press a button, the
// list row's two rectangles and which of them a press lands on, and the value
// a slider takes from a drag. Needs no window and no X server.
#include "tests/support/mouse_frame.h"
#include "ui/ui.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Runs ButtonBehavior, ListRowBehavior and SliderBehavior on mouse frames made by hand and
// compares the returned flags, rectangles and values with expected ones. SetMouseFrame writes a
// case's MouseFrame into an InputState, which then goes to the behaviour function together with
// the widget's corners. Nothing is drawn, so colours come in only through ButtonFillColor, which
// picks one from a button's result. Edges count as inside, and many of the points lie on an edge
// or one pixel beyond it.
static void PrintTo(vec2 v, std::ostream* out) { *out << "(" << v.x << ", " << v.y << ")"; }

// The program's style, with no font: behaviour never reads it.
static const InterfaceConfig Style = MakeInterfaceConfig(nullptr);
// The three colours that ButtonFillColor is expected to take from Style; they have to change
// together with those of MakeInterfaceConfig.
static const vec4 Black = {0.0f, 0.0f, 0.0f, 1.0f};
static const vec4 Hover = {0.1f, 0.1f, 0.1f, 1.0f};
static const vec4 Selected = {0.1f, 0.1f, 0.3f, 1.0f};

static ::testing::AssertionResult SameColor(vec4 actual, vec4 expected)
{
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << actual.x << ", " << actual.y << ", " << actual.z << ", "
                                         << actual.w << ")";
}

//~ Button

static const vec2 ButtonMin = {27.0f, 150.0f};
static const vec2 ButtonMax = {323.0f, 170.0f};

// A press is the one frame in which the button is down and was not down before, with the mouse
// inside; held and released frames only hover. The colour follows both flags: hover without a
// press shows Hover even on a selected button, while the press frame shows Selected or Black.
TEST(ButtonBehavior, PressesOnlyInTheFrameTheButtonGoesDownOverIt)
{
    struct Case
    {
        const char* Name;
        MouseFrame Frame;
        s32 Selected;
        b32 Hovered;
        b32 Pressed;
        vec4 Color;
    };
    const Case cases[] = {
        {"goes down over it", PressAt(175, 160), 0, 1, 1, Black},
        {"goes down over it, selected", PressAt(175, 160), 1, 1, 1, Selected},
        {"held over it", HeldAt(175, 160, 175, 160), 0, 1, 0, Hover},
        {"held over it, selected: hover wins", HeldAt(175, 160, 175, 160), 1, 1, 0, Hover},
        {"mouse over it, button up", HoverAt(175, 160), 0, 1, 0, Hover},
        {"released over it", ReleasedAt(175, 160, 175, 160), 0, 1, 0, Hover},
        {"mouse away", HoverAt(500, 500), 0, 0, 0, Black},
        {"mouse away, selected", HoverAt(500, 500), 1, 0, 0, Selected},
        {"goes down elsewhere", PressAt(500, 500), 0, 0, 0, Black},
    };
    InputState input = {};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        SetMouseFrame(&input, c.Frame);
        ButtonBehaviorResult r = ButtonBehavior(ButtonMin, ButtonMax, &input);
        EXPECT_EQ(r.Hovered != 0, c.Hovered != 0);
        EXPECT_EQ(r.Pressed != 0, c.Pressed != 0);
        EXPECT_TRUE(SameColor(ButtonFillColor(r, c.Selected, Style), c.Color));
    }
}

TEST(ButtonBehavior, EdgesAndCornersCountAsInside)
{
    struct Case
    {
        s32 X, Y;
        b32 Pressed;
    };
    // Six points on the edges and corners, then six just beyond them. Both ends count, so x 27 and
    // x 323 press while 26 and 324 do not.
    const Case cases[] = {
        {27, 150, 1}, {323, 170, 1}, {27, 170, 1},  {323, 150, 1}, {27, 160, 1}, {175, 170, 1},
        {26, 160, 0}, {324, 160, 0}, {175, 149, 0}, {175, 171, 0}, {26, 149, 0}, {324, 171, 0},
    };
    InputState input = {};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "(" << c.X << ", " << c.Y << ")");
        SetMouseFrame(&input, PressAt(c.X, c.Y));
        ButtonBehaviorResult r = ButtonBehavior(ButtonMin, ButtonMax, &input);
        EXPECT_EQ(r.Pressed != 0, c.Pressed != 0);
        EXPECT_EQ(r.Hovered != 0, c.Pressed != 0);
    }
}

// Only the first frame is a press, and its x of 500 lies right of the button's 323. The later
// frames have the mouse inside from x 300 on, but by then the button was already down.
TEST(ButtonBehavior, APressDraggedOntoTheButtonNeverPressesIt)
{
    // Down outside, then held while the mouse moves across the button, then
    // released over it.
    const MouseFrame frames[] = {
        PressAt(500, 160),
        HeldAt(300, 160, 500, 160),
        HeldAt(175, 160, 500, 160),
        ReleasedAt(175, 160, 500, 160),
    };
    InputState input = {};
    for (const MouseFrame& frame : frames)
    {
        SetMouseFrame(&input, frame);
        EXPECT_FALSE(ButtonBehavior(ButtonMin, ButtonMax, &input).Pressed) << "mouse at x " << frame.X;
    }
}

//~ List row

static const vec2 RowMin = {329.0f, 150.0f};
static const vec2 RowMax = {625.0f, 170.0f};

struct RowCase
{
    const char* Name;
    MouseFrame Frame;
    b32 Pressed;
    // -1 names the row and 0 the side button. Without a press it is 0 too, so it means something
    // only when Pressed is set.
    s32 Index;
};

struct RowMarginCase
{
    const char* Name;
    vec2 Margin;
    // Expected upper right corner of the row's own button, which ends left of the side button; not
    // the corner of the whole row that is passed in.
    vec2 RowMax;
    vec2 SideMin;
    vec2 SideMax;
    std::vector<RowCase> Presses;
};

// The side button is as wide and high as the row's height less two vertical margins. For margin
// (3, 5) that is 20 - 10 = 10: its right edge is 625 - 3 = 622, its left 622 - 10 = 612, and the
// row's button ends at 612 - 3 = 609. Points between the two, or in the margin around the side
// button, press neither.
TEST(ListRowBehavior, TheSideButtonIsASquareInsetByTheMarginAndThePressSaysWhichButton)
{
    const RowMarginCase margins[] = {
        // side = 20 - 2 * 2 = 16.
        {"margin (2, 2)",
         {2, 2},
         {605, 170},
         {607, 152},
         {623, 168},
         {
             {"side button", PressAt(615, 160), 1, 0},
             {"side button, lower-left corner", PressAt(607, 152), 1, 0},
             {"side button, upper-right corner", PressAt(623, 168), 1, 0},
             {"row, lower-left corner", PressAt(329, 150), 1, -1},
             {"row, upper-right corner", PressAt(605, 170), 1, -1},
             {"row", PressAt(400, 160), 1, -1},
             {"gap between the buttons", PressAt(606, 160), 0, 0},
             {"right of the side button", PressAt(624, 160), 0, 0},
             {"above the side button", PressAt(615, 169), 0, 0},
             {"below the side button", PressAt(615, 151), 0, 0},
             {"no press", HoverAt(400, 160), 0, 0},
             {"held on the side button", HeldAt(615, 160, 615, 160), 0, 0},
         }},
        // 3 across and 5 up and down apart: side = 20 - 2 * 5 = 10, and the
        // row ends 3 left of it.
        {"margin (3, 5)",
         {3, 5},
         {609, 170},
         {612, 155},
         {622, 165},
         {
             {"side button, lower-left corner", PressAt(612, 155), 1, 0},
             {"side button, upper-right corner", PressAt(622, 165), 1, 0},
             {"row, upper-right corner", PressAt(609, 170), 1, -1},
             {"gap between the buttons", PressAt(611, 160), 0, 0},
             {"right of the side button", PressAt(623, 160), 0, 0},
             {"above the side button", PressAt(617, 166), 0, 0},
             {"below the side button", PressAt(617, 154), 0, 0},
         }},
    };
    InputState input = {};
    for (const RowMarginCase& m : margins)
    {
        SCOPED_TRACE(m.Name);
        SetMouseFrame(&input, HoverAt(-100, -100));
        ListRowBehaviorResult layout = ListRowBehavior(RowMin, RowMax, m.Margin, &input);
        EXPECT_EQ(layout.RowMin, RowMin);
        EXPECT_EQ(layout.RowMax, m.RowMax);
        EXPECT_EQ(layout.SideMin, m.SideMin);
        EXPECT_EQ(layout.SideMax, m.SideMax);
        for (const RowCase& c : m.Presses)
        {
            SCOPED_TRACE(c.Name);
            SetMouseFrame(&input, c.Frame);
            ListRowBehaviorResult r = ListRowBehavior(RowMin, RowMax, m.Margin, &input);
            EXPECT_EQ(r.Pressed != 0, c.Pressed != 0);
            EXPECT_EQ(r.Index, c.Index);
            // The button that took the press is the one the index names.
            EXPECT_EQ(r.Row.Pressed != 0, c.Pressed && c.Index == -1);
            EXPECT_EQ(r.Side.Pressed != 0, c.Pressed && c.Index == 0);
        }
    }
}

// Margin 2 puts the side button's upper right corner at (623, 151), and the side of -1 puts its
// lower left at (624, 152). No x is both at least 624 and at most 623, so the three presses around
// these corners miss.
TEST(ListRowBehavior, ARowLowerThanTwoMarginsHasASideButtonThatNothingHits)
{
    // A side length of 3 - 4 = -1: the corners swap and no point lies inside.
    const vec2 min = {329, 150}, max = {625, 153};
    InputState input = {};
    const MouseFrame presses[] = {PressAt(622, 151), PressAt(623, 152), PressAt(624, 151)};
    for (const MouseFrame& press : presses)
    {
        SetMouseFrame(&input, press);
        ListRowBehaviorResult r = ListRowBehavior(min, max, {2, 2}, &input);
        EXPECT_GT(r.SideMin.x, r.SideMax.x);
        EXPECT_FALSE(r.Side.Hovered) << "mouse at x " << press.X;
        EXPECT_FALSE(r.Side.Pressed) << "mouse at x " << press.X;
    }
}

//~ Slider

static const vec2 SliderMin = {631.0f, 100.0f};
static const vec2 SliderMax = {656.0f, 175.0f};

// The value is the mouse's height above the lower edge over the slider's height, clamped to 0 and
// 1: y 130 gives 30 / 75 = 0.4, y 400 gives 4 and so 1. A drag needs the button down and a drag
// start inside the slider; where the mouse is now decides Hovered and the value, not whether it
// drags.
TEST(SliderBehavior, FollowsOnlyADragThatStartedInsideIt)
{
    struct Case
    {
        const char* Name;
        MouseFrame Frame;
        b32 Hovered;
        b32 Dragged;
        f32 Expected;
    };
    // No whole mouse position gives 0.25, since that would be y 118.75, so an unchanged value
    // cannot be mistaken for a drag.
    const f32 valueIn = 0.25f;
    const Case cases[] = {
        {"pressed at the top edge", PressAt(640, 175), 1, 1, 1.0f},
        {"pressed at the bottom edge", PressAt(640, 100), 1, 1, 0.0f},
        {"pressed halfway", PressAt(640, 137), 1, 1, 0.49333334f},
        {"pressed inside", PressAt(640, 130), 1, 1, 0.4f},
        {"dragged above it", HeldAt(640, 400, 640, 130), 0, 1, 1.0f},
        {"dragged below it", HeldAt(640, -50, 640, 130), 0, 1, 0.0f},
        {"dragged sideways out of it: only the height counts", HeldAt(900, 145, 640, 130), 0, 1, 0.6f},
        {"drag started right of it", HeldAt(640, 130, 700, 130), 1, 0, valueIn},
        {"drag started one pixel left of it", HeldAt(640, 130, 630, 130), 1, 0, valueIn},
        {"drag started above it, passing over it", HeldAt(640, 150, 640, 176), 1, 0, valueIn},
        {"button up over it", HoverAt(640, 130), 1, 0, valueIn},
        {"released after a drag inside", ReleasedAt(640, 130, 640, 120), 1, 0, valueIn},
    };
    InputState input = {};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        SetMouseFrame(&input, c.Frame);
        SliderBehaviorResult r = SliderBehavior(SliderMin, SliderMax, valueIn, &input);
        EXPECT_EQ(r.Hovered != 0, c.Hovered != 0);
        EXPECT_EQ(r.Dragged != 0, c.Dragged != 0);
        EXPECT_FLOAT_EQ(r.Value, c.Expected);
    }
}

TEST(SliderBehavior, AZeroHeightSliderDividesByZeroAndLetsTheNaNThrough)
{
    InputState input = {};
    // y 100 is the only height that lies inside, because both edges are there; the value is then 0
    // / 0.
    SetMouseFrame(&input, PressAt(640, 100));
    SliderBehaviorResult r = SliderBehavior({631, 100}, {656, 100}, 0.5f, &input);
    EXPECT_TRUE(r.Dragged);
    // Only a NaN differs from itself.
    EXPECT_TRUE(r.Value != r.Value) << "value " << r.Value;
}
