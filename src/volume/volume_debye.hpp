#pragma once
// The Debye poles' data in the volume grid: the relaxation times the cells share and, where the
// cells have susceptibility tensors, one list per pole.
#include <array>
#include <cstdint>
#include <vector>

#include "volume/cell_tensor.hpp"

namespace pelk {

constexpr uint32_t kMaxVolumePoles = 8;

struct VolumeDebyeData {
  uint32_t poles = 0;
  std::array<float, kMaxVolumePoles> tau{};  // ns
  std::array<std::vector<CellTensor>, kMaxVolumePoles> debye;  // each empty or one per cell
};

}  // namespace pelk
