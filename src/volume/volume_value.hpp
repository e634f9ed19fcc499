#pragma once
#include <array>

namespace pelk {

// One cell of volume state as the solvers read it back: each physical component is the sum of
// its two parts. Magnetic parts are stored times the vacuum impedance (V/m).
struct VolumeValue {
  std::array<float, 3> electricA{};
  std::array<float, 3> electricB{};
  std::array<float, 3> magneticA{};
  std::array<float, 3> magneticB{};
};

// The total electric field of the cell.
inline std::array<float, 3> sumVolumeValuePair(const VolumeValue& v) {
  return {v.electricA[0] + v.electricB[0], v.electricA[1] + v.electricB[1],
          v.electricA[2] + v.electricB[2]};
}

}  // namespace pelk
