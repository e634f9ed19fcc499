#pragma once
// The Debye poles, one unit across the three engines: their grid data (VolumeDebyeData, a base
// of the grid), the CPU engine's coefficients and row step (cpu_debye.cpp), the reference step
// (reference_debye.cpp) and the GL kernels' include. The electric field of a dispersive grid
// keeps one part: its curl update goes to row buffers, and the pole update makes the field of
// them. A grid with cell tensors leaves its poles to the tensor solve.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "volume/volume_debye.hpp"
#include "volume/volume_grid.hpp"
#include "volume/volume_value.hpp"
#include "volume_engine/cpu_field.hpp"

namespace pelk {

// Whether the grid's poles step apart from the tensor solve.
inline bool debyeModelPresent(const VolumeGrid& grid) {
  return grid.poles > 0 && grid.tensors.empty();
}

// The GL kernels' pole update (shaders/), included by the electric half.
constexpr std::string_view kDebyeKernelInclude = "volume_debye.glsl";

// The model as the engines run it from their tables (dispersion_models.hpp).
struct DebyeModel {
  static bool present(const VolumeGrid& grid) { return debyeModelPresent(grid); }
  // CPU engine.
  // Reference step.
  // GL kernels.
};

// CPU engine.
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

struct VolumeCpuEngine;
struct VolumeCpuScratch;
struct ElectricComponentRow;
using ElectricRow = std::array<ElectricComponentRow, 3>;
// The field of the single electric part from its curl update and the polarizations, which
// advance.
void applyPoles(const VolumeCpuEngine& engine, size_t row, const ElectricRow& updated,
                VolumeCpuScratch& scratch);

// Reference step: the scalar Debye correction of the electric field and the polarizations, in
// double precision.
struct ReferenceContext;
struct VolumeDebyeMemory;
struct ReferencePoleTerms {
  double drive = 0.0;  // a_m without the susceptibility: dt / (dt + 2 tau)
  double decay = 0.0;  // A_m
};
std::array<ReferencePoleTerms, kMaxVolumePoles> referencePoleTerms(const VolumeGrid& grid);
// Refuses a missing or misfit pole memory; an empty one starts at step 0.
void checkReferencePoleMemory(const VolumeGrid& grid, uint64_t step, VolumeDebyeMemory* memory);
void referencePoles(const ReferenceContext& s, const std::vector<VolumeValue>& in,
                    std::vector<VolumeValue>& out, VolumeDebyeMemory& memory);

}  // namespace pelk
