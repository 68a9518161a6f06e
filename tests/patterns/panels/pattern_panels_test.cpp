// The three editor panels driven frame by frame with hand-made input: what
// they do to the pattern system, and what they show (rows, highlight, slider).
#include "patterns/pattern_panels.h"
#include "tests/support/widget_test.h"

#include <stdlib.h>

static const vec4 Black = {0.0f, 0.0f, 0.0f, 1.0f};
static const vec4 Selected = {0.1f, 0.1f, 0.3f, 1.0f};
static const vec4 PanelGrey = {0.3f, 0.3f, 0.3f, 1.0f};

// With a line height of 16 the rows are 20 pixels high, 22 apart:
//   Library:  "Sine" (27, 160)-(323, 180), "Solid" (27, 138)-(323, 158);
//   Patterns: the row n-th from the top (329, 160 - 22n)-(605, 180 - 22n),
//             its "X" (607, 162 - 22n)-(623, 178 - 22n);
//   Controls: the slider (631, 105)-(656, 180), its fill from y 107 by 71 * value.
static const s32 SineX = 175, SineY = 170, SolidY = 148;
static const s32 RowX = 400, SideX = 615;
static s32 RowY(s32 fromTop) { return 170 - 22 * fromTop; }
static const s32 SliderX = 643;

class PatternPanelsTest : public WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Arena = {(u8*)malloc(1u << 20), 1u << 20, 0};
        InitPatternSystem(&System, 32, 64, &Arena);
        Layout.LineHeight = 16.0f;
    }
    void TearDown() override { free(Arena.Base); }

    void RunFrame(MouseFrame frame)
    {
        BeginTestFrame();
        SetMouseFrame(&Input, frame);
        DrawPatternPanels(&System, &Cube, &Arena, MakeInterfaceConfig(&Layout), &Input);
    }
    // The button goes down in one frame and comes up in the next.
    void Click(s32 x, s32 y)
    {
        RunFrame(PressAt(x, y));
        RunFrame({x, y, 0, 1, x, y});
    }
    void AddSines(s32 count)
    {
        for (s32 i = 0; i < count; ++i) Click(SineX, SineY);
    }
    void ShowIdle() { RunFrame(HoverAt(1000, 700)); }
    f32 Period(s32 control) { return ((Oscillator*)System.Controls[control].State)->Period; }
    ::testing::AssertionResult NoSliderShown() { return PixelIs(SliderX, 140, PanelGrey); }

    MemoryArena Arena = {};
    PatternSystem System = {};
    Sculpture Cube = {};
    FontAtlas Layout = {}; // a line height without glyphs: flat pixels only
};

TEST_F(PatternPanelsTest, WithNoPatternsOnlyTheLibraryHasButtons)
{
    ShowIdle();
    EXPECT_TRUE(PixelIs(SineX, SineY, Black));
    EXPECT_TRUE(PixelIs(SineX, SolidY, Black));
    EXPECT_TRUE(PixelIs(RowX, RowY(0), PanelGrey));
    EXPECT_TRUE(NoSliderShown());
    // Three panels, one margin apart: x 25-325, 327-627, 629-929, y 25-200.
    const s32 columns[] = {25, 327, 629};
    for (s32 left : columns) ExpectFilledRect(left, 25, left + 300, 200, PanelGrey);
}

TEST_F(PatternPanelsTest, PressingSineListsTheNewPatternAndItsSliderInTheSameFrame)
{
    RunFrame(PressAt(SineX, SineY));
    ASSERT_EQ(System.PatternCount, 1);
    EXPECT_EQ(System.Patterns[0].Kind, &PatternKinds[0]);
    EXPECT_EQ(System.Current, 0);
    EXPECT_TRUE(PixelIs(RowX, RowY(0), Selected));
    EXPECT_TRUE(PixelIs(SideX, RowY(0), Black));
    // Period 2 of 6: the fill covers a third, up to y 107 + 71 / 3.
    EXPECT_TRUE(PixelIs(SliderX, 107, Selected));
    EXPECT_TRUE(PixelIs(SliderX, 130, Selected));
    EXPECT_TRUE(PixelIs(SliderX, 131, Black));

    // Holding the button down over "Sine" adds nothing more.
    RunFrame({SineX, SineY, 1, 1, SineX, SineY});
    EXPECT_EQ(System.PatternCount, 1);
}

TEST_F(PatternPanelsTest, ThreePressesListThreeRowsNewestAtTheTopOldestCurrent)
{
    AddSines(3);
    ASSERT_EQ(System.PatternCount, 3);
    EXPECT_EQ(System.Current, 0);
    for (s32 i = 0; i < 3; ++i) EXPECT_EQ(System.Patterns[i].Id, i + 1);
    ShowIdle();
    EXPECT_TRUE(PixelIs(RowX, RowY(0), Black));
    EXPECT_TRUE(PixelIs(RowX, RowY(1), Black));
    EXPECT_TRUE(PixelIs(RowX, RowY(2), Selected));
    EXPECT_TRUE(PixelIs(RowX, RowY(3), PanelGrey));
}

TEST_F(PatternPanelsTest, PressingARowMakesItsPatternCurrent)
{
    for (s32 index = 0; index < 3; ++index)
    {
        SCOPED_TRACE(::testing::Message() << "row of index " << index);
        System = {};
        Arena.Used = 0;
        InitPatternSystem(&System, 32, 64, &Arena);
        AddSines(3);
        SelectPattern(index == 0 ? 2 : 0, &System);

        s32 fromTop = 2 - index;
        s32 oldFromTop = index == 0 ? 0 : 2;
        RunFrame(PressAt(RowX, RowY(fromTop)));
        EXPECT_EQ(System.Current, index);
        EXPECT_EQ(System.PatternCount, 3);
        // In the press frame each row shows the current pattern as it was when
        // the row was drawn: the old one above the pressed row, the new one
        // (drawn before its press) nowhere yet.
        for (s32 row = 0; row < 3; ++row)
        {
            bool highlighted = row == oldFromTop && oldFromTop < fromTop;
            EXPECT_TRUE(PixelIs(RowX, RowY(row), highlighted ? Selected : Black)) << "pressed, row " << row;
        }
        ShowIdle();
        for (s32 row = 0; row < 3; ++row)
            EXPECT_TRUE(PixelIs(RowX, RowY(row), row == fromTop ? Selected : Black)) << "row " << row;
    }
}

TEST_F(PatternPanelsTest, TheXRemovesItsRow)
{
    AddSines(3);
    // The newest, at the top.
    Click(SideX, RowY(0));
    ASSERT_EQ(System.PatternCount, 2);
    EXPECT_EQ(System.Patterns[0].Id, 1);
    EXPECT_EQ(System.Patterns[1].Id, 2);
    EXPECT_EQ(System.Current, 0);

    // The current row at index 0, now the bottom one: nothing is current and
    // the Controls panel empties in that same frame.
    RunFrame(PressAt(SideX, RowY(1)));
    ASSERT_EQ(System.PatternCount, 1);
    EXPECT_EQ(System.Patterns[0].Id, 2);
    EXPECT_EQ(System.Current, -1);
    EXPECT_TRUE(NoSliderShown());
    ShowIdle();
    EXPECT_TRUE(PixelIs(RowX, RowY(0), Black));
    EXPECT_TRUE(PixelIs(RowX, RowY(1), PanelGrey));
    EXPECT_TRUE(NoSliderShown());
}

TEST_F(PatternPanelsTest, ACurrentSolidShowsNoSlider)
{
    Click(SineX, SolidY);
    ASSERT_EQ(System.PatternCount, 1);
    EXPECT_EQ(System.Patterns[0].Kind, &PatternKinds[1]);
    EXPECT_TRUE(NoSliderShown());

    // A Sine added after it is not current until its row is pressed.
    Click(SineX, SineY);
    ShowIdle();
    EXPECT_TRUE(NoSliderShown());
    Click(RowX, RowY(0));
    EXPECT_EQ(System.Current, 1);
    EXPECT_TRUE(PixelIs(SliderX, 110, Selected));
}

TEST_F(PatternPanelsTest, TheSliderSetsThePeriodOfTheCurrentSineOnly)
{
    AddSines(2);
    Click(RowX, RowY(0)); // the second pattern, id 2, owns control 1
    ASSERT_EQ(System.Current, 1);

    // Untouched, the period stays 2 s frame after frame.
    ShowIdle();
    ShowIdle();
    EXPECT_FLOAT_EQ(Period(1), 2.0f);

    // Pressed at y 150: (150 - 105) / 75 of 6 s.
    RunFrame(PressAt(SliderX, 150));
    EXPECT_FLOAT_EQ(Period(1), 3.6f);
    // Dragged out below the slider: 0; far above it: 6.
    RunFrame({SliderX, 0, 1, 1, SliderX, 150});
    EXPECT_FLOAT_EQ(Period(1), 0.0f);
    RunFrame({SliderX + 200, 500, 1, 1, SliderX, 150});
    EXPECT_FLOAT_EQ(Period(1), 6.0f);
    // Released: the value stays, and the fill reaches the top (y 178).
    RunFrame({SliderX + 200, 500, 0, 1, SliderX, 150});
    ShowIdle();
    EXPECT_FLOAT_EQ(Period(1), 6.0f);
    EXPECT_TRUE(PixelIs(SliderX, 177, Selected));
    EXPECT_TRUE(PixelIs(SliderX, 178, Black));

    EXPECT_FLOAT_EQ(Period(0), 2.0f) << "the other pattern's control was changed";
}

TEST_F(PatternPanelsTest, RowsBelowThePanelStillRespond)
{
    AddSines(10);
    ASSERT_EQ(System.PatternCount, 10);
    // Rows 8 and 9 from the top lie below the panel, at y -16..4 and -38..-18.
    Click(RowX, RowY(8));
    EXPECT_EQ(System.Current, 1);
    Click(SideX, RowY(9));
    EXPECT_EQ(System.PatternCount, 9);
    EXPECT_EQ(System.Patterns[0].Id, 2);
    EXPECT_EQ(System.Current, 0);
}

// A thousand presses of "Sine", each followed by its "X": every new pattern
// gets a control of its own, so its slider shows and its boundary moves.
TEST_F(PatternPanelsTest, EachOfAThousandSinesAddedAndRemovedShowsASliderAndMoves)
{
    s32 withSlider = 0, moving = 0;
    for (s32 cycle = 0; cycle < 1000; ++cycle)
    {
        Click(SineX, SineY);
        withSlider += (bool)PixelIs(SliderX, 110, Selected);
        UpdatePatternControls(&System, 0.5f); // a quarter of the period: v = 1
        moving += ((const Oscillator*)System.Patterns[0].State)->Value == 1.0f;
        Click(SideX, RowY(0));
    }
    EXPECT_EQ(System.PatternCount, 0);
    EXPECT_EQ(withSlider, 1000);
    EXPECT_EQ(moving, 1000);
}

// The same flow with the build's default font: the rows follow its line height.
using PatternPanelsTextTest = WithDefaultFont<PatternPanelsTest>;

TEST_F(PatternPanelsTextTest, PressingSineAddsARowUnderTheTitleLine)
{
    if (!Font.Baked) GTEST_SKIP() << "the default font is not installed";
    const f32 rowHeight = Font.Atlas.LineHeight + 4.0f;
    // Rows start one margin below the title line, at 196 - LineHeight.
    const s32 firstRowY = (s32)(196.0f - Font.Atlas.LineHeight - rowHeight / 2);
    auto frame = [&](MouseFrame mouse) {
        BeginTestFrame();
        SetMouseFrame(&Input, mouse);
        DrawPatternPanels(&System, &Cube, &Arena, MakeInterfaceConfig(&Font.Atlas), &Input);
    };
    frame(PressAt(300, firstRowY));
    ASSERT_EQ(System.PatternCount, 1);
    EXPECT_EQ(System.Patterns[0].Kind, &PatternKinds[0]);
    EXPECT_TRUE(PixelIs(600, firstRowY, Selected));
    // The second Library row is "Solid".
    frame(PressAt(300, (s32)(firstRowY - rowHeight - 2)));
    ASSERT_EQ(System.PatternCount, 2);
    EXPECT_EQ(System.Patterns[1].Kind, &PatternKinds[1]);
}
