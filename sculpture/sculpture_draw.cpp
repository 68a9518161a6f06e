// Draws nodes as yellow squares and lights as squares of their colour, 2 by 2
// world units parallel to the x-y plane. Later squares cover earlier ones.
#include "sculpture/sculpture_draw.h"

#include "render/gl.h"
#include "render/render.h"

static void DrawSquareAt(vec4 position)
{
    DrawQuad3D(position.x - 1.0f, position.y - 1.0f, position.x + 1.0f, position.y + 1.0f, position.z, 0.0f, 0.0f, 1.0f,
               1.0f);
}

void DrawSculpture(const Sculpture* sculpture)
{
    glDisable(GL_TEXTURE_2D);
    for (s32 nodeIndex = 0; nodeIndex < sculpture->NodeCount; ++nodeIndex)
    {
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
        DrawSquareAt(sculpture->Nodes[nodeIndex].Position);
    }
    for (s32 lightIndex = 0; lightIndex < sculpture->LightCount; ++lightIndex)
    {
        const Led& light = sculpture->Lights[lightIndex];
        glColor4f(light.Color.x, light.Color.y, light.Color.z, light.Color.w);
        DrawSquareAt(light.Position);
    }
    // The text drawing that follows relies on texturing being on.
    glEnable(GL_TEXTURE_2D);
}
