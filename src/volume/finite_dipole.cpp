/*
 * Snaps a requested dipole to whole cells, marks its two arms as metal in the grid and returns the
 * current source that drives the gap between them. Checks and rounding come first, then a search
 * for other material around the box, and the metal is written last, so a refusal leaves no
 * half-built antenna. The returned sizes and position are the snapped ones and can differ from the
 * request.
 */
#include <cmath>
#include <stdexcept>

#include "volume/volume_sources.hpp"

namespace pelk {
namespace {

constexpr double kTwoCells = 1.99999;  // at least two cells, allowing for rounding
constexpr double kAlignment = 1e-6;
constexpr int32_t kAirCells = 3;  // between the absorber and the metal box

[[noreturn]] void refuse(const char* sentence) { throw std::invalid_argument(sentence); }

}  // namespace

FiniteDipole placeFiniteDipole(VolumeGrid& grid, const VolumeSource& source, float length,
                               float width, float gap) {
  validateVolumeGrid(grid);
  if (grid.periodic || grid.periodicAxes != 0 || !hasValidDrive(source))
    refuse("Invalid finite dipole current or periodic boundary");
  if (!std::isfinite(length) || !std::isfinite(width) || !std::isfinite(gap) || length <= 0.0f ||
      width <= 0.0f || gap <= 0.0f || gap >= length)
    refuse("Invalid finite dipole dimensions");

  // The largest component picks the axis c. Either sign passes below, but the length must be one:
  // (0, 0, -1) gives c = 2, while (0, 0, 2) is refused.
  const auto& o = source.orientation;
  int c = 0;
  if (std::fabs(o[1]) > std::fabs(o[c])) c = 1;
  if (std::fabs(o[2]) > std::fabs(o[c])) c = 2;
  for (int a = 0; a < 3; ++a) {
    const double expected = a == c ? 1.0 : 0.0;
    if (!std::isfinite(o[a]) || std::fabs(std::fabs(double(o[a])) - expected) > kAlignment)
      refuse("Finite dipoles require an X, Y or Z aligned antenna");
  }

  std::array<int32_t, 3> centre{}, half{}, low{}, high{};
  for (int a = 0; a < 3; ++a) {
    const double d = grid.spacing[a];
    const double extent = double(float(grid.size[a] - 1) * grid.spacing[a]);
    const double span = a == c ? length : width;
    const double p = source.position[a];
    if (!std::isfinite(p) || p < 0.0 || p > extent || span > extent || span / d < kTwoCells)
      refuse("Finite dipole dimensions must fit and span at least two cells");
    centre[a] = int32_t(std::lround(p / d));
    // Rounding the half span centres the box on a grid node and makes it an even number of cells
    // long: a span of 5 cells gives half = 3, so 6 cells are built.
    half[a] = int32_t(std::lround(span / 2.0 / d));
    low[a] = centre[a] - half[a];
    high[a] = centre[a] + half[a];
    // With 8 absorber cells and 60 cells on the axis, low must reach 11 and high may not pass 48.
    // The margin also keeps the search one cell beyond the box inside the grid.
    if (low[a] < grid.pmlCells + kAirCells ||
        high[a] > grid.size[a] - grid.pmlCells - 1 - kAirCells)
      refuse("Finite dipole needs air clearance from the volume boundary");
  }
  const double axisSpacing = grid.spacing[c];
  if (double(gap) / axisSpacing < kTwoCells)
    refuse("Finite dipole gap needs at least two cells; refine or reduce the span");
  const auto g = int32_t(std::lround(double(gap) / 2.0 / axisSpacing));
  if (half[c] - g < 2) refuse("Each finite dipole arm needs at least two cells");

  const auto index = [&](int32_t x, int32_t y, int32_t z) {
    return (uint64_t(z) * uint64_t(grid.size[1]) + uint64_t(y)) * uint64_t(grid.size[0]) +
           uint64_t(x);
  };
  for (int32_t z = low[2] - 1; z <= high[2] + 1; ++z)
    for (int32_t y = low[1] - 1; y <= high[1] + 1; ++y)
      for (int32_t x = low[0] - 1; x <= high[0] + 1; ++x)
        if (grid.isMaterialCell(index(x, y, z)))
          refuse("Finite dipole intersects a structure or another antenna");

  FiniteDipole dipole;
  VolumeSource& fed = dipole.source;
  fed = source;
  fed.profile = VolumeCurrentProfile::FiniteBox;
  fed.boxLow = low;
  fed.boxHigh = high;
  // Across the axis the source box keeps the full width of the metal; along it, it shrinks to the
  // gap.
  fed.boxLow[c] = centre[c] - g;
  fed.boxHigh[c] = centre[c] + g;
  fed.orientation = {0.0f, 0.0f, 0.0f};
  fed.orientation[c] = o[c] < 0.0f ? -1.0f : 1.0f;
  int other = 0;
  for (int a = 0; a < 3; ++a) {
    fed.position[a] = float(centre[a]) * grid.spacing[a];
    dipole.low[a] = float(low[a]) * grid.spacing[a];
    dipole.high[a] = float(high[a]) * grid.spacing[a];
    if (a != c) dipole.crossWidths[other++] = float(2 * half[a]) * grid.spacing[a];
  }
  dipole.length = float(2 * half[c]) * grid.spacing[c];
  dipole.gap = float(2 * g) * grid.spacing[c];

  // Solid metal boxes, faces included; only the axial edges inside the gap stay free.
  for (int32_t z = low[2]; z <= high[2]; ++z)
    for (int32_t y = low[1]; y <= high[1]; ++y)
      for (int32_t x = low[0]; x <= high[0]; ++x) {
        const std::array<int32_t, 3> cell{x, y, z};
        for (int j = 0; j < 3; ++j) {
          // Yee position in half cells: 2 cell + 1 on the edge's own axis.
          bool inside = true;
          for (int a = 0; a < 3 && inside; ++a) {
            // On x with low 10 and high 12, the x edge of cell 11 has p2 = 23 and lies inside,
            // while that of cell 12 has 25, beyond the limit of 24.
            const int32_t p2 = 2 * cell[a] + (a == j ? 1 : 0);
            inside = p2 >= 2 * low[a] && p2 <= 2 * high[a];
          }
          const int32_t pc2 = 2 * cell[c] + (c == j ? 1 : 0);
          // Strict bounds leave the gap's end faces metal. With the centre at 20 and g = 1 the
          // limits are 38 and 42: axial edges at 39 and 41 stay free, and so do transverse edges
          // at 40.
          const bool inGap = pc2 > 2 * (centre[c] - g) && pc2 < 2 * (centre[c] + g);
          if (inside && !inGap) grid.cells[index(x, y, z)].conductor |= 1u << j;
        }
      }
  return dipole;
}

}  // namespace pelk
