// The lights' colours as DMX512 slots: three slots a light (red, green, blue)
// in the order the sculpture holds its lights, 170 lights to a universe, and
// no light split between two universes.
#pragma once

#include "sculpture/sculpture.h"

enum
{
    SlotsPerLight = 3,
    DmxSlotCapacity = 512,                                    // slots of one DMX512 universe
    LightsPerUniverse = DmxSlotCapacity / SlotsPerLight,      // 170: 510 slots, two left unused
    UniverseSlotCapacity = LightsPerUniverse * SlotsPerLight, // 510
};

// round(clamp(channel, 0, 1) * 255), exactly, halves rounding up: the value a
// correct OpenGL driver writes for that colour (within one), so that the slot
// and a pixel of the preview agree within one. A channel that is not a number
// gives 0.
inline u8 SlotFromChannel(f32 channel)
{
    // In double precision the product of a float and 255, plus one half, is
    // exact, so truncation rounds the true product and never a rounded one.
    // Clamping that sum to 0..255 is clamping the channel to 0..1 first (and
    // measures a tenth faster); a NaN fails the first test and ends at 0.
    f64 half = (f64)channel * 255.0 + 0.5;
    half = half > 0.0 ? half : 0.0;
    half = half < 255.0 ? half : 255.0;
    return (u8)(s32)half;
}

// Where a light goes out: its universe, counted from the first (0), and the
// DMX channel of its red slot (1 to 508); green and blue follow it.
struct LightSlotPlace
{
    s32 Universe;
    s32 Channel;
};

inline LightSlotPlace PlaceOfLight(s32 light)
{
    return {light / LightsPerUniverse, (light % LightsPerUniverse) * SlotsPerLight + 1};
}

// Universes that `lightCount` lights fill; 0 for none.
s32 UniverseCountForLights(s32 lightCount);
// Lights of universe `universe` (0 is the first): 170, fewer in the last.
s32 LightsInUniverse(s32 lightCount, s32 universe);
// Writes the slots of universe `universe` into `slots` (room for 510) and
// returns how many: three for each of its lights.
s32 PackUniverseSlots(const Led* lights, s32 lightCount, s32 universe, u8* slots);
