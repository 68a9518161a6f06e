// The axis markers of the 3-D pass, and the status lines and projected marker
// of the 2-D overlay. Nothing here keeps state between frames.
#include "app/overlay.h"

#include "render/gl.h"
#include "render/render.h"

#include <stdio.h>
#include <stdlib.h>

//- Axis markers

static const s32 AxisMarkerCount = 15;
static const f32 AxisMarkerHalfSize = 3;

// One row of squares from the origin along the given unit step.
static void DrawAxisRow(f32 red, f32 green, f32 blue, f32 stepX, f32 stepY, f32 stepZ)
{
    glColor4f(red, green, blue, 1);
    f32 x = 0, y = 0, z = 0;
    for (s32 i = 0; i < AxisMarkerCount; ++i)
    {
        DrawQuad3D(x - AxisMarkerHalfSize, y - AxisMarkerHalfSize, x + AxisMarkerHalfSize, y + AxisMarkerHalfSize, z, 0,
                   0, 1, 1);
        x = x + stepX;
        y = y + stepY;
        z = z + stepZ;
    }
}

void DrawAxisMarkers()
{
    glDisable(GL_TEXTURE_2D);
    DrawAxisRow(1, 0, 0, 1, 0, 0);
    DrawAxisRow(0, 1, 0, 0, 1, 0);
    DrawAxisRow(0, 0, 1, 0, 0, 1);
    glEnable(GL_TEXTURE_2D);
}

//- Status lines

static const s32 StatusTextSize = 14;
static const s32 StatusDecimals = 3;

s32 FramesPerSecond(f32 dt)
{
    f32 rate = 1.0f / dt;
    // The comparisons also fail for a NaN, and 2^31 is the first float past
    // the 32-bit range, so the conversion below is always defined.
    if (!(rate > -2147483648.0f && rate < 2147483648.0f)) return 0;
    return (s32)rate;
}

void FormatCameraLine(char* buffer, u32 size, const Camera& camera)
{
    snprintf(buffer, size, "Camera x=%.*f y=%.*f z=%.*f   LookAt x=%.*f y=%.*f z=%.*f", StatusDecimals,
             (f64)camera.Position.x, StatusDecimals, (f64)camera.Position.y, StatusDecimals, (f64)camera.Position.z,
             StatusDecimals, (f64)camera.LookAt.x, StatusDecimals, (f64)camera.LookAt.y, StatusDecimals,
             (f64)camera.LookAt.z);
}

void FormatFrameRateLine(char* buffer, u32 size, f32 dt)
{
    snprintf(buffer, size, "Framerate: %.*f s   %d fps", StatusDecimals, (f64)dt, FramesPerSecond(dt));
}

void DrawStatusText(const Camera& camera, FontAtlas* font, PlatformWindow window, f32 dt)
{
    const vec4 white = {1, 1, 1, 1};
    vec2 position = {10, (f32)window.Height - (font->LineHeight + 5)};

    // Each line's buffer lives only while the line is drawn.
    char* line = (char*)malloc(StatusLineBufferSize);
    if (line)
    {
        FormatCameraLine(line, StatusLineBufferSize, camera);
        DrawString(line, font, StatusTextSize, position, white);
        free(line);
    }

    position.y = position.y - font->LineHeight;

    line = (char*)malloc(StatusLineBufferSize);
    if (line)
    {
        FormatFrameRateLine(line, StatusLineBufferSize, dt);
        DrawString(line, font, StatusTextSize, position, white);
        free(line);
    }
}

//- Projected marker

static const f32 MarkerHalfSize = 3.5f;

b32 ProjectedMarkerCentre(const Camera& camera, const Sculpture* sculpture, PlatformWindow window, vec2* centre)
{
    // Node 0, or light 0 of a sculpture without nodes (a pixel map).
    vec4 marked;
    if (sculpture && sculpture->NodeCount > 0 && sculpture->Nodes) marked = sculpture->Nodes[0].Position;
    else if (sculpture && sculpture->LightCount > 0 && sculpture->Lights) marked = sculpture->Lights[0].Position;
    else return 0;

    mat4 view = LookAtMatrix(camera);
    mat4 projection = PerspectiveMatrix(camera);

    // The square is drawn around the vertex (x, y, z) with w = 1; the demo
    // cube's stored w of 50 is a by-product of scaling its corner and is not
    // what the pipeline sees.
    vec4 point = {marked.x, marked.y, marked.z, 1};
    vec4 clip = TransformAsLoaded(projection, TransformAsLoaded(view, point));
    if (clip.w == 0) return 0;

    vec4 normalised = clip / clip.w;
    centre->x = ((normalised.x + 1) / 2) * (f32)window.Width;
    centre->y = ((normalised.y + 1) / 2) * (f32)window.Height;
    return 1;
}

void DrawProjectedMarker(const Camera& camera, const Sculpture* sculpture, PlatformWindow window)
{
    vec2 centre;
    if (!ProjectedMarkerCentre(camera, sculpture, window, &centre)) return;

    glDisable(GL_TEXTURE_2D);
    glColor4f(0, 1, 1, 1);
    DrawQuad2D(centre.x - MarkerHalfSize, centre.y - MarkerHalfSize, centre.x + MarkerHalfSize,
               centre.y + MarkerHalfSize, 0, 0, 1, 1);
    glEnable(GL_TEXTURE_2D);
}
