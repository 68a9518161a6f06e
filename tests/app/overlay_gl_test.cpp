// The overlay under a real OpenGL context on the private X server: the axis
// markers and the projected marker as the pipeline receives them (feedback
// mode), and the marker over node 0's square in the pixels read back.
#include "app/overlay.h"
#include "render/gl.h"
#include "render/render.h"
#include "sculpture/sculpture_draw.h"
#include "tests/support/gl_test.h"
#include "tests/support/test_font.h"

#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <vector>

// The tests take window coordinates from feedback mode or read the pixels back, then hold what the
// overlay computes on its own against what OpenGL made of the same scene. The feedback comparisons
// can therefore demand hundredths of a pixel, while the pixel comparisons allow for rasterization.
class OverlayGLTest : public GLTest
{
  protected:
    OverlayGLTest() : GLTest(1080, 768) {}

    static PlatformWindow Window(s32 width, s32 height) { return MakeTestPlatformWindow(width, height); }
};

static Camera DefaultCamera(s32 width, s32 height)
{
    // The eye stands about 250.05 units from the origin, the root of 5 * 5 + 250 * 250. The aspect
    // ratio has to come from the same width and height as the window used with it, or the marker
    // and the pipeline would project differently.
    Camera camera = {};
    camera.FieldOfView = DegreesToRadians(45);
    camera.AspectRatio = (f32)width / (f32)height;
    camera.Near = 1;
    camera.Far = 100;
    camera.Position = {0, 5, 250, 1};
    camera.LookAt = {0, 0, 0, 1};
    return camera;
}

// The camera after a drag of (dx, dy) pixels from the default position.
static Camera OrbitedCamera(s32 width, s32 height, f32 dx, f32 dy)
{
    Camera camera = DefaultCamera(width, height);
    // A pixel of drag is 0.01 radian, so 100 pixels turn the eye by one radian. Both turns are
    // about the origin, which is also the point looked at, so the distance to it stays the same.
    camera.Position = (RotationX(-dy * 0.01f) * RotationY(dx * 0.01f)) * camera.Position;
    return camera;
}

// A sculpture of the demo cube's node 0 alone, at base corner 0 with w 50.
struct OneNodeSculpture
{
    // Model.Nodes points at this member, so a copy of the struct would still refer to the node of
    // the original.
    LedNode Node;
    Sculpture Model;
};

// Fills the caller's struct in place instead of returning one, because the model keeps a pointer
// into it.
static void MakeOneNodeSculpture(OneNodeSculpture* s)
{
    s->Node = {};
    // The fourth component is 50, not the 1 of a point. A projection that took it as a homogeneous
    // w would land at (1, 1, 1), next to the origin, and miss the vertex that the tests draw at
    // (50, 50, 50).
    s->Node.Position = {50, 50, 50, 50};
    s->Model = {};
    s->Model.NodeCount = 1;
    s->Model.Nodes = &s->Node;
}

struct MarkerCase
{
    s32 Width, Height;
    f32 Dx, Dy;
};

// The drags reach well around the sculpture: -300 pixels are -3 radians, nearly half a turn. The
// last two windows have other aspect ratios, 4:3 and 8:3, which would show up a projection tied to
// one window shape.
static const MarkerCase MarkerCases[] = {
    {1080, 768, 0, 0},     {1080, 768, 100, 0},  {1080, 768, 0, 50}, {1080, 768, -300, 120},
    {1080, 768, 250, -90}, {1080, 768, 160, 40}, {640, 480, 0, 0},   {800, 300, -60, -30},
};

TEST_F(OverlayGLTest, ProjectedMarkerIsWhereThePipelineDrawsNodeZero)
{
    OneNodeSculpture sculpture;
    MakeOneNodeSculpture(&sculpture);
    for (const MarkerCase& c : MarkerCases)
    {
        SCOPED_TRACE(::testing::Message() << c.Width << "x" << c.Height << " drag " << c.Dx << ", " << c.Dy);
        PlatformWindow window = Window(c.Width, c.Height);
        Camera camera = OrbitedCamera(c.Width, c.Height, c.Dx, c.Dy);

        Begin3DFrame(window, camera);
        // Captured before Begin2DOverlay, while the matrices of the 3D frame are still in force.
        // glVertex3f gives the point a w of 1.
        std::vector<FeedbackVertex> node = CaptureFeedback([] {
            glBegin(GL_POINTS);
            glVertex3f(50, 50, 50);
            glEnd();
        });
        // Feedback mode leaves out a point that is clipped away, so one vertex means that the node
        // is visible. The checks below index node[0] and need this to hold.
        ASSERT_EQ(node.size(), 1u) << "node 0 is in view";

        vec2 centre = {};
        // Feedback vertices are in window coordinates with y going up from the bottom edge, and
        // the centre is expected in the same system, without a flip.
        ASSERT_TRUE(ProjectedMarkerCentre(camera, &sculpture.Model, window, &centre));
        EXPECT_NEAR(centre.x, node[0].x, 0.01f);
        EXPECT_NEAR(centre.y, node[0].y, 0.01f);
        // A sculpture without nodes (a pixel map) is marked at light 0.
        Led light = {{1, 1, 1, 1}, {50, 50, 50, 1}};
        // NodeCount stays 0 here, which makes the light the only thing to mark. It lies at the
        // same place as node 0, so the same feedback vertex serves as the expected value.
        Sculpture lightsOnly = {};
        lightsOnly.LightCount = 1;
        lightsOnly.Lights = &light;
        vec2 lightCentre = {};
        ASSERT_TRUE(ProjectedMarkerCentre(camera, &lightsOnly, window, &lightCentre));
        EXPECT_NEAR(lightCentre.x, node[0].x, 0.01f);
        EXPECT_NEAR(lightCentre.y, node[0].y, 0.01f);

        // The drawn marker: a cyan 7 by 7 square around that centre.
        Begin2DOverlay(window);
        std::vector<FeedbackVertex> marker =
            CaptureFeedback([&] { DrawProjectedMarker(camera, &sculpture.Model, window); });
        // Two triangles make the square. The count also guards the access to marker[0] below.
        ASSERT_EQ(marker.size(), 6u);
        // The box around all six vertices gives centre and size whatever order the corners are
        // sent in.
        f32 minX = marker[0].x, maxX = marker[0].x, minY = marker[0].y, maxY = marker[0].y;
        for (const FeedbackVertex& v : marker)
        {
            minX = fminf(minX, v.x);
            maxX = fmaxf(maxX, v.x);
            minY = fminf(minY, v.y);
            maxY = fmaxf(maxY, v.y);
            EXPECT_TRUE(v.r == 0 && v.g == 1 && v.b == 1 && v.a == 1);
        }
        EXPECT_NEAR((minX + maxX) / 2, node[0].x, 0.01f);
        EXPECT_NEAR((minY + maxY) / 2, node[0].y, 0.01f);
        EXPECT_NEAR(maxX - minX, 7.0f, 0.01f);
        EXPECT_NEAR(maxY - minY, 7.0f, 0.01f);
        // The marker is plain colour, but texturing has to be on again once it is drawn.
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    }
}

// Centre of the pixels of one colour, and how many there are.
struct ColourBlob
{
    s32 Count;
    f32 CentreX, CentreY;
};

// Averages the centres of the pixels that match the colour exactly; alpha is not compared. A
// single match at column 10 gives 10.5. Without a match Count is 0 and the centre stays at 0, 0,
// so callers check Count first.
static ColourBlob FindBlob(const std::vector<u8>& pixels, s32 width, s32 height, u8 r, u8 g, u8 b)
{
    ColourBlob blob = {};
    f64 sumX = 0, sumY = 0;
    for (s32 y = 0; y < height; ++y)
        for (s32 x = 0; x < width; ++x)
        {
            // Four bytes a pixel, rows without padding: x 2, y 1 at width 1080 is byte (1080 + 2)
            // * 4 = 4328.
            const u8* p = &pixels[((size_t)y * width + x) * 4];
            if (p[0] == r && p[1] == g && p[2] == b)
            {
                blob.Count += 1;
                sumX += x + 0.5;
                sumY += y + 0.5;
            }
        }
    if (blob.Count)
    {
        blob.CentreX = (f32)(sumX / blob.Count);
        blob.CentreY = (f32)(sumY / blob.Count);
    }
    return blob;
}

TEST_F(OverlayGLTest, CyanMarkerCoversNodeZerosYellowSquare)
{
    OneNodeSculpture sculpture;
    MakeOneNodeSculpture(&sculpture);
    u8 memory[1024];
    // The drawing is set up once from this arena and used by all the cases, so the memory is
    // declared outside the loop.
    MemoryArena arena = {memory, sizeof(memory), 0};
    SculptureDrawing drawing = {};
    InitSculptureDrawing(&drawing, &sculpture.Model, &arena);
    const s32 width = 1080, height = 768;
    for (const MarkerCase& c : MarkerCases)
    {
        // Only the cases that fill the whole 1080 by 768 test surface are read back; the two
        // smaller windows are left to the feedback test.
        if (c.Width != width || c.Height != height) continue;
        SCOPED_TRACE(::testing::Message() << "drag " << c.Dx << ", " << c.Dy);
        PlatformWindow window = Window(width, height);
        Camera camera = OrbitedCamera(width, height, c.Dx, c.Dy);

        Begin3DFrame(window, camera);
        DrawSculpture(&drawing, &sculpture.Model, 1);
        std::vector<u8> pixels((size_t)width * height * 4);
        glFinish();
        ReadGLTestPixels(0, 0, width, height, pixels.data());
        // Node 0's square, 2 by 2 units some 200 units away, is at most about
        // 4.6 pixels across (less when seen at a slant): the 7 by 7 marker
        // covers it whole.
        ColourBlob yellow = FindBlob(pixels, width, height, 255, 255, 0);
        // A handful of pixels is needed for the average to be a usable centre.
        ASSERT_GE(yellow.Count, 4);

        Begin2DOverlay(window);
        DrawProjectedMarker(camera, &sculpture.Model, window);
        glFinish();
        ReadGLTestPixels(0, 0, width, height, pixels.data());
        ColourBlob cyan = FindBlob(pixels, width, height, 0, 255, 255);
        // A square 7 pixels wide covers exactly 7 pixel centres each way wherever it falls between
        // pixels, hence 49 without tolerance.
        ASSERT_EQ(cyan.Count, 49);
        // Either shape can shift by a fraction of a pixel when it is rasterized, so the centres
        // may differ by up to one pixel.
        EXPECT_NEAR(cyan.CentreX, yellow.CentreX, 1.0f);
        EXPECT_NEAR(cyan.CentreY, yellow.CentreY, 1.0f);
        EXPECT_EQ(FindBlob(pixels, width, height, 255, 255, 0).Count, 0) << "yellow left beside the marker";
    }
}

TEST_F(OverlayGLTest, NoMarkerWithoutANodeOrALightOrWhenClipWIsZero)
{
    PlatformWindow window = Window(1080, 768);
    Sculpture empty = {};
    Camera camera = DefaultCamera(1080, 768);
    vec2 centre = {};
    // Neither nodes nor lights: there is no position to project.
    EXPECT_FALSE(ProjectedMarkerCentre(camera, &empty, window, &centre));
    EXPECT_FALSE(ProjectedMarkerCentre(camera, nullptr, window, &centre));

    // Node 0 beside the default eye along its right axis, in the eye's own
    // plane: eye depth 0 and so clip w 0.
    OneNodeSculpture sculpture;
    MakeOneNodeSculpture(&sculpture);
    // From the eye at (0, 5, 250) this is an offset of (50, 0, 0), at right angles to the view
    // direction (0, -5, -250). The perspective division would divide by 0, so the function has to
    // report failure instead.
    sculpture.Node.Position = {50, 5, 250, 50};
    EXPECT_FALSE(ProjectedMarkerCentre(camera, &sculpture.Model, window, &centre));

    Begin2DOverlay(window);
    // Drawing has to respect the same refusals and send no vertices at all.
    std::vector<FeedbackVertex> drawn = CaptureFeedback([&] {
        DrawProjectedMarker(camera, &empty, window);
        DrawProjectedMarker(camera, &sculpture.Model, window);
    });
    EXPECT_TRUE(drawn.empty());
}

TEST_F(OverlayGLTest, AxisMarkersAreThreeRowsOfFifteenSquares)
{
    // An orthographic view of the box (-20..20)^3 onto a 400 by 400 viewport,
    // so that window coordinates map straight back to world units.
    const f32 size = 400, extent = 20;
    PlatformWindow window = Window((s32)size, (s32)size);
    Begin2DOverlay(window);
    // Viewport and matrices are set after Begin2DOverlay, so that they replace whatever it set up.
    glViewport(0, 0, (GLsizei)size, (GLsizei)size);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The farthest square is centred at 14 and reaches 17, inside the extent of 20, so nothing is
    // clipped and the vertex count stays whole.
    glOrtho(-extent, extent, -extent, extent, -extent, extent);

    std::vector<FeedbackVertex> vertices = CaptureFeedback([] { DrawAxisMarkers(); });
    ASSERT_EQ(vertices.size(), 45u * 6u);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

    const f32 rowColours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (s32 quad = 0; quad < 45; ++quad)
    {
        // Squares come row by row: number 37 is row 2, step 7.
        s32 row = quad / 15, step = quad % 15;
        SCOPED_TRACE(::testing::Message() << "row " << row << " square " << step);
        f32 minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (s32 i = 0; i < 6; ++i)
        {
            const FeedbackVertex& v = vertices[(size_t)quad * 6 + i];
            // Undoes the projection: x 14 arrives at window x 340, and 340 / 400 * 40 - 20 is 14
            // again. Depth runs the other way, z 14 arriving as 0.15, hence the minus sign below.
            f32 x = v.x / size * 2 * extent - extent;
            f32 y = v.y / size * 2 * extent - extent;
            f32 z = -(2 * v.z - 1) * extent;
            minX = fminf(minX, x);
            maxX = fmaxf(maxX, x);
            minY = fminf(minY, y);
            maxY = fmaxf(maxY, y);
            // Every square lies parallel to the x-y plane at its own depth.
            EXPECT_NEAR(z, row == 2 ? (f32)step : 0.0f, 1e-3f);
            EXPECT_EQ(v.r, rowColours[row][0]);
            EXPECT_EQ(v.g, rowColours[row][1]);
            EXPECT_EQ(v.b, rowColours[row][2]);
            EXPECT_EQ(v.a, 1.0f);
        }
        // Row 0 runs along x, row 1 along y and row 2 along z, one unit a step from the origin.
        // The squares of a row overlap, being 6 units wide.
        EXPECT_NEAR((minX + maxX) / 2, row == 0 ? (f32)step : 0.0f, 1e-3f);
        EXPECT_NEAR((minY + maxY) / 2, row == 1 ? (f32)step : 0.0f, 1e-3f);
        EXPECT_NEAR(maxX - minX, 6.0f, 1e-3f);
        EXPECT_NEAR(maxY - minY, 6.0f, 1e-3f);
    }
}

//- Status lines

struct GlyphQuad
{
    f32 Left, Bottom;
};

TEST_F(OverlayGLTest, StatusLinesSitOnTwoBaselinesBelowTheTopEdge)
{
    if (!DefaultFontPath()[0]) GTEST_SKIP() << "the build found no default font";
    TestFont font;
    ASSERT_TRUE(BakeTestFont(&font));
    const f32 lineHeight = font.Atlas.LineHeight;
    ASSERT_GT(lineHeight, 10.0f);

    Camera camera = DefaultCamera(1080, 768);
    // The lines hang from the top edge, so with a different height both baselines must move along
    // with it.
    for (s32 height : {768, 500})
    {
        SCOPED_TRACE(::testing::Message() << "client height " << height);
        PlatformWindow window = Window(1080, height);
        Begin3DFrame(window, camera);
        Begin2DOverlay(window);
        std::vector<FeedbackVertex> vertices =
            CaptureFeedback([&] { DrawStatusText(camera, &font.Atlas, window, 1.0f / 60.0f); });
        ASSERT_GT(vertices.size(), 6u * 20);
        ASSERT_EQ(vertices.size() % 6, 0u);

        // Glyph quads in drawing order; the pen going back to the left edge
        // starts the second line.
        std::vector<GlyphQuad> lines[2];
        s32 line = 0;
        // Lower than any expected left edge, so the first glyph cannot be taken for a line change.
        f32 lastLeft = -1;
        for (size_t at = 0; at < vertices.size(); at += 6)
        {
            GlyphQuad quad = {vertices[at].x, vertices[at].y};
            for (size_t i = at; i < at + 6; ++i)
            {
                // Window y goes up, so the smallest y is the bottom edge.
                quad.Left = fminf(quad.Left, vertices[i].x);
                quad.Bottom = fminf(quad.Bottom, vertices[i].y);
                EXPECT_TRUE(vertices[i].r == 1 && vertices[i].g == 1 && vertices[i].b == 1 && vertices[i].a == 1);
            }
            // Neighbouring glyphs may step back a little, but only a return to the margin goes
            // back more than 100 pixels.
            if (quad.Left < lastLeft - 100) line = 1;
            ASSERT_LT(line, 2);
            lines[line].push_back(quad);
            lastLeft = quad.Left;
        }
        ASSERT_FALSE(lines[1].empty());

        // Most glyphs stand on the baseline: the most common bottom edge is it.
        const f32 baselines[2] = {(f32)height - lineHeight - 5, (f32)height - 2 * lineHeight - 5};
        // With a line height of 20 and a window 768 high, the baselines lie at 743 and 723.
        for (s32 l = 0; l < 2; ++l)
        {
            std::vector<f32> bottoms;
            // Rounded to whole pixels so that bottoms a fraction apart count as the same.
            // Descenders and raised signs give other values but are outnumbered.
            for (const GlyphQuad& q : lines[l]) bottoms.push_back(roundf(q.Bottom));
            f32 common = bottoms[0];
            size_t best = 0;
            for (f32 b : bottoms)
            {
                size_t n = (size_t)std::count(bottoms.begin(), bottoms.end(), b);
                if (n > best) best = n, common = b;
            }
            EXPECT_NEAR(common, baselines[l], 1.5f) << "line " << l + 1;
            // The pen starts at x 10; the tolerance leaves room for the first glyph's own side
            // bearing.
            EXPECT_NEAR(lines[l][0].Left, 10.0f, 2.0f) << "line " << l + 1;
        }
    }
    FreeTestFont(&font);
}

TEST_F(OverlayGLTest, StatusLinesWithoutAFontDrawNothing)
{
    // An all-zero atlas stands for a font that was not loaded. The text call must neither draw nor
    // give it a texture.
    FontAtlas empty = {};
    PlatformWindow window = Window(1080, 768);
    Camera camera = DefaultCamera(1080, 768);
    Begin3DFrame(window, camera);
    Begin2DOverlay(window);
    std::vector<FeedbackVertex> vertices = CaptureFeedback([&] { DrawStatusText(camera, &empty, window, 0.02f); });
    EXPECT_TRUE(vertices.empty());
    EXPECT_EQ(empty.TextureHandle, 0u);
}
