// The built-in sculpture: the edges of a cube, 8 nodes, 12 strips of 5
// lights, whose corners wobble with the running time.
#pragma once

#include "sculpture/sculpture.h"

enum
{
    DemoCubeNodeCount = 8,
    DemoCubeStripCount = 12,
    DemoCubeLightsPerStrip = 5,
    DemoCubeLightCount = 60
};

void CreateDemoCube(Sculpture* sculpture, MemoryArena* permanentArena);
// t is the running time in seconds, a double so that the wobble keeps its
// pace after days of running; only the sines are taken from it.
void AnimateDemoCube(Sculpture* sculpture, f64 t);
