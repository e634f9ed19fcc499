/*
 * Prepares current sources for a grid and evaluates them in space and time. setVolumeSources
 * scales each source so that its weights, summed over the grid's edges, carry the requested
 * moment; currentProfileWeight gives the spatial part and sourceCurrentAtStep the time factor with
 * that scale applied. The normalisation depends on spacing and position, so a source changed after
 * installation has to go through setVolumeSources again. The drive, support and clearance checks
 * are also used by the grid validation, which keeps both on the same rules.
 */
#include "volume/volume_sources.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace pelk {
namespace {

// Compared with the squared distance in units of the width. At the cutoff the Gaussian has fallen
// to exp(-9), about 0.00012, and is cut to 0 there.
constexpr double kGaussianCutoffSquared = 18.0;  // (3 sqrt 2 standard deviations)^2
// Below this the series replaces sin(y) / y, which would be 0 / 0 at y = 0.
constexpr double kSmallSincArgument = 1e-8;
constexpr double kZeroOrientationSquared = 1e-12;
// A component this small counts as rounding and may lie on conducting edges. The float cosine of
// pi / 2 is about -4e-8, not 0, so an upright antenna keeps a trace of horizontal current.
constexpr float kOrientationInPec = 1e-7f;

double sinc(double y) {
  return std::fabs(y) < kSmallSincArgument ? 1.0 - y * y / 6.0 : std::sin(y) / y;
}

// The cells whose c-edges can carry weight: the support widened by a cell for rounding, or the
// finite box. Cells outside weigh 0, so summing over this box in x-fastest order gives the sum
// over the whole grid.
std::array<std::array<int32_t, 2>, 3> weightedCells(const VolumeGrid& grid,
                                                     const VolumeSource& source) {
  std::array<std::array<int32_t, 2>, 3> box{};
  for (int a = 0; a < 3; ++a) {
    if (source.profile == VolumeCurrentProfile::FiniteBox) {
      box[a] = {source.boxLow[a], source.boxHigh[a]};
      continue;
    }
    const auto [low, high] = currentSupportInterval(grid, source, a);
    const double h = grid.spacing[a];
    // With 0.004 m spacing, width 0.01 m and position 0.2 m the support is 0.1576 to 0.2424 m, or
    // 39.4 to 60.6 cells, and the range becomes 38 to 62. Clamping before the cast keeps the
    // indices inside the grid.
    const double first = std::floor(low / h) - 1.0, last = std::ceil(high / h) + 1.0;
    box[a] = {int32_t(std::clamp(first, 0.0, double(grid.size[a] - 1))),
              int32_t(std::clamp(last, 0.0, double(grid.size[a] - 1)))};
  }
  return box;
}

}  // namespace

// Amplitude may be zero or negative and the phase any finite angle. A burst length of 0 is valid
// and means a continuous drive.
bool hasValidDrive(const VolumeSource& s) {
  return std::isfinite(s.width) && s.width > 0.0f && std::isfinite(s.amplitude) &&
         std::isfinite(s.frequency) && s.frequency > 0.0f && std::isfinite(s.phase) &&
         std::isfinite(s.pulseCycles) && s.pulseCycles >= 0.0f;
}

// With 96 cells, a 12-cell absorber and 0.004 m spacing the interior runs from 0.048 to 0.332 m,
// so the support must lie strictly between 0.056 and 0.324 m. A NaN bound fails the comparisons
// and is refused.
bool supportClearOfAbsorber(const VolumeGrid& grid, int axis, double low, double high) {
  const float d = grid.spacing[axis];
  const double inner = double(float(grid.pmlCells) * d);
  const double outer = double(float(grid.size[axis] - 1 - grid.pmlCells) * d);
  return low - 2.0 * double(d) > inner && high + 2.0 * double(d) < outer;
}

std::pair<double, double> currentSupportInterval(const VolumeGrid& grid, const VolumeSource& source,
                                                 int axis) {
  switch (source.profile) {
    case VolumeCurrentProfile::Gaussian: {
      const double reach = std::sqrt(kGaussianCutoffSquared) * double(source.width);
      // The interval is not clipped to the grid, so a support that sticks out is seen as such by
      // supportClearOfAbsorber.
      return {double(source.position[axis]) - reach, double(source.position[axis]) + reach};
    }
    case VolumeCurrentProfile::FiniteBox: {
      const int32_t low = source.boxLow[axis], high = source.boxHigh[axis];
      // A box needs at least one cell of length on every axis, since equal bounds would leave no
      // edge along that axis.
      if (low < 0 || low >= high || high >= grid.size[axis])
        throw std::runtime_error("Invalid finite current box");
      return {double(float(low) * grid.spacing[axis]), double(float(high) * grid.spacing[axis])};
    }
  }
  throw std::runtime_error("Unknown volume current profile");
}

// Weight of the edge along axis `c` that starts at node `cell`. The box branch uses trapezoidal
// weights: nodes 10 to 12 across the current count 0.5, 1 and 0.5, a corner edge counts 0.25, and
// the sum over all edges equals the box's volume in cells.
double VolumeGrid::currentProfileWeight(const VolumeSource& source,
                                        const std::array<int32_t, 3>& cell, int c) const {
  if (source.profile == VolumeCurrentProfile::FiniteBox) {
    double weight = 1.0;
    for (int a = 0; a < 3; ++a) {
      if (cell[a] < source.boxLow[a] || cell[a] > source.boxHigh[a]) return 0.0;
      const bool onFace = cell[a] == source.boxLow[a] || cell[a] == source.boxHigh[a];
      if (a == c) {
        if (cell[a] == source.boxHigh[a]) return 0.0;  // the edge leaves the box
      } else if (onFace) {
        weight *= 0.5;
      }
    }
    return weight;
  }
  double r2 = 0.0;
  for (int a = 0; a < 3; ++a) {
    // The edge is represented by its midpoint, half a cell further along its own axis than its
    // node. The three components are therefore sampled at different points and need separate sums.
    const double p = (double(cell[a]) + (a == c ? 0.5 : 0.0)) * double(spacing[a]);
    const double offset = p - double(source.position[a]);
    r2 += offset * offset;
  }
  r2 /= double(source.width) * double(source.width);
  return r2 < kGaussianCutoffSquared ? std::exp(-r2 / 2.0) : 0.0;
}

// Works on its own copy of the list and touches the grid only in the last statement, which is why
// a throw keeps the old sources. Those are still installed during validateVolumeGrid and so must
// be valid themselves. An empty list clears the sources.
void setVolumeSources(VolumeGrid& grid, std::vector<VolumeSource> sources) {
  if (sources.size() > kMaxVolumeSources || grid.periodic || grid.periodicAxes != 0)
    throw std::runtime_error("Local volume supports up to eight nonperiodic current sources");
  validateVolumeGrid(grid);
  const double volume =
      double(grid.spacing[0]) * double(grid.spacing[1]) * double(grid.spacing[2]);
  for (VolumeSource& s : sources) {
    if (!hasValidDrive(s)) throw std::runtime_error("Invalid volume current source");
    for (int a = 0; a < 3; ++a) {
      if (!std::isfinite(s.orientation[a]) || !std::isfinite(s.position[a]))
        throw std::runtime_error("Nonfinite volume source geometry");
      const auto [low, high] = currentSupportInterval(grid, s, a);
      if (s.profile == VolumeCurrentProfile::FiniteBox) s.position[a] = float((low + high) / 2.0);
      if (!supportClearOfAbsorber(grid, a, low, high))
        throw std::runtime_error("Volume current support reaches absorber or exterior");
    }
    double length2 = 0.0;
    for (float o : s.orientation) length2 += double(o) * double(o);
    if (length2 < kZeroOrientationSquared)
      throw std::runtime_error("Volume current orientation is zero");
    const double length = std::sqrt(length2);
    for (float& o : s.orientation) o = float(double(o) / length);
    const auto box = weightedCells(grid, s);
    // All three components get a normalisation, even undriven ones, because the validation demands
    // a positive value for each.
    for (int c = 0; c < 3; ++c) {
      double sum = 0.0;
      const bool driven = std::fabs(s.orientation[c]) > kOrientationInPec;
      for (int32_t z = box[2][0]; z <= box[2][1]; ++z)
        for (int32_t y = box[1][0]; y <= box[1][1]; ++y)
          for (int32_t x = box[0][0]; x <= box[0][1]; ++x) {
            const double w = grid.currentProfileWeight(s, {x, y, z}, c);
            if (w <= 0.0) continue;
            const size_t i = (size_t(z) * size_t(grid.size[1]) + size_t(y)) * size_t(grid.size[0]) +
                             size_t(x);
            if (driven && ((grid.cells[i].conductor >> c) & 1u))
              throw std::runtime_error("Current profile overlaps a PEC edge");
            sum += w;
          }
      // The negated test also catches NaN. A width of 0.001 m reaches only 0.0042 m, so with 0.01
      // m spacing a source in the middle of a cell touches no edge at all and ends here.
      if (!(sum > 0.0)) throw std::runtime_error("Unresolved volume current support");
      // With 0.01 m spacing the cell volume is 1e-6 m3; weights that add up to 4 give 250000.
      // Density times volume summed over the edges is then the amplitude again.
      s.normalisation[c] = float(1.0 / (volume * sum));
    }
  }
  grid.sources = std::move(sources);
}

std::array<float, 3> sourceCurrentAtStep(const VolumeGrid& grid, const VolumeSource& source,
                                         uint64_t step) {
  const double f = source.frequency, burst = source.pulseCycles, phi = source.phase;
  const double dt = grid.dt, k = double(step);
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  double g = 0.0;
  if (burst <= 0.0) {
    // `u` is the time in carrier cycles at the middle of the step. The envelope switches the drive
    // on smoothly: it reaches 0.63 after 2 cycles and 0.98 after 4.
    const double u = (k + 0.5) * dt * f;
    g = std::sin(phi + kTwoPi * u) * (1.0 - std::exp(-u * u / 4.0));
  } else {
    // The last step of a burst is cut at its end. With 0.3 cycles per step and a burst of 4, step
    // 13 covers 3.9 to 4.0 and step 14 starts at 4.2 and gives 0.
    const double u0 = k * dt * f, u1 = std::min((k + 1.0) * dt * f, burst);
    if (u0 < u1) {
      const double length = u1 - u0, middle = (u0 + u1) / 2.0;
      // The exact integral of sin(phi + x u) over [u0, u1].
      auto integral = [&](double x) {
        return std::sin(phi + x * middle) * length * sinc(x * length / 2.0);
      };
      // The burst is a sine under the window (1 - cos(w u)) / 2. Multiplied out, it is half the
      // carrier minus a quarter of each sideband at 2 pi + w and 2 pi - w, which integrate
      // exactly. For a burst of one cycle the lower sideband is 0, which sinc handles.
      const double w = kTwoPi / burst;
      const float cyclesPerStep = grid.dt * source.frequency;
      // Dividing by the full step length gives the mean over the step, so a cut last step counts
      // only for its share.
      g = (integral(kTwoPi) / 2.0 - integral(kTwoPi + w) / 4.0 - integral(kTwoPi - w) / 4.0) /
          double(cyclesPerStep);
    }
  }
  std::array<float, 3> current{};
  for (int c = 0; c < 3; ++c)
    current[c] = float(double(source.orientation[c]) * (double(source.amplitude) * g) *
                       double(source.normalisation[c]));
  return current;
}

}  // namespace pelk
