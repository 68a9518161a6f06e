// The demo cube's lights on screen, from the cube's own tables.
#include "tests/e2e/cube_lights.h"

#include <math.h>

// Each corner moves by 25 times its offset, a vector of s = sin t and
// c = cos t; the strips run between corners, five lights each, the first on
// the start corner and each next one a fifth further along.
enum
{
    S = 1,
    C = 2,
};
static const int CornerOffsets[8][3] = {
    {S, C, 0}, {C, S, 0}, {0, C, 0}, {C, 0, S}, {S, C, 0}, {S, S, 0}, {C, 0, C}, {C, 0, S},
};
static const int Strips[12][2] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5}, {2, 6}, {3, 7}, {4, 5}, {5, 6}, {6, 7}, {7, 4},
};

void CubeLightsAt(float t, CubeLightPosition lights[CubeLightCount])
{
    float s = (float)sin((double)t), c = (float)cos((double)t);
    float corners[8][3];
    for (int k = 0; k < 8; k += 1)
    {
        for (int axis = 0; axis < 3; axis += 1)
        {
            int offset = CornerOffsets[k][axis];
            float value = offset == S ? s : offset == C ? c : 0.0f;
            corners[k][axis] = CubeNodes[k][axis] + 25.0f * value;
        }
    }
    for (int strip = 0; strip < 12; strip += 1)
    {
        const float* start = corners[Strips[strip][0]];
        const float* end = corners[Strips[strip][1]];
        for (int i = 0; i < 5; i += 1)
        {
            float along = (float)i / 5.0f;
            CubeLightPosition* light = &lights[strip * 5 + i];
            light->X = start[0] * (1 - along) + end[0] * along;
            light->Y = start[1] * (1 - along) + end[1] * along;
            light->Z = start[2] * (1 - along) + end[2] * along;
        }
    }
}

static bool IsLightColor(CapturePixel pixel)
{
    E2eColor color = ClassifyPixel(pixel);
    return color == E2eColor_Red || color == E2eColor_Blue || color == E2eColor_White;
}

// Places the lights of time t on screen and marks the ones whose centre can
// be read: inside the view, and, when `covers` is asked for, clear of every
// square drawn after it (a light of higher index covers one of lower index).
static void PlaceLights(float t, const float eye[3], E2eRect view, int width, int height, bool covers,
                        CubeLightsView* out)
{
    CubeLightPosition positions[CubeLightCount];
    CubeLightsAt(t, positions);
    float half[CubeLightCount];
    for (int k = 0; k < CubeLightCount; k += 1)
    {
        float centre[3] = {positions[k].X, positions[k].Y, positions[k].Z};
        float side[3] = {positions[k].X + 1, positions[k].Y, positions[k].Z};
        E2eScreenPoint p = ProjectWorldPoint(eye, centre, width, height);
        E2eScreenPoint q = covers ? ProjectWorldPoint(eye, side, width, height) : p;
        out->Lights[k] = CubeLightView{};
        out->Lights[k].X = p.X;
        out->Lights[k].Y = p.Y;
        out->Lights[k].Seen =
            p.Visible && p.X > view.MinX + 3 && p.X < view.MaxX - 3 && p.Y > view.MinY + 3 && p.Y < view.MaxY - 3;
        half[k] = fabsf(q.X - p.X);
    }
    for (int k = 0; k < CubeLightCount && covers; k += 1)
    {
        for (int later = k + 1; later < CubeLightCount && out->Lights[k].Seen; later += 1)
        {
            float reach = half[later] + 1.5f;
            if (fabsf(out->Lights[later].X - out->Lights[k].X) < reach &&
                fabsf(out->Lights[later].Y - out->Lights[k].Y) < reach)
                out->Lights[k].Seen = false;
        }
    }
}

static void Score(const CaptureImage& image, CubeLightsView* view)
{
    view->SeenCount = 0;
    view->LitCount = 0;
    for (CubeLightView& light : view->Lights)
    {
        if (!light.Seen) continue;
        light.Color = CapturePixelAt(image, (int)floorf(light.X), (int)floorf(light.Y));
        // The projected marker of node 0 is drawn over the lights.
        bool cyan = light.Color.r < 3 && light.Color.g > 252 && light.Color.b > 252;
        if (cyan)
        {
            light.Seen = false;
            continue;
        }
        view->SeenCount += 1;
        view->LitCount += IsLightColor(light.Color);
    }
}

// Lights that show a light's colour count for a time, lights that show none
// against it: a time that explains the picture has none of those.
static int Fit(const CubeLightsView& view) { return view.LitCount - 4 * (view.SeenCount - view.LitCount); }

bool ReadCubeLights(const CaptureImage& image, const float eye[3], E2eRect view, CubeLightsView* lights)
{
    // Every path repeats each 2 pi seconds. A coarse pass finds the best
    // time (a light covered by a later one still shows a light's colour, so
    // it leaves the covers out); a fine pass around it takes the middle of
    // the times that fit as well, so that the centres sit well inside their
    // squares.
    const float period = 6.2831853f;
    CubeLightsView candidate;
    float best = 0;
    int bestFit = -(1 << 30);
    for (float t = 0; t < period; t += 0.004f)
    {
        PlaceLights(t, eye, view, image.Width, image.Height, false, &candidate);
        Score(image, &candidate);
        if (Fit(candidate) > bestFit) bestFit = Fit(candidate), best = t;
    }
    enum
    {
        FineSteps = 81
    };
    int fits[FineSteps];
    int fineBest = -(1 << 30);
    for (int i = 0; i < FineSteps; i += 1)
    {
        PlaceLights(best + 0.0005f * (float)(i - FineSteps / 2), eye, view, image.Width, image.Height, true,
                    &candidate);
        Score(image, &candidate);
        fits[i] = Fit(candidate);
        if (fits[i] > fineBest) fineBest = fits[i];
    }
    int first = 0, last = 0;
    while (fits[first] < fineBest) first += 1;
    for (int i = first; i < FineSteps && fits[i] == fineBest; i += 1) last = i;
    float centre = (float)(first + last) / 2 - FineSteps / 2;
    lights->Time = best + 0.0005f * centre;
    PlaceLights(lights->Time, eye, view, image.Width, image.Height, true, lights);
    Score(image, lights);
    return lights->SeenCount > 0 && lights->LitCount == lights->SeenCount;
}
