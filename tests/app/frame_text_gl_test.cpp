// The frame-time line as whole frames draw it: the frame loop runs against the
// stand-in platform with a real OpenGL context current, the glyphs it draws
// are caught in feedback mode and read back as the characters of the atlas.
#include "app/lumarind.h"
#include "app/lumarind_state.h"
#include "render/gl.h"
#include "tests/app/fake_platform.h"
#include "tests/support/gl_test_window.h"
#include "tests/support/test_file.h"
#include "tests/support/test_font.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// The atlas character whose texture rectangle a triangle of a glyph quad
// covers, or 0 when none does.
static char GlyphOfTriangle(const FontAtlas& font, const GLfloat* vertices)
{
    // GL_3D_COLOR_TEXTURE: x, y, z, r, g, b, a, s, t, r, q per vertex.
    f32 sMin = vertices[7], sMax = vertices[7], tMin = vertices[8], tMax = vertices[8];
    for (s32 i = 1; i < 3; ++i)
    {
        const GLfloat* v = vertices + 11 * i;
        sMin = std::min(sMin, v[7]), sMax = std::max(sMax, v[7]);
        tMin = std::min(tMin, v[8]), tMax = std::max(tMax, v[8]);
    }
    for (s32 g = 0; g < FontCharacterCount; ++g)
    {
        const GlyphInfo& glyph = font.Glyphs[g];
        if (glyph.UvMin.x == sMin && glyph.UvMin.y == tMin && glyph.UvMax.x == sMax && glyph.UvMax.y == tMax)
            return (char)font.Characters[g];
    }
    return 0;
}

// One whole frame in feedback mode; the characters drawn in white on the
// line whose baseline is given, left to right, spaces left out.
static std::string RunFrameAndReadLine(LumarindState* app, f32 baseline)
{
    static GLfloat buffer[1 << 18];
    glFeedbackBuffer((GLsizei)ArrayCount(buffer), GL_3D_COLOR_TEXTURE, buffer);
    glRenderMode(GL_FEEDBACK);
    RunLumarindFrame(app);
    GLint count = glRenderMode(GL_RENDER);
    EXPECT_GE(count, 0) << "feedback buffer overflowed";

    const f32 lineHeight = app->Font.LineHeight;
    std::vector<std::pair<f32, char>> glyphs;
    for (GLint at = 0; at < count;)
    {
        GLint token = (GLint)buffer[at++];
        GLint corners = 1;
        if (token == GL_POLYGON_TOKEN) corners = (GLint)buffer[at++];
        else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) corners = 2;
        const GLfloat* v = &buffer[at];
        at += 11 * corners;
        if (corners != 3 || !(v[3] == 1 && v[4] == 1 && v[5] == 1)) continue;
        char c = GlyphOfTriangle(app->Font, v);
        f32 centreY = (std::min({v[1], v[12], v[23]}) + std::max({v[1], v[12], v[23]})) / 2;
        if (c == 0 || c == ' ' || centreY < baseline - 0.3f * lineHeight || centreY > baseline + 0.6f * lineHeight)
            continue;
        // A quad is two triangles that start at its lower-left corner.
        f32 left = v[0];
        if (!glyphs.empty() && glyphs.back().first == left && glyphs.back().second == c) continue;
        glyphs.push_back({left, c});
    }
    std::sort(glyphs.begin(), glyphs.end());
    std::string line;
    for (const auto& glyph : glyphs) line += glyph.second;
    return line;
}

static std::string WithoutSpaces(const char* text)
{
    std::string result;
    for (const char* at = text; *at; ++at)
        if (*at != ' ') result += *at;
    return result;
}

// The second status line shows the previous frame's length dt and 1 / dt,
// not the running time t, which from the third frame on is larger.
TEST(FrameTextGLTest, FrameTimeLineShowsTheLengthOfThePreviousFrame)
{
    if (!DefaultFontPath()[0]) GTEST_SKIP() << "the build found no default font";
    GLTestWindow window = {};
    ASSERT_TRUE(OpenGLTestWindow(&window, 1080, 768));
    std::vector<u8> font = ReadTestFile(DefaultFontPath());
    ASSERT_FALSE(font.empty());
    ResetFakePlatform();
    Fake.FileData = font.data();
    Fake.FileSize = (u32)font.size();
    static LumarindState app;
    memset(&app, 0, sizeof(app));
    StartLumarind(&app);
    ASSERT_NE(app.Font.Glyphs, nullptr);
    const f32 baseline = 768 - (app.Font.LineHeight + 5) - app.Font.LineHeight;

    // Each frame's own work, and the line it shows. A frame of 5 ms or none is
    // paced to 16 ms and seven yields of 0.1 ms.
    const struct
    {
        s64 WorkTicks;
        const char* Line;
    } frames[] = {
        {0, "Framerate: 0.000 s   0 fps"},
        {40000, "Framerate: 0.017 s   59 fps"},
        {5000, "Framerate: 0.040 s   25 fps"}, // t is 0.057 s
        {0, "Framerate: 0.017 s   59 fps"},    // t is 0.073 s
    };
    for (const auto& frame : frames)
    {
        SCOPED_TRACE(frame.Line);
        Fake.WorkTicksPerFrame = frame.WorkTicks;
        EXPECT_EQ(RunFrameAndReadLine(&app, baseline), WithoutSpaces(frame.Line));
    }
    free(app.PermanentArena.Base);
    free(app.ScratchArena.Base);
    FreeFileContents(&app.FontContents);
    CloseGLTestWindow(&window);
}
