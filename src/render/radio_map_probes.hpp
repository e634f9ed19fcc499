#pragma once
// Reading the radio map at a point: the 2 x 2 x 2 cells around it and their trilinear sum.
#include <array>
#include <cstdint>
#include <span>

#include "radio/radio_map_settings.hpp"

namespace pelk {

struct RadioMapProbeResult {
  float powerDbm = 0.0f;
  bool preview = false;  // from the coarse map of the build
  bool valid = false;
};

// The cells a probe reads: first cell and cells used (1 or 2) per axis, and the fractions.
struct RadioMapCellBox {
  std::array<uint32_t, 3> first{};
  std::array<uint32_t, 3> used{};
  std::array<float, 3> fraction{};
  bool valid = false;
};

// Invalid outside the box or for a non-finite point.
RadioMapCellBox radioMapProbeCells(const RadioMapGrid& grid, float x, float y, float z);

// The probe value from the copied cells (x fastest, then y, then z, in a 2 x 2 x 2 block): four
// floats per cell without flags; with flags one float per cell and RGBA8 flags. Valid only when
// every weighted cell is complete and finite.
RadioMapProbeResult radioMapProbeValue(std::span<const std::uint8_t> values,
                                       std::span<const std::uint8_t> flags,
                                       const RadioMapCellBox& box, bool preview);

}  // namespace pelk
