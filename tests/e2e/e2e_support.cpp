// Program command, screen geometry and colour classes for the end-to-end tests.
#include "tests/e2e/e2e_support.h"

#include "tests/support/test_file.h"

#include <math.h>
#include <stb_truetype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

//~ The program

bool LoadE2eProgram(E2eProgram* program)
{
    *program = E2eProgram{};
    const char* path = getenv("LUMARIND_E2E_PROGRAM");
    const char* binaryDir = getenv("LUMARIND_BINARY_DIR");
    // An empty variable counts as unset, so the explicit program path wins only when it has text,
    // and the binary directory is the fallback.
    if (path && *path) program->Program = path;
    else if (binaryDir && *binaryDir) program->Program = std::string(binaryDir) + "/bin/lumarind";
    else
    {
        fprintf(stderr, "e2e: neither LUMARIND_E2E_PROGRAM nor LUMARIND_BINARY_DIR is set\n");
        return false;
    }

    const char* launcher = getenv("LUMARIND_E2E_LAUNCHER");
    // The launcher's words are cut in place inside LauncherText, and Launcher holds pointers into
    // that buffer, so the text must stay unchanged for as long as the words are used. With no
    // launcher set, strtok finds no word and LauncherCount stays 0, which ProgramSidePath takes to
    // mean a native run.
    program->LauncherText = launcher ? launcher : "";
    program->LauncherText.push_back(0);
    char* words = program->LauncherText.data();
    for (char* word = strtok(words, " \t"); word && program->LauncherCount < CaptureMaxArguments;
         word = strtok(nullptr, " \t"))
    {
        program->Launcher[program->LauncherCount++] = word;
    }

    const char* timeout = getenv("LUMARIND_E2E_TIMEOUT");
    // A loaded machine has taken over 20 s to start a fresh wineserver and
    // the program under it.
    program->TimeoutMilliseconds = timeout && atoi(timeout) > 0 ? atoi(timeout) : 60000;

    const char* font = getenv("LUMARIND_E2E_FONT");
    if (font && *font) program->FontPath = font;
    else
    {
        // <root>/bin/<program> reads <root>/share/lumarind/data/Gotham-Light.otf.
        std::string root = program->Program;
        // Dropping the last path component leaves the program's directory: "/a/bin/lumarind"
        // becomes "/a/bin". A bare name without a slash is taken relative to the current
        // directory.
        size_t slash = root.rfind('/');
        root = slash == std::string::npos ? "." : root.substr(0, slash);
        program->FontPath = root + "/../share/lumarind/data/Gotham-Light.otf";
    }
    return true;
}

// Turns an absolute path into the form the program under test reads. Under a launcher, "/tmp/a"
// becomes "Z:\tmp\a", since Wine maps drive Z: to the root directory; without one the path passes
// through unchanged.
std::string ProgramSidePath(const E2eProgram& program, const std::string& path)
{
    if (program.LauncherCount == 0) return path;
    std::string windows = "Z:" + path;
    for (char& c : windows)
        if (c == '/') c = '\\';
    return windows;
}

std::string ExampleSculpture(const E2eProgram& program, const char* name)
{
    std::string root = program.Program;
    size_t slash = root.rfind('/');
    root = slash == std::string::npos ? "." : root.substr(0, slash);
    return root + "/../share/lumarind/sculptures/" + name;
}

// The options borrow their strings from `program` and `programPath`, so both must outlive them. A
// null `programPath` selects the program that LoadE2eProgram found.
CaptureOptions E2eCaptureOptions(const E2eProgram& program, const char* programPath)
{
    CaptureOptions options = {};
    for (int i = 0; i < program.LauncherCount; i += 1) options.Launcher[i] = program.Launcher[i];
    options.LauncherCount = program.LauncherCount;
    options.Program = programPath ? programPath : program.Program.c_str();
    options.StartTimeoutMilliseconds = program.TimeoutMilliseconds;
    options.KeepOutput = true;
    options.RetrySilentEarlyEnd = true;
    // The status line's frame time changes every frame.
    options.RedrawsByItself = true;
    return options;
}

// Returns 0 when the file can't be read or isn't a font stb_truetype accepts, so callers can tell
// failure from a real height.
float FontLineHeight(const char* path)
{
    std::vector<u8> bytes = ReadTestFile(path);
    if (bytes.empty()) return 0;
    stbtt_fontinfo info;
    int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, bytes.data(), offset)) return 0;
    // This scale makes ascent minus descent 14 pixels, and the line gap comes on top. Descent is
    // negative below the baseline: with ascent 800, descent -200 and gap 200 the scale is 0.014
    // and the line height 16.8.
    float scale = stbtt_ScaleForPixelHeight(&info, 14.0f);
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    return (float)(ascent - descent + lineGap) * scale;
}

//~ Widgets: the pattern editor's layout with a margin of 2

static const float Margin = 2;

// The first row of a panel whose top edge is at y 200 sits one margin below
// its title line: from 200 - L - 2m down by one row height (L + 2m).
static float FirstRowTop(float lineHeight) { return 200 - lineHeight - 2 * Margin; }
static float RowHeight(float lineHeight) { return lineHeight + 2 * Margin; }
static float RowStride(float lineHeight) { return RowHeight(lineHeight) + Margin; }

// Screen y grows upwards, so row 0 is the highest and later rows subtract strides. For a line
// height of 16 the first row spans y 160 to 180, and row 1 spans 138 to 158, leaving one margin
// between them.
E2eRect LibraryButtonRect(float lineHeight, int row)
{
    float top = FirstRowTop(lineHeight) - (float)row * RowStride(lineHeight);
    return E2eRect{25 + Margin, top - RowHeight(lineHeight), 325 - Margin, top};
}

E2eRect PatternRowRect(float lineHeight, int rowFromTop)
{
    float top = FirstRowTop(lineHeight) - (float)rowFromTop * RowStride(lineHeight);
    float side = RowHeight(lineHeight) - 2 * Margin;
    // The right edge stops short of the remove button. With a line height of 16 the row ends at x
    // 605, and PatternRemoveRect starts at 607.
    return E2eRect{327 + Margin, top - RowHeight(lineHeight), 627 - Margin - (side + Margin) - Margin, top};
}

E2eRect PatternRemoveRect(float lineHeight, int rowFromTop)
{
    float top = FirstRowTop(lineHeight) - (float)rowFromTop * RowStride(lineHeight);
    float side = RowHeight(lineHeight) - 2 * Margin;
    float right = 627 - Margin;
    return E2eRect{right - side - Margin, top - side - Margin, right - Margin, top - Margin};
}

E2eRect SliderRect(float lineHeight)
{
    float top = FirstRowTop(lineHeight);
    return E2eRect{629 + Margin, top - 75, 629 + Margin + 25, top};
}

E2eRect SliderFillArea(float lineHeight)
{
    E2eRect slider = SliderRect(lineHeight);
    return E2eRect{slider.MinX + 2, slider.MinY + 2, slider.MaxX - 2, slider.MaxY - 2};
}

// An inset of more than half the width or height turns the rectangle inside out; CountColorIn then
// finds no pixel in it.
E2eRect Inset(E2eRect rect, float inset)
{
    return E2eRect{rect.MinX + inset, rect.MinY + inset, rect.MaxX - inset, rect.MaxY - inset};
}

//~ The cube on screen

const float CubeNodes[8][3] = {
    {50, 50, 50},  {-50, 50, 50},  {-50, 50, -50},  {50, 50, -50},
    {50, -50, 50}, {-50, -50, 50}, {-50, -50, -50}, {50, -50, -50},
};

// The vector must not have zero length, because the division would turn it into NaN.
static void Normalize(double v[3])
{
    double length = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; i += 1) v[i] /= length;
}

static void Cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The camera looks from `eye` at the origin, and results have y 0 at the bottom of the window. The
// eye must not lie on the y axis, where the cross product with +y vanishes and no right vector
// exists.
E2eScreenPoint ProjectWorldPoint(const float eye[3], const float point[3], int width, int height)
{
    // View: the right-handed look-at frame with +y up.
    double forward[3] = {eye[0], eye[1], eye[2]};
    Normalize(forward);
    double up[3] = {0, 1, 0}, right[3], cameraUp[3];
    Cross(up, forward, right);
    Normalize(right);
    Cross(forward, right, cameraUp);
    Normalize(cameraUp);
    double d[3] = {point[0] - (double)eye[0], point[1] - (double)eye[1], point[2] - (double)eye[2]};
    double x = right[0] * d[0] + right[1] * d[1] + right[2] * d[2];
    double y = cameraUp[0] * d[0] + cameraUp[1] * d[1] + cameraUp[2] * d[2];
    // `forward` points from the origin back to the eye, so points in front of the camera have
    // negative z.
    double z = forward[0] * d[0] + forward[1] * d[1] + forward[2] * d[2];

    // Projection: the frustum matrix is handed over row by row, so the
    // pipeline takes clip x = m0 x, clip y = m5 y and clip w = m11 z.
    double top = tan(0.5 * 45.0 * M_PI / 180.0);
    double aspect = (double)width / (double)height;
    double near = 1, far = 100;
    // m11 is about -2.02, which gives points in front a positive w. Seen from (0, 0, 200) in an
    // 800 by 800 window, the point (50, 0, 0) has w of about 404 and lands at x of about 519.5.
    double m0 = 1 / (top * aspect), m5 = 1 / top, m11 = -(2 * far * near) / (far - near);
    double w = m11 * z;
    E2eScreenPoint screen = {};
    // Visible only means in front of the eye plane. A visible point may still fall outside the
    // window, so callers compare X and Y with their own bounds.
    screen.Visible = w > 0;
    screen.X = (float)((m0 * x / w + 1) / 2 * width);
    screen.Y = (float)((m5 * y / w + 1) / 2 * height);
    return screen;
}

// Turns the eye about the x axis by 0.01 radians per unit of `dy`, then about the y axis by the
// same per unit of `dx`. The order matters, and the distance to the origin is kept.
void OrbitEye(const float eye[3], int dx, int dy, float turned[3])
{
    double a = 0.01 * dy, b = 0.01 * dx;
    double x0 = eye[0], y0 = eye[1], z0 = eye[2];
    double y1 = cos(a) * y0 - sin(a) * z0;
    double z1 = sin(a) * y0 + cos(a) * z0;
    turned[0] = (float)(cos(b) * x0 - sin(b) * z1);
    turned[1] = (float)y1;
    turned[2] = (float)(sin(b) * x0 + cos(b) * z1);
}

E2eRect ProjectWorldBox(const float eye[3], float lo, float hi, int width, int height)
{
    E2eRect box = {1e9f, 1e9f, -1e9f, -1e9f};
    for (int corner = 0; corner < 8; corner += 1)
    {
        // The three bits of `corner` pick the low or high end of each axis: corner 5 is (hi, lo,
        // hi). Visible isn't checked, so the whole box must lie in front of the eye.
        float point[3] = {corner & 1 ? hi : lo, corner & 2 ? hi : lo, corner & 4 ? hi : lo};
        E2eScreenPoint p = ProjectWorldPoint(eye, point, width, height);
        box.MinX = fminf(box.MinX, p.X);
        box.MinY = fminf(box.MinY, p.Y);
        box.MaxX = fmaxf(box.MaxX, p.X);
        box.MaxY = fmaxf(box.MaxY, p.Y);
    }
    return box;
}

//~ Colours

struct ColorClass
{
    E2eColor Color;
    int R, G, B;
};

// Colour classes of flat fills: exact up to the last bit of rounding.
static const ColorClass ColorClasses[] = {
    {E2eColor_Black, 0, 0, 0},       {E2eColor_White, 255, 255, 255}, {E2eColor_Red, 255, 0, 0},
    {E2eColor_Blue, 0, 0, 255},      {E2eColor_Yellow, 255, 255, 0},  {E2eColor_Panel, 77, 77, 77},
    {E2eColor_Selected, 26, 26, 77}, {E2eColor_Hover, 26, 26, 26},
};

E2eColor ClassifyPixel(CapturePixel pixel)
{
    for (const ColorClass& c : ColorClasses)
    {
        // The classes differ by at least 26 in some channel, so a pixel matches one at most and
        // the table order doesn't matter.
        if (abs(pixel.r - c.R) <= 2 && abs(pixel.g - c.G) <= 2 && abs(pixel.b - c.B) <= 2) return c.Color;
    }
    return E2eColor_Other;
}

const char* E2eColorName(E2eColor color)
{
    // Indexed by the enum's value, so a new or moved colour needs its name at the same position
    // here.
    static const char* names[] = {"other", "black", "white", "red", "blue", "yellow", "panel", "selected", "hover"};
    return names[color];
}

int CountColorIn(const CaptureImage& image, E2eRect rect, E2eColor color)
{
    int count = 0;
    // A pixel belongs to the rectangle when its centre does, edges included. From 27 to 323 this
    // takes pixels 27 to 322.
    for (int y = (int)ceilf(rect.MinY - 0.5f); (float)y + 0.5f <= rect.MaxY; y += 1)
    {
        for (int x = (int)ceilf(rect.MinX - 0.5f); (float)x + 0.5f <= rect.MaxX; x += 1)
        {
            if (ClassifyPixel(CapturePixelAt(image, x, y)) == color) count += 1;
        }
    }
    return count;
}

E2eColor DominantColorIn(const CaptureImage& image, E2eRect rect)
{
    // E2eColor_Hover sizes the table and ends the search below, so it has to remain the highest
    // value of the enum.
    int counts[E2eColor_Hover + 1] = {};
    for (int y = (int)ceilf(rect.MinY - 0.5f); (float)y + 0.5f <= rect.MaxY; y += 1)
    {
        for (int x = (int)ceilf(rect.MinX - 0.5f); (float)x + 0.5f <= rect.MaxX; x += 1)
        {
            counts[ClassifyPixel(CapturePixelAt(image, x, y))] += 1;
        }
    }
    int best = 0;
    for (int c = 1; c <= E2eColor_Hover; c += 1)
    {
        // The strict comparison gives a tie to the lower enum value, and a rectangle without
        // pixels yields value 0.
        if (counts[c] > counts[best]) best = c;
    }
    return (E2eColor)best;
}
