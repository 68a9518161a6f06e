// The widgets: panel, button, list row and vertical slider. Each one computes
// its rectangles, hit-tests the mouse (its behaviour, which draws nothing),
// draws flat rectangles and then its text, and returns what the user did with
// it in this frame.
#include "render/gl.h"
#include "render/render.h"
#include "ui/ui.h"

//~ Style

InterfaceConfig MakeInterfaceConfig(FontAtlas* font)
{
    InterfaceConfig config = {};
    config.PanelColors[0] = {0.3f, 0.3f, 0.3f, 1.0f};
    config.PanelColors[1] = {0.4f, 0.4f, 0.4f, 1.0f};
    config.PanelColors[2] = {0.5f, 0.5f, 0.5f, 1.0f};
    config.PanelColors[3] = {0.6f, 0.6f, 0.6f, 1.0f};
    config.ButtonColor = {0.0f, 0.0f, 0.0f, 1.0f};
    config.ButtonHoverColor = {0.1f, 0.1f, 0.1f, 1.0f};
    config.ButtonSelectedColor = {0.1f, 0.1f, 0.3f, 1.0f};
    config.TextColor = {1.0f, 1.0f, 1.0f, 1.0f};
    config.Font = font;
    config.Margin = {2.0f, 2.0f};
    return config;
}

//~ Drawing and input helpers

// A widget's rectangles share one disable/enable pair of texturing.
static void BeginFlatRectangles() { glDisable(GL_TEXTURE_2D); }
static void EndFlatRectangles() { glEnable(GL_TEXTURE_2D); }

static void FillRectangle(vec2 min, vec2 max, vec4 color)
{
    glColor4f(color.x, color.y, color.z, color.w);
    DrawQuad2D(min.x, min.y, max.x, max.y, 0.0f, 0.0f, 1.0f, 1.0f);
}

// Without a baked atlas (no font file) there is nothing to draw text with.
static void DrawLabel(const char* text, vec2 position, InterfaceConfig config)
{
    if (config.Font == nullptr || config.Font->Characters == nullptr || text == nullptr) return;
    DrawString(text, config.Font, 14, position, config.TextColor);
}

static f32 FontLineHeight(InterfaceConfig config) { return config.Font ? config.Font->LineHeight : 0.0f; }

static vec2 MousePosition(const InputState* input)
{
    return {(f32)input->Current->MouseX, (f32)input->Current->MouseY};
}

static vec2 DragStart(const InputState* input) { return {(f32)input->DragStartX, (f32)input->DragStartY}; }

//~ Behaviour

ButtonBehaviorResult ButtonBehavior(vec2 min, vec2 max, const InputState* input)
{
    ButtonBehaviorResult result = {};
    result.Hovered = PointIsInRect(MousePosition(input), min, max);
    // Only the frame in which the button goes down over the widget presses
    // it; holding or releasing it there does nothing more.
    result.Pressed = result.Hovered && KeyWentDown(KeyCode_MouseLeftButton, input);
    return result;
}

vec4 ButtonFillColor(ButtonBehaviorResult behavior, s32 selected, const InterfaceConfig& config)
{
    // The pressing frame keeps the colour it had; hovering otherwise shows
    // the hover colour, which replaces selected.
    if (behavior.Hovered && !behavior.Pressed) return config.ButtonHoverColor;
    return selected ? config.ButtonSelectedColor : config.ButtonColor;
}

ListRowBehaviorResult ListRowBehavior(vec2 min, vec2 max, vec2 margin, const InputState* input)
{
    ListRowBehaviorResult result = {};
    const s32 sideButtonCount = 1;
    f32 side = (max.y - min.y) - 2.0f * margin.y;
    result.RowMin = min;
    result.RowMax = {max.x - (side + margin.x) * (f32)sideButtonCount - margin.x, max.y};
    result.SideMin = max - vec2{side + margin.x, side + margin.y};
    result.SideMax = result.SideMin + vec2{side, side};

    // The two rectangles do not touch, so at most one of them is pressed.
    result.Row = ButtonBehavior(result.RowMin, result.RowMax, input);
    result.Side = ButtonBehavior(result.SideMin, result.SideMax, input);
    if (result.Row.Pressed)
    {
        result.Pressed = 1;
        result.Index = -1;
    }
    if (result.Side.Pressed)
    {
        result.Pressed = 1;
        result.Index = 0;
    }
    return result;
}

SliderBehaviorResult SliderBehavior(vec2 min, vec2 max, f32 value, const InputState* input)
{
    SliderBehaviorResult result = {};
    vec2 mouse = MousePosition(input);
    result.Hovered = PointIsInRect(mouse, min, max);
    // A drag that starts inside keeps setting the value wherever the mouse
    // goes; one that starts elsewhere never changes it.
    result.Dragged = KeyDown(KeyCode_MouseLeftButton, input) && PointIsInRect(DragStart(input), min, max);
    result.Value = result.Dragged ? Clamp(0.0f, (mouse.y - min.y) / (max.y - min.y), 1.0f) : value;
    return result;
}

//~ Widgets

PanelResult Panel(vec2 min, vec2 max, const char* title, s32 colorIndex, InterfaceConfig config)
{
    vec2 margin = config.Margin;
    // The callers pass 0; an index outside the four colours takes the nearest.
    s32 index = colorIndex < 0 ? 0 : (colorIndex > 3 ? 3 : colorIndex);
    BeginFlatRectangles();
    FillRectangle(min, max, config.PanelColors[index]);
    EndFlatRectangles();

    vec2 titleOrigin = {min.x + margin.x, max.y - (FontLineHeight(config) + margin.y)};
    DrawLabel(title, titleOrigin, config);

    PanelResult result = {};
    result.NextPanelMin = {max.x + margin.x, min.y};
    result.ContentMin = min + margin;
    result.ContentMax = vec2{max.x, titleOrigin.y} - margin;
    return result;
}

// A button's rectangle in its colour, then its label one margin inside.
static void DrawButton(vec2 min, vec2 max, const char* label, vec4 color, InterfaceConfig config)
{
    BeginFlatRectangles();
    FillRectangle(min, max, color);
    EndFlatRectangles();
    DrawLabel(label, min + config.Margin, config);
}

ButtonResult Button(vec2 min, vec2 max, const char* label, InterfaceConfig config, const InputState* input,
                    s32 selected)
{
    ButtonBehaviorResult behavior = ButtonBehavior(min, max, input);
    DrawButton(min, max, label, ButtonFillColor(behavior, selected, config), config);

    ButtonResult result = {};
    result.Pressed = behavior.Pressed ? 1 : 0;
    result.Height = (max.y - min.y) + config.Margin.y;
    return result;
}

ListRowResult ListRow(vec2 min, vec2 max, const char* label, const char* const* sideLabels, s32 selected,
                      InterfaceConfig config, const InputState* input)
{
    ListRowBehaviorResult behavior = ListRowBehavior(min, max, config.Margin, input);
    DrawButton(behavior.RowMin, behavior.RowMax, label, ButtonFillColor(behavior.Row, selected, config), config);
    // The side button is never drawn as selected.
    DrawButton(behavior.SideMin, behavior.SideMax, sideLabels ? sideLabels[0] : nullptr,
               ButtonFillColor(behavior.Side, 0, config), config);

    ListRowResult result = {};
    result.Pressed = behavior.Pressed ? 1 : 0;
    result.Index = behavior.Index;
    result.Height = (max.y - min.y) + config.Margin.y;
    return result;
}

SliderResult Slider(vec2 min, vec2 max, const char* label, f32 value, InterfaceConfig config, const InputState* input)
{
    SliderBehaviorResult behavior = SliderBehavior(min, max, value, input);
    vec4 background = behavior.Hovered ? config.ButtonHoverColor : config.ButtonColor;

    // The 2-pixel inset and its total of 4 are fixed, not the margin.
    f32 fill = ((max.y - min.y) - 4.0f) * behavior.Value;
    BeginFlatRectangles();
    FillRectangle(min, max, background);
    FillRectangle({min.x + 2.0f, min.y + 2.0f}, {max.x - 2.0f, min.y + 2.0f + fill}, config.ButtonSelectedColor);
    EndFlatRectangles();
    DrawLabel(label, min, config);

    SliderResult result = {};
    result.Value = behavior.Value;
    result.Height = (max.y - min.y) + config.Margin.y;
    return result;
}
