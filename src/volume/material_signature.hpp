#pragma once
#include <array>
#include <cstdint>

#include "volume/volume_grid.hpp"

namespace pelk {

// A SHA-256 fingerprint of everything that decides how the grid's material answers a field:
// geometry, time step, absorber, relaxation times, cell records, tensor lists and local terms;
// not its sources or incident waves. Validates the grid first; throws std::runtime_error.
std::array<uint8_t, 32> volumeMaterialSignature(const VolumeGrid& grid);

}  // namespace pelk
