#pragma once
#include "volume/volume_grid.hpp"

namespace pelk {

// In place of the incident-wave check of one wave, whose topic has not arrived yet: no wave can
// be checked, so a grid with an enabled incident wave is refused.
void validateIlluminationPending(const VolumeGrid& grid, const VolumeIllumination& wave,
                                 bool checkScatterers);

inline constexpr const char* kIlluminationMissing =
    "Incident illumination of the local volume is not available yet.";

}  // namespace pelk
