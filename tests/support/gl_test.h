// Test support for drawing tests: a fresh window and OpenGL context per test,
// and the capture of what the pipeline received through feedback mode.
#pragma once

#include "render/gl.h"
#include "render/render.h"
#include "tests/support/gl_test_window.h"
#include "tests/support/pixel_match.h"

#include <gtest/gtest.h>

#include <vector>

// A vertex as feedback mode reports it: window coordinates (x, y, depth
// from 0 to 1), the texture coordinate and the colour it carries.
struct FeedbackVertex
{
    f32 x, y, z;
    f32 u, v;
    f32 r = 0, g = 0, b = 0, a = 0;
};

// Runs draw in feedback mode and returns the vertices of every triangle and
// point that reached the rasteriser, in order. Nothing is drawn into pixels.
template <typename DrawFunction> std::vector<FeedbackVertex> CaptureFeedback(DrawFunction draw)
{
    static GLfloat buffer[1 << 16];
    glFeedbackBuffer((GLsizei)ArrayCount(buffer), GL_3D_COLOR_TEXTURE, buffer);
    glRenderMode(GL_FEEDBACK);
    draw();
    GLint count = glRenderMode(GL_RENDER);
    std::vector<FeedbackVertex> vertices;
    EXPECT_GE(count, 0) << "feedback buffer overflowed";
    // Each vertex: x, y, z, the colour (4) and the texture coordinate (4).
    const int vertexFloats = 11;
    for (GLint at = 0; at < count;)
    {
        GLint token = (GLint)buffer[at++];
        GLint corners = 0;
        if (token == GL_POLYGON_TOKEN) corners = (GLint)buffer[at++];
        else if (token == GL_POINT_TOKEN) corners = 1;
        else if (token == GL_PASS_THROUGH_TOKEN)
        {
            at += 1;
            continue;
        }
        else
        {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        for (GLint corner = 0; corner < corners; ++corner, at += vertexFloats)
        {
            const GLfloat* vertex = buffer + at;
            vertices.push_back(
                {vertex[0], vertex[1], vertex[2], vertex[7], vertex[8], vertex[3], vertex[4], vertex[5], vertex[6]});
        }
    }
    return vertices;
}

inline PlatformWindow MakeTestPlatformWindow(s32 width, s32 height)
{
    PlatformWindow window = {};
    window.Width = width;
    window.Height = height;
    return window;
}

// A window of its own per test: every test starts with an empty texture name
// space, as the program does, so the texture counter starts again from 0.
class GLTest : public ::testing::Test
{
  protected:
    explicit GLTest(int width = 256, int height = 128) : Width(width), Height(height) {}
    void SetUp() override
    {
        ASSERT_TRUE(OpenGLTestWindow(&Window, Width, Height));
        NextTextureHandle = 0;
    }
    void TearDown() override { CloseGLTestWindow(&Window); }

    // Sets up the frame for the overlay in pixels of this window.
    void BeginOverlay()
    {
        PlatformWindow window = MakeTestPlatformWindow(Width, Height);
        mat4 identity = MakeMat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        SetupFrame((f32)Width, (f32)Height, identity, identity);
        ClearFrame();
        Begin2DOverlay(window);
    }

    int Width;
    int Height;
    GLTestWindow Window = {};
};
