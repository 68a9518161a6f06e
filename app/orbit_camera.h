// Dragging with the left mouse button swings the camera around the origin.
#pragma once

#include "foundation/matrix.h"
#include "platform/platform.h"

void UpdateOrbitCamera(Camera* camera, const InputState* input, vec4* orbitStartPosition);
