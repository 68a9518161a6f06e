// Orbit camera: every frame of a left-button drag recomputes the position from
// where the camera was at the press and the whole mouse movement since then.
#include "app/orbit_camera.h"

// Radians of turn per pixel of mouse movement.
static const f32 OrbitSensitivity = 0.01f;
// Presses at or below this height (pixels from the bottom) are the panels'.
static const f32 OrbitFloor = 200.0f;

void UpdateOrbitCamera(Camera* camera, const InputState* input, vec4* orbitStartPosition)
{
    if (!KeyDown(KeyCode_MouseLeftButton, input)) return;
    if (KeyWentDown(KeyCode_MouseLeftButton, input)) *orbitStartPosition = camera->Position;
    if (!((f32)input->DragStartY > OrbitFloor)) return;

    // Differences of 32-bit pixel positions; taken in 64 bits so that a far
    // outside cursor cannot overflow them.
    f32 dx = (f32)((s64)input->Current->MouseX - (s64)input->DragStartX);
    f32 dy = (f32)((s64)input->Current->MouseY - (s64)input->DragStartY);
    mat4 turn = RotationX(-dy * OrbitSensitivity) * RotationY(dx * OrbitSensitivity);
    camera->Position = turn * *orbitStartPosition;
}
