#pragma once
// The local volume's CPU engine: the arithmetic of the update kernels, laid out for a CPU. Each
// field component is kept as its total (what the other field differences) and, where the split
// absorber or a material keeps them apart, its two parts; interior vacuum cells of a grid that
// merges its parts keep the total only, and the electric field of a dispersive grid has one part
// only. Rows run as contiguous loops along x, one loop per material run, absorber slab and kind
// of cell, on the worker pool; grids beyond the cache advance several steps per sweep.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stop_token>
#include <vector>

#include "solver/volume_cpu_tensor.hpp"
#include "solver/volume_injection.hpp"
#include "volume/volume_grid.hpp"
#include "volume/volume_value.hpp"

namespace pelk {

struct WorkerPool;

// Zeroed floats from calloc: the pages of a large array cost nothing until they are written. A
// guard of zeros on either side keeps the neighbour pointers of the first and last rows inside
// the allocation.
constexpr size_t kVolumeFloatGuard = 16;
struct VolumeFloats {
  struct Free {
    void operator()(float* p) const { std::free(p); }
  };
  std::unique_ptr<float[], Free> values;
  size_t count = 0;

  explicit operator bool() const { return bool(values); }
  float* data() const { return values ? values.get() + kVolumeFloatGuard : nullptr; }
};
VolumeFloats zeroVolumeFloats(size_t count);

// One field: per component the total and the two parts.
struct VolumeCpuField {
  std::array<VolumeFloats, 3> total;
  std::array<VolumeFloats, 3> partA;
  std::array<VolumeFloats, 3> partB;
};

// The update coefficients shared by every cell of one material.
struct VolumeCpuMaterial {
  std::array<float, 3> epsilon{};
  std::array<float, 3> lossRate{};  // sigma / (epsilon0 epsilon), 1/ns
  std::array<float, 3> weight{};    // epsilon + sigma dt / (2 epsilon0)
  std::array<std::array<float, 3>, kMaxVolumePoles> drive{};  // Debye beta per pole
  std::array<float, 3> sumDrive{};
  std::array<bool, 3> dispersive{};  // a pole drives the component: its polarizations move
  bool vacuum = false;
};

// Cells [begin, end) of one row with one material.
struct VolumeCpuRun {
  int32_t begin = 0;
  int32_t end = 0;
  uint32_t material = 0;
};

// A cell of a row with perfectly conducting edges.
struct VolumeCpuConductor {
  int32_t x = 0;
  uint32_t mask = 0;
};

// The absorber values along one axis at the integer (0) and half (1) positions, as the kernels
// compute them.
struct VolumeCpuAxis {
  std::array<std::vector<float>, 2> grade;      // split absorber rate, 1/ns
  std::array<std::vector<float>, 2> cpmlA, cpmlB, cpmlInverseKappa;
  std::array<std::vector<float>, 2> adiabatic;  // 1/ns
  std::array<std::vector<uint8_t>, 2> absorbing;  // the CPML or the split absorber acts here
  // Where `absorbing` is 0: one interval between the two slabs (the whole axis without them).
  std::array<std::array<int32_t, 2>, 2> interior{};
};

// One current source: its kernel record and its weights on the cells of its support box.
struct VolumeCpuSource {
  std::array<int32_t, 3> low{};
  std::array<int32_t, 3> high{};  // inclusive
  std::array<std::vector<float>, 3> weight;  // per component, x fastest over the box
};

// The injection terms of a grid whose waves all share one ramp, per half step (0 magnetic, 1
// electric) and row: at time factors (t0, t1) the correction at cell i of buffer `slot` is
// t0 a + t1 b, so a step needs no wave evaluations.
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

struct VolumeCpuEngine {
  std::array<int32_t, 3> size{0, 0, 0};
  std::array<bool, 3> periodic{};
  std::array<float, 3> spacing{};
  float dt = 0.0f;
  float cdt = 0.0f;
  bool merge = false;         // interior vacuum keeps one part
  bool singleElectric = false;  // Debye grid: the electric field has part A only
  bool cpml = false;
  bool adiabatic = false;
  VolumeInjection injection;
  VolumeCpuInjectionTable injectionTable;
  uint32_t poles = 0;
  std::array<float, kMaxVolumePoles> kappa{};
  VolumeCpuField electric;
  VolumeCpuField magnetic;
  std::array<VolumeFloats, 6> electricPsi;  // component x 2 + part
  std::array<VolumeFloats, 6> magneticPsi;
  std::vector<VolumeFloats> polarization;   // pole x 3 + component
  std::vector<VolumeCpuMaterial> materials;
  std::vector<VolumeCpuRun> runs;
  std::vector<uint32_t> rowRuns;  // runs of row r: rowRuns[r] .. rowRuns[r + 1]
  std::vector<VolumeCpuConductor> conductors;
  std::vector<uint32_t> rowConductors;
  std::array<VolumeCpuAxis, 3> axes;
  std::vector<VolumeCpuSource> sources;
  VolumeCpuTensor tensor;  // the semi-implicit update of a grid with material tensors
  WorkerPool* pool = nullptr;

  size_t cells() const { return size_t(size[0]) * size_t(size[1]) * size_t(size[2]); }
};

// Builds the engine for a validated grid; the field starts at zero. Throws the tensor solve's
// refusals; a stop request ends it between its stages with std::runtime_error.
VolumeCpuEngine makeVolumeCpuEngine(const VolumeGrid& grid, WorkerPool* pool,
                                    const std::stop_token& stop = {});
// Back to a zero field.
void clearVolumeCpuEngine(VolumeCpuEngine& engine);
// Advances `count` steps from step `first`.
void stepVolumeCpuEngine(VolumeCpuEngine& engine, const VolumeGrid& grid, uint64_t first,
                         uint32_t count);
// The state in the kernels' layout, one value per cell.
std::vector<VolumeValue> readVolumeCpuEngine(const VolumeCpuEngine& engine);
// Restarts from `state` (one value per cell) and, when given, the absorber's recursion values
// (four vectors per cell as the state: electric parts A, B, magnetic parts A, B); the poles start
// at zero. Where the engine keeps one part (interior vacuum of a merging grid, the electric
// field of a dispersive grid), the two given parts are summed into it.
void loadVolumeCpuEngine(VolumeCpuEngine& engine, const std::vector<VolumeValue>& state,
                         const std::vector<VolumeValue>* cpmlState);
// Host bytes of the engine's arrays for `grid`, before building it.
uint64_t volumeCpuEngineBytes(const VolumeGrid& grid);

}  // namespace pelk
