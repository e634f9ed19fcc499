#pragma once
// The sprites of the live local field in the 3D scene, as the display settings ask for them.
#include <cstdint>

namespace pelk {

struct VolumeStepper;
struct VolumeFieldDisplay;
struct LiveSpriteRequest;

// Sprites per axis for the visual detail 0 (low), 1 (medium) or 2 (high).
int32_t liveFieldSprites(int32_t detail);

// Colours the scene's sprites from the CPU engine's field before a batch takes the field over;
// nothing on the GL engine, which samples its own textures.
void prepareLiveFieldSprites(VolumeStepper& stepper, const VolumeFieldDisplay& display);
// The sprites a batch's round colours for the display; none unless `drawn` (a scene draws them).
LiveSpriteRequest liveSpriteRequest(const VolumeFieldDisplay& display, bool drawn);

}  // namespace pelk
