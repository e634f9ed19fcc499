#pragma once
#include <cstdint>

#include "studies/surface_quadrature.hpp"
#include "volume/volume_grid.hpp"

namespace pelk {

constexpr int32_t kMaxMeasurementSurfaceInset = 32;

// The closed box, `inset` cells inside the air next to the absorber, on which the exterior field
// of a driven grid is read: sampled at least 12 times per wavelength, clear of every source's
// current and with every material cell inside it by two cells. Throws std::invalid_argument for
// an inset above 32, std::runtime_error when the grid cannot be measured this way.
VolumeSurface checkMeasurementSurface(const VolumeGrid& grid, int32_t subdivisions, int32_t inset);

}  // namespace pelk
