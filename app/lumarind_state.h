// The program's long-lived state, and start-up and the frame as two calls, so
// that the loop can be driven frame by frame against stand-in platform calls.
#pragma once

#include "app/light_output.h"
#include "foundation/arena.h"
#include "foundation/matrix.h"
#include "patterns/patterns.h"
#include "platform/platform.h"
#include "render/font.h"
#include "sculpture/sculpture.h"
#include "sculpture/sculpture_draw.h"
#include "sculpture/sculpture_file.h"

struct FrameTiming
{
    s32 TargetFrameRate;
    f32 TargetFrameTime; // seconds: the shortest length of a frame
    f64 RunningTime;     // t: the sum of the measured lengths of all earlier frames; a double,
                         // as a float sum of frame lengths stops growing after days
    f32 FrameTime;       // dt: the measured length of the previous frame, 0 in the first
    s64 FrameStart;      // clock ticks at the start of the current frame
};

struct LumarindState
{
    PlatformWindow* Window;
    InputState Input;
    MemoryArena PermanentArena;
    MemoryArena ScratchArena;
    FileContents FontContents;
    FontAtlas Font;
    Camera ViewCamera;
    vec4 OrbitStartPosition;
    Sculpture Piece;          // the demo cube, or the sculpture of the user's file
    b32 PieceStandsStill;     // the file's: the cube's wobble is not run
    SculptureDraft PieceFile; // the file's, read before the window opens; built at start-up
    SculptureDrawing Drawing; // the piece's squares as vertex arrays
    PatternSystem Patterns;
    FrameTiming Timing;
    LightOutput Output; // nothing is active without an output option
};

enum
{
    PermanentArenaSize = 64 * 1024 * 1024,
    ScratchArenaSize = 4 * 1024 * 1024,
    TargetFrameRate = 60,
    PatternCapacity = 32,
    ControlCapacity = 64,
    FontAtlasSize = 512
};

// Reads the command line into app->Output, and the sculpture file it names
// into app->PieceFile, before anything else: false when the program is to
// exit at once with *exitCode (after --help, --version, --describe, or a bad
// command line or sculpture file, whose line is on standard error).
b32 TakeCommandLine(int count, char** words, LumarindState* app, int* exitCode);
// Builds everything in start-up order; sets Running last.
void StartLumarind(LumarindState* app);
// One whole frame: input, animation, drawing, present and pacing.
void RunLumarindFrame(LumarindState* app);
// Waits out the rest of the frame, then sets dt and the next frame's start.
void PaceFrame(FrameTiming* timing, PlatformWindow window);
