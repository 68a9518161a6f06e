// Immediate-mode drawing over fixed-function OpenGL 1.1: frame set-up for the
// 3-D pass and the 2-D overlay, lazily created textures and quads.
#include "render/render.h"

#include "render/gl.h"

// Draws by changing the state of the current OpenGL context, so the order of calls matters.
// Begin3DFrame sets the viewport, blending and camera matrices and clears the picture;
// Begin2DOverlay then replaces the matrices alone, so that later quads are placed in window pixels
// over the scene. A texture is created when BindTexture is given handle 0, and the caller keeps
// the returned handle for later draws.
u32 NextTextureHandle = 0;

//~ Matrices and frame set-up

void LoadModelViewMatrix(const mat4& matrix)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(matrix.m);
}

void LoadProjectionMatrix(const mat4& matrix)
{
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(matrix.m);
}

void SetupFrame(f32 width, f32 height, const mat4& modelView, const mat4& projection)
{
    glViewport(0, 0, (GLsizei)width, (GLsizei)height);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // Both loaders also switch the matrix mode, which stays at GL_PROJECTION afterwards.
    LoadModelViewMatrix(modelView);
    LoadProjectionMatrix(projection);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void ClearFrame() { glClear(GL_COLOR_BUFFER_BIT); }

void Begin3DFrame(PlatformWindow window, Camera camera)
{
    mat4 view = LookAtMatrix(camera);
    mat4 projection = PerspectiveMatrix(camera);
    SetupFrame((f32)window.Width, (f32)window.Height, view, projection);
    ClearFrame();
}

void Begin2DOverlay(PlatformWindow window)
{
    mat4 identity = MakeMat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    LoadModelViewMatrix(identity);
    // A size of 0 (minimised window) gives an infinite scale; drawing goes on.
    f32 scaleX = 2.0f / (f32)window.Width;
    f32 scaleY = 2.0f / (f32)window.Height;
    // Pixels to clip space, origin at the bottom left, y upwards: at a width of 1080, x = 0 gives
    // -1, x = 540 gives 0 and x = 1080 gives 1.
    mat4 pixels = MakeMat4(scaleX, 0, 0, 0, 0, scaleY, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1);
    LoadProjectionMatrix(pixels);
}

//~ Textures

void UploadTexture(u32 handle, s32 width, s32 height, const void* pixels)
{
    glBindTexture(GL_TEXTURE_2D, handle);
    // Texels are read as bytes (b, g, r, a); rows are packed with no padding,
    // so any row length and any base address is fine.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels);
    // The default minifying filter needs mipmaps; with only level 0 uploaded, the texture would
    // count as incomplete and not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

u32 BindTexture(u32 handle, s32 width, s32 height, const void* pixels)
{
    if (handle != 0)
    {
        // For an existing texture the size and pixels are ignored; changed texels need a call to
        // UploadTexture.
        glBindTexture(GL_TEXTURE_2D, handle);
        return handle;
    }
    // No glGenTextures is needed: OpenGL 1.1 creates a texture when an unused name is first bound.
    // Counting up first keeps 0 free.
    NextTextureHandle += 1;
    u32 created = NextTextureHandle;
    UploadTexture(created, width, height, pixels);
    return created;
}

//~ Quads

u32 DrawTexturedQuad(u32 handle, s32 width, s32 height, const void* pixels, f32 red, f32 green, f32 blue, f32 alpha,
                     f32 x0, f32 y0, f32 x1, f32 y1, f32 uMin, f32 vMin, f32 uMax, f32 vMax)
{
    // Has to come before DrawQuad2D, as OpenGL allows no texture binding between glBegin and
    // glEnd.
    u32 bound = BindTexture(handle, width, height, pixels);
    glColor4f(red, green, blue, alpha);
    DrawQuad2D(x0, y0, x1, y1, uMin, vMin, uMax, vMax);
    return bound;
}

void DrawQuad2D(f32 x0, f32 y0, f32 x1, f32 y1, f32 uMin, f32 vMin, f32 uMax, f32 vMax)
{
    // Two triangles share the diagonal from (x0, y0) to (x1, y1). Each texture coordinate precedes
    // its vertex, because glVertex takes the current one.
    glBegin(GL_TRIANGLES);
    glTexCoord2f(uMin, vMin);
    glVertex2f(x0, y0);
    glTexCoord2f(uMax, vMin);
    glVertex2f(x1, y0);
    glTexCoord2f(uMax, vMax);
    glVertex2f(x1, y1);
    glTexCoord2f(uMin, vMin);
    glVertex2f(x0, y0);
    glTexCoord2f(uMax, vMax);
    glVertex2f(x1, y1);
    glTexCoord2f(uMin, vMax);
    glVertex2f(x0, y1);
    glEnd();
}

void DrawQuad3D(f32 x0, f32 y0, f32 x1, f32 y1, f32 z, f32 uMin, f32 vMin, f32 uMax, f32 vMax)
{
    glBegin(GL_TRIANGLES);
    glTexCoord2f(uMin, vMin);
    glVertex3f(x0, y0, z);
    glTexCoord2f(uMax, vMin);
    glVertex3f(x1, y0, z);
    glTexCoord2f(uMax, vMax);
    glVertex3f(x1, y1, z);
    glTexCoord2f(uMin, vMin);
    glVertex3f(x0, y0, z);
    glTexCoord2f(uMax, vMax);
    glVertex3f(x1, y1, z);
    glTexCoord2f(uMin, vMax);
    glVertex3f(x0, y1, z);
    glEnd();
}
