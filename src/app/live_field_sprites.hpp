#pragma once
// The sprites of the live local field in the 3D scene, as the display settings ask for them.
#include <cstdint>

namespace pelk {

struct VolumeStepper;
struct VolumeFieldDisplay;

// Sprites per axis for the visual detail 0 (low), 1 (medium) or 2 (high).
int32_t liveFieldSprites(int32_t detail);

// Colours the scene's sprites from the CPU engine's field before a batch takes the field over;
// nothing on the GL engine, which samples its own textures.
void prepareLiveFieldSprites(VolumeStepper& stepper, const VolumeFieldDisplay& display);

}  // namespace pelk
