#pragma once
// The absorbers of the CPU engine: the plain split absorber, the convolutional absorber (CPML)
// with its recursion values, and the adiabatic absorber. The set-up tabulates each axis at the
// integer and half positions as the kernels compute them; the step is the terms below, which the
// curl update applies to each part's difference and coefficients.
#include <array>
#include <cstdint>
#include <vector>

#include "volume/volume_grid.hpp"
#include "volume_engine/cpu_field.hpp"
#include "volume_engine/volume_formulas.hpp"

namespace pelk {

// The absorber values along one axis at the integer (0) and half (1) positions.
struct VolumeCpuAxis {
  std::array<std::vector<float>, 2> grade;      // split absorber rate, 1/ns
  std::array<std::vector<float>, 2> cpmlA, cpmlB, cpmlInverseKappa;
  std::array<std::vector<float>, 2> adiabatic;  // 1/ns
  std::array<std::vector<uint8_t>, 2> absorbing;  // the CPML or the split absorber acts here
  // Where `absorbing` is 0: one interval between the two slabs (the whole axis without them).
  std::array<std::array<int32_t, 2>, 2> interior{};
};

struct VolumeCpuAbsorber {
  bool cpml = false;
  bool adiabatic = false;
  std::array<VolumeCpuAxis, 3> axes;
  std::array<VolumeFloats, 6> electricPsi;  // component x 2 + part
  std::array<VolumeFloats, 6> magneticPsi;
};

VolumeCpuAbsorber makeVolumeCpuAbsorber(const VolumeGrid& grid);
// Zero recursion values for `cells` cells (none without CPML).
void clearVolumeCpuAbsorber(VolumeCpuAbsorber& absorber, size_t cells);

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

}  // namespace pelk
