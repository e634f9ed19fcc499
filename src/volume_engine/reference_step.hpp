#pragma once
// The reference time step of the local volume on the CPU: one cell at a time, in the order the
// physics is written, on the solvers' readback layout. Every engine is tested against it and the
// upgrade checks compare it with the GPU solver's steps.
#include <array>
#include <cstdint>
#include <vector>

#include "volume/volume_grid.hpp"
#include "volume/volume_value.hpp"
#include "volume_engine/dispersion_models.hpp"

namespace pelk {

// A cell's coordinates, x first.
using ReferenceCell = std::array<int32_t, 3>;

// The convolutional absorber's recursion values of one cell, per field and part (x, y, z).
struct VolumeCpmlMemory {
  std::array<float, 3> electric1{};
  std::array<float, 3> electric2{};
  std::array<float, 3> magnetic1{};
  std::array<float, 3> magnetic2{};
};
static_assert(sizeof(VolumeCpmlMemory) == 12 * 4);

// The memory of each dispersion model (its record is a base, reached by the model),
// and the polarization of every local relaxation term at each corner of its cell, in the order
// of the cells, corners and terms.
template <typename Model>
using ReferenceModelMemory = typename Model::Reference::Memory;
struct VolumeDebyeMemory : DispersionModelParts<ReferenceModelMemory, VolumeDispersionModels> {
  std::vector<std::array<double, 3>> localRelaxation;
};

// Advances `state` (one value per cell, electric and magnetic parts 1 and 2 as the solvers read
// them back) by time step `step`. The memories are read and updated in place; either may be null
// when the grid needs none. A failure leaves both memories as they were (an empty one may have
// been sized). Throws std::runtime_error, and the errors of the grid's validation and of the
// tensor solve.
std::vector<VolumeValue> stepVolumeCpu(const VolumeGrid& grid, const std::vector<VolumeValue>& state,
                                       uint64_t step, std::vector<VolumeCpmlMemory>* cpmlMemory,
                                       VolumeDebyeMemory* memory);

}  // namespace pelk
