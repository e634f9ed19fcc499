/*
 * Installs a resolved plane-wave fit as the excitation of a volume grid, and lays out the cubic
 * lattices of sample points. applyVolumeWavefront makes every check on the grid, the fit and the
 * material before it writes anything. It then validates the grid again with the waves in place,
 * and switches them off if that throws.
 */
#include "studies/wavefront_fit.hpp"

#include <cmath>
#include <stdexcept>

namespace pelk {

namespace {

[[noreturn]] void refuseArgument(const char* sentence) { throw std::invalid_argument(sentence); }

bool isWithinErrorLimit(double error) {
  return std::isfinite(error) && error >= 0.0 && error <= kWavefrontErrorLimit;
}

// Size, spacing and time step are compared exactly, so changing any of them after the fit makes it
// stale. The accepted wave counts also guarantee that a first component exists when the fit is
// applied.
bool fitsThisGrid(const VolumeGrid& grid, const VolumeWavefrontFit& fit) {
  const std::size_t waves = fit.components.size();
  return fit.resolved && std::isfinite(fit.residual) && isWithinErrorLimit(fit.electricError) &&
         isWithinErrorLimit(fit.magneticError) && (waves == 8 || waves == 32) &&
         fit.gridCells == grid.size && fit.gridSpacing == grid.spacing &&
         fit.gridTimeStep == grid.dt && !grid.illuminationEnabled && grid.compositeWaves.empty() &&
         grid.sources.empty() && !grid.periodic && grid.periodicAxes == 0;
}

// Every material cell keeps one cell of the support on each side, so the fitted field holds over
// the whole stencil of its edges.
void checkMaterialInsideSupport(const VolumeGrid& grid, const VolumeWavefrontFit& fit) {
  std::array<std::vector<char>, 3> clear;
  for (int a = 0; a < 3; ++a) {
    const double d = grid.spacing[a];
    clear[a].resize(std::size_t(grid.size[a]));
    // The three conditions are separable, so one table per axis replaces six comparisons per cell.
    // With spacing 0.01, cell 5 needs support from 0.04 to 0.06.
    for (int32_t v = 0; v < grid.size[a]; ++v)
      clear[a][v] = fit.supportMin[a] <= (v - 1) * d && (v + 1) * d <= fit.supportMax[a];
  }
  // The index runs with x fastest, then y, then z, and must advance for every cell, including
  // those that pass. The material lookup is reached only for cells outside the clear region.
  uint64_t index = 0;
  for (int32_t z = 0; z < grid.size[2]; ++z)
    for (int32_t y = 0; y < grid.size[1]; ++y) {
      const bool rowClear = clear[1][y] && clear[2][z];
      for (int32_t x = 0; x < grid.size[0]; ++x, ++index)
        if (!(rowClear && clear[0][x]) && grid.isMaterialCell(index))
          refuseArgument("Material extends outside the fitted wavefront support");
    }
}

}  // namespace

std::vector<glm::dvec3> wavefrontSamplePoints(const glm::dvec3& low, const glm::dvec3& high, int n,
                                              bool cellCentred) {
  std::vector<glm::dvec3> points;
  if (n < 1) return points;
  points.reserve(std::size_t(n) * std::size_t(n) * std::size_t(n));
  auto coordinate = [&](int a, int j) {
    // Over 0 to 1 with n = 4, cell centres give 0.125 to 0.875, while the other mode includes both
    // ends: 0, 1/3, 2/3, 1. A single end-inclusive point takes the low corner, avoiding 0 / 0.
    const double fraction = cellCentred ? (j + 0.5) / n : n == 1 ? 0.0 : double(j) / (n - 1);
    return low[a] + fraction * (high[a] - low[a]);
  };
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        points.push_back({coordinate(0, i), coordinate(1, j), coordinate(2, k)});
  return points;
}

void applyVolumeWavefront(VolumeGrid& grid, const VolumeWavefrontFit& fit) {
  validateVolumeGrid(grid);
  if (!fitsThisGrid(grid, fit))
    refuseArgument("Unresolved wavefront, stale grid or existing excitation");
  for (int a = 0; a < 3; ++a)
    if (!std::isfinite(fit.supportMin[a]) || !std::isfinite(fit.supportMax[a]) ||
        !(fit.supportMin[a] < fit.supportMax[a]))
      refuseArgument("Invalid fitted material support");
  checkMaterialInsideSupport(grid, fit);

  // The first wave goes into the grid's main illumination and the other 7 or 31 become composite
  // waves.
  grid.illumination = fit.components.front();
  grid.illuminationEnabled = true;
  grid.compositeWaves.assign(fit.components.begin() + 1, fit.components.end());
  try {
    validateVolumeGrid(grid);
  } catch (...) {
    // Disabling and clearing restores the earlier excitation state, because fitsThisGrid accepted
    // only a grid with illumination off and no composite waves.
    grid.illuminationEnabled = false;
    grid.compositeWaves.clear();
    throw;
  }
}

}  // namespace pelk
