// The user's sculpture on screen: the 16 by 16 panel of the examples, read by
// the real program, drawn as 256 separate squares in a grid where the fit
// puts them, blue under "Solid", red and blue under "Sine", the marker on
// light 0, and the camera still orbiting around it.
#include "tests/e2e/e2e_fixture.h"

#include <math.h>

#include <string>
#include <vector>

using ProgramRun = LumarindRun;

namespace
{

const float DefaultEye[3] = {0, 5, 250};

struct PanelLight
{
    float X, Y; // world units, z 0
};

// The panel's lights in wiring order, where the fit puts them: 10 mm apart,
// from the top left along the first row, back along the second, and so on;
// 150 mm a side centred and scaled to 100 units.
std::vector<PanelLight> PanelLights()
{
    std::vector<PanelLight> lights;
    for (int row = 0; row < 16; row += 1)
        for (int i = 0; i < 16; i += 1)
        {
            int column = row % 2 == 0 ? i : 15 - i;
            lights.push_back({(10.0f * column - 75) * 100 / 150, (75 - 10.0f * row) * 100 / 150});
        }
    return lights;
}

E2eColor ColorAt(const CaptureImage& image, const float eye[3], float x, float y, int width, int height)
{
    const float point[3] = {x, y, 0};
    E2eScreenPoint screen = ProjectWorldPoint(eye, point, width, height);
    return ClassifyPixel(CapturePixelAt(image, (int)screen.X, (int)screen.Y));
}

// Where the axis markers lie (the red and green rows from the origin, the
// blue one towards the viewer): what lies between lights there is theirs.
bool OnTheMarkers(float x, float y)
{
    bool red = fabsf(y) <= 4 && x >= -4 && x <= 18.5f;
    bool green = fabsf(x) <= 4 && y >= -4 && y <= 18.5f;
    return red || green;
}

} // namespace

class PanelRun : public ProgramRun
{
  protected:
    void StartWithPanel()
    {
        Path = ProgramSidePath(Program, ExampleSculpture(Program, "panel-16x16.json"));
        Argument = "--sculpture=" + Path;
        CaptureOptions options = E2eCaptureOptions(Program);
        options.Arguments[0] = Argument.c_str();
        options.ArgumentCount = 1;
        ASSERT_TRUE(StartCapture(&Session, options)) << CaptureErrors(&Session);
        Started = true;
        ASSERT_TRUE(CaptureClientSize(&Session, &Width, &Height));
        LineHeight = FontLineHeight(Program.FontPath.c_str());
        ASSERT_GT(LineHeight, 0) << "font " << Program.FontPath;
    }
    void PressLibrary(int row)
    {
        E2eRect button = LibraryButtonRect(LineHeight, row);
        ASSERT_TRUE(
            CaptureClick(&Session, (int)((button.MinX + button.MaxX) / 2), (int)((button.MinY + button.MaxY) / 2)));
        MovePointerAway();
    }
    // How many of the lights show `color` at their centres, seen from `eye`;
    // light 0 lies under the projected marker and is left out.
    int LightsOf(E2eColor color, const float eye[3])
    {
        int count = 0;
        std::vector<PanelLight> lights = PanelLights();
        for (size_t k = 1; k < lights.size(); k += 1)
            count += ColorAt(Image, eye, lights[k].X, lights[k].Y, Width, Height) == color;
        return count;
    }

    std::string Path, Argument;
    float LineHeight = 0;
};

TEST_F(PanelRun, ThePanelIsAGridOfSeparateSquaresThatThePatternsColourAndTheCameraOrbits)
{
    ASSERT_NO_FATAL_FAILURE(StartWithPanel());
    PressLibrary(1); // "Solid"
    ASSERT_TRUE(GrabUntil([&] { return LightsOf(E2eColor_Blue, DefaultEye) == 255; }))
        << LightsOf(E2eColor_Blue, DefaultEye) << " of 255 light centres blue";

    // Across the gap between two neighbours of a row or a column (from one
    // square's edge, 1 unit from its light, to the next's), the background:
    // the squares are separate and of their size. The marker sits on light
    // 0, the top left one, and may reach into the gaps beside it.
    std::vector<PanelLight> lights = PanelLights();
    int between = 0, dark = 0;
    const float pitch = 10.0f * 100 / 150;
    for (size_t k = 1; k < lights.size(); k += 1)
    {
        const PanelLight& light = lights[k];
        for (bool along : {true, false})
        {
            for (float step : {-1.5f, 0.0f, 1.5f})
            {
                float x = light.X + (along ? pitch / 2 + step : 0), y = light.Y - (along ? 0 : pitch / 2 + step);
                if (x > 50 || y < -50 || OnTheMarkers(x, y)) continue;
                between += 1;
                dark += ColorAt(Image, DefaultEye, x, y, Width, Height) == E2eColor_Black;
            }
        }
    }
    EXPECT_GT(between, 1200);
    EXPECT_EQ(dark, between) << "places between neighbours that show a colour";
    const float corner[3] = {lights[0].X, lights[0].Y, 0};
    E2eScreenPoint marker = ProjectWorldPoint(DefaultEye, corner, Width, Height);
    CapturePixel atMarker = CapturePixelAt(Image, (int)marker.X, (int)marker.Y);
    EXPECT_TRUE(atMarker.r < 3 && atMarker.g > 252 && atMarker.b > 252) << "the marker on light 0";

    // "Sine" beside it: the sequencer plays each in turn, and Sine's plane
    // crosses the panel, red on one side and blue on the other.
    PressLibrary(0);
    ASSERT_TRUE(GrabUntil([&] {
        return LightsOf(E2eColor_Red, DefaultEye) >= 20 && LightsOf(E2eColor_Blue, DefaultEye) >= 20;
    })) << LightsOf(E2eColor_Red, DefaultEye)
        << " red and " << LightsOf(E2eColor_Blue, DefaultEye) << " blue";

    // A drag of 100 pixels to the right turns the camera 1 radian about y:
    // the lights are where the turned camera sees them.
    ASSERT_TRUE(CaptureDrag(&Session, 700, 400, 800, 400));
    float turned[3];
    OrbitEye(DefaultEye, 100, 0, turned);
    EXPECT_TRUE(GrabUntil([&] { return LightsOf(E2eColor_Red, turned) + LightsOf(E2eColor_Blue, turned) == 255; }))
        << LightsOf(E2eColor_Red, turned) + LightsOf(E2eColor_Blue, turned)
        << " of 255 lights where the turned camera sees them";
    EXPECT_LT(LightsOf(E2eColor_Red, DefaultEye) + LightsOf(E2eColor_Blue, DefaultEye), 100) << "nor where they were";
}
