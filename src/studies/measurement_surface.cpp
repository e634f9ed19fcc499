/*
 * Places a closed box between the absorber and everything that radiates or scatters, and refuses
 * grids where no such box fits. The bounds come from the absorber thickness and the inset; the
 * illumination box, the source currents and the material cells are then each tested against them.
 * The sampling density follows from the longest side and the highest drive frequency.
 */
#include "studies/measurement_surface.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/physical_constants.hpp"
#include "volume/volume_sources.hpp"

namespace pelk {

namespace {

constexpr double kSurfaceSamplesPerWavelength = 12.0;

[[noreturn]] void refuse(const char* sentence) { throw std::runtime_error(sentence); }

// Returns 0 when nothing drives the grid; checkMeasurementSurface has refused that case before it
// calls this.
double highestFrequency(const VolumeGrid& grid) {
  double f = grid.illuminationEnabled ? grid.illumination.frequency : 0.0;
  for (const VolumeSource& s : grid.sources) f = std::max(f, double(s.frequency));
  return f;
}

// Every non-vacuum cell keeps two cells of air from the surface on every axis.
void requireEnclosedMaterial(const VolumeGrid& grid, const VolumeSurface& surface) {
  const auto& n = grid.size;
  // Advances with x fastest, so the loop nesting must stay z, y, x to match the cell index.
  uint64_t index = 0;
  for (int32_t k = 0; k < n[2]; ++k)
    for (int32_t j = 0; j < n[1]; ++j)
      for (int32_t i = 0; i < n[0]; ++i, ++index) {
        if (!grid.isMaterialCell(index)) continue;
        const int32_t at[3] = {i, j, k};
        for (int a = 0; a < 3; ++a) {
          // With low at 12 cells and high at 87, material may have indices 14 to 85 on that axis.
          const double d = grid.spacing[a], x = double(at[a]) * d;
          if (x < surface.low[a] + 2.0 * d || x > surface.high[a] - 2.0 * d)
            refuse("Exterior projection needs all material enclosed by an air shell; increase the "
                   "crop or use a finite specimen without crossing floors/walls");
        }
      }
}

}  // namespace

VolumeSurface checkMeasurementSurface(const VolumeGrid& grid, int32_t subdivisions,
                                      int32_t inset) {
  validateVolumeGrid(grid);
  if (inset < 0 || inset > kMaxMeasurementSurfaceInset)
    throw std::invalid_argument("Invalid measurement surface inset");
  bool periodic = false;
  for (int a = 0; a < 3; ++a) periodic = periodic || isPeriodicAxis(grid, a);
  // Open illumination does not count as a drive here, and it is refused further down even when
  // sources are present.
  const bool illuminated = grid.illuminationEnabled && grid.illumination.closed;
  if (periodic || (grid.sources.empty() && !illuminated))
    refuse("Exterior measurement requires a nonperiodic driven volume");
  VolumeSurface surface;
  for (int a = 0; a < 3; ++a) {
    const double d = grid.spacing[a];
    // Measured from the outermost nodes, both faces are equally deep: the last node has index size
    // - 1, hence 4 instead of 3. For 100 cells, 8 absorber cells and inset 1 the faces lie at 12
    // and 87, each 12 nodes from its end.
    surface.low[a] = double(grid.pmlCells + inset + 3) * d;
    surface.high[a] = double(grid.size[a] - grid.pmlCells - inset - 4) * d;
  }
  if (grid.illuminationEnabled) {
    if (!grid.illumination.closed) refuse("Scattering measurement requires closed illumination");
    for (int a = 0; a < 3; ++a) {
      const double d = grid.spacing[a];
      // The negated form also refuses NaN bounds, for which any comparison is false.
      if (!(surface.low[a] + 2.0 * d < grid.illumination.boxLow[a] * d &&
            grid.illumination.boxHigh[a] * d < surface.high[a] - 2.0 * d))
        refuse("Scattered-field measurement surface must enclose the illumination box with an "
               "air margin");
    }
  }
  double longest = 0.0;
  for (int a = 0; a < 3; ++a) longest = std::max(longest, surface.high[a] - surface.low[a]);
  // A side of 0.3 m at 1 GHz needs 12 x 0.3 / 0.2998 = 12.01, rounded up to 13 subdivisions.
  const double needed = std::ceil(kSurfaceSamplesPerWavelength * longest *
                                  highestFrequency(grid) / kSpeedOfLightMPerNs);
  // Must precede the cast to int32_t below, which is undefined for values out of range.
  if (!std::isfinite(needed) || needed > double(kMaxSurfaceSubdivisions))
    refuse("Radiation surface needs more samples; reduce the study span");
  // The caller's count is a lower limit: it can refine the sampling but not coarsen it.
  surface.subdivisions = std::max(subdivisions, int32_t(needed));
  surface.quadrature();  // refuses bad bounds or subdivisions
  for (const VolumeSource& source : grid.sources)
    for (int a = 0; a < 3; ++a) {
      const double d = grid.spacing[a];
      const auto [start, end] = currentSupportInterval(grid, source, a);
      if (!(surface.low[a] < start - d && surface.high[a] > end + d))
        refuse("Current support reaches the measurement surface; increase study span or reduce "
               "source radius");
    }
  requireEnclosedMaterial(grid, surface);
  return surface;
}

}  // namespace pelk
