#pragma once
// Small fixtures the local volume's tests share.
#include <array>
#include <cstdint>
#include <random>
#include <vector>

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

// Two relaxation times on permittivity tensors: one cell of the first, and a susceptibility
// tensor list for the second.
inline VolumeGrid dispersiveTensorGrid() {
  VolumeGrid g = makeVolumeGrid({6, 5, 4}, {0.01f, 0.01f, 0.0125f}, 1.0f, false, 0);
  const size_t n = g.cells.size();
  g.poles = 2;
  g.tau = {0.05f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.5f};
  g.setPermittivityTensors(std::vector<CellTensor>(n, {2.0, 2.5, 3.0, 0.25, 0.0, 0.0}));
  std::array<std::vector<CellTensor>, kMaxVolumePoles> chi;
  chi[1].assign(n, kZeroCellTensor);
  chi[1][9] = {0.5, 0.4, 0.3, 0.1, 0.0, -0.05};
  g.setPassiveTensors({}, chi);
  g.cells[3].debye[0] = {0.5f, 0.25f, 0.125f};
  return g;
}

}  // namespace pelk
