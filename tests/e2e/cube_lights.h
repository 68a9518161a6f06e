// The demo cube's sixty lights as a screenshot shows them: where the cube's
// animation puts each light at a running time t, which t explains a picture
// (every light square that nothing covers shows a light's colour at its
// centre), and the colour each light shows there. Lights are numbered as the
// sculpture holds them: strip by strip, five to a strip from its start
// corner, so light k's slots on the wire are 3k, 3k + 1, 3k + 2.
#pragma once

#include "tests/e2e/e2e_support.h"

enum
{
    CubeLightCount = 60
};

struct CubeLightPosition
{
    float X, Y, Z;
};

// The lights at running time t (seconds), as the cube's corners wobble.
void CubeLightsAt(float t, CubeLightPosition lights[CubeLightCount]);

struct CubeLightView
{
    bool Seen;  // its square's centre is in the 3-D view and nothing drawn later covers it
    float X, Y; // the centre on screen, program coordinates
    CapturePixel Color;
};

struct CubeLightsView
{
    float Time;    // the running time, modulo 2 pi, that puts the lights where the picture shows them
    int SeenCount; // lights whose centre can be read
    int LitCount;  // of those, how many show a light's colour (red, blue or white) there
    CubeLightView Lights[CubeLightCount];
};

// Finds the running time that explains `image`, taken with the camera at
// `eye`, and reads each light's colour. `view` is the 3-D part of the window
// (above the panels, below the status lines). True when every light that
// can be read shows a light's colour at the time found.
bool ReadCubeLights(const CaptureImage& image, const float eye[3], E2eRect view, CubeLightsView* lights);
