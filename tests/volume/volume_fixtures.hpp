#pragma once
// Small fixtures the local volume's tests share.
#include <array>
#include <cstdint>
#include <random>

#include "volume/tensor_operator_3d.hpp"
#include "volume/volume_grid.hpp"

namespace pelk {

// Edge values drawn uniformly from [-1, 1].
inline EdgeField3D randomEdgeField(size_t cells, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  EdgeField3D f(cells);
  for (auto& e : f) e = {u(rng), u(rng), u(rng)};
  return f;
}

// A weak current filling the cells low..high on every axis, along `orientation`.
inline VolumeSource finiteBoxSource(int32_t low, int32_t high,
                                    std::array<float, 3> orientation = {0.0f, 0.0f, 1.0f},
                                    float frequencyGHz = 2.4f) {
  VolumeSource s;
  s.profile = VolumeCurrentProfile::FiniteBox;
  s.boxLow = {low, low, low};
  s.boxHigh = {high, high, high};
  s.orientation = orientation;
  s.width = 0.01f;
  s.amplitude = 1e-6f;
  s.frequency = frequencyGHz;
  return s;
}

}  // namespace pelk
