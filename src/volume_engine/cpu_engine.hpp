#pragma once
// The local volume's CPU engine: the arithmetic of the update kernels, laid out for a CPU. Each
// field component is kept as its total and, where the split absorber or a material keeps them
// apart, its two parts; the cells of a grid that merges its parts keep the total only outside the
// split absorber, and the electric field of a dispersive grid has one part only. Rows run as contiguous
// loops along x, one loop per material run, absorber slab and kind of cell, on the worker pool;
// grids beyond the cache advance several steps per sweep.
//
// One unit per physical feature holds its coefficients (set up once per build) and its step on a
// row of cells: the materials (cpu_materials), the absorbers (absorber_model.hpp), the plane-wave
// injection (injection_model.hpp), the current sources (cpu_currents), the dispersion models
// (dispersion_models.hpp), the conductors (cpu_conductors), the tensor solve (cpu_tensor) and its
// local poles (cpu_local_poles). cpu_step.cpp runs them in the leapfrog's order.
#include <array>
#include <cstdint>
#include <stop_token>
#include <vector>

#include "volume/volume_grid.hpp"
#include "volume/volume_value.hpp"
#include "volume_engine/absorber_model.hpp"
#include "volume_engine/cpu_conductors.hpp"
#include "volume_engine/cpu_currents.hpp"
#include "volume_engine/cpu_field.hpp"
#include "volume_engine/cpu_materials.hpp"
#include "volume_engine/dispersion_models.hpp"
#include "volume_engine/injection_model.hpp"
#include "volume_engine/cpu_tensor.hpp"

namespace pelk {

struct WorkerPool;

// Each dispersion model's state in the engine, reached as dispersion.of<Model>(). A model's CPU
// part (Model::Cpu, see DebyeModel::Cpu) names its State and material Terms, whether it keeps the
// electric field in one part, its material key words, and how its state is made, cleared,
// counted and zeroed on a conducting edge, and its row step.
template <typename Model>
using VolumeCpuModelState = typename Model::Cpu::State;
using VolumeCpuDispersion = DispersionModelParts<VolumeCpuModelState, VolumeDispersionModels>;

struct VolumeCpuEngine {
  std::array<int32_t, 3> size{0, 0, 0};
  std::array<bool, 3> periodic{};
  std::array<float, 3> spacing{};
  float dt = 0.0f;
  float cdt = 0.0f;
  bool merge = false;           // outside the split absorber a component keeps one part
  bool singleElectric = false;  // a dispersion model keeps the electric field in part A only
  VolumeCpuField electric;
  VolumeCpuField magnetic;
  VolumeCpuMaterials materials;
  VolumeCpuAbsorber absorber;
  VolumeCpuInjection injection;
  std::vector<VolumeCpuSource> sources;
  VolumeCpuDispersion dispersion;
  VolumeCpuConductors conductors;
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
// Advances `count` steps from step `first` (cpu_step.cpp).
void stepVolumeCpuEngine(VolumeCpuEngine& engine, const VolumeGrid& grid, uint64_t first,
                         uint32_t count);
// The state in the kernels' layout, one value per cell.
std::vector<VolumeValue> readVolumeCpuEngine(const VolumeCpuEngine& engine);
// Restarts from `state` (one value per cell) and, when given, the absorber's recursion values
// (four vectors per cell as the state: electric parts A, B, magnetic parts A, B); the dispersion
// models' state starts at zero. Where the engine keeps one part (a merging grid outside the split
// absorber, the electric field of a dispersive grid), the two given parts are summed into it.
void loadVolumeCpuEngine(VolumeCpuEngine& engine, const std::vector<VolumeValue>& state,
                         const std::vector<VolumeValue>* cpmlState);
// Host bytes of the engine's arrays for `grid`, before building it.
uint64_t volumeCpuEngineBytes(const VolumeGrid& grid);

// What the field drawing shows of a cell: its edges' relative permittivity and its
// perfect-conductor mask.
struct VolumeCellAppearance {
  std::array<float, 3> epsilon{1.0f, 1.0f, 1.0f};
  uint32_t conductor = 0;
};
// Cell `index` (x fastest) as its grid's cell record had it, read from the material runs and the
// conductors, so that the engine needs no cell records once built.
VolumeCellAppearance volumeCpuCellAppearance(const VolumeCpuEngine& engine, size_t index);

}  // namespace pelk
