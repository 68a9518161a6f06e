// The pattern editor: "Library", "Patterns" and "Controls" side by side along
// the lower left of the window, drawn anew every frame from the pattern system.
// They run in that order, so an add shows in the Patterns panel and a removal
// or selection in the Controls panel of the same frame.
#include "patterns/pattern_panels.h"

static const vec2 LibraryPanelMin = {25.0f, 25.0f};
static const vec2 LibraryPanelMax = {325.0f, 200.0f};
static const vec2 PanelSize = {300.0f, 175.0f};
static const vec2 SliderSize = {25.0f, 75.0f};
static const f32 MaxPeriod = 6.0f; // seconds: a full slider

static const char* const RowSideLabels[1] = {"X"};

// The first row sits right under the panel's title, as wide as its content.
static vec2 FirstRowPosition(PanelResult panel, f32 rowHeight)
{
    return {panel.ContentMin.x, panel.ContentMax.y - rowHeight};
}

static void DrawLibraryPanel(PanelResult panel, f32 rowHeight, PatternSystem* system, Sculpture* sculpture,
                             MemoryArena* arena, InterfaceConfig style, const InputState* input)
{
    vec2 rowSize = {panel.ContentMax.x - panel.ContentMin.x, rowHeight};
    vec2 pos = FirstRowPosition(panel, rowHeight);
    for (s32 k = 0; k < PatternKindCount; ++k)
    {
        const PatternKind* kind = &PatternKinds[k];
        ButtonResult r = Button(pos, pos + rowSize, kind->Name, style, input, 0);
        if (r.Pressed) AddPattern(kind, system, sculpture, arena);
        pos.y -= r.Height;
    }
}

static void DrawPatternListPanel(PanelResult panel, f32 rowHeight, PatternSystem* system, InterfaceConfig style,
                                 const InputState* input)
{
    vec2 rowSize = {panel.ContentMax.x - panel.ContentMin.x, rowHeight};
    vec2 pos = FirstRowPosition(panel, rowHeight);
    // Newest first. Each row works on a copy taken before it is handled, so a
    // removal at i leaves the rows still to come (lower indices) as they were.
    for (s32 i = system->PatternCount - 1; i >= 0; --i)
    {
        ActivePattern pattern = system->Patterns[i];
        s32 selected = (i == system->Current);
        const char* name = pattern.Kind ? pattern.Kind->Name : "";
        ListRowResult r = ListRow(pos, pos + rowSize, name, RowSideLabels, selected, style, input);
        if (r.Pressed)
        {
            if (r.Index == -1) SelectPattern(i, system);
            if (r.Index == 0) RemovePattern(i, system);
        }
        pos.y -= r.Height;
    }
}

static void DrawControlsPanel(PanelResult panel, PatternSystem* system, InterfaceConfig style, const InputState* input)
{
    if (system->Current < 0 || system->Current >= system->PatternCount) return;
    s32 currentId = system->Patterns[system->Current].Id;

    vec2 pos = {panel.ContentMin.x, panel.ContentMax.y - SliderSize.y};
    for (s32 c = 0; c < system->ControlCount; ++c)
    {
        PatternControl control = system->Controls[c];
        if (control.PatternId != currentId || control.Type != PatternControlType_Oscillator) continue;
        Oscillator* oscillator = (Oscillator*)control.State;
        if (oscillator == nullptr) continue;
        f32 v = oscillator->Period / MaxPeriod;
        SliderResult r = Slider(pos, pos + SliderSize, "Slider", v, style, input);
        // Written back on every frame the slider is shown, touched or not.
        oscillator->Period = r.Value * MaxPeriod;
        // Further controls of one pattern would stack downwards.
        pos.y -= r.Height;
    }
}

void DrawPatternPanels(PatternSystem* system, Sculpture* sculpture, MemoryArena* arena, InterfaceConfig style,
                       const InputState* input)
{
    f32 lineHeight = style.Font ? style.Font->LineHeight : 0.0f;
    f32 rowHeight = lineHeight + 2.0f * style.Margin.y;

    PanelResult library = Panel(LibraryPanelMin, LibraryPanelMax, "Library", 0, style);
    DrawLibraryPanel(library, rowHeight, system, sculpture, arena, style, input);

    PanelResult patterns = Panel(library.NextPanelMin, library.NextPanelMin + PanelSize, "Patterns", 0, style);
    DrawPatternListPanel(patterns, rowHeight, system, style, input);

    PanelResult controls = Panel(patterns.NextPanelMin, patterns.NextPanelMin + PanelSize, "Controls", 0, style);
    DrawControlsPanel(controls, system, style, input);
}
