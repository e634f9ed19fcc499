#pragma once
#include <array>

#include "volume/volume_grid.hpp"

namespace pelk {

// The kernels' form of one current source, four registers of four floats: the nearest cell (or
// the finite box's low corner) with the profile flag, the fractional offset (or the box's high
// corner), spacing / width per axis, and the step's current vector (written each step).
struct VolumeSourceRecord {
  std::array<std::array<float, 4>, 4> registers{};
};
static_assert(sizeof(VolumeSourceRecord) == 64);

VolumeSourceRecord volumeSourceRecord(const VolumeGrid& grid, const VolumeSource& source);

}  // namespace pelk
