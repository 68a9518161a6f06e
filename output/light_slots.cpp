// The lights' colours as DMX512 slots.
#include "output/light_slots.h"

// Splits the lights into universes of 170 and writes one universe's colours as slot bytes; the
// universe count rounds up, so 171 lights need 2.
s32 UniverseCountForLights(s32 lightCount)
{
    if (lightCount <= 0) return 0;
    return (lightCount + LightsPerUniverse - 1) / LightsPerUniverse;
}

s32 LightsInUniverse(s32 lightCount, s32 universe)
{
    s32 first = universe * LightsPerUniverse;
    // A universe past the last holds no lights, so packing it writes nothing and returns 0.
    if (universe < 0 || first >= lightCount) return 0;
    // With 400 lights, universe 2 starts at light 340 and holds 60, which pack into 180 slots.
    s32 left = lightCount - first;
    return left < LightsPerUniverse ? left : LightsPerUniverse;
}

s32 PackUniverseSlots(const Led* lights, s32 lightCount, s32 universe, u8* slots)
{
    s32 count = LightsInUniverse(lightCount, universe);
    const Led* light = lights + (size_t)universe * LightsPerUniverse;
    for (s32 i = 0; i < count; i += 1)
    {
        vec4 color = light[i].Color;
        slots[3 * i + 0] = SlotFromChannel(color.x);
        slots[3 * i + 1] = SlotFromChannel(color.y);
        slots[3 * i + 2] = SlotFromChannel(color.z);
    }
    return count * SlotsPerLight;
}
