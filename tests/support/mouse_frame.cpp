// Input states written by hand (see mouse_frame.h).
#include "tests/support/mouse_frame.h"

// Writes one hand-made mouse frame into an input state. Current and previous key states differ
// only where the button changes, so a press is Down 1 with WasDown 0 and a release the reverse.
void SetMouseFrame(InputState* input, MouseFrame frame)
{
    // Has to come first: a reset after the writes below would wipe the frame.
    InitInputState(input, 0, 0);
    input->Current->Keys[KeyCode_MouseLeftButton] = frame.Down ? 1 : 0;
    input->Previous->Keys[KeyCode_MouseLeftButton] = frame.WasDown ? 1 : 0;
    input->Current->MouseX = frame.X;
    input->Current->MouseY = frame.Y;
    input->DragStartX = frame.DragStartX;
    input->DragStartY = frame.DragStartY;
}

MouseFrame PressAt(s32 x, s32 y) { return {x, y, 1, 0, x, y}; }

MouseFrame HeldAt(s32 x, s32 y, s32 fromX, s32 fromY) { return {x, y, 1, 1, fromX, fromY}; }

MouseFrame ReleasedAt(s32 x, s32 y, s32 fromX, s32 fromY) { return {x, y, 0, 1, fromX, fromY}; }

MouseFrame HoverAt(s32 x, s32 y) { return {x, y, 0, 0, 0, 0}; }
