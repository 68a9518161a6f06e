// Converting clock ticks to seconds with the rate read into the window record.
#include "platform/platform.h"

f32 GetSecondsElapsed(s64 start, s64 end, PlatformWindow window)
{
    // Single precision on purpose: frame times are small.
    return (f32)(end - start) / (f32)window.ClockFrequency;
}
