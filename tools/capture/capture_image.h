// A captured client area: RGBA bytes with rows top-down, as the screen and
// PNG files order them, addressed bottom-up as the program draws.
#pragma once

#include <stdint.h>

struct CapturePixel
{
    uint8_t r, g, b;
};

struct CaptureImage
{
    int Width;
    int Height;
    uint8_t* Rgba; // Width * Height * 4 bytes, first row = top of the window
};

// Makes room for width x height pixels (all black); false when out of memory.
bool AllocateCaptureImage(CaptureImage* image, int width, int height);
void FreeCaptureImage(CaptureImage* image);

// Pixel (x, y) with y upwards from the bottom row; black outside the image.
CapturePixel CapturePixelAt(const CaptureImage& image, int x, int y);

// Writes the image as a PNG file; false, with a line on standard error, when
// the file cannot be written.
bool WriteCapturePng(const CaptureImage& image, const char* path);
