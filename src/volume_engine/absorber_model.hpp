#pragma once
// The absorbers, one unit across the three engines: the plain split absorber, the convolutional
// absorber (CPML) with its recursion values, and the adiabatic absorber. Their grid data is
// VolumeAbsorberData, a base of the grid; the CPU engine's tables (cpu_absorber.cpp) and the
// reference step's profiles (reference_absorber.cpp) are below, and the GL kernels' terms are in
// their include. The curl updates of every engine apply these terms to each part's difference
// and coefficients.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "volume/volume_absorber.hpp"
#include "volume/volume_grid.hpp"
#include "volume_engine/reference_step.hpp"
#include "volume_engine/cpu_field.hpp"
#include "volume_engine/volume_formulas.hpp"

namespace pelk {

// Whether the grid runs the adiabatic absorber, which has update kernels of its own.
inline bool adiabaticAbsorberPresent(const VolumeGrid& grid) { return grid.adiabatic != 0.0f; }

// The GL kernels' absorber terms (shaders/), included by both halves.
constexpr std::string_view kAbsorberKernelInclude = "volume_absorber.glsl";

// CPU engine: the set-up tabulates each axis at the integer and half positions as the kernels
// compute them.
// The absorber values along one axis at the integer (0) and half (1) positions.
struct VolumeCpuAxis {
  std::array<std::vector<float>, 2> grade;      // split absorber rate, 1/ns
  std::array<std::vector<float>, 2> cpmlA, cpmlB, cpmlInverseKappa;
  std::array<std::vector<float>, 2> adiabatic;  // 1/ns
  std::array<std::vector<uint8_t>, 2> absorbing;  // the CPML or the split absorber acts here
  // Where `absorbing` is 0: one interval between the two slabs (the whole axis without them).
  std::array<std::array<int32_t, 2>, 2> interior{};
};

// The recursion values of a part along y or z lie on the grid's cells (only the slabs' pages are
// ever written); those of a part along x only on the cells of the two x slabs, row by row: the
// low slab's cells, then the high slab's.
struct VolumeCpuAbsorber {
  bool cpml = false;
  bool adiabatic = false;
  std::array<VolumeCpuAxis, 3> axes;
  std::array<VolumeFloats, 6> electricPsi;  // component x 2 + part
  std::array<VolumeFloats, 6> magneticPsi;
};

// Whether part `part` of component c differences along x.
constexpr bool partAlongX(int c, int part) { return (part == 0 ? (c + 1) % 3 : (c + 2) % 3) == 0; }
// Cells per row of the x slabs at the positions of `kind` (0 electric, 1 magnetic).
inline int32_t xSlabCells(const VolumeCpuAbsorber& a, int32_t nx, int kind) {
  const std::array<int32_t, 2>& inner = a.axes[0].interior[size_t(kind)];
  return inner[0] + nx - inner[1];
}
// Where cell i of a row in an x slab keeps its recursion value within the row's slab cells.
inline int32_t xSlabIndex(const VolumeCpuAbsorber& a, int kind, int32_t i) {
  const std::array<int32_t, 2>& inner = a.axes[0].interior[size_t(kind)];
  return i < inner[0] ? i : i - inner[1] + inner[0];
}

VolumeCpuAbsorber makeVolumeCpuAbsorber(const VolumeGrid& grid);
// Zero recursion values for a grid of `size` cells (none without CPML).
void clearVolumeCpuAbsorber(VolumeCpuAbsorber& absorber, const std::array<int32_t, 3>& size);

// The CPML's stretch of a part's difference, which advances its recursion value.
template <bool kCpml>
[[gnu::always_inline]] inline float absorbedDifference(float difference, [[maybe_unused]] float a,
                                                       [[maybe_unused]] float b,
                                                       [[maybe_unused]] float inverseKappa,
                                                       [[maybe_unused]] float& psi) {
  if constexpr (kCpml)
    return cpmlStretch(difference, a, b, inverseKappa, psi);
  else
    return difference;
}

// The loss coefficient alpha of a part: the split absorber's grade with the material's loss rate
// (electric), the grade alone (magnetic), or the grade with the adiabatic rate at the component's
// position (magnetic, adiabatic grid).
template <bool kElectric, bool kAdiabatic>
[[gnu::always_inline]] inline float partAlpha(float grade, [[maybe_unused]] float lossRate,
                                              [[maybe_unused]] float adiabaticRate, float dt) {
  if constexpr (kElectric)
    return electricAlpha(grade, lossRate, dt);
  else if constexpr (kAdiabatic)
    return adiabaticAlpha(grade, adiabaticRate, dt);
  else
    return magneticAlpha(grade, dt);
}

// Reference step.
// The absorbers (reference_absorber.cpp): the CPML, split-field and adiabatic profiles of every
// index along each axis at the integer (0) and half (1) positions.
struct ReferenceAbsorber {
  std::array<std::array<std::vector<std::array<float, 3>>, 2>, 3> cpml;
  std::array<std::array<std::vector<float>, 2>, 3> split;
  std::array<std::array<std::vector<float>, 2>, 3> adiabatic;
};
ReferenceAbsorber referenceAbsorber(const VolumeGrid& grid);
// The copy of the CPML memory a step advances (empty without CPML): refuses a missing or misfit
// memory, and starts an empty one at zero.
std::vector<VolumeCpmlMemory> referenceCpmlScratch(const VolumeGrid& grid,
                                                   const std::vector<VolumeCpmlMemory>* memory);
// The CPML's stretch of difference d of a part along u at `index` (half position `half`).
float referenceStretch(const ReferenceAbsorber& absorber, int u, int half, int32_t index, float d,
                       float& psi);
// The magnetic loss M of a part along u of component c at cell q: the split profile, or the
// adiabatic rate where that absorber is on.
float referenceMagneticLoss(const VolumeGrid& grid, const ReferenceAbsorber& absorber,
                            const ReferenceCell& q, int c, int u, float dt);
// The split profile's grade of an electric part along u at cell q (0 with CPML).
float referenceElectricGrade(const VolumeGrid& grid, const ReferenceAbsorber& absorber,
                             const ReferenceCell& q, int u);

}  // namespace pelk
