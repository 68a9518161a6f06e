// A window with a double-buffered RGBA OpenGL context (8 alpha bits, no depth
// buffer) on the test process's X server, for tests that draw with OpenGL and
// read the pixels back. No Xlib or GLX type appears here.
#pragma once

#include <stdint.h>

struct GLTestWindow
{
    void* Display;    // the X connection (Display*)
    uintptr_t Window; // the X window id
    void* Context;    // the GLX context (GLXContext)
    int Width;
    int Height;
};

struct GLTestPixel
{
    uint8_t r, g, b, a;
};

// Opens and maps a width x height window on $DISPLAY (one connection per
// process, kept open until it exits), creates the context and
// makes it current on the calling thread. Returns false, with a line on
// standard error naming the cause, when any of that fails.
bool OpenGLTestWindow(GLTestWindow* window, int width, int height);
void CloseGLTestWindow(GLTestWindow* window);

// Reads the drawing buffer (the back buffer) after finishing all drawing.
// Rows come bottom-up as OpenGL counts them: pixel (0, 0) is the lower-left
// corner, and out[(row * width + column) * 4] holds r, g, b, a of pixel
// (x + column, y + row).
void ReadGLTestPixels(int x, int y, int width, int height, uint8_t* out);
GLTestPixel ReadGLTestPixel(int x, int y);
// Presents the back buffer (glXSwapBuffers).
void SwapGLTestWindow(const GLTestWindow* window);
