#pragma once
// The Debye poles of the CPU engine: per material the drive of each pole's susceptibility, and
// the polarization of every pole on every edge. The electric field of a dispersive grid keeps one
// part: its curl update goes to row buffers, and the pole update makes the field of them.
#include <array>
#include <cstdint>
#include <vector>

#include "volume/volume_grid.hpp"
#include "volume_engine/cpu_field.hpp"

namespace pelk {

// The pole coefficients of one material, per component.
struct VolumeCpuPoleTerms {
  std::array<float, 3> weight{};  // epsilon + sigma dt / (2 epsilon0)
  std::array<std::array<float, 3>, kMaxVolumePoles> drive{};  // Debye beta per pole
  std::array<float, 3> sumDrive{};
  std::array<bool, 3> dispersive{};  // a pole drives the component: its polarizations move
};

struct VolumeCpuPoles {
  uint32_t count = 0;  // 0 in a tensor grid, whose tensor solve keeps its own poles
  std::array<float, kMaxVolumePoles> kappa{};
  std::vector<VolumeFloats> polarization;  // pole x 3 + component
};

VolumeCpuPoleTerms volumeCpuPoleTerms(const VolumeGrid& grid, const VolumeCellMaterial& cell);
VolumeCpuPoles makeVolumeCpuPoles(const VolumeGrid& grid);
// Zero polarizations for `cells` cells.
void clearVolumeCpuPoles(VolumeCpuPoles& poles, size_t cells);

}  // namespace pelk
