#include "volume/absorber_profiles.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/physical_constants.hpp"
#include "volume/volume_constants.hpp"

namespace pelk {
namespace {

constexpr double kSplitFieldConductivity = 1.199169832;  // 4 c

// How deep the position lies in the absorber: 1 at the outermost cells, 0 from `pmlCells` cells
// inwards. Nothing (a negative value) where the axis does not absorb at all.
double depthFraction(const VolumeGrid& grid, int32_t index, int axis, bool half) {
  const int32_t d = grid.pmlCells;
  if (d == 0 || isPeriodicAxis(grid, axis)) return -1.0;
  const double n = grid.size[axis];
  const double p = half ? index + 0.5 : double(index);
  const double distance = std::min(n - 1.0 - p, p);
  return std::clamp((d - distance) / d, 0.0, 1.0);
}

// Cells x spacing, formed in single precision as the kernels form it.
double layerThickness(const VolumeGrid& grid, int axis) {
  return double(float(grid.pmlCells) * grid.spacing[axis]);
}

}  // namespace

std::array<float, 3> cpmlCoefficients(const VolumeGrid& grid, int32_t index, int axis, bool half) {
  const double f = depthFraction(grid, index, axis, half);
  if (grid.adiabatic != 0.0f || f <= 0.0) return {0.0f, 1.0f, 1.0f};
  const double dt = grid.dt, f3 = f * f * f;
  const double s = double(grid.cpmlStrength) * kAbsorberLogReflection * kSpeedOfLightMPerNs * dt /
                   layerThickness(grid, axis) * f3;
  const double kappa = 1.0 + (double(grid.cpmlKappa) - 1.0) * f3;
  const double alpha = 2.0 * double(grid.cpmlShift) * std::numbers::pi *
                       double(grid.cpmlFrequency) * dt * (1.0 - f);
  const double e = -s / kappa - alpha;
  const double a = std::expm1(e) * s / ((alpha * kappa + s) * kappa);
  return {float(a), float(std::exp(e)), float(1.0 / kappa)};
}

float pmlConductivityProfile(const VolumeGrid& grid, int32_t index, int axis, bool half) {
  const double f = depthFraction(grid, index, axis, half);
  if (f <= 0.0) return 0.0f;
  return float(kSplitFieldConductivity / double(grid.spacing[axis]) * (f * f * f));
}

float adiabaticAbsorberProfile(const VolumeGrid& grid, int32_t index, int axis, bool half) {
  const double f = depthFraction(grid, index, axis, half);
  if (grid.adiabatic == 0.0f || f <= 0.0) return 0.0f;
  return float(double(grid.adiabatic) * kAbsorberLogReflection * kSpeedOfLightMPerNs /
               layerThickness(grid, axis) * (f * f * f));
}

}  // namespace pelk
