// Orientation and status around the sculpture: the axis markers, the two
// status lines and the projected marker of the first node (or light).
#pragma once

#include "foundation/matrix.h"
#include "platform/platform.h"
#include "render/font.h"
#include "sculpture/sculpture.h"

enum
{
    StatusLineBufferSize = 256 // zero terminator included
};

void DrawAxisMarkers();
void DrawStatusText(const Camera& camera, FontAtlas* font, PlatformWindow window, f32 dt);
void DrawProjectedMarker(const Camera& camera, const Sculpture* sculpture, PlatformWindow window);

// The two status lines, formatted into a buffer of the given size (cut to
// fit, always zero-terminated).
void FormatCameraLine(char* buffer, u32 size, const Camera& camera);
void FormatFrameRateLine(char* buffer, u32 size, f32 dt);
// 1 / dt truncated to a whole number of frames; 0 when that is not a finite
// number within the 32-bit range (dt = 0 among them).
s32 FramesPerSecond(f32 dt);

// The window position, in overlay pixels, at which the pipeline draws node 0
// (light 0 when there is no node) with the camera's matrices. False when
// there is neither or the clip-space w is 0, and then no marker is drawn.
b32 ProjectedMarkerCentre(const Camera& camera, const Sculpture* sculpture, PlatformWindow window, vec2* centre);
