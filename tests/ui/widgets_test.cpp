// The widgets drawn into a real GL context on the private X server: the
// colours read back where each one drew, its text, and what it passes on of
// its behaviour (whose rules widget_behavior_test.cpp holds).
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

// The press rules and the colour they choose are the behaviour tests'; here
// the colour chosen is the one drawn, over exactly the button's pixels
// (27..322 by 150..169 for (27, 150)-(323, 170)).
TEST_F(WidgetTest, ButtonFillsExactlyItsRectangleInTheColourOfItsState)
{
    struct ButtonCase
    {
        const char* Name;
        MouseFrame Frame;
        s32 Selected;
        s32 Pressed;
        vec4 Color;
    };
    const ButtonCase cases[] = {
        {"mouse away", HoverAt(500, 500), 0, 0, Black},
        {"mouse away, selected", HoverAt(500, 500), 1, 0, Selected},
        {"held over it, selected", HeldAt(175, 160, 175, 160), 1, 0, Hover},
        {"goes down over it, selected", PressAt(175, 160), 1, 1, Selected},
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
        ExpectFilledRect(27, 150, 323, 170, c.Color);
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

// The row passes on which of its buttons its behaviour found pressed, and
// steps by its height plus the vertical margin.
TEST_F(WidgetTest, ListRowReportsThePressedButtonAndItsHeight)
{
    struct RowCase
    {
        const char* Name;
        vec2 Margin;
        MouseFrame Frame;
        s32 Pressed;
        s32 Index;
        f32 Height;
    };
    const RowCase cases[] = {
        {"side button", {2, 2}, PressAt(615, 160), 1, 0, 22.0f},
        {"row", {2, 2}, PressAt(400, 160), 1, -1, 22.0f},
        {"no press", {2, 2}, HoverAt(400, 160), 0, 0, 22.0f},
        {"side button, margin (3, 5)", {3, 5}, PressAt(612, 155), 1, 0, 25.0f},
    };
    for (const RowCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        InterfaceConfig config = MakeInterfaceConfig(&NoFont);
        config.Margin = c.Margin;
        BeginTestFrame();
        SetMouseFrame(&Input, c.Frame);
        ListRowResult r = ListRow(RowMin, RowMax, "Sine", SideLabels, 0, config, &Input);
        EXPECT_EQ(r.Pressed, c.Pressed);
        EXPECT_EQ(r.Index, c.Index);
        EXPECT_FLOAT_EQ(r.Height, c.Height);
    }
}

TEST_F(WidgetTest, ListRowDrawsTheRowSelectedAndItsSquareSideButtonNever)
{
    InterfaceConfig config = MakeInterfaceConfig(&NoFont);
    BeginTestFrame();
    ListRow(RowMin, RowMax, "Sine", SideLabels, 1, config, &Input);
    // The row button covers pixels 329..604, the side button 607..622 by 152..167.
    ExpectFilledRect(329, 150, 605, 170, Selected);
    ExpectFilledRect(607, 152, 623, 168, Black);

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

// The slider returns the value its behaviour found: the drag's inside it,
// the value passed in without one.
TEST_F(WidgetTest, SliderReportsTheDragValueAndItsHeight)
{
    struct SliderCase
    {
        const char* Name;
        MouseFrame Frame;
        f32 Expected;
    };
    const SliderCase cases[] = {
        {"pressed inside", PressAt(640, 130), 0.4f},
        {"dragged above it", HeldAt(640, 400, 640, 130), 1.0f},
        {"button up over it", HoverAt(640, 130), 0.25f},
    };
    InterfaceConfig config = MakeInterfaceConfig(&NoFont);
    for (const SliderCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        BeginTestFrame();
        SetMouseFrame(&Input, c.Frame);
        SliderResult r = Slider(SliderMin, SliderMax, "Slider", 0.25f, config, &Input);
        EXPECT_FLOAT_EQ(r.Value, c.Expected);
        EXPECT_FLOAT_EQ(r.Height, 77.0f);
    }
}

TEST_F(WidgetTest, SliderFillRisesFromTheBottomWithTheValue)
{
    // The background covers pixels 631..655 by 100..174; the fill is inset
    // by 2 and rises from y 102 by (75 - 4) * value: to 173 for 1, to 137.5
    // for 0.5, not at all for 0.
    const f32 values[] = {1.0f, 0.5f, 0.0f};
    InterfaceConfig config = MakeInterfaceConfig(&NoFont);
    for (f32 value : values)
    {
        SCOPED_TRACE(::testing::Message() << "value " << value);
        BeginTestFrame();
        Slider(SliderMin, SliderMax, "Slider", value, config, &Input);
        ExpectFilledRect(631, 100, 656, 175, Black);
        if (value == 1.0f) ExpectFilledRect(633, 102, 654, 173, Selected, Black);
        if (value == 0.5f)
        {
            EXPECT_TRUE(PixelIs(633, 102, Selected));
            EXPECT_TRUE(PixelIs(653, 136, Selected));
            EXPECT_TRUE(PixelIs(643, 138, Black));
        }
        if (value == 0.0f)
        {
            EXPECT_TRUE(PixelIs(643, 102, Black));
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
    EXPECT_FLOAT_EQ(ListRow(RowMin, RowMax, "Sine", SideLabels, 0, config, &Input).Height, 25.0f);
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
        ExpectFilledRect(25, 25, 325, 200, greys[index]);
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

using WidgetTextTest = WithDefaultFont<WidgetTest>;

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
