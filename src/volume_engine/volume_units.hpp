#pragma once
// What the units present in a grid decide together, for every engine.
#include "volume/volume_grid.hpp"
#include "volume_engine/absorber_model.hpp"
#include "volume_engine/dispersion_models.hpp"
#include "volume_engine/injection_model.hpp"

namespace pelk {

// Whether a component may keep one part where its two parts share their coefficients (outside
// the split absorber): no unit present keeps them apart. The GL kernels ask the same of their
// registers (mergesParts in shaders/volume_update.glsl).
inline bool volumeGridMergesParts(const VolumeGrid& grid) {
  return !volumeDispersionPresent(grid) && !injectionModelPresent(grid) &&
         !adiabaticAbsorberPresent(grid) && grid.tensors.empty() && grid.local.empty();
}

}  // namespace pelk
