// The built-in cube: its construction from the model operations and its
// per-frame wobble, in which the strips follow the moving corners.
#include "sculpture/demo_cube.h"

namespace
{

const f32 HalfEdge = 50.0f;
const f32 WobbleAmplitude = 25.0f;

// Corners 0 to 3 form the top face, corner k + 4 lies straight below corner k.
const f32 CornerSigns[DemoCubeNodeCount][3] = {
    {+1, +1, +1}, {-1, +1, +1}, {-1, +1, -1}, {+1, +1, -1}, {+1, -1, +1}, {-1, -1, +1}, {-1, -1, -1}, {+1, -1, -1},
};

// Top ring, vertical edges, bottom ring; each strip is laid out from the node
// at its start corner.
const s32 StripCorners[DemoCubeStripCount][2] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5}, {2, 6}, {3, 7}, {4, 5}, {5, 6}, {6, 7}, {7, 4},
};

// Every base corner is (sx, sy, sz, 1) scaled on all four components, so w is 50.
vec4 BaseCorner(s32 k)
{
    vec4 signs = {CornerSigns[k][0], CornerSigns[k][1], CornerSigns[k][2], 1};
    return signs * HalfEdge;
}

} // namespace

void CreateDemoCube(Sculpture* sculpture, MemoryArena* permanentArena)
{
    vec4 corners[DemoCubeNodeCount];
    for (s32 k = 0; k < DemoCubeNodeCount; ++k) corners[k] = BaseCorner(k);

    sculpture->NodeCount = DemoCubeNodeCount;
    sculpture->Nodes = PushArray<LedNode>(permanentArena, DemoCubeNodeCount);
    for (s32 k = 0; k < DemoCubeNodeCount; ++k)
    {
        // Top corners start two strips each, bottom corners one.
        s32 stripsFromNode = (k < 4) ? 2 : 1;
        InitLedNode(&sculpture->Nodes[k], corners[k], stripsFromNode * DemoCubeLightsPerStrip, permanentArena);
    }

    sculpture->StripCount = DemoCubeStripCount;
    sculpture->Strips = PushArray<LedStrip>(permanentArena, DemoCubeStripCount);
    for (s32 j = 0; j < DemoCubeStripCount; ++j)
    {
        InitLedStrip(&sculpture->Strips[j], corners[StripCorners[j][0]], corners[StripCorners[j][1]],
                     DemoCubeLightsPerStrip, permanentArena);
    }

    sculpture->LightCount = DemoCubeLightCount;
    sculpture->Lights = PushArray<Led>(permanentArena, DemoCubeLightCount);
    s32 index = 0;
    for (s32 j = 0; j < DemoCubeStripCount; ++j)
    {
        LedNode* node = &sculpture->Nodes[StripCorners[j][0]];
        index = LayOutLedStrip(&sculpture->Strips[j], node, sculpture, index);
    }
}

void AnimateDemoCube(Sculpture* sculpture, f64 t)
{
    f32 s = (f32)sin(t);
    f32 c = (f32)cos(t);
    const vec4 offsets[DemoCubeNodeCount] = {
        {s, c, 0, 0}, {c, s, 0, 0}, {0, c, 0, 0}, {c, 0, s, 0}, {s, c, 0, 0}, {s, s, 0, 0}, {c, 0, c, 0}, {c, 0, s, 0},
    };
    vec4 moved[DemoCubeNodeCount];
    for (s32 k = 0; k < DemoCubeNodeCount; ++k) moved[k] = BaseCorner(k) + offsets[k] * WobbleAmplitude;

    for (s32 j = 0; j < DemoCubeStripCount; ++j)
        SetLedStripEndpoints(&sculpture->Strips[j], moved[StripCorners[j][0]], moved[StripCorners[j][1]]);
    PlaceLightsAlongStrips(sculpture);
}
