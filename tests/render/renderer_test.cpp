// The immediate-mode renderer on a real OpenGL context: texture creation and
// upload, the quads' vertices, the overlay's pixel coordinates and the 3-D
// frame set-up with the default camera.
#include "tests/support/gl_test.h"

#include <math.h>

namespace
{

//~ Textures

class RendererTest : public GLTest
{
};

// A 4 by 4 texture drawn onto exactly 4 by 4 pixels: every pixel centre falls
// on a texel centre, so linear filtering returns the texel itself.
const s32 TextureSide = 4;

// Steps red by 16 per texel, so the 16 reds stay distinct even after the cast to u8 wraps them.
// With seed 200, texel 3 is 248 and texel 4 wraps to 8. A swapped row or column therefore shows up
// as a wrong colour. Blue does not depend on the seed, so two seeds differ only in red and green.
void FillTexels(u32* texels, u32 seed)
{
    for (s32 i = 0; i < TextureSide * TextureSide; ++i)
    {
        u8 r = (u8)(seed + 16 * i), g = (u8)(seed * 3 + 7 * i), b = (u8)(255 - 11 * i);
        texels[i] = PackColor(r, g, b, 255);
    }
}

// Compares the texels with the block of pixels whose lower left corner is (x, y). Array row 0 is
// expected at screen row y and later rows above it. Red is taken from bits 16 to 23 and blue from
// the lowest byte, and alpha must read back as 255.
void ExpectTexelsOnScreen(const u32* texels, s32 x, s32 y)
{
    for (s32 row = 0; row < TextureSide; ++row)
    {
        for (s32 column = 0; column < TextureSide; ++column)
        {
            u32 texel = texels[row * TextureSide + column];
            GLTestPixel expected = {(u8)(texel >> 16), (u8)(texel >> 8), (u8)texel, 255};
            EXPECT_EQ(ReadGLTestPixel(x + column, y + row), expected) << "texel " << column << ", " << row;
        }
    }
}

TEST_F(RendererTest, TexturesAreNamedFromTheCounterInCreationOrder)
{
    u32 texels[TextureSide * TextureSide];
    FillTexels(texels, 1);
    // Handle 0 asks for a new texture. The counter holds the last handle given out, so these
    // expectations need it to be 0 when the test starts.
    u32 first = BindTexture(0, TextureSide, TextureSide, texels);
    u32 second = BindTexture(0, TextureSide, TextureSide, texels);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    EXPECT_EQ(NextTextureHandle, 2u);

    // Binding an existing texture returns its handle and creates nothing.
    EXPECT_EQ(BindTexture(first, TextureSide, TextureSide, texels), first);
    EXPECT_EQ(NextTextureHandle, 2u);
    // The second texture was bound last, so reading 1 here shows that the call with an existing
    // handle really rebinds it.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 1);
    EXPECT_TRUE(glIsTexture(1) && glIsTexture(2));
}

TEST_F(RendererTest, UploadedTexelsAreBgraBytesWithTheFirstRowAtTheBottom)
{
    BeginOverlay();
    u32 texels[TextureSide * TextureSide];
    FillTexels(texels, 40);
    // The quad is 4 pixels wide with u running from 0 to 1. Pixel 10 has its centre at 10.5, which
    // gives u = 0.5 / 4 = 0.125, the centre of texel 0.
    u32 handle = DrawTexturedQuad(0, TextureSide, TextureSide, texels, 1, 1, 1, 1, 10, 20, 14, 24, 0, 0, 1, 1);
    EXPECT_EQ(handle, 1u);
    ExpectTexelsOnScreen(texels, 10, 20);

    GLint minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0, mode = 0;
    // These queries read whichever texture is bound, so they rely on the draw leaving its texture
    // bound.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
    EXPECT_EQ(wrapS, GL_CLAMP);
    EXPECT_EQ(wrapT, GL_CLAMP);
    EXPECT_EQ(mode, GL_MODULATE);
}

TEST_F(RendererTest, UnalignedTexelsUploadTheSame)
{
    // The atlas texels follow an odd-length block in the arena.
    BeginOverlay();
    u32 texels[TextureSide * TextureSide];
    FillTexels(texels, 90);
    // The array starts on a multiple of 4, so storage + 1 is certain to be misaligned for a u32.
    // The extra byte makes room for that shift.
    alignas(4) u8 storage[TextureSide * TextureSide * 4 + 1];
    memcpy(storage + 1, texels, sizeof(texels));
    DrawTexturedQuad(0, TextureSide, TextureSide, storage + 1, 1, 1, 1, 1, 30, 40, 34, 44, 0, 0, 1, 1);
    ExpectTexelsOnScreen(texels, 30, 40);
}

TEST_F(RendererTest, ATextureIsNeverUploadedAgain)
{
    BeginOverlay();
    u32 original[TextureSide * TextureSide], changed[TextureSide * TextureSide];
    FillTexels(original, 5);
    FillTexels(changed, 200);
    u32 handle = DrawTexturedQuad(0, TextureSide, TextureSide, original, 1, 1, 1, 1, 0, 0, 4, 4, 0, 0, 1, 1);
    // Passes the existing handle with different texels. The seeds 5 and 200 give every texel a
    // different red, so a second upload would fail the comparison at each pixel.
    u32 again = DrawTexturedQuad(handle, TextureSide, TextureSide, changed, 1, 1, 1, 1, 8, 0, 12, 4, 0, 0, 1, 1);
    EXPECT_EQ(again, handle);
    EXPECT_EQ(NextTextureHandle, 1u);
    ExpectTexelsOnScreen(original, 8, 0);
}

TEST_F(RendererTest, TexelsAreTintedByTheColour)
{
    BeginOverlay();
    u32 white[TextureSide * TextureSide];
    for (u32& texel : white) texel = 0xFFFFFFFFu;
    // White multiplied by the tint (1, 0, 1) leaves magenta. This first draw creates handle 1,
    // which the next draw reuses.
    DrawTexturedQuad(0, TextureSide, TextureSide, white, 1, 0, 1, 1, 0, 0, 4, 4, 0, 0, 1, 1);
    EXPECT_EQ(ReadGLTestPixel(1, 1), (GLTestPixel{255, 0, 255, 255}));
    // Alpha is multiplied too: a transparent tint leaves the black behind.
    DrawTexturedQuad(1, TextureSide, TextureSide, white, 1, 1, 1, 0, 8, 0, 12, 4, 0, 0, 1, 1);
    EXPECT_EQ(ReadGLTestPixel(9, 1), OpaqueBlack);
}

//~ Quads

TEST_F(RendererTest, AQuadIsSixVerticesInTableOrder)
{
    BeginOverlay();
    struct Expected
    {
        f32 x, y, u, v;
    };
    // Corners (10, 20) and (30, 60), texture rectangle (0.25, 0.5) to (0.75, 1).
    const Expected expected[6] = {{10, 20, 0.25f, 0.5f}, {30, 20, 0.75f, 0.5f}, {30, 60, 0.75f, 1.0f},
                                  {10, 20, 0.25f, 0.5f}, {30, 60, 0.75f, 1.0f}, {10, 60, 0.25f, 1.0f}};
    // Feedback returns vertices after the transform to window coordinates, so the results can be
    // compared directly with pixel positions. The quad lies wholly inside the window, so clipping
    // adds or removes no vertices.
    std::vector<FeedbackVertex> flat = CaptureFeedback([] { DrawQuad2D(10, 20, 30, 60, 0.25f, 0.5f, 0.75f, 1.0f); });
    // The same rectangle in 3-D through identity matrices, drawn into a
    // viewport of the window's size.
    mat4 pixels = MakeMat4(2.0f / 256, 0, 0, 0, 0, 2.0f / 128, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1);
    // The matrix is stored by columns, with the translation in elements 12 and 13. For x = 10 it
    // gives 10 * 2 / 256 - 1 = -0.921875, which the 256-pixel viewport maps back to 10.
    LoadProjectionMatrix(pixels);
    std::vector<FeedbackVertex> deep =
        CaptureFeedback([] { DrawQuad3D(10, 20, 30, 60, 0.5f, 0.25f, 0.5f, 0.75f, 1.0f); });
    ASSERT_EQ(flat.size(), 6u);
    ASSERT_EQ(deep.size(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(flat[i].x, expected[i].x, 1e-3);
        EXPECT_NEAR(flat[i].y, expected[i].y, 1e-3);
        EXPECT_EQ(flat[i].u, expected[i].u);
        EXPECT_EQ(flat[i].v, expected[i].v);
        // The overlay quad has z 0, which the default depth range maps to (0 + 1) / 2.
        EXPECT_NEAR(flat[i].z, 0.5, 1e-6);
        EXPECT_NEAR(deep[i].x, expected[i].x, 1e-3);
        EXPECT_NEAR(deep[i].y, expected[i].y, 1e-3);
        EXPECT_EQ(deep[i].u, expected[i].u);
        EXPECT_EQ(deep[i].v, expected[i].v);
        EXPECT_NEAR(deep[i].z, 0.75, 1e-6); // z 0.5 at depth (0.5 + 1) / 2
    }
}

TEST_F(RendererTest, OverlayPixelZeroIsTheBottomLeftCorner)
{
    BeginOverlay();
    // With texturing off, the quads show the plain current colour instead of a sampled texel.
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 0, 0, 1);
    DrawQuad2D(0, 0, 1, 1, 0, 0, 1, 1);
    glColor4f(0, 1, 0, 1);
    DrawQuad2D((f32)Width - 1, (f32)Height - 1, (f32)Width, (f32)Height, 0, 0, 1, 1);
    glEnable(GL_TEXTURE_2D);
    EXPECT_EQ(ReadGLTestPixel(0, 0), OpaqueRed);
    EXPECT_EQ(ReadGLTestPixel(1, 0), OpaqueBlack);
    EXPECT_EQ(ReadGLTestPixel(0, 1), OpaqueBlack);
    EXPECT_EQ(ReadGLTestPixel(Width - 1, Height - 1), (GLTestPixel{0, 255, 0, 255}));
    EXPECT_EQ(ReadGLTestPixel(Width - 2, Height - 1), OpaqueBlack);
}

// Swapping one axis reverses the winding to clockwise, while swapping both restores it. The single
// swaps would vanish if back faces were culled.
TEST_F(RendererTest, QuadsWithSwappedCornersAreDrawn)
{
    struct Case
    {
        const char* name;
        f32 x0, y0, x1, y1;
    };
    const Case cases[] = {
        {"in order", 20, 30, 28, 36},
        {"x swapped", 28, 30, 20, 36},
        {"y swapped", 20, 36, 28, 30},
        {"both swapped", 28, 36, 20, 30},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BeginOverlay();
        glDisable(GL_TEXTURE_2D);
        glColor4f(1, 0, 0, 1);
        DrawQuad2D(c.x0, c.y0, c.x1, c.y1, 0, 0, 1, 1);
        glEnable(GL_TEXTURE_2D);
        // Pixels 20..27 by 30..35 are covered, their neighbours are not.
        u8 pixels[10 * 8 * 4];
        ReadGLTestPixels(19, 29, 10, 8, pixels);
        for (int row = 0; row < 8; ++row)
        {
            for (int column = 0; column < 10; ++column)
            {
                // The block read starts at (19, 29), one pixel outside the quad. Columns 1 to 8
                // are thus pixels 20 to 27, and rows 1 to 6 are pixels 30 to 35. Only the red byte
                // of each pixel is compared.
                bool inside = column >= 1 && column <= 8 && row >= 1 && row <= 6;
                EXPECT_EQ(pixels[(row * 10 + column) * 4], inside ? 255 : 0) << column << ", " << row;
            }
        }
    }
}

//~ Frame set-up

TEST_F(RendererTest, TheOverlayMapsPixelsAndKeepsTheFrame)
{
    PlatformWindow window = MakeTestPlatformWindow(Width, Height);
    mat4 identity = MakeMat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    SetupFrame((f32)Width, (f32)Height, identity, identity);
    // The blue clear comes after the frame set-up and before the overlay, so a blue pixel at the
    // end proves that the overlay kept the frame's contents.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Begin2DOverlay(window);

    GLfloat projection[16], modelView[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    // Both scales are powers of two, 1/128 and 1/64, so exact comparison is possible.
    const GLfloat expected[16] = {2.0f / 256, 0, 0, 0, 0, 2.0f / 128, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(projection[i], expected[i]) << i;
        EXPECT_EQ(modelView[i], identity.m[i]) << i;
    }
    EXPECT_EQ(ReadGLTestPixel(100, 100), (GLTestPixel{0, 0, 255, 255})) << "the overlay clears nothing";
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(RendererTest, AMinimisedWindowDrawsWithoutError)
{
    PlatformWindow window = MakeTestPlatformWindow(0, 0);
    // The aspect ratio is given as 1 because it cannot be derived from a window of 0 by 0.
    Camera camera = {DegreesToRadians(45), 1.0f, 1, 100, {0, 5, 250, 1}, {0, 0, 0, 1}};
    Begin3DFrame(window, camera);
    glDisable(GL_TEXTURE_2D);
    DrawQuad3D(-1, -1, 1, 1, 0, 0, 0, 1, 1);
    glEnable(GL_TEXTURE_2D);
    Begin2DOverlay(window);
    u32 texel = 0xFFFFFFFFu;
    DrawTexturedQuad(0, 1, 1, &texel, 1, 1, 1, 1, 0, 0, 10, 10, 0, 0, 1, 1);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 0);
    EXPECT_EQ(viewport[3], 0);
    // OpenGL keeps a recorded error until it is queried, so this one check at the end covers the
    // calls before it.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The context has the same size as the window passed to the frame set-up, so the viewport and the
// projected centre refer to real pixels.
class DefaultCameraTest : public GLTest
{
  protected:
    DefaultCameraTest() : GLTest(1080, 768) {}
};

TEST_F(DefaultCameraTest, Begin3DFramePutsTheOriginAtTheCentre)
{
    PlatformWindow window = MakeTestPlatformWindow(1080, 768);
    Camera camera = {DegreesToRadians(45), 1080.0f / 768.0f, 1, 100, {0, 5, 250, 1}, {0, 0, 0, 1}};
    ASSERT_EQ(camera.AspectRatio, 1.40625f);
    // Sets the opposite of what the frame should establish: a red screen with texturing and
    // blending off. The checks below then cannot pass on leftover state.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    Begin3DFrame(window, camera);

    EXPECT_EQ(ReadGLTestPixel(0, 0), OpaqueBlack) << "cleared to opaque black";
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint viewport[4], mode = 0;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(viewport[2], 1080);
    EXPECT_EQ(viewport[3], 768);
    // The projection matrix is left current, so code that changes the model-view matrix after this
    // must select it first.
    EXPECT_EQ(mode, GL_PROJECTION);

    // The matrices reach the pipeline exactly as stored.
    mat4 view = LookAtMatrix(camera), projection = PerspectiveMatrix(camera);
    // The expected matrices come from the same functions, so this loop checks only how they are
    // loaded. The projected origin below checks their effect.
    GLfloat loadedView[16], loadedProjection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, loadedView);
    glGetFloatv(GL_PROJECTION_MATRIX, loadedProjection);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(loadedView[i], view.m[i]) << i;
        EXPECT_EQ(loadedProjection[i], projection.m[i]) << i;
    }

    std::vector<FeedbackVertex> origin = CaptureFeedback([] {
        glBegin(GL_POINTS);
        glVertex3f(0, 0, 0);
        glEnd();
    });
    // A point outside the view volume is clipped and returns no vertex, so the size must be
    // checked before indexing.
    ASSERT_EQ(origin.size(), 1u);
    // The camera looks at the origin, so it lands at the middle of the viewport, (1080 / 2, 768 /
    // 2).
    EXPECT_NEAR(origin[0].x, 540.0, 1e-3);
    EXPECT_NEAR(origin[0].y, 384.0, 1e-3);
    // Normalised depth about 0.503, so window depth about (0.503 + 1) / 2.
    EXPECT_NEAR(origin[0].z, (0.503 + 1) / 2, 1e-3);
}

} // namespace
