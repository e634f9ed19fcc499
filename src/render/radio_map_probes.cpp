/*
 * Turns a point into the grid cells around it and turns the copied bytes of those cells into one
 * interpolated power. The box from radioMapProbeCells fixes which cells are copied and, through
 * its fractions, how radioMapProbeValue weighs them, so both steps need the same box. Neither
 * function touches GL or keeps state.
 */
#include "render/radio_map_probes.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/physical_constants.hpp"

namespace pelk {

RadioMapCellBox radioMapProbeCells(const RadioMapGrid& grid, float x, float y, float z) {
  const float v[3] = {x, y, z};
  const float low[3] = {grid.lowX, grid.lowY, grid.lowZ};
  const float high[3] = {grid.highX, grid.highY, grid.highZ};
  const uint32_t cells[3] = {grid.cellsX, grid.cellsY, grid.cellsZ};
  RadioMapCellBox box;
  for (int a = 0; a < 3; ++a) {
    // The zero test also keeps cells - 1 below from wrapping around.
    if (!std::isfinite(v[a]) || v[a] < low[a] || v[a] > high[a] || cells[a] == 0) return {};
    const float last = float(cells[a] - 1);
    // Samples sit at cell centres, hence the half cell. With 10 cells over 0..10, 3.2 gives t =
    // 2.7: first 2, fraction 0.7, two cells used. At 10 the clamp gives t = 9 and one cell.
    const float t =
        std::clamp((v[a] - low[a]) / (high[a] - low[a]) * float(cells[a]) - 0.5f, 0.0f, last);
    const auto first = static_cast<uint32_t>(std::floor(t));
    box.first[a] = first;
    box.used[a] = std::min(cells[a] - 1, first + 1) - first + 1;
    box.fraction[a] = t - float(first);
  }
  box.valid = true;
  return box;
}

RadioMapProbeResult radioMapProbeValue(std::span<const std::uint8_t> values,
                                       std::span<const std::uint8_t> flags,
                                       const RadioMapCellBox& box, bool preview) {
  const bool packed = !flags.empty();
  const std::size_t stride = packed ? 4 : 16;
  double sum = 0.0;
  bool complete = true;
  for (uint32_t i = 0; i < box.used[2]; ++i) {
    for (uint32_t j = 0; j < box.used[1]; ++j) {
      for (uint32_t k = 0; k < box.used[0]; ++k) {
        const uint32_t index[3] = {k, j, i};
        float weight = 1.0f;
        for (int a = 0; a < 3; ++a) {
          if (box.used[a] == 2) weight *= index[a] == 1 ? box.fraction[a] : 1.0f - box.fraction[a];
        }
        // A cell without weight must not make the result invalid by being incomplete.
        if (weight <= 1e-7f) continue;
        // Steps of 2 and 4 hold even where an axis uses one cell.
        const std::size_t cell = k + 2 * j + 4 * i;
        float texel[4] = {};
        std::memcpy(texel, values.data() + cell * stride, stride);
        const bool cellComplete =
            packed ? flags[cell * 4 + 1] == 255 && flags[cell * 4 + 2] == 255
                   : texel[1] >= 0.999f && texel[2] >= 0.999f;
        if (!cellComplete || !std::isfinite(texel[0])) complete = false;
        sum += double(texel[0]) * weight;
      }
    }
  }
  RadioMapProbeResult result;
  result.preview = preview;
  result.valid = complete;
  // The weighted sum is in milliwatts; only the total becomes dBm.
  result.powerDbm = float(dbmOfMilliwatts(sum));
  return result;
}

}  // namespace pelk
