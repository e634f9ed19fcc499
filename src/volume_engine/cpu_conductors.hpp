#pragma once
// The perfectly conducting edges of the CPU engine: per row the cells with any, which hold zero
// after every electric half, and so does the dispersion models' state on them.
#include <cstdint>
#include <vector>

#include "volume/volume_grid.hpp"

namespace pelk {

struct VolumeCpuConductor {
  int32_t x = 0;
  uint32_t mask = 0;
};

struct VolumeCpuConductors {
  std::vector<VolumeCpuConductor> cells;
  std::vector<uint32_t> rowCells;  // cells of row r: rowCells[r] .. rowCells[r + 1]
};

VolumeCpuConductors makeVolumeCpuConductors(const VolumeGrid& grid);

}  // namespace pelk
