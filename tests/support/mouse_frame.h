// Input states written by hand for widget and panel tests: one frame of the
// mouse and the left button as the pump leaves it. Needs no window.
#pragma once

#include "platform/platform.h"

// One frame of input: the mouse, the left button in this and in the previous
// frame, and the drag start that the pump latched.
struct MouseFrame
{
    s32 X;
    s32 Y;
    b32 Down;
    b32 WasDown;
    s32 DragStartX;
    s32 DragStartY;
};

// A fresh input state (InitInputState) holding the frame.
void SetMouseFrame(InputState* input, MouseFrame frame);
// The frame in which the left button goes down at (x, y).
MouseFrame PressAt(s32 x, s32 y);
// The left button held at (x, y) after going down at (fromX, fromY).
MouseFrame HeldAt(s32 x, s32 y, s32 fromX, s32 fromY);
// The frame in which the left button comes up at (x, y) after going down at
// (fromX, fromY).
MouseFrame ReleasedAt(s32 x, s32 y, s32 fromX, s32 fromY);
// The left button up, the mouse at (x, y).
MouseFrame HoverAt(s32 x, s32 y);
