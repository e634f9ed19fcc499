#pragma once
#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "volume/volume_grid.hpp"

// Which Yee edges and tensor cells of a frozen grid dissipate power at one carrier, and the
// time-averaged power they absorb from one complex field sample per edge.
namespace pelk {

// Continuous: the material's own angular frequency; time-discrete: the leapfrog's.
enum class LossConvention : uint32_t { Continuous = 0, TimeDiscrete = 1 };

struct LossyEdge {
  int64_t edge = 0;           // 3 x cell + axis
  double conductivity = 0.0;  // S/m, effective at the carrier
  bool operator==(const LossyEdge&) const = default;
};

struct LossyTensorCell {
  uint64_t cell = 0;
  std::array<double, 6> conductivity{};  // S/m: xx, yy, zz, xy, xz, yz
  bool operator==(const LossyTensorCell&) const = default;
};

struct SampleEdge {
  uint64_t cell = 0;
  int32_t axis = 0;
  std::array<float, 3> position{};  // edge centre, grid metres
  bool operator==(const SampleEdge&) const = default;
};

struct MaterialLossModel {
  std::array<int32_t, 3> size{0, 0, 0};
  std::array<bool, 3> periodic{false, false, false};
  std::vector<uint32_t> conductorMasks;  // one per cell, x fastest
  std::vector<LossyEdge> lossyEdges;     // cell order, then axis
  std::vector<LossyTensorCell> tensorCells;
  std::vector<SampleEdge> sampleEdges;  // sorted by 3 x cell + axis, unique
  double halfCellVolume = 0.0;          // m3

  // The edge along `axis` starting at the corner `bits` (bit 0 x, bit 1 y, bit 2 z) of `cell`,
  // as 3 x cell' + axis, or -1 when it leaves the grid, lies in an outer face or is a conductor.
  int64_t edgeIndex(uint64_t cell, uint32_t bits, int32_t axis) const;
};

// Throws std::invalid_argument for a bad grid, frequency or convention and for a carrier at or
// beyond the temporal Nyquist limit of the grid's time step.
MaterialLossModel makeMaterialLossModel(const VolumeGrid& grid, double frequencyGHz,
                                        uint32_t convention);

// W absorbed under one complex E sample (V/m) per sample edge, in the model's order. Throws
// std::invalid_argument for a count mismatch or a non-finite sample, std::logic_error for a
// listed edge without a sample, std::runtime_error for a non-passive or overflowing result.
double materialAbsorption(const MaterialLossModel& model, const std::complex<double>* samples,
                          std::size_t count);
inline double materialAbsorption(const MaterialLossModel& model,
                                 const std::vector<std::complex<double>>& samples) {
  return materialAbsorption(model, samples.data(), samples.size());
}

}  // namespace pelk
