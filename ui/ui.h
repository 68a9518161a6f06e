// Immediate-mode widgets: each call draws its widget for this frame and
// returns what the user did with it. Nothing is kept between frames. What a
// widget does with the input (its behaviour) is a function of its own, apart
// from the drawing, so that its rules hold without a drawing context.
#pragma once

#include "foundation/vector_math.h"
#include "platform/platform.h"
#include "render/font.h"

struct InterfaceConfig
{
    vec4 PanelColors[4];
    vec4 ButtonColor;
    vec4 ButtonHoverColor;
    vec4 ButtonSelectedColor;
    vec4 TextColor;
    FontAtlas* Font;
    vec2 Margin;
};

struct ButtonResult
{
    s32 Pressed;
    f32 Height;
};

struct ListRowResult
{
    s32 Pressed;
    s32 Index; // -1: the row itself; 0: the side button
    f32 Height;
};

struct SliderResult
{
    f32 Value;
    f32 Height;
};

struct PanelResult
{
    vec2 NextPanelMin;
    vec2 ContentMin;
    vec2 ContentMax;
};

//~ Behaviour: hit tests and press rules, without drawing

// A button this frame: Hovered when the mouse is inside (edges included),
// Pressed only in the frame in which the left button goes down there.
struct ButtonBehaviorResult
{
    b32 Hovered;
    b32 Pressed;
};

// A list row: its two rectangles (the row's own button and, one margin to its
// right, the square side button inset by the margin from the row's top, bottom
// and right edges), each one's button behaviour, and which one was pressed
// (Index -1: the row; 0: the side button; 0 as well when neither was).
struct ListRowBehaviorResult
{
    vec2 RowMin;
    vec2 RowMax;
    vec2 SideMin;
    vec2 SideMax;
    ButtonBehaviorResult Row;
    ButtonBehaviorResult Side;
    b32 Pressed;
    s32 Index;
};

// A slider this frame: Dragged while the left button is held after going down
// inside it; Value is then the mouse's height in it, clamped to 0..1, and
// otherwise the value passed in.
struct SliderBehaviorResult
{
    b32 Hovered;
    b32 Dragged;
    f32 Value;
};

ButtonBehaviorResult ButtonBehavior(vec2 min, vec2 max, const InputState* input);
// The button's fill: hovering (without the press) replaces the selected colour.
vec4 ButtonFillColor(ButtonBehaviorResult behavior, s32 selected, const InterfaceConfig& config);
ListRowBehaviorResult ListRowBehavior(vec2 min, vec2 max, vec2 margin, const InputState* input);
SliderBehaviorResult SliderBehavior(vec2 min, vec2 max, f32 value, const InputState* input);

//~ Widgets: behaviour, then drawing

// The program's style, built anew every frame.
InterfaceConfig MakeInterfaceConfig(FontAtlas* font);

PanelResult Panel(vec2 min, vec2 max, const char* title, s32 colorIndex, InterfaceConfig config);
ButtonResult Button(vec2 min, vec2 max, const char* label, InterfaceConfig config, const InputState* input,
                    s32 selected);
ListRowResult ListRow(vec2 min, vec2 max, const char* label, const char* const* sideLabels, s32 selected,
                      InterfaceConfig config, const InputState* input);
SliderResult Slider(vec2 min, vec2 max, const char* label, f32 value, InterfaceConfig config, const InputState* input);
