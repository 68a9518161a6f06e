// The frame benchmark's baseline: the least a paced GLX program does. A
// 1080 by 768 double-buffered RGBA window that is cleared and swapped every
// frame, with the program's own pacing; WM_DELETE_WINDOW ends it with 0.
// With --squares it also draws the squares of a sculpture through the
// program's camera, and nothing else: the demo cube's (wobbling) or those of
// the benchmark's grid of N lights (standing still), coloured anew every
// frame as "Sine" colours them, from vertex arrays laid out as the program
// lays them out, or with --immediate one immediate-mode quad a square.
#include "bench/frame/grid_sculpture.h"
#include "foundation/matrix.h"
#include "sculpture/demo_cube.h"
#include "sculpture/sculpture_draw.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <getopt.h>
#include <malloc.h>
#include <math.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// Opens a window, waits until it is on screen, makes a GL context current on it, then loops: drain
// X events, clear, swap, wait out the rest of a sixtieth of a second. Each wait is measured from a
// monotonic start time kept in integer nanoseconds; only the differences become floats. Setup
// failures return 1 before the loop starts.
static s64 ClockNs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (s64)now.tv_sec * 1000000000ll + (s64)now.tv_nsec;
}

// As the program's clock: ticks to seconds in single precision.
static f32 SecondsElapsed(s64 start, s64 end) { return (f32)(end - start) / (f32)1000000000; }

// As the program's sleep: 0 ms gives up the time slice.
static void SleepMs(s32 milliseconds)
{
    if (milliseconds <= 0)
    {
        sched_yield();
        return;
    }
    // nanosleep rejects a nanosecond field of a full second or more, hence the split: 1500 ms
    // becomes 1 s and 500000000 ns.
    timespec wait = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000l};
    nanosleep(&wait, nullptr);
}

//~ Squares

struct Squares
{
    b32 Cube;        // the demo cube's squares, moved every frame
    b32 Immediate;   // one glBegin/glEnd a square instead of the arrays
    s32 Count;       // nodes and lights
    s32 NodeCount;   // drawn first, yellow
    vec4* Positions; // of every square, nodes first
    vec4* Colors;
    Sculpture DemoCube;
    f32* Vertices;     // two triangles of 3 vertices of 3 floats a square
    f32* VertexColors; // 6 vertices of 4 floats a square, for a run of squares
    s32 SquaresADraw;  // as the program draws them
};

static void* Allocate(size_t bytes)
{
    void* block = calloc(1, bytes);
    if (!block)
    {
        fprintf(stderr, "minimal: out of memory for %zu bytes\n", bytes);
        exit(1);
    }
    return block;
}

static void PlaceCube(Squares* squares)
{
    const Sculpture& cube = squares->DemoCube;
    for (s32 i = 0; i < cube.NodeCount; ++i) squares->Positions[i] = cube.Nodes[i].Position;
    for (s32 i = 0; i < cube.LightCount; ++i) squares->Positions[cube.NodeCount + i] = cube.Lights[i].Position;
}

static void FillVertices(Squares* squares)
{
    for (s32 i = 0; i < squares->Count; ++i)
    {
        vec4 p = squares->Positions[i];
        f32 x0 = p.x - 1.0f, y0 = p.y - 1.0f, x1 = p.x + 1.0f, y1 = p.y + 1.0f;
        f32 vertices[18] = {x0, y0, p.z, x1, y0, p.z, x1, y1, p.z, x0, y0, p.z, x1, y1, p.z, x0, y1, p.z};
        memcpy(squares->Vertices + (size_t)i * 18, vertices, sizeof(vertices));
    }
}

static void SetUpSquares(Squares* squares, const char* what, b32 immediate)
{
    memset(squares, 0, sizeof(*squares));
    squares->Immediate = immediate;
    if (strcmp(what, "cube") == 0)
    {
        static u8 memory[1 << 16];
        MemoryArena arena = {memory, sizeof(memory), 0};
        squares->Cube = true;
        CreateDemoCube(&squares->DemoCube, &arena);
        squares->NodeCount = squares->DemoCube.NodeCount;
        squares->Count = squares->NodeCount + squares->DemoCube.LightCount;
    }
    else
    {
        squares->Count = atoi(what);
    }
    size_t count = (size_t)squares->Count;
    squares->Positions = (vec4*)Allocate(count * sizeof(vec4));
    squares->Colors = (vec4*)Allocate(count * sizeof(vec4));
    if (!squares->Cube)
    {
        GridLayout grid = MakeGridLayout(squares->Count);
        for (s32 i = 0; i < squares->Count; ++i)
        {
            vec3 p = GridLightPosition(grid, i);
            squares->Positions[i] = {p.x, p.y, p.z, 1};
        }
    }
    for (s32 i = 0; i < squares->NodeCount; ++i) squares->Colors[i] = {1, 1, 0, 1};
    if (immediate) return;
    squares->Vertices = (f32*)Allocate(count * 18 * sizeof(f32));
    squares->SquaresADraw = squares->Count < SculptureSquaresADraw ? squares->Count : SculptureSquaresADraw;
    squares->VertexColors = (f32*)Allocate((size_t)squares->SquaresADraw * 24 * sizeof(f32));
    FillVertices(squares);
}

// Lights below a plane that moves with a sine of the time red, the others
// blue, as "Sine" colours them.
static void ColorLights(Squares* squares, f64 t)
{
    const vec4 red = {1, 0, 0, 1}, blue = {0, 0, 1, 1};
    f32 v = (f32)sin(t);
    for (s32 i = squares->NodeCount; i < squares->Count; ++i)
    {
        vec4 p = squares->Positions[i];
        f32 threshold = ((v + p.x * 0.05f) - p.z * 0.02f) * 100.0f;
        squares->Colors[i] = p.y < threshold ? red : blue;
    }
}

static void DrawSquares(Squares* squares, f64 t)
{
    if (squares->Cube)
    {
        AnimateDemoCube(&squares->DemoCube, t);
        PlaceCube(squares);
        if (!squares->Immediate) FillVertices(squares);
    }
    ColorLights(squares, t);
    glDisable(GL_TEXTURE_2D);
    if (squares->Immediate)
    {
        for (s32 i = 0; i < squares->Count; ++i)
        {
            vec4 p = squares->Positions[i], c = squares->Colors[i];
            f32 x0 = p.x - 1.0f, y0 = p.y - 1.0f, x1 = p.x + 1.0f, y1 = p.y + 1.0f;
            glColor4f(c.x, c.y, c.z, c.w);
            glBegin(GL_TRIANGLES);
            glTexCoord2f(0, 0), glVertex3f(x0, y0, p.z);
            glTexCoord2f(1, 0), glVertex3f(x1, y0, p.z);
            glTexCoord2f(1, 1), glVertex3f(x1, y1, p.z);
            glTexCoord2f(0, 0), glVertex3f(x0, y0, p.z);
            glTexCoord2f(1, 1), glVertex3f(x1, y1, p.z);
            glTexCoord2f(0, 1), glVertex3f(x0, y1, p.z);
            glEnd();
        }
    }
    else if (squares->Count > 0)
    {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, squares->VertexColors);
        s32 count = 0;
        for (s32 first = 0; first < squares->Count; first += count)
        {
            count = squares->Count - first < squares->SquaresADraw ? squares->Count - first : squares->SquaresADraw;
            for (s32 i = 0; i < count; ++i)
            {
                f32* vertex = squares->VertexColors + (size_t)i * 24;
                for (s32 k = 0; k < 6; ++k) memcpy(vertex + 4 * k, &squares->Colors[first + i], sizeof(vec4));
            }
            glVertexPointer(3, GL_FLOAT, 0, squares->Vertices + (size_t)first * 18);
            glDrawArrays(GL_TRIANGLES, 0, 6 * count);
        }
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    glEnable(GL_TEXTURE_2D);
}

// The program's camera and frame state (viewport, matrices, blending).
static void SetUpCamera()
{
    Camera camera = {DegreesToRadians(45), 1080.0f / 768.0f, 1, 100, {0, 5, 250, 1}, {0, 0, 0, 1}};
    mat4 view = LookAtMatrix(camera), projection = PerspectiveMatrix(camera);
    glViewport(0, 0, 1080, 768);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view.m);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.m);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

// --squares cube|N and --immediate; false after a line on standard error.
static b32 ReadOptions(int count, char** words, const char** squares, b32* immediate)
{
    static const option known[] = {{"squares", required_argument, nullptr, 's'},
                                   {"immediate", no_argument, nullptr, 'i'},
                                   {nullptr, 0, nullptr, 0}};
    int chosen = 0;
    while ((chosen = getopt_long(count, words, "", known, nullptr)) != -1)
    {
        if (chosen == 's') *squares = optarg;
        else if (chosen == 'i') *immediate = true;
        else return false;
    }
    b32 good = optind == count && (!*squares || strcmp(*squares, "cube") == 0 || atoi(*squares) > 0);
    if (!good) fprintf(stderr, "minimal: usage: %s [--squares cube|N] [--immediate]\n", words[0]);
    return good;
}

int main(int count, char** words)
{
    const char* squaresWanted = nullptr;
    b32 immediate = false;
    if (!ReadOptions(count, words, &squaresWanted, &immediate)) return 2;
    // llvmpipe takes the bins of a frame's triangles in large blocks and
    // gives them back after it; below glibc's mmap threshold they come from
    // the heap, above it every frame maps and unmaps them and pays for page
    // faults (some 6 ms a frame at 30,000 squares). glibc raises the
    // threshold by itself once a process frees a large block, as the program
    // does with its sculpture file's draft; the floor sets it from the start,
    // so that what it measures is the driver's work, not the allocator's.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    Squares squares = {};
    if (squaresWanted) SetUpSquares(&squares, squaresWanted, immediate);

    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        fprintf(stderr, "minimal: cannot open display %s\n", XDisplayName(nullptr));
        return 1;
    }
    int screen = DefaultScreen(display);
    // The program's visual: 8 bits of alpha where there is one.
    int withAlpha[] = {
        GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, None};
    int withoutAlpha[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
    XVisualInfo* visual = glXChooseVisual(display, screen, withAlpha);
    if (!visual) visual = glXChooseVisual(display, screen, withoutAlpha);
    if (!visual)
    {
        fprintf(stderr, "minimal: no double-buffered RGBA visual\n");
        return 1;
    }

    Window root = RootWindow(display, screen);
    XSetWindowAttributes attributes = {};
    attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    attributes.event_mask = StructureNotifyMask;
    Window window = XCreateWindow(display, root, 0, 0, 1080, 768, 0, visual->depth, InputOutput, visual->visual,
                                  CWColormap | CWBorderPixel | CWEventMask, &attributes);
    XStoreName(display, window, "Lumarind minimal");
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XMapWindow(display, window);
    XEvent event;
    do XWindowEvent(display, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);

    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    if (!context || !glXMakeCurrent(display, window, context))
    {
        fprintf(stderr, "minimal: cannot make an OpenGL context current\n");
        return 1;
    }
    glClearColor(0.3f, 0.3f, 0.3f, 1.0f);
    if (squaresWanted) SetUpCamera();

    const f32 target = 1.0f / (f32)60;
    s64 frameStart = ClockNs(), startNs = frameStart;
    b32 running = true;
    while (running)
    {
        while (XPending(display))
        {
            XNextEvent(display, &event);
            b32 close = event.type == ClientMessage && (Atom)event.xclient.data.l[0] == deleteWindow;
            if (close) running = false;
        }
        glClear(GL_COLOR_BUFFER_BIT);
        if (squaresWanted) DrawSquares(&squares, (f64)(frameStart - startNs) * 1e-9);
        glXSwapBuffers(display, window);

        f32 elapsed = SecondsElapsed(frameStart, ClockNs());
        while (target > elapsed)
        {
            SleepMs((s32)(1000.0f * (target - elapsed)));
            elapsed = SecondsElapsed(frameStart, ClockNs());
        }
        frameStart = ClockNs();
    }
    glXMakeCurrent(display, None, nullptr);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
