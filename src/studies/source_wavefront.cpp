/*
 * Fits a dipole emitter's field over the material cells of a grid that the emitter stands outside
 * of. The material's index box becomes a support box in metres, and the fit samples a dipole field
 * whose phase rate has been changed to the grid's own. Two frames meet here: the support and the
 * fit's sample points count from the grid's first node, while the dipole functions take world
 * points, so the origin is added wherever one passes to the other.
 */
#include "studies/source_wavefront.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <mutex>
#include <stdexcept>

#include "model/physical_constants.hpp"
#include "platform/worker_pool.hpp"
#include "studies/ideal_dipole.hpp"
#include "volume/illumination.hpp"

namespace pelk {

std::optional<MaterialCellBounds> materialCellBounds(const VolumeGrid& grid) {
  const std::array<int32_t, 3> n = grid.size;
  // Starts inverted, so the first material cell sets both ends and merging a slab without material
  // changes nothing.
  MaterialCellBounds bounds{{n[0], n[1], n[2]}, {-1, -1, -1}};
  std::mutex mutex;
  // Slabs of planes on the pool; a minimum and a maximum do not depend on the order.
  sharedWorkerPool().parallelFor(std::size_t(n[2]), 1, [&](std::size_t begin, std::size_t end) {
    MaterialCellBounds local{{n[0], n[1], n[2]}, {-1, -1, -1}};
    for (int32_t z = int32_t(begin); z < int32_t(end); ++z) {
      // The first cell of plane z, with x running fastest; widened to 64 bits before multiplying
      // so that a large grid cannot overflow. The loop header advances it, so skipped cells still
      // count.
      uint64_t index = uint64_t(z) * uint64_t(n[0]) * uint64_t(n[1]);
      for (int32_t y = 0; y < n[1]; ++y)
        for (int32_t x = 0; x < n[0]; ++x, ++index) {
          if (!grid.isMaterialCell(index)) continue;
          const std::array<int32_t, 3> v{x, y, z};
          for (int a = 0; a < 3; ++a) {
            local.low[a] = std::min(local.low[a], v[a]);
            local.high[a] = std::max(local.high[a], v[a]);
          }
        }
    }
    std::lock_guard lock(mutex);
    for (int a = 0; a < 3; ++a) {
      bounds.low[a] = std::min(bounds.low[a], local.low[a]);
      bounds.high[a] = std::max(bounds.high[a], local.high[a]);
    }
  });
  // The three axes are updated together, so a high still at -1 on one of them means that no cell
  // was found.
  if (bounds.high[0] < 0) return std::nullopt;
  return bounds;
}

GridCarriedDipole gridCarriedDipole(const VolumeGrid& grid, const Source& source,
                                    const glm::dvec3& worldCentre) {
  GridCarriedDipole d;
  d.source = source;
  d.centre = worldCentre;
  const glm::dvec3 r = worldCentre - glm::dvec3(source.pos.x, source.pos.y, source.height);
  d.centreDistance = std::hypot(r.x, r.y, r.z);
  if (!std::isfinite(d.centreDistance) || d.centreDistance <= 0.0)
    throw std::invalid_argument("Invalid wavefront direction");
  const glm::dvec3 u = r / d.centreDistance;
  // Any reference off the direction: the wave's polarization plays no part in its wavenumber.
  const bool alongX = std::fabs(u.x) > 0.9;
  // The reference is x, or y once |u.x| exceeds 0.9, which keeps it well away from parallel to u.
  const VolumeIllumination wave = makeClosedIllumination(
      grid, {u.x, u.y, u.z}, {alongX ? 0.0 : 1.0, alongX ? 1.0 : 0.0, 0.0}, source.frequency);
  const double numerical = std::hypot(wave.wavevector[0].real(), wave.wavevector[1].real(),
                                      wave.wavevector[2].real());
  // GHz over m/ns gives rad/m directly: 3 GHz is about 62.9 rad/m in free space.
  d.wavenumberExcess = numerical - kTwoPi * double(source.frequency) / kSpeedOfLightMPerNs;
  return d;
}

VolumePhasor gridCarriedPhasor(const GridCarriedDipole& d, const glm::dvec3& point) {
  VolumePhasor field = idealDipolePhasor(d.source, point);
  const glm::dvec3 r = point - glm::dvec3(d.source.pos.x, d.source.pos.y, d.source.height);
  // Unit modulus and common to E and H, so amplitudes and their ratio stay the dipole's. With an
  // excess of 0.5 rad/m, a point 0.1 m beyond the centre's distance is turned by -0.05 rad.
  const std::complex<double> lag =
      std::polar(1.0, -d.wavenumberExcess * (std::hypot(r.x, r.y, r.z) - d.centreDistance));
  for (int a = 0; a < 3; ++a) {
    field.electric[a] *= lag;
    field.magnetic[a] *= lag;
  }
  return field;
}

VolumeWavefrontFit fitSourceVolumeWavefront(const VolumeGrid& grid, const glm::dvec3& origin,
                                            const Source& source, std::stop_token stop) {
  validateVolumeGrid(grid);
  if (!grid.cpml || grid.pmlCells < kMinCurvedAbsorberCells || !grid.sources.empty() ||
      grid.illuminationEnabled || !grid.compositeWaves.empty() || grid.periodic ||
      grid.periodicAxes != 0)
    throw std::invalid_argument("Curved source fit requires a source-free CPML grid");
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z))
    throw std::invalid_argument("Nonfinite local volume origin");
  const glm::dvec3 s{double(source.pos.x), double(source.pos.y), double(source.height)};
  bool inside = true;
  for (int a = 0; a < 3; ++a) {
    // The last node is size - 1 spacings from the first, and an emitter exactly on a face counts
    // as inside.
    const double high = origin[a] + double(grid.spacing[a]) * double(grid.size[a] - 1);
    inside = inside && origin[a] <= s[a] && s[a] <= high;
  }
  if (inside)
    throw std::invalid_argument("Curved illumination source must be outside the local volume");
  const std::optional<MaterialCellBounds> material = materialCellBounds(grid);
  if (!material) throw std::invalid_argument("Curved material study requires a material object");
  glm::dvec3 low, high;
  for (int a = 0; a < 3; ++a) {
    // Material cells 10 to 19 at 0.01 m spacing give a support from 0.09 to 0.20 m.
    low[a] = double(material->low[a] - 1) * double(grid.spacing[a]);
    high[a] = double(material->high[a] + 1) * double(grid.spacing[a]);
  }
  const glm::dvec3 direction = origin + 0.5 * (low + high) - s;
  const GridCarriedDipole carried = gridCarriedDipole(grid, source, origin + 0.5 * (low + high));
  const WavefrontTarget field = [&](const glm::dvec3& x) {
    if (stop.stop_requested()) throw std::runtime_error("Field preparation cancelled");
    return gridCarriedPhasor(carried, origin + x);
  };
  const double f = source.frequency;
  VolumeWavefrontFit fit =
      fitVolumeWavefront(grid, f, direction, low, high, field, false, false, false);
  if (!fit.resolved)
    fit = fitVolumeWavefront(grid, f, direction, low, high, field, false, true, false);
  // The option of the second try is off again here, so the two are not combined.
  if (!fit.resolved)
    fit = fitVolumeWavefront(grid, f, direction, low, high, field, true, false, false);
  return fit;
}

}  // namespace pelk
