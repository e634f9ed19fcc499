#pragma once
#include <vector>

#include "volume/volume_grid.hpp"

namespace pelk {

// How finely a built grid samples its shortest wavelength.
struct VolumeWavelengthAssessment {
  double cellsPerWavelength = 0.0;  // at the largest spacing
  double maxIndexFrequency = 0.0;   // GHz, the largest refractive index times carrier
  bool perCell = false;             // false: the conservative global bound was used
};

// The index of every cell at every carrier (GHz), taking the largest. Falls back to
// volumeWavelengthBound where a tensor grid holds scalar losses without their tensor lists.
// Throws std::invalid_argument (the grid's own check: std::runtime_error).
VolumeWavelengthAssessment assessVolumeWavelength(const VolumeGrid& grid,
                                                  const std::vector<double>& carriersGHz);

// The same from the largest permittivity, conductivity and susceptibilities anywhere in the
// grid, combined as if they met in one cell.
VolumeWavelengthAssessment volumeWavelengthBound(const VolumeGrid& grid,
                                                 const std::vector<double>& carriersGHz);

}  // namespace pelk
