// Shared ground of the end-to-end tests: which program to run, where its
// widgets and its cube appear on screen by the program's own rules, and what
// colour a read-back pixel is.
//
// The program command comes from the environment, so that the same checks run
// against any build of the program:
//   LUMARIND_E2E_PROGRAM   the program (default: $LUMARIND_BINARY_DIR/bin/lumarind)
//   LUMARIND_E2E_LAUNCHER  words put before it, blank-separated (e.g. "wine")
//   LUMARIND_E2E_TIMEOUT   milliseconds to wait for its window (default 60000)
//   LUMARIND_E2E_FONT      the font it reads (default: share/lumarind/data/
//                          Gotham-Light.otf beside the program's bin/ folder)
#pragma once

#include "tools/capture/capture.h"

#include <string>

struct E2eProgram
{
    std::string Program;
    std::string LauncherText; // the launcher words, split in place into Launcher
    const char* Launcher[CaptureMaxArguments];
    int LauncherCount;
    int TimeoutMilliseconds;
    std::string FontPath;
};

// Reads the environment; false (with a line on standard error) when no
// program can be named.
bool LoadE2eProgram(E2eProgram* program);
// A file of this machine as the program names it: as it is, or under a
// launcher (Wine) on drive Z:, where Wine shows this machine's root.
std::string ProgramSidePath(const E2eProgram& program, const std::string& path);
// The example sculpture `name` that comes with the program: in
// share/lumarind/sculptures/ beside its bin/ folder, as the build tree, an
// install and the Windows zip lay it out.
std::string ExampleSculpture(const E2eProgram& program, const char* name);
CaptureOptions E2eCaptureOptions(const E2eProgram& program, const char* programPath = nullptr);

// The font's distance between baselines at the program's 14 pixels, read with
// stb_truetype as the program bakes it; 0 when the font cannot be read.
float FontLineHeight(const char* path);

//~ Where things are, in program coordinates (y upwards, see capture.h)

struct E2eRect
{
    float MinX, MinY, MaxX, MaxY;
};

// The pattern editor's widgets for a font line height L and a margin of 2.
E2eRect LibraryButtonRect(float lineHeight, int row);        // 0 "Sine", 1 "Solid"
E2eRect PatternRowRect(float lineHeight, int rowFromTop);    // the row's own button
E2eRect PatternRemoveRect(float lineHeight, int rowFromTop); // its "X"
E2eRect SliderRect(float lineHeight);
// The part of the slider that its fill may cover.
E2eRect SliderFillArea(float lineHeight);

struct E2eScreenPoint
{
    float X, Y;
    bool Visible;
};

// Where the pipeline puts a world point for a camera at `eye` looking at the
// origin, with the program's projection (45 degrees, near 1, far 100).
E2eScreenPoint ProjectWorldPoint(const float eye[3], const float point[3], int width, int height);
// Screen box around the world box [lo, hi]^3 for that camera.
E2eRect ProjectWorldBox(const float eye[3], float lo, float hi, int width, int height);

// Where an orbit drag of (dx, dy) pixels takes a camera that was at `eye` when
// the button went down: dy turns it about the x axis, then dx about the y
// axis, 0.01 radians per pixel. `turned` may be `eye`.
void OrbitEye(const float eye[3], int dx, int dy, float turned[3]);

// The eight node positions of the demo cube (its base corners).
extern const float CubeNodes[8][3];

//~ Colours

enum E2eColor
{
    E2eColor_Other,
    E2eColor_Black,
    E2eColor_White,
    E2eColor_Red,
    E2eColor_Blue,
    E2eColor_Yellow,
    E2eColor_Panel,    // panel background (0.3 grey)
    E2eColor_Selected, // selected button and slider fill (0.1, 0.1, 0.3)
    E2eColor_Hover,    // button under the mouse (0.1 grey)
};

E2eColor ClassifyPixel(CapturePixel pixel);
const char* E2eColorName(E2eColor color);

// How many pixels of `color` lie in `rect` (pixel centres inside).
int CountColorIn(const CaptureImage& image, E2eRect rect, E2eColor color);
// The colour of most pixels in the rect.
E2eColor DominantColorIn(const CaptureImage& image, E2eRect rect);
// A rect shrunk by `inset` on every side, so that samples keep clear of edges
// whose exact pixel depends on rounding.
E2eRect Inset(E2eRect rect, float inset);
