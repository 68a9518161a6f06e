// Immediate-mode widgets: each call draws its widget for this frame and
// returns what the user did with it. Nothing is kept between frames.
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

// The program's style, built anew every frame.
InterfaceConfig MakeInterfaceConfig(FontAtlas* font);

PanelResult Panel(vec2 min, vec2 max, const char* title, s32 colorIndex, InterfaceConfig config);
ButtonResult Button(vec2 min, vec2 max, const char* label, InterfaceConfig config, const InputState* input,
                    s32 selected);
ListRowResult ListRow(vec2 min, vec2 max, const char* label, const char* const* sideLabels, s32 selected,
                      InterfaceConfig config, const InputState* input);
SliderResult Slider(vec2 min, vec2 max, const char* label, f32 value, InterfaceConfig config, const InputState* input);
