// The pattern editor driven with real clicks, checked by what the window
// shows: rows, highlights, the slider's fill and the colours of the lights.
#include "tests/e2e/e2e_fixture.h"

// After GoogleTest: Xlib's None and Bool macros break its headers.
#include <X11/Xlib.h>
#include <math.h>
#include <stdio.h>

#include <chrono>

static const float DefaultEye[3] = {0, 5, 250};

struct LightCensus
{
    int Red, Blue, White;
};

class PatternRoad : public LumarindRun
{
  protected:
    // Call as ASSERT_NO_FATAL_FAILURE(Begin()): a failed start ends the test.
    void Begin()
    {
        ASSERT_NO_FATAL_FAILURE(Start());
        LineHeight = FontLineHeight(Program.FontPath.c_str());
        ASSERT_GT(LineHeight, 0) << "font " << Program.FontPath;
        // Under Wine the window shows its frame before the program's first
        // drawing reaches the client area.
        ASSERT_TRUE(GrabUntil([&] { return PanelsDrawn(); })) << "the Library panel with its two buttons";
    }

    bool PanelsDrawn()
    {
        return DominantColorIn(Image, Inset(LibraryButtonRect(LineHeight, 1), 3)) == E2eColor_Black &&
               DominantColorIn(Image, Inset(LibraryButtonRect(LineHeight, 2), 3)) == E2eColor_Panel;
    }

    // Whether any button or row shows the hover colour: the program has not
    // yet seen the pointer leave it. Drags end off the slider.
    bool AnyWidgetHovered()
    {
        for (int k = 0; k < 2; k += 1)
        {
            if (DominantColorIn(Image, Inset(LibraryButtonRect(LineHeight, k), 3)) == E2eColor_Hover) return true;
        }
        for (int k = 0; PatternRowRect(LineHeight, k).MaxY > 0; k += 1)
        {
            if (RowState(k) == E2eColor_Hover) return true;
            if (DominantColorIn(Image, Inset(PatternRemoveRect(LineHeight, k), 3)) == E2eColor_Hover) return true;
        }
        return false;
    }

    void ClickCentre(E2eRect rect)
    {
        ASSERT_TRUE(CaptureClick(&Session, (int)((rect.MinX + rect.MaxX) / 2), (int)((rect.MinY + rect.MaxY) / 2)));
    }

    // Rows listed in the Patterns panel, counted from the top.
    int ListedRows()
    {
        int rows = 0;
        while (rows < 12 && RowState(rows) != E2eColor_Panel) rows += 1;
        return rows;
    }

    // Clicks as `xdotool click` does: no pause between press and release.
    void QuickClickCentre(E2eRect rect, int clicks = 1)
    {
        ASSERT_TRUE(CaptureQuickClicks(&Session, (int)((rect.MinX + rect.MaxX) / 2), (int)((rect.MinY + rect.MaxY) / 2),
                                       clicks));
    }

    // Looks again once the program has seen the pointer leave the widgets
    // and drawn a few frames more: then it has also handled the clicks
    // before that move, a quick one included, which shows in the frame after
    // the one that took it.
    void Settle()
    {
        MovePointerAway();
        EXPECT_TRUE(GrabUntil([&] { return !AnyWidgetHovered(); })) << "a widget still shows the hover colour";
        CaptureWaitForFrames(&Session, 3, 5000);
        Grab();
    }

    // The colour of a Patterns row right of its label: its button colour, or
    // the panel's when there is no such row.
    E2eColor RowState(int rowFromTop)
    {
        E2eRect row = PatternRowRect(LineHeight, rowFromTop);
        return DominantColorIn(Image, E2eRect{400, row.MinY + 3, row.MaxX - 3, row.MaxY - 3});
    }

    // Bright pixels where a row's label is written.
    int LabelPixels(int rowFromTop)
    {
        E2eRect row = PatternRowRect(LineHeight, rowFromTop);
        int count = 0;
        for (int y = (int)row.MinY + 1; (float)y < row.MaxY - 1; y += 1)
        {
            for (int x = (int)row.MinX + 2; x < (int)row.MinX + 50; x += 1)
            {
                CapturePixel p = CapturePixelAt(Image, x, y);
                count += p.r > 150 && p.g > 150 && p.b > 150;
            }
        }
        return count;
    }

    // Rows of the slider's fill in the middle column of its fill area: from
    // the area's lowest row up to the highest row that shows the fill. The
    // label lies over the lowest rows, so they are not counted one by one.
    int SliderFillRows()
    {
        E2eRect area = SliderFillArea(LineHeight);
        int x = (int)floorf((area.MinX + area.MaxX) / 2);
        int lowest = (int)ceilf(area.MinY - 0.5f);
        for (int y = (int)ceilf(area.MaxY + 1 - 0.5f); y >= lowest - 1; y -= 1)
        {
            if (ClassifyPixel(CapturePixelAt(Image, x, y)) == E2eColor_Selected) return y + 1 - lowest;
        }
        return 0;
    }

    bool SliderShown() { return DominantColorIn(Image, Inset(SliderRect(LineHeight), 3)) != E2eColor_Panel; }

    // Light colours in the 3-D view, away from the axis markers at the origin,
    // the panels and the status lines.
    LightCensus CountLights()
    {
        E2eRect scene = {0, 201, (float)Width, (float)Height - 2 * LineHeight - 12};
        E2eRect axes = Inset(ProjectWorldBox(DefaultEye, -4, 18, Width, Height), -3);
        LightCensus census = {};
        E2eColor colors[3] = {E2eColor_Red, E2eColor_Blue, E2eColor_White};
        int* counts[3] = {&census.Red, &census.Blue, &census.White};
        for (int i = 0; i < 3; i += 1)
        {
            *counts[i] = CountColorIn(Image, scene, colors[i]) - CountColorIn(Image, axes, colors[i]);
        }
        return census;
    }

    void ExpectEveryLightBlue(const char* why)
    {
        LightCensus census = CountLights();
        EXPECT_EQ(census.Red, 0) << why;
        EXPECT_EQ(census.White, 0) << why;
        EXPECT_GT(census.Blue, 60) << why;
    }

    // Which of the first `rows` rows is highlighted; -1 for none.
    int HighlightedRow(int rows)
    {
        for (int k = 0; k < rows; k += 1)
        {
            if (RowState(k) == E2eColor_Selected) return k;
        }
        return -1;
    }

    // Watches until the sequencer moves on to another row, so that the next
    // two seconds belong to one known pattern. Returns the new row, and in
    // StepNotBefore the start of the look before the one that saw it.
    int WaitForNextStep(int rows)
    {
        // A row just added moves the others down: a change of row counts
        // only once all of them are listed.
        EXPECT_TRUE(GrabUntil([&] { return RowState(rows - 1) != E2eColor_Panel; })) << rows << " rows listed";
        int before = HighlightedRow(rows);
        StepNotBefore = std::chrono::steady_clock::now();
        for (int waited = 0; waited < 6000; waited += 30)
        {
            std::chrono::steady_clock::time_point look = std::chrono::steady_clock::now();
            Grab();
            int now = HighlightedRow(rows);
            if (now != before && now >= 0) return now;
            StepNotBefore = look;
            CaptureWait(30);
        }
        ADD_FAILURE() << "the sequencer did not move on within 6 s";
        return before;
    }

    std::chrono::steady_clock::time_point StepNotBefore;

    // Presses made at one place, the pointer already elsewhere when the
    // program's next frame looks; each press is held on or released at once.
    // What the window shows must follow from the press place alone: a row
    // for a press on "Sine", and a camera turned by the whole way from a
    // press above the panels' floor.
    void PlayPressPlaces(bool held)
    {
        struct Case
        {
            const char* Name;
            int PressX, PressY;
            int MovedX, MovedY;
        };
        E2eRect sine = LibraryButtonRect(LineHeight, 0);
        int sineX = (int)((sine.MinX + sine.MaxX) / 2), sineY = (int)((sine.MinY + sine.MaxY) / 2);
        // Just above the 200-pixel floor, so that the camera turns little;
        // right of the panels, below that floor, where no widget is.
        const int above = 205, clearX = Width - 60;
        const Case cases[] = {
            {"pressed above the panels, moved onto Sine", sineX, above, sineX, sineY},
            {"pressed on Sine, moved off it above the panels", sineX, sineY, sineX, above},
            {"pressed below the floor, moved above it", clearX, 100, clearX, above},
            {"pressed above the floor, moved below it", clearX, above, clearX, 190},
        };
        float eye[3] = {DefaultEye[0], DefaultEye[1], DefaultEye[2]};
        Grab();
        int rows = ListedRows();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.Name);
            ASSERT_TRUE(CapturePressAndMove(&Session, c.PressX, c.PressY, c.MovedX, c.MovedY, !held));
            int endX = c.MovedX, endY = c.MovedY;
            if (held)
            {
                // Held on, 30 pixels further: a drag latched where the
                // pointer first was would turn the camera by these alone.
                endX += 30;
                ASSERT_TRUE(CaptureMove(&Session, endX, endY));
                CaptureWaitForFrames(&Session, 3);
                CaptureRelease(&Session);
            }
            // A click released at once has not moved while down.
            if (held && c.PressY > 200) OrbitEye(eye, endX - c.PressX, endY - c.PressY, eye);
            Settle();
            int before = rows;
            rows = ListedRows();
            EXPECT_EQ(rows - before, c.PressX == sineX && c.PressY == sineY ? 1 : 0) << "rows added";
            ExpectNodesAt(eye);
        }
    }

    float LineHeight = 0;
};

TEST_F(PatternRoad, AddsTunesSelectsAndRemovesPatternsWithRealClicks)
{
    ASSERT_NO_FATAL_FAILURE(Begin());
    Grab();
    EXPECT_EQ(RowState(0), E2eColor_Panel) << "no rows before any pattern is added";
    EXPECT_FALSE(SliderShown()) << "no slider before any pattern is added";

    //- "Sine": its row at once, current; lights red and blue, never white again.
    ClickCentre(LibraryButtonRect(LineHeight, 0));
    Settle();
    EXPECT_EQ(RowState(0), E2eColor_Selected) << "the new row is current";
    EXPECT_EQ(RowState(1), E2eColor_Panel) << "one row only";
    EXPECT_NEAR(SliderFillRows(), 71.0 / 3, 1.5) << "the default period of 2 s fills a third";
    bool red = false, blue = false;
    for (int look = 0; look < 20 && !(red && blue); look += 1)
    {
        Grab();
        LightCensus census = CountLights();
        EXPECT_EQ(census.White, 0) << "a light still white while Sine plays";
        red = red || census.Red > 0;
        blue = blue || census.Blue > 0;
        CaptureWait(100);
    }
    EXPECT_TRUE(red) << "Sine colours lights below its plane red";
    EXPECT_TRUE(blue) << "Sine colours lights on or above its plane blue";

    //- The slider: to the bottom, period 0 and every light blue; to the top, 6 s.
    E2eRect slider = SliderRect(LineHeight);
    int sliderX = (int)((slider.MinX + slider.MaxX) / 2), sliderMiddle = (int)((slider.MinY + slider.MaxY) / 2);
    ASSERT_TRUE(CaptureDrag(&Session, sliderX, sliderMiddle, sliderX, (int)slider.MinY - 40));
    Settle();
    EXPECT_EQ(SliderFillRows(), 0) << "a period of 0 leaves the slider empty";
    for (int look = 0; look < 3; look += 1)
    {
        Grab();
        ExpectEveryLightBlue("period 0");
        CaptureWait(100);
    }
    ASSERT_TRUE(CaptureDrag(&Session, sliderX, sliderMiddle, sliderX, (int)slider.MaxY + 60));
    Settle();
    EXPECT_NEAR(SliderFillRows(), 71, 1.5) << "a period of 6 s fills the slider";

    //- "Solid": a second row on top; the sequencer now plays each for 2 s.
    ClickCentre(LibraryButtonRect(LineHeight, 1));
    MovePointerAway();
    const int solidRow = 0, sineRow = 1;
    int playing = WaitForNextStep(2);
    ASSERT_GE(playing, 0);
    // Each row shows what its pattern does: Solid all blue and no slider,
    // Sine its slider at 6 s.
    if (playing == solidRow)
    {
        ExpectEveryLightBlue("Solid plays");
        EXPECT_FALSE(SliderShown()) << "Solid has no control";
    }
    else
    {
        EXPECT_NEAR(SliderFillRows(), 71, 1.5) << "Sine keeps its period";
    }

    //- Pressing the other row makes it current at once. The press follows a
    // step, so that the next one is some 2 s away, and the pressed row must
    // show as current before then: after that step the sequencer is back on
    // the pressed row, which is what a press that did nothing shows as well.
    // Looks that end more than 1.5 s after the step tell nothing (the step
    // may have been drawn up to a frame after the program made it): on a
    // slow machine the press is made again after the next step.
    int other = -1, presses = 0, looksInTime = 0;
    bool shown = false;
    for (; presses < 8 && !shown; presses += 1)
    {
        if (presses > 0) playing = WaitForNextStep(2);
        other = playing == solidRow ? sineRow : solidRow;
        ClickCentre(PatternRowRect(LineHeight, other));
        MovePointerAway();
        for (;;)
        {
            Grab();
            if (HasFatalFailure()) return;
            if (std::chrono::steady_clock::now() - StepNotBefore > std::chrono::milliseconds(1500)) break;
            looksInTime += 1;
            shown = HighlightedRow(2) == other;
            if (shown) break;
        }
    }
    ASSERT_TRUE(shown) << "the pressed row is current: not in any of " << looksInTime << " looks after " << presses
                       << " presses, each look within 1.5 s of the step before its press";
    printf("the pressed row current after %d presses, %d looks in time\n", presses, looksInTime);
    if (other == solidRow)
    {
        ExpectEveryLightBlue("Solid selected");
        EXPECT_FALSE(SliderShown()) << "Solid has no control";
    }
    else
    {
        EXPECT_TRUE(SliderShown()) << "Sine selected";
    }

    //- "X" on the Solid row removes it; Sine is current either way.
    ClickCentre(PatternRemoveRect(LineHeight, solidRow));
    Settle();
    EXPECT_EQ(RowState(1), E2eColor_Panel) << "one row left";
    EXPECT_EQ(RowState(0), E2eColor_Selected) << "Sine is current";
    EXPECT_NEAR(SliderFillRows(), 71, 1.5);
}

TEST_F(PatternRoad, RowsBelowThePanelStillRespond)
{
    ASSERT_NO_FATAL_FAILURE(Begin());
    // The first row that lies wholly below the panel (whose bottom is y 25)
    // and still inside the window.
    int below = 0;
    while (PatternRowRect(LineHeight, below).MaxY > 25) below += 1;
    ASSERT_GE(PatternRowRect(LineHeight, below).MinY, 1) << "the row below the panel is outside the window";

    for (int added = 0; added <= below; added += 1) ClickCentre(LibraryButtonRect(LineHeight, 0));
    Settle();
    EXPECT_GT(LabelPixels(below - 1), 0) << "the row above it is listed";
    ASSERT_GT(LabelPixels(below), 0) << "the oldest row is drawn below the panel";

    ClickCentre(PatternRemoveRect(LineHeight, below));
    Settle();
    EXPECT_EQ(LabelPixels(below), 0) << "its X removed the row below the panel";
    EXPECT_GT(LabelPixels(below - 1), 0) << "the others stay";
}

//~ Clicks made as `xdotool click` makes them: no pause between press and release

TEST_F(PatternRoad, EachInstantClickAddsARowAndItsXRemovesOne)
{
    ASSERT_NO_FATAL_FAILURE(Begin());
    for (int click = 0; click < 5; click += 1) QuickClickCentre(LibraryButtonRect(LineHeight, 0));
    Settle();
    EXPECT_EQ(ListedRows(), 5) << "rows after five instant clicks on Sine, a frame apart";
    QuickClickCentre(PatternRemoveRect(LineHeight, 0));
    Settle();
    EXPECT_EQ(ListedRows(), 4) << "rows after an instant click on the top row's X";
}

TEST_F(PatternRoad, TwoClicksWithinOneFrameAddOneRow)
{
    ASSERT_NO_FATAL_FAILURE(Begin());
    QuickClickCentre(LibraryButtonRect(LineHeight, 0), 2);
    Settle();
    EXPECT_EQ(ListedRows(), 1);
}

TEST_F(PatternRoad, SliderDragReleasedOutsideTheWindowEnds)
{
    ASSERT_NO_FATAL_FAILURE(Begin());
    QuickClickCentre(LibraryButtonRect(LineHeight, 0));
    Settle();
    ASSERT_TRUE(SliderShown());
    E2eRect slider = SliderRect(LineHeight);
    int sliderX = (int)((slider.MinX + slider.MaxX) / 2), sliderMiddle = (int)((slider.MinY + slider.MaxY) / 2);
    // Pressed on the slider, released beyond the window's right edge (the
    // screen is wider than the window), at the slider's middle: half full.
    ASSERT_TRUE(CaptureDrag(&Session, sliderX, sliderMiddle, Width + 100, sliderMiddle));
    CaptureWaitForFrames(&Session, 3);
    Grab();
    int released = SliderFillRows();
    EXPECT_NEAR(released, 71.0 / 2, 2) << "the slider follows the drag to its release";
    // Back over the slider, higher up: a drag that had not ended would move it.
    ASSERT_TRUE(CaptureMove(&Session, sliderX, (int)slider.MaxY + 60));
    CaptureWaitForFrames(&Session, 3);
    Settle();
    EXPECT_NEAR(SliderFillRows(), released, 1.5) << "the slider after its drag was released outside the window";
}

//~ A press counts where it was made, wherever the pointer goes before the next frame

TEST_F(PatternRoad, APressHeldCountsWhereItWasMadeWhereverThePointerWentBeforeTheFrame)
{
    Begin();
    PlayPressPlaces(true);
}

TEST_F(PatternRoad, AClickReleasedAtOnceCountsWhereItWasMadeWhereverThePointerWentBeforeTheFrame)
{
    Begin();
    PlayPressPlaces(false);
}

// Where another client takes the clicks made over the Library panel.
enum ClickTaker
{
    ClickTaker_PointerGrab,      // another client holds a grab of the pointer
    ClickTaker_WindowLaidOverIt, // an override-redirect window of its own lies over the panel
};

TEST_F(PatternRoad, ClicksThatAnotherClientTakesAddNothing)
{
    ASSERT_NO_FATAL_FAILURE(Begin());
    E2eRect sine = LibraryButtonRect(LineHeight, 0);
    const ClickTaker takers[] = {ClickTaker_PointerGrab, ClickTaker_WindowLaidOverIt};
    for (ClickTaker taker : takers)
    {
        SCOPED_TRACE(taker == ClickTaker_PointerGrab ? "pointer grab" : "window laid over the panel");
        Display* other = XOpenDisplay(Session.Server.Display);
        ASSERT_NE(other, nullptr);
        ::Window root = DefaultRootWindow(other);
        if (taker == ClickTaker_PointerGrab)
        {
            ASSERT_EQ(XGrabPointer(other, root, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                                   GrabModeAsync, None, None, CurrentTime),
                      GrabSuccess);
        }
        else
        {
            // The panel's place on the screen: the client area's origin, y down.
            int originX = 0, originY = 0;
            ::Window child = 0;
            XTranslateCoordinates(other, (::Window)TestXClientArea(Session.Display, Session.Window), root, 0, 0,
                                  &originX, &originY, &child);
            XSetWindowAttributes attributes = {};
            attributes.override_redirect = True;
            attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
            ::Window cover = XCreateWindow(other, root, originX, originY + Height - 200, 400, 200, 0, CopyFromParent,
                                           InputOnly, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
            XMapRaised(other, cover);
        }
        XSync(other, False);
        // An instant click and a held one.
        QuickClickCentre(sine);
        ClickCentre(sine);
        ASSERT_TRUE(CaptureWaitForFrames(&Session, 3));
        XCloseDisplay(other);
        Settle();
        EXPECT_EQ(ListedRows(), 0);
    }
    // With the other client gone, the program's own click counts.
    QuickClickCentre(sine);
    Settle();
    EXPECT_EQ(ListedRows(), 1);
}
