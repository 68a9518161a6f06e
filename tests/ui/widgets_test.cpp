// The widgets drawn into a real GL context on the private X server: what each
// one reports for a frame's input, and the colours read back where it drew.
#include "tests/support/widget_test.h"

#include "render/font.h"
#include "render/gl.h"

#include <vector>

// The program's style as the user sees it.
static const vec4 Black = {0.0f, 0.0f, 0.0f, 1.0f};
static const vec4 Hover = {0.1f, 0.1f, 0.1f, 1.0f};
static const vec4 Selected = {0.1f, 0.1f, 0.3f, 1.0f};

static FontAtlas NoFont = {};

//~ Button

static const vec2 ButtonMin = {27.0f, 150.0f};
static const vec2 ButtonMax = {323.0f, 170.0f};

struct ButtonCase
{
    const char* Name;
    MouseFrame Frame;
    s32 Selected;
    s32 Pressed;
    vec4 Color;
};

TEST_F(WidgetTest, ButtonPressesOnlyWhenTheButtonGoesDownOverItAndShowsItsColour)
{
    const ButtonCase cases[] = {
        {"goes down over it", PressAt(175, 160), 0, 1, Black},
        {"goes down over it, selected", PressAt(175, 160), 1, 1, Selected},
        {"held over it", {175, 160, 1, 1, 175, 160}, 0, 0, Hover},
        {"held over it, selected: hover wins", {175, 160, 1, 1, 175, 160}, 1, 0, Hover},
        {"mouse over it, button up", HoverAt(175, 160), 0, 0, Hover},
        {"released over it", {175, 160, 0, 1, 175, 160}, 0, 0, Hover},
        {"mouse away, selected", HoverAt(500, 500), 1, 0, Selected},
        {"goes down elsewhere", PressAt(500, 500), 0, 0, Black},
    };
    InterfaceConfig config = MakeInterfaceConfig(&NoFont);
    for (const ButtonCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        BeginTestFrame();
        SetMouseFrame(&Input, c.Frame);
        ButtonResult r = Button(ButtonMin, ButtonMax, "Sine", config, &Input, c.Selected);
        EXPECT_EQ(r.Pressed, c.Pressed);
        EXPECT_FLOAT_EQ(r.Height, 22.0f);
        EXPECT_TRUE(PixelIs(100, 155, c.Color));
    }
}

TEST_F(WidgetTest, ButtonFillsExactlyItsRectangle)
{
    BeginTestFrame();
    Button(ButtonMin, ButtonMax, "Sine", MakeInterfaceConfig(&NoFont), &Input, 0);
    // Pixels 27..322 by 150..169 lie inside (27, 150)-(323, 170).
    EXPECT_TRUE(PixelIs(27, 150, Black));
    EXPECT_TRUE(PixelIs(322, 169, Black));
    EXPECT_TRUE(PixelIs(26, 150, BackdropColor));
    EXPECT_TRUE(PixelIs(27, 149, BackdropColor));
    EXPECT_TRUE(PixelIs(323, 169, BackdropColor));
    EXPECT_TRUE(PixelIs(322, 170, BackdropColor));
}

TEST_F(WidgetTest, ButtonEdgesAndCornersCountAsInside)
{
    struct PointCase
    {
        s32 X, Y;
        s32 Pressed;
    };
    const PointCase cases[] = {
        {27, 150, 1}, {323, 170, 1}, {27, 170, 1},  {323, 150, 1}, {27, 160, 1}, {175, 170, 1},
        {26, 160, 0}, {324, 160, 0}, {175, 149, 0}, {175, 171, 0}, {26, 149, 0}, {324, 171, 0},
    };
    InterfaceConfig config = MakeInterfaceConfig(&NoFont);
    for (const PointCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "(" << c.X << ", " << c.Y << ")");
        SetMouseFrame(&Input, PressAt(c.X, c.Y));
        EXPECT_EQ(Button(ButtonMin, ButtonMax, "Sine", config, &Input, 0).Pressed, c.Pressed);
    }
}

TEST_F(WidgetTest, APressDraggedOntoTheButtonNeverPressesIt)
{
    // Down outside, then held while the mouse moves across the button, then
    // released over it.
    const MouseFrame frames[] = {
        PressAt(500, 160),
        {300, 160, 1, 1, 500, 160},
        {175, 160, 1, 1, 500, 160},
        {175, 160, 0, 1, 500, 160},
    };
    InterfaceConfig config = MakeInterfaceConfig(&NoFont);
    for (const MouseFrame& frame : frames)
    {
        SetMouseFrame(&Input, frame);
        EXPECT_EQ(Button(ButtonMin, ButtonMax, "Sine", config, &Input, 0).Pressed, 0);
    }
}

TEST_F(WidgetTest, WithoutABakedFontWidgetsWorkAndDrawNoText)
{
    FontAtlas* fonts[] = {&NoFont, nullptr};
    for (FontAtlas* font : fonts)
    {
        SCOPED_TRACE(font ? "zero atlas" : "no atlas");
        InterfaceConfig config = MakeInterfaceConfig(font);
        BeginTestFrame();
        PanelResult panel = Panel({25, 25}, {325, 200}, "Library", 0, config);
        EXPECT_FLOAT_EQ(panel.ContentMax.y, 196.0f);
        SetMouseFrame(&Input, PressAt(175, 160));
        EXPECT_EQ(Button(ButtonMin, ButtonMax, "Sine", config, &Input, 0).Pressed, 1);

        // The label would start at (29, 152): the whole button stays flat.
        std::vector<u8> row((size_t)(ButtonMax.x - ButtonMin.x) * 4);
        ReadGLTestPixels(27, 155, (s32)(ButtonMax.x - ButtonMin.x), 1, row.data());
        for (size_t i = 0; i < row.size(); i += 4)
            if (row[i] != row[0] || row[i + 1] != row[1] || row[i + 2] != row[2])
                ADD_FAILURE() << "text drawn without a font at x " << 27 + i / 4;
    }
}

//~ List row

static const vec2 RowMin = {329.0f, 150.0f};
static const vec2 RowMax = {625.0f, 170.0f};
static const char* const SideLabels[] = {"X"};

struct RowCase
{
    const char* Name;
    MouseFrame Frame;
    s32 Pressed;
    s32 Index;
};

// One frame of the "Sine" row with its "X" per case: which button the press
// lands on, and the row's height.
static void ExpectListRowCases(const RowCase* cases, s32 count, const InterfaceConfig& config, f32 height,
                               InputState* input)
{
    for (s32 i = 0; i < count; ++i)
    {
        const RowCase& c = cases[i];
        SCOPED_TRACE(c.Name);
        SetMouseFrame(input, c.Frame);
        ListRowResult r = ListRow(RowMin, RowMax, "Sine", SideLabels, 0, config, input);
        EXPECT_EQ(r.Pressed, c.Pressed);
        EXPECT_EQ(r.Index, c.Index);
        EXPECT_FLOAT_EQ(r.Height, height);
    }
}

TEST_F(WidgetTest, ListRowReportsWhichOfItsTwoButtonsWasPressed)
{
    const RowCase cases[] = {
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
    };
    InterfaceConfig config = MakeInterfaceConfig(&NoFont);
    ExpectListRowCases(cases, ArrayCount(cases), config, 22.0f, &Input);
}

// With a margin of 3 across and 5 up and down the side button is a square of
// 20 - 2 * 5 = 10 from (612, 155) to (622, 165), and the row button ends 3
// left of it, at x 609.
TEST_F(WidgetTest, ListRowTakesTheMarginAcrossAndUpAndDownApart)
{
    const RowCase cases[] = {
        {"side button, lower-left corner", PressAt(612, 155), 1, 0},
        {"side button, upper-right corner", PressAt(622, 165), 1, 0},
        {"row, upper-right corner", PressAt(609, 170), 1, -1},
        {"gap between the buttons", PressAt(611, 160), 0, 0},
        {"right of the side button", PressAt(623, 160), 0, 0},
        {"above the side button", PressAt(617, 166), 0, 0},
        {"below the side button", PressAt(617, 154), 0, 0},
    };
    InterfaceConfig config = MakeInterfaceConfig(&NoFont);
    config.Margin = {3, 5};
    ExpectListRowCases(cases, ArrayCount(cases), config, 25.0f, &Input);
}

TEST_F(WidgetTest, ListRowDrawsTheRowSelectedAndItsSquareSideButtonNever)
{
    InterfaceConfig config = MakeInterfaceConfig(&NoFont);
    BeginTestFrame();
    ListRow(RowMin, RowMax, "Sine", SideLabels, 1, config, &Input);
    // The row button covers pixels 329..604, the side button 607..622 by 152..167.
    EXPECT_TRUE(PixelIs(329, 150, Selected));
    EXPECT_TRUE(PixelIs(604, 169, Selected));
    EXPECT_TRUE(PixelIs(605, 160, BackdropColor));
    EXPECT_TRUE(PixelIs(607, 152, Black));
    EXPECT_TRUE(PixelIs(622, 167, Black));
    EXPECT_TRUE(PixelIs(606, 160, BackdropColor));
    EXPECT_TRUE(PixelIs(623, 160, BackdropColor));
    EXPECT_TRUE(PixelIs(615, 168, BackdropColor));
    EXPECT_TRUE(PixelIs(615, 151, BackdropColor));

    // Hovering the side button lights it alone.
    BeginTestFrame();
    SetMouseFrame(&Input, HoverAt(615, 160));
    ListRow(RowMin, RowMax, "Sine", SideLabels, 1, config, &Input);
    EXPECT_TRUE(PixelIs(615, 160, Hover));
    EXPECT_TRUE(PixelIs(400, 160, Selected));
}

//~ Slider

static const vec2 SliderMin = {631.0f, 100.0f};
static const vec2 SliderMax = {656.0f, 175.0f};

TEST_F(WidgetTest, SliderFollowsOnlyADragThatStartedInsideIt)
{
    struct SliderCase
    {
        const char* Name;
        MouseFrame Frame;
        f32 Expected;
    };
    const f32 valueIn = 0.25f;
    const SliderCase cases[] = {
        {"pressed at the top edge", PressAt(640, 175), 1.0f},
        {"pressed at the bottom edge", PressAt(640, 100), 0.0f},
        {"pressed inside", PressAt(640, 130), 0.4f},
        {"dragged above it", {640, 400, 1, 1, 640, 130}, 1.0f},
        {"dragged below it", {640, -50, 1, 1, 640, 130}, 0.0f},
        {"dragged sideways out of it: only the height counts", {900, 145, 1, 1, 640, 130}, 0.6f},
        {"drag started right of it", {640, 130, 1, 1, 700, 130}, valueIn},
        {"drag started one pixel left of it", {640, 130, 1, 1, 630, 130}, valueIn},
        {"button up over it", HoverAt(640, 130), valueIn},
        {"released after a drag inside", {640, 130, 0, 1, 640, 120}, valueIn},
    };
    InterfaceConfig config = MakeInterfaceConfig(&NoFont);
    for (const SliderCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        SetMouseFrame(&Input, c.Frame);
        SliderResult r = Slider(SliderMin, SliderMax, "Slider", valueIn, config, &Input);
        EXPECT_FLOAT_EQ(r.Value, c.Expected);
        EXPECT_FLOAT_EQ(r.Height, 77.0f);
    }
}

TEST_F(WidgetTest, SliderFillRisesFromTheBottomWithTheValue)
{
    struct FillCase
    {
        f32 Value;
        s32 TopFilledRow; // -1: nothing filled
        s32 FirstEmptyRow;
    };
    // Fill from y 102 up by (75 - 4) * value: to 173 for 1, to 137.5 for 0.5.
    const FillCase cases[] = {{1.0f, 172, 173}, {0.5f, 136, 138}, {0.0f, -1, 102}};
    InterfaceConfig config = MakeInterfaceConfig(&NoFont);
    for (const FillCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "value " << c.Value);
        BeginTestFrame();
        Slider(SliderMin, SliderMax, "Slider", c.Value, config, &Input);
        EXPECT_TRUE(PixelIs(643, 101, Black));
        EXPECT_TRUE(PixelIs(632, 120, Black));
        EXPECT_TRUE(PixelIs(654, 120, Black));
        EXPECT_TRUE(PixelIs(643, c.FirstEmptyRow, Black));
        EXPECT_TRUE(PixelIs(643, 174, Black));
        if (c.TopFilledRow >= 0)
        {
            EXPECT_TRUE(PixelIs(633, 102, Selected));
            EXPECT_TRUE(PixelIs(653, c.TopFilledRow, Selected));
        }
    }
}

TEST_F(WidgetTest, SliderUnderTheMouseShowsTheHoverBackground)
{
    BeginTestFrame();
    SetMouseFrame(&Input, HoverAt(643, 170));
    Slider(SliderMin, SliderMax, "Slider", 0.5f, MakeInterfaceConfig(&NoFont), &Input);
    EXPECT_TRUE(PixelIs(643, 160, Hover));
    EXPECT_TRUE(PixelIs(643, 110, Selected));
}

// Every widget's height steps by the margin upwards, not across.
TEST_F(WidgetTest, HeightsAddTheMarginUpwards)
{
    InterfaceConfig config = MakeInterfaceConfig(&NoFont);
    config.Margin = {3, 5};
    EXPECT_FLOAT_EQ(Button(ButtonMin, ButtonMax, "Sine", config, &Input, 0).Height, 25.0f);
    EXPECT_FLOAT_EQ(Slider(SliderMin, SliderMax, "Slider", 0.5f, config, &Input).Height, 80.0f);
}

//~ Panel

TEST_F(WidgetTest, PanelFillsItsRectangleInTheChosenColour)
{
    const vec4 greys[4] = {{0.3f, 0.3f, 0.3f, 1}, {0.4f, 0.4f, 0.4f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.6f, 0.6f, 0.6f, 1}};
    InterfaceConfig config = MakeInterfaceConfig(&NoFont);
    for (s32 index = 0; index < 4; ++index)
    {
        SCOPED_TRACE(::testing::Message() << "colour index " << index);
        BeginTestFrame();
        Panel({25, 25}, {325, 200}, "Library", index, config);
        EXPECT_TRUE(PixelIs(25, 25, greys[index]));
        EXPECT_TRUE(PixelIs(324, 199, greys[index]));
        EXPECT_TRUE(PixelIs(24, 100, BackdropColor));
        EXPECT_TRUE(PixelIs(325, 100, BackdropColor));
        EXPECT_TRUE(PixelIs(100, 200, BackdropColor));
    }
}

TEST_F(WidgetTest, PanelContentLiesOneMarginInsideAndBelowTheTitleLine)
{
    struct PanelCase
    {
        f32 LineHeight;
        vec2 Margin;
        vec2 ContentMin;
        vec2 ContentMax; // y without the line height
        vec2 NextPanelMin;
    };
    const PanelCase cases[] = {
        {0.0f, {2, 2}, {27, 27}, {323, 196}, {327, 25}},
        {16.0f, {2, 2}, {27, 27}, {323, 196}, {327, 25}},
        {17.5f, {2, 2}, {27, 27}, {323, 196}, {327, 25}},
        // x and y apart: 3 to the sides, 5 above and below.
        {16.0f, {3, 5}, {28, 30}, {322, 190}, {328, 25}},
    };
    for (const PanelCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << "line height " << c.LineHeight << " margin " << c.Margin.x << ", " << c.Margin.y);
        FontAtlas font = {};
        font.LineHeight = c.LineHeight;
        InterfaceConfig config = MakeInterfaceConfig(&font);
        config.Margin = c.Margin;
        PanelResult r = Panel({25, 25}, {325, 200}, "Library", 0, config);
        EXPECT_EQ(r.ContentMin, c.ContentMin);
        EXPECT_EQ(r.ContentMax, (vec2{c.ContentMax.x, c.ContentMax.y - c.LineHeight}));
        EXPECT_EQ(r.NextPanelMin, c.NextPanelMin);
    }
}

//~ Drawing state

// Flat rectangles switch texturing off; every widget switches it on again, or
// the next text (a label of the following widget, the status lines) would come
// out as solid quads.
TEST_F(WidgetTest, EveryWidgetLeavesTexturingOn)
{
    struct StateCase
    {
        const char* Name;
        void (*Draw)(InterfaceConfig, const InputState*);
    };
    const StateCase cases[] = {
        {"panel",
         [](InterfaceConfig config, const InputState*) {
             Panel({25, 25}, {325, 200}, "Library", 0, config);
         }},
        {"button", [](InterfaceConfig config,
                      const InputState* input) { Button(ButtonMin, ButtonMax, "Sine", config, input, 1); }},
        {"list row", [](InterfaceConfig config,
                        const InputState* input) { ListRow(RowMin, RowMax, "Sine", SideLabels, 1, config, input); }},
        {"slider", [](InterfaceConfig config,
                      const InputState* input) { Slider(SliderMin, SliderMax, "Slider", 0.5f, config, input); }},
    };
    InterfaceConfig config = MakeInterfaceConfig(&NoFont);
    for (const StateCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        BeginTestFrame();
        ASSERT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        c.Draw(config, &Input);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    }
}

//~ Text, with the build's default font

class WidgetTextTest : public WidgetTest
{
  protected:
    static void SetUpTestSuite()
    {
        WidgetTest::SetUpTestSuite();
        BakeTestFont(&Font);
    }
    static void TearDownTestSuite()
    {
        FreeTestFont(&Font);
        WidgetTest::TearDownTestSuite();
    }
    static TestFont Font;
};

TestFont WidgetTextTest::Font = {};

TEST_F(WidgetTextTest, TextIsDrawnOnTopOfTheWidgetAtItsOrigin)
{
    if (!Font.Baked) GTEST_SKIP() << "the default font is not installed";
    const f32 lineHeight = Font.Atlas.LineHeight;
    ASSERT_GT(lineHeight, 0.0f);

    struct TextCase
    {
        const char* Name;
        const char* Text;
        vec2 Origin;
        void (*Draw)(InterfaceConfig, const InputState*);
        vec2 Margin;
    };
    auto panel = [](InterfaceConfig config, const InputState*) { Panel({25, 25}, {325, 200}, "Library", 0, config); };
    auto button = [](InterfaceConfig config, const InputState* input) {
        Button(ButtonMin, ButtonMax, "Solid", config, input, 0);
    };
    auto sideButton = [](InterfaceConfig config, const InputState* input) {
        ListRow(RowMin, RowMax, "", SideLabels, 0, config, input);
    };
    const TextCase cases[] = {
        {"panel title", "Library", {27, 198 - lineHeight}, panel, {2, 2}},
        {"button label", "Solid", {29, 152}, button, {2, 2}},
        {"side button label", "X", {609, 154}, sideButton, {2, 2}},
        {"slider label at its corner",
         "Slider",
         {631, 100},
         [](InterfaceConfig config, const InputState* input) {
             Slider(SliderMin, SliderMax, "Slider", 0.5f, config, input);
         },
         {2, 2}},
        // A margin of 3 across and 5 up and down: each origin moves by its own.
        {"panel title, margin (3, 5)", "Library", {28, 195 - lineHeight}, panel, {3, 5}},
        {"button label, margin (3, 5)", "Solid", {30, 155}, button, {3, 5}},
        {"side button label, margin (3, 5)", "X", {615, 160}, sideButton, {3, 5}},
    };
    // The reference: the widget without glyphs (same line height), then the
    // text drawn over it with DrawString itself at the expected origin.
    FontAtlas withoutGlyphs = Font.Atlas;
    withoutGlyphs.Characters = nullptr;
    const vec4 white = {1, 1, 1, 1};
    const s32 x = 0, y = 50, width = 700, height = 200;
    std::vector<u8> plain((size_t)width * height * 4), reference(plain.size()), drawn(plain.size());
    for (const TextCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        InterfaceConfig config = MakeInterfaceConfig(&withoutGlyphs);
        config.Margin = c.Margin;
        BeginTestFrame();
        c.Draw(config, &Input);
        ReadGLTestPixels(x, y, width, height, plain.data());
        DrawString(c.Text, &Font.Atlas, 14, c.Origin, white);
        ReadGLTestPixels(x, y, width, height, reference.data());
        config.Font = &Font.Atlas;
        BeginTestFrame();
        c.Draw(config, &Input);
        ReadGLTestPixels(x, y, width, height, drawn.data());

        EXPECT_NE(plain, reference) << "the text left no mark";
        size_t differing = 0;
        for (size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != reference[i];
        EXPECT_EQ(differing, 0u) << "text not at its origin, or not on top of the widget";
    }
}
