// Captured images: allocation, bottom-up pixel access, PNG output.
#include "tools/capture/capture_image.h"

#include <stb_image_write.h>
#include <stdio.h>
#include <stdlib.h>

// Holds the pixel buffer of a captured image and bridges two row orders: the bytes stay top-down,
// as the PNG writer takes them, while single pixels are looked up from the bottom row.
bool AllocateCaptureImage(CaptureImage* image, int width, int height)
{
    // Releases an earlier buffer, so the image passed in must be zeroed or already allocated, not
    // uninitialized.
    FreeCaptureImage(image);
    if (width <= 0 || height <= 0) return false;
    image->Rgba = (uint8_t*)calloc((size_t)width * (size_t)height, 4);
    if (!image->Rgba) return false;
    image->Width = width;
    image->Height = height;
    return true;
}

void FreeCaptureImage(CaptureImage* image)
{
    free(image->Rgba);
    *image = CaptureImage{};
}

CapturePixel CapturePixelAt(const CaptureImage& image, int x, int y)
{
    if (!image.Rgba || x < 0 || y < 0 || x >= image.Width || y >= image.Height) return CapturePixel{0, 0, 0};
    // With Height 768, y = 0 reads stored row 767 and y = 767 reads row 0.
    const uint8_t* p = image.Rgba + ((size_t)(image.Height - 1 - y) * (size_t)image.Width + (size_t)x) * 4;
    return CapturePixel{p[0], p[1], p[2]};
}

bool WriteCapturePng(const CaptureImage& image, const char* path)
{
    if (!image.Rgba || !stbi_write_png(path, image.Width, image.Height, 4, image.Rgba, image.Width * 4))
    {
        fprintf(stderr, "lumarind-capture: cannot write %s\n", path);
        return false;
    }
    return true;
}
