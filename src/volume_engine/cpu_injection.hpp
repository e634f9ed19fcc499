#pragma once
// The plane-wave injection of the CPU engine: the incident waves as the kernels' constant
// registers hold them, and, when the waves share one ramp, a table of each row's injection
// terms, so that a step needs no wave evaluations. The step adds the corrections of the
// differences that cross the total-field surface to the curl update of both halves.
#include <array>
#include <cstdint>
#include <vector>

#include "volume/volume_grid.hpp"
#include "volume_engine/volume_injection.hpp"

namespace pelk {

// Per half step (0 magnetic, 1 electric) and row: at time factors (t0, t1) the correction at cell
// i of buffer `slot` is t0 a + t1 b.
struct VolumeCpuInjectionTerm {
  int32_t i = 0;
  uint32_t slot = 0;  // component x 2 + part
  float a = 0.0f;
  float b = 0.0f;
};
struct VolumeCpuInjectionTable {
  bool present = false;
  std::array<std::vector<std::vector<VolumeCpuInjectionTerm>>, 2> rows;
  std::array<std::vector<uint8_t>, 2> corrected;  // per row, a bit per corrected component
};

struct VolumeCpuInjection {
  VolumeInjection waves;
  VolumeCpuInjectionTable table;
};

struct VolumeCpuEngine;
// The waves of the grid and, when they share one ramp, their table, made on the engine's pool
// for its size and spacing.
void buildVolumeCpuInjection(VolumeCpuEngine& engine, const VolumeGrid& grid);

}  // namespace pelk
