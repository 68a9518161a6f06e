// The fit of a sculpture from a file to the view: the bounding box of its
// nodes and lights, in the file's own units, centred on the origin and scaled
// by one factor so that its largest side is as long as the demo cube's edge.
// So the camera, the "Sine" plane, the light squares and the axis markers,
// all made for the cube, suit any sculpture.
#pragma once

#include "foundation/vector_math.h"

// The demo cube's edge, in world units.
static const f64 SculptureViewSide = 100.0;

// In double precision: the sides of a box of single-precision corners, and
// the factor that scales them, are always finite there.
struct SculptureBox
{
    f64 Min[3];
    f64 Max[3];
    b32 Empty;
};

struct SculptureFit
{
    f64 Centre[3];
    f64 Scale; // 1 for a box of extent 0 (one light, or every light in one place)
};

SculptureBox EmptySculptureBox();
void AddToSculptureBox(SculptureBox* box, vec3 point);
// The largest of the box's three sides; 0 for an empty box.
f64 LargestSculptureSide(const SculptureBox* box);
SculptureFit FitSculptureBox(const SculptureBox* box);
// A point of the file in world units, with w = 1.
vec4 FitSculpturePoint(const SculptureFit* fit, vec3 point);
