#pragma once
// The Debye poles, one unit across the three engines: their grid data (VolumeDebyeData, a base
// of the grid), the CPU engine's coefficients and row step (cpu_debye.cpp), the reference step
// (reference_debye.cpp) and the GL kernels' include. The electric field of a dispersive grid
// keeps one part: its curl update goes to row buffers, and the pole update makes the field of
// them. A grid with cell tensors leaves its poles to the tensor solve.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "volume/volume_debye.hpp"
#include "volume/volume_grid.hpp"
#include "volume/volume_value.hpp"
#include "volume_engine/cpu_field.hpp"
#include "volume_engine/volume_kernel_data.hpp"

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
  struct Cpu;
  // Reference step.
  struct Reference;
  // GL kernels.
  // One layer per pole: the susceptibilities (sampled, unless the material-class cache holds
  // them) and the polarizations (cleared with the field). A tensor grid keeps both for its
  // tensor solve.
  static constexpr size_t kSusceptibilityTexture = 0;
  static constexpr size_t kStateTexture = 1;
  static constexpr std::array<VolumeKernelTexture, 2> kKernelTextures = {{
      {.binding = 6,
       .classCoefficients = true,
       .texel = [](const VolumeGrid& grid, size_t cell, uint32_t pole) {
         const std::array<float, 3>& chi = grid.cells[cell].debye[pole];
         return VolumeKernelTexel{chi[0], chi[1], chi[2], 0.0f};
       }},
      {.binding = 5, .image = true, .clearedWithField = true},
  }};
  static uint32_t kernelLayers(const VolumeGrid& grid) { return grid.poles; }
  // A material class holds the susceptibility of each pole where the model runs.
  static uint32_t kernelClassRecords(const VolumeGrid& grid) {
    return present(grid) ? grid.poles : 0;
  }
  static void writeKernelClassRecords(const VolumeGrid& grid, const VolumeCellMaterial& cell,
                                      VolumeKernelTexel* out) {
    for (uint32_t k = 0; k < grid.poles; ++k)
      out[k] = {cell.debye[k][0], cell.debye[k][1], cell.debye[k][2], 0.0f};
  }
  // Registers 1 .. 3 of the dispersion range (shaders/volume_debye.glsl): the poles the kernels
  // step (0 where the model does not run), the atlas axis, the first class record; then the
  // relaxation times (ns, float bits).
  static constexpr uint32_t kFirstRegister = 1;
  static constexpr uint32_t kRegisters = 3;
  static_assert(4 + kMaxVolumePoles <= 4 * kRegisters);
  static void writeKernelRegisters(std::span<uint32_t> words, const VolumeGrid& grid,
                                   const VolumeKernelLayout& layout) {
    words[0] = present(grid) ? grid.poles : 0u;
    words[1] = layout.atlasAxis;
    words[2] = layout.classRecord;
    for (size_t k = 0; k < kMaxVolumePoles; ++k) words[4 + k] = std::bit_cast<uint32_t>(grid.tau[k]);
  }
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

// The engine's state (the polarizations), each material's terms, and their share of the
// engine's arrays and of the material key.
struct DebyeModel::Cpu {
  using State = VolumeCpuPoles;
  using Terms = VolumeCpuPoleTerms;
  static constexpr bool kSingleElectric = true;
  // Material key words: the susceptibilities of each pole in use.
  static constexpr size_t kKeyWords = 3 * kMaxVolumePoles;

  static State make(const VolumeGrid& grid) { return makeVolumeCpuPoles(grid); }
  static void clear(State& poles, size_t cells) { clearVolumeCpuPoles(poles, cells); }
  // Arrays of one value per cell the engine of `grid` holds (the tensor solve's, in a tensor
  // grid), and those a built state holds.
  static uint64_t arrays(const VolumeGrid& grid) { return 3 * uint64_t(grid.poles); }
  static size_t arrays(const State& poles) { return poles.polarization.size(); }
  static Terms terms(const VolumeGrid& grid, const VolumeCellMaterial& cell) {
    return volumeCpuPoleTerms(grid, cell);
  }
  static void keyWords(const VolumeGrid& grid, const VolumeCellMaterial& cell, uint32_t* key) {
    for (uint32_t k = 0; k < grid.poles; ++k) std::memcpy(key + 3 * k, cell.debye[k].data(), 12);
  }
  // A perfectly conducting edge (component c of cell `index`) holds no polarization.
  static void clearEdge(const State& poles, size_t index, size_t c) {
    for (uint32_t k = 0; k < poles.count; ++k) poles.polarization[k * 3 + c].data()[index] = 0.0f;
  }
  static bool rowPresent(const State& poles) { return poles.count > 0; }
  // The field of the single electric part from its curl update and the polarizations, which
  // advance.
  static void row(const VolumeCpuEngine& engine, size_t row, const ElectricRow& updated,
                  VolumeCpuScratch& scratch);
};

// Reference step: the scalar Debye correction of the electric field and the polarizations, in
// double precision.
struct ReferenceContext;
// The polarization of every pole on every edge (V/m), in the order of the cells.
struct ReferencePoleMemory {
  std::vector<std::array<std::array<double, 3>, kMaxVolumePoles>> polarization;
};
struct ReferencePoleTerms {
  double drive = 0.0;  // a_m without the susceptibility: dt / (dt + 2 tau)
  double decay = 0.0;  // A_m
};
std::array<ReferencePoleTerms, kMaxVolumePoles> referencePoleTerms(const VolumeGrid& grid);
// Refuses a missing or misfit pole memory; an empty one starts at step 0.
void checkReferencePoleMemory(const VolumeGrid& grid, uint64_t step, ReferencePoleMemory* memory);
void referencePoles(const ReferenceContext& s, const std::vector<VolumeValue>& in,
                    std::vector<VolumeValue>& out, ReferencePoleMemory& memory);

struct DebyeModel::Reference {
  using Memory = ReferencePoleMemory;
  static void checkMemory(const VolumeGrid& grid, uint64_t step, Memory* memory) {
    checkReferencePoleMemory(grid, step, memory);
  }
  static void step(const ReferenceContext& s, const std::vector<VolumeValue>& in,
                   std::vector<VolumeValue>& out, Memory& memory) {
    referencePoles(s, in, out, memory);
  }
};

}  // namespace pelk
