#pragma once
// The current sources of the CPU engine: each source's weights on the cells of its support box,
// computed as the kernels compute them; the step adds their currents to the electric half.
#include <array>
#include <cstdint>
#include <vector>

#include "volume/volume_grid.hpp"

namespace pelk {

struct VolumeCpuSource {
  std::array<int32_t, 3> low{};
  std::array<int32_t, 3> high{};  // inclusive
  std::array<std::vector<float>, 3> weight;  // per component, x fastest over the box
};

std::vector<VolumeCpuSource> makeVolumeCpuSources(const VolumeGrid& grid);

}  // namespace pelk
