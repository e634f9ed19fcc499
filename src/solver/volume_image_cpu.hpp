#pragma once
// The standalone field image drawn on the processor: the CPU engine holds its field in memory,
// and on a software GL device drawing the sprites costs far more than computing them.
#include <array>
#include <cstdint>
#include <vector>

#include "solver/volume_view.hpp"
#include "volume/volume_grid.hpp"

namespace pelk {

struct WorkerPool;
struct VolumeCpuEngine;

// The field the image reads: the electric field per component in cell order and the materials.
struct VolumeImageField {
  std::array<int32_t, 3> size{};
  std::array<const float*, 3> electric{};
  const VolumeCpuEngine* materials = nullptr;  // its material runs and conductors
};

// The standalone image of the sprite drawing (shaders/volume_sprites.glsl) under the constants
// `c`, without a shown incident wave: the field sprites in lattice order, then the material
// sprites, each blended over the background into 8-bit colour. `rgba` becomes width x height
// pixels, rows from the top, each R, G, B, 255. Rows are shared out to the pool's threads.
void drawVolumeImageCpu(const VolumeViewConstants& c, const VolumeImageField& field, int32_t width,
                        int32_t height, std::vector<uint8_t>& rgba, WorkerPool& pool);

// One field sprite of a placed image as the processor colours it: its lattice index and its
// opacity, negative where the field is.
struct VolumeSpriteRecord {
  uint32_t index = 0;
  float opacity = 0.0f;
};
static_assert(sizeof(VolumeSpriteRecord) == 8);

// The field sprites of the lattice under the constants `c` (lattice, crop, colour scale,
// component) that the drawing shows, in lattice order: the ones of zero opacity leave every
// pixel as it is and are left out. The camera does not enter; the pool colours them.
void colourVolumeSprites(const VolumeViewConstants& c, const VolumeImageField& field,
                         std::vector<VolumeSpriteRecord>& sprites, WorkerPool& pool);

}  // namespace pelk
