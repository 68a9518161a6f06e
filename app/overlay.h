// Orientation and status around the sculpture: the axis markers, the two
// status lines and the projected marker of the first node.
#pragma once

#include "foundation/matrix.h"
#include "platform/platform.h"
#include "render/font.h"
#include "sculpture/sculpture.h"

void DrawAxisMarkers();
void DrawStatusText(const Camera& camera, FontAtlas* font, PlatformWindow window, f32 dt);
void DrawProjectedMarker(const Camera& camera, const Sculpture* sculpture, PlatformWindow window);
