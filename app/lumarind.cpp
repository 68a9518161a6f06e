// Start-up in its fixed order, the frame loop and its pacing to 60 frames per
// second, and the close callback that ends the loop.
#include "app/lumarind.h"

#include "app/describe.h"
#include "app/lumarind_state.h"
#include "app/orbit_camera.h"
#include "app/overlay.h"
#include "app/piece.h"
#include "patterns/pattern_panels.h"
#include "render/render.h"
#include "sculpture/demo_cube.h"
#include "sculpture/sculpture_draw.h"
#include "ui/ui.h"

#include <stdio.h>
#include <string.h>

s32 Running;

// Read as it stands; the platform layer maps it to the program's data root.
static const char FontPath[] = "P:\\data\\Gotham-Light.otf";

void HandleWindowClose(PlatformWindow* window)
{
    (void)window;
    Running = 0;
}

// Checks and bakes the font in FontContents; returns why it cannot be used,
// null when the atlas is baked.
static const char* BakeFont(LumarindState* app)
{
    const u8* data = app->FontContents.Data;
    FontCheck check = CheckFontFile(data, app->FontContents.Size);
    if (!check.Accepted) return "refused by the font check";

    // stb_truetype trusts its input: parse only the font that the check walked.
    FontFace face;
    if (!OpenFontFace(data, check, &face)) return "refused by the font check";

    app->Font = BakeFontAtlas(&face, FontAtlasSize, &app->PermanentArena, &app->ScratchArena, check);
    return nullptr;
}

// The font is optional: when no place that the platform names holds a font
// that the check and stb_truetype take, the atlas stays all zero, one line on
// standard error names every place tried and why it did not serve, and the
// program runs without text. The first place that serves is the one used.
static void LoadFont(LumarindState* app)
{
    memset(&app->Font, 0, sizeof(app->Font));
    ProgramPlaces places;
    FindProgramPlaces(FontPath, &places);

    char line[ProgramPlaceCapacity * (ProgramPlacePathSize + 300) + 32] = "Lumarind: no text: ";
    size_t used = strlen(line);
    for (s32 i = 0; i < places.Count; i += 1)
    {
        const char* path = places.Paths[i];
        app->FontContents = ReadEntireFile(path);
        char problem[300];
        const char* reason = app->FontContents.Size == 0
                                 ? DescribeFileProblem(&app->FontContents, problem, sizeof(problem))
                                 : BakeFont(app);
        if (!reason) return;
        // A file that is not used is not kept.
        FreeFileContents(&app->FontContents);
        int written = snprintf(line + used, sizeof(line) - used, "%s%s: %s", i > 0 ? "; " : "", path, reason);
        if (written > 0) used += (size_t)written < sizeof(line) - used ? (size_t)written : sizeof(line) - used - 1;
    }
    fprintf(stderr, "%s\n", line);
}

static f32 ClientAspectRatio(const PlatformWindow* window)
{
    // A client area of height 0 gives an aspect that is not finite; drawing
    // copes with it.
    return (f32)window->Width / (f32)window->Height;
}

void StartLumarind(LumarindState* app)
{
    app->Window = CreatePlatformWindow("Lumarind", "Lumarind", 1080, 768, HandleWindowClose);
    UpdateWindowSize(app->Window);
    CreateOpenGLContext(*app->Window);
    InitInputState(&app->Input, 0, 1);

    // A file's sculpture and the outputs of its lights take their own room,
    // beside the room that the cube's run takes.
    u64 permanentSize = PermanentArenaSize;
    if (app->PieceStandsStill)
    {
        s32 lights = app->PieceFile.LightCount;
        permanentSize += SculptureArenaNeeds(&app->PieceFile) + LightOutputArenaNeeds(&app->Output, lights) +
                         SculptureDrawingSize(app->PieceFile.NodeCount, lights);
    }
    Invariant(permanentSize < 0xFFFFFFFFu, "a sculpture larger than any arena");
    memset(&app->PermanentArena, 0, sizeof(app->PermanentArena));
    memset(&app->ScratchArena, 0, sizeof(app->ScratchArena));
    InitMemoryArena(&app->PermanentArena, (u32)permanentSize);
    InitMemoryArena(&app->ScratchArena, ScratchArenaSize);

    LoadFont(app);

    // These are the program's numbers, read through PerspectiveMatrix as the
    // pipeline reads it: the view is about 80 degrees high and the far value
    // of 100 clips nothing, so the cube 250 units away shows whole, about
    // 290 pixels high in a 768-pixel window. A textbook frustum with the
    // same numbers would show nothing (see matrix.h).
    Camera* camera = &app->ViewCamera;
    memset(camera, 0, sizeof(*camera));
    camera->FieldOfView = DegreesToRadians(45);
    camera->AspectRatio = ClientAspectRatio(app->Window);
    camera->Near = 1;
    camera->Far = 100;
    camera->Position = {0, 5, 250, 1};
    camera->LookAt = {0, 0, 0, 1};

    memset(&app->Piece, 0, sizeof(app->Piece));
    if (app->PieceStandsStill)
    {
        BuildSculpture(&app->PieceFile, &app->Piece, &app->PermanentArena);
        FreeSculptureDraft(&app->PieceFile);
    }
    else CreateDemoCube(&app->Piece, &app->PermanentArena);
    InitSculptureDrawing(&app->Drawing, &app->Piece, &app->PermanentArena);

    memset(&app->Patterns, 0, sizeof(app->Patterns));
    InitPatternSystem(&app->Patterns, PatternCapacity, ControlCapacity, &app->PermanentArena);

    // With an output, an interrupt closes the window so that the streams end
    // as after a close; without one it ends the program as it always did.
    if (LightOutputActive(&app->Output))
    {
        OpenLightOutput(&app->Output, app->Piece.LightCount, &app->PermanentArena);
        CloseWindowOnInterrupt(*app->Window);
    }

    FrameTiming* timing = &app->Timing;
    timing->TargetFrameRate = TargetFrameRate;
    timing->TargetFrameTime = 1.0f / (f32)timing->TargetFrameRate;
    timing->FrameStart = GetClockTicks();
    timing->FrameTime = 0;
    app->OrbitStartPosition = {0, 0, 0, 0};
    timing->RunningTime = 0;

    Running = 1;
}

// Milliseconds left, truncated towards zero. With a monotonic clock the value
// lies between 0 and the target; anything else (a clock that runs backwards,
// a NaN) gives 0, so the loop yields and measures again, and the conversion
// is always defined.
static s32 MillisecondsLeft(f32 target, f32 elapsed)
{
    f32 milliseconds = 1000.0f * (target - elapsed);
    if (!(milliseconds >= 0.0f && milliseconds < 2147483648.0f)) return 0;
    return (s32)milliseconds;
}

void PaceFrame(FrameTiming* timing, PlatformWindow window)
{
    f32 elapsed = GetSecondsElapsed(timing->FrameStart, GetClockTicks(), window);
    // Sleeps give the processor back; under a millisecond left the sleep is
    // of 0 ms and the loop measures again until the target is reached.
    while (timing->TargetFrameTime > elapsed)
    {
        SleepMilliseconds(MillisecondsLeft(timing->TargetFrameTime, elapsed));
        elapsed = GetSecondsElapsed(timing->FrameStart, GetClockTicks(), window);
    }
    timing->FrameTime = elapsed;
    // A new reading: the moment between the last measurement and this one
    // belongs to no frame.
    timing->FrameStart = GetClockTicks();
}

void RunLumarindFrame(LumarindState* app)
{
    FrameTiming* timing = &app->Timing;
    timing->RunningTime = timing->RunningTime + timing->FrameTime;
    f64 t = timing->RunningTime;
    f32 dt = timing->FrameTime;

    UpdateWindowSize(app->Window);
    app->ViewCamera.AspectRatio = ClientAspectRatio(app->Window);
    PumpWindowMessages(&app->Input, *app->Window);

    if (!app->PieceStandsStill) AnimateDemoCube(&app->Piece, t);
    UpdateOrbitCamera(&app->ViewCamera, &app->Input, &app->OrbitStartPosition);
    UpdatePatternControls(&app->Patterns, dt);
    // The packets carry exactly the colours this frame draws: they are packed
    // and go out on the output's thread while the frame draws, and are out
    // before it is presented (below). Once a pattern has coloured the
    // lights, every frame hands them to the output, whatever the pattern list
    // does since (emptied, or nothing current): the preview goes on showing
    // those colours, so the receivers go on getting them, as
    // the rate rule's copies and keep-alive, until the close ends the streams.
    // The rate rule counts the time between packets on the wire, so it reads
    // the clock as they go: a frame reaches this point at no fixed moment
    // after its start (the pump may wait on the X server), and two frames'
    // running times can be a whole frame apart while their sends are a few
    // milliseconds apart.
    if (StepSequencer(&app->Patterns, dt)) app->Output.LightsColoured = true;
    if (app->Output.LightsColoured && LightOutputActive(&app->Output))
    {
        f64 sendTime = (f64)GetClockTicks() / (f64)app->Window->ClockFrequency;
        SendLightOutput(&app->Output, &app->Piece, sendTime);
    }

    Begin3DFrame(*app->Window, app->ViewCamera);
    DrawAxisMarkers();
    // The demo cube's corners wobble, so its positions move every frame; a
    // file's sculpture stands still.
    DrawSculpture(&app->Drawing, &app->Piece, !app->PieceStandsStill);

    Begin2DOverlay(*app->Window);
    DrawStatusText(app->ViewCamera, &app->Font, *app->Window, dt);
    InterfaceConfig style = MakeInterfaceConfig(&app->Font);
    DrawPatternPanels(&app->Patterns, &app->Piece, &app->PermanentArena, style, &app->Input);
    DrawProjectedMarker(app->ViewCamera, &app->Piece, *app->Window);

    // The lights never show a frame later than the screen; until their
    // packets are out the output's thread reads the lights, which the next
    // frame's wobble and patterns write.
    FinishLightOutput(&app->Output);
    SwapWindowBuffers(*app->Window);
    PaceFrame(timing, *app->Window);
}

b32 TakeCommandLine(int count, char** words, LumarindState* app, int* exitCode)
{
    CommandLine line;
    ParseCommandLine(count, words, &line);
    *exitCode = 0;
    if (line.Action == CommandLine_Help || line.Action == CommandLine_Version)
    {
        fputs(line.Action == CommandLine_Help ? UsageText : VersionText, stdout);
        fflush(stdout);
        return false;
    }
    // The file is read and checked here, so that a bad one stops the program
    // before its window opens, as a bad option does.
    b32 good = line.Action != CommandLine_Bad;
    if (good && line.SculpturePath)
    {
        good = LoadSculptureFile(line.SculpturePath, &app->PieceFile, line.Problem, sizeof(line.Problem));
        app->PieceStandsStill = good;
    }
    if (good && line.Action == CommandLine_Describe)
    {
        PrintPieceDescription(stdout, &line, app->PieceStandsStill ? &app->PieceFile : nullptr);
        fflush(stdout);
        return false;
    }
    // Hosts are resolved once, here, so that one that does not resolve stops
    // the program before its window opens.
    if (good && ResolveLightOutputs(&line, &app->Output, line.Problem, sizeof(line.Problem))) return true;
    fprintf(stderr, "%s\n%s\n", line.Problem, TryHelpLine);
    *exitCode = 2;
    return false;
}

int RunLumarind(int count, char** words)
{
    // The state lives for the whole run and is never released; static storage
    // keeps it off the stack.
    static LumarindState app;
    memset(&app, 0, sizeof(app));
    int exitCode = 0;
    if (!TakeCommandLine(count, words, &app, &exitCode)) return exitCode;
    StartLumarind(&app);
    while (Running)
    {
        RunLumarindFrame(&app);
    }
    if (LightOutputActive(&app.Output)) EndLightOutput(&app.Output);
    return 0;
}
