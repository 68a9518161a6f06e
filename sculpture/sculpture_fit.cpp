// The fit of a file's coordinates to the view.
#include "sculpture/sculpture_fit.h"

SculptureBox EmptySculptureBox()
{
    SculptureBox box = {};
    box.Empty = true;
    return box;
}

void AddToSculptureBox(SculptureBox* box, vec3 point)
{
    const f64 coordinates[3] = {point.x, point.y, point.z};
    for (s32 axis = 0; axis < 3; axis += 1)
    {
        f64 value = coordinates[axis];
        if (box->Empty || value < box->Min[axis]) box->Min[axis] = value;
        if (box->Empty || value > box->Max[axis]) box->Max[axis] = value;
    }
    box->Empty = false;
}

f64 LargestSculptureSide(const SculptureBox* box)
{
    if (box->Empty) return 0;
    f64 largest = 0;
    for (s32 axis = 0; axis < 3; axis += 1)
    {
        f64 side = box->Max[axis] - box->Min[axis];
        if (side > largest) largest = side;
    }
    return largest;
}

SculptureFit FitSculptureBox(const SculptureBox* box)
{
    SculptureFit fit = {};
    fit.Scale = 1;
    if (box->Empty) return fit;
    for (s32 axis = 0; axis < 3; axis += 1) fit.Centre[axis] = (box->Min[axis] + box->Max[axis]) / 2;
    f64 largest = LargestSculptureSide(box);
    if (largest > 0) fit.Scale = SculptureViewSide / largest;
    return fit;
}

vec4 FitSculpturePoint(const SculptureFit* fit, vec3 point)
{
    // Every result lies within half the view side of the origin, so the
    // conversion back to single precision is always defined.
    return {(f32)(((f64)point.x - fit->Centre[0]) * fit->Scale), (f32)(((f64)point.y - fit->Centre[1]) * fit->Scale),
            (f32)(((f64)point.z - fit->Centre[2]) * fit->Scale), 1.0f};
}
