/*
 * Turns the display settings into sprite lattices, with one size table for both the sprites
 * coloured before a batch and those its rounds colour.
 */
#include "app/live_field_sprites.hpp"

#include "app/live_field_batch.hpp"
#include "app/workspace_state.hpp"
#include "solver/volume_stepper.hpp"

namespace pelk {

// Values other than 0 and 1, negative ones included, give 48.
int32_t liveFieldSprites(int32_t detail) {
  if (detail == 0) return 24;
  if (detail == 1) return 32;
  return 48;
}

void prepareLiveFieldSprites(VolumeStepper& stepper, const VolumeFieldDisplay& display) {
  stepper.prepareCpuSprites(display.intensity, display.component,
                            liveFieldSprites(display.quality));
}

LiveSpriteRequest liveSpriteRequest(const VolumeFieldDisplay& display, bool drawn) {
  return {drawn, display.intensity, display.component, liveFieldSprites(display.quality)};
}

}  // namespace pelk
