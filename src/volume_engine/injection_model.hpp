#pragma once
// The plane-wave injection, one unit across the three engines: its grid data
// (VolumeInjectionData, a base of the grid), the waves in the kernels' precision
// (volume_injection.hpp), the CPU engine's table and row step (cpu_injection.cpp), the reference
// step (reference_injection.cpp) and the GL kernels' include. Every engine adds, to the
// difference of a part across the total-field surface, the incident field of the neighbour on
// the other side, in both halves.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "volume/volume_grid.hpp"
#include "volume/volume_incident_waves.hpp"
#include "volume_engine/reference_step.hpp"
#include "volume_engine/volume_injection.hpp"

namespace pelk {

// Whether the grid has incident waves.
inline bool injectionModelPresent(const VolumeGrid& grid) { return grid.illuminationEnabled; }

// The GL kernels' injection terms (shaders/), included by both halves of the plane-wave kernels.
constexpr std::string_view kInjectionKernelInclude = "volume_injection.glsl";

// CPU engine: the incident waves as the kernels' constant registers hold them, and, when the
// waves share one ramp, a table of each row's injection terms, so that a step needs no wave
// evaluations.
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
struct VolumeCpuScratch;
// The waves of the grid and, when they share one ramp, their table, made on the engine's pool
// for its size and spacing.
void buildVolumeCpuInjection(VolumeCpuEngine& engine, const VolumeGrid& grid);

// Cells [begin, end) of a row; empty where the row is clear of something.
struct CellRange {
  int32_t begin = 0;
  int32_t end = 0;
};

// The step: the corrections of one half on a row into the scratch's correction buffers, before
// the curl update, and their removal once the row is done.
struct RowInjection {
  std::array<bool, 3> corrected{};
  std::array<CellRange, 2> ranges{};
};
RowInjection injectRow(const VolumeCpuEngine& engine, const WaveTimeFactors& time, bool electric,
                       int32_t j, int32_t k, VolumeCpuScratch& scratch);
void clearInjectedRow(const VolumeCpuEngine& engine, bool electric, size_t row,
                      const RowInjection& injected, VolumeCpuScratch& scratch);

// Reference step: difference d of a part with the incident field across the total-field surface
// at `time`.
float referenceInjection(const VolumeGrid& grid, const ReferenceCell& q, bool electric, int c,
                         int u, int w, double time, float d);

}  // namespace pelk
