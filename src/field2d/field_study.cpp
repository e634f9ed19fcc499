/*
 * Evaluates the Gaussian sources in time and space and refuses studies whose grid is too coarse. A
 * source's drive is the product of sourceSignal, which depends on the step, and sourceWeight,
 * which depends on the cell. sourceWeightSum adds up that weight over the lattice and uses the
 * same single-precision radius test, so both agree on which cells lie inside the cutoff.
 */
#include "field2d/field_study.hpp"

#include "model/physical_constants.hpp"
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace pelk {
namespace {

// The Gaussian source is cut where r^2 reaches 18 (3 sqrt(2) radii).
constexpr float kWeightCutoff = 18.0f;
// Bounds the prefix table, which grows with the source's reach in cells.
constexpr double kLatticeLimit = 1000000.0;

// An index without a shape gets unit scales, the base frequency and a continuous carrier.
glm::vec4 shapeOf(const FieldStudy& study, int32_t i) {
  if (i < 0 || i >= int32_t(study.sourceShapes.size())) return {1.0f, 1.0f, 1.0f, 0.0f};
  return study.sourceShapes[i];
}

glm::vec2 positionOf(const FieldStudy& study, int32_t i) {
  if (i < 0 || i >= int32_t(study.sources.size())) return {0.0f, 0.0f};
  return {study.sources[i].x, study.sources[i].y};
}

// The shape's x and y multiply the offsets, so they act as inverse radii and the result is in
// squared radii.
float weightRadius2(glm::vec2 position, glm::vec4 shape, int32_t x, int32_t y) {
  const float u = (float(x) - position.x) * shape.x;
  const float v = (float(y) - position.y) * shape.y;
  return u * u + v * v;
}

}  // namespace

float FieldStudy::sourceSignal(int32_t i, int64_t n) const {
  const glm::vec4 shape = shapeOf(*this, i);
  const double ratio = shape.z;
  const double cycles = shape.w;
  // An unknown source has amplitude 0 and therefore no signal.
  const double amplitude = i >= 0 && i < int32_t(sources.size()) ? sources[i].z : 0.0f;
  const double phase = i >= 0 && i < int32_t(sources.size()) ? sources[i].w : 0.0f;
  // Carrier cycles elapsed by the end of step n, hence n + 1.
  const double c = double(dt) * double(n + 1) * double(kSpeedOfLightMPerNsF) / double(wavelength) * ratio;
  double envelope = 0.0;
  if (cycles > 0.0) {
    if (c < cycles) {
      // A pulse of 4 cycles reaches half its height at c = 1, peaks at c = 2 and stays zero from c
      // = 4.
      const double s = std::sin(std::numbers::pi * c / cycles);
      envelope = s * s;
    }
  } else {
    // A continuous carrier fades in smoothly: 0.63 of its amplitude at c = 2.
    envelope = 1.0 - std::exp(-(c * c) / 4.0);
  }
  // Whole cycles are dropped in double before narrowing, or the phase would lose precision in long
  // runs.
  const float carrier = std::sin(float(2.0 * std::numbers::pi * std::fmod(c, 1.0) + phase));
  return float(double(carrier) * envelope * amplitude);
}

float FieldStudy::sourceWeight(int32_t i, int32_t x, int32_t y) const {
  const float r2 = weightRadius2(positionOf(*this, i), shapeOf(*this, i), x, y);
  return r2 < kWeightCutoff ? std::exp(-r2 / 2.0f) : 0.0f;
}

void FieldStudy::requireResolved() const {
  if (!bandwidthResolved) {
    throw std::runtime_error(
        "Carrier / pulse bandwidth is unresolved: refine the 2D grid or explicitly reduce the "
        "study region.");
  }
  if (!thinResolved) {
    throw std::runtime_error(fmt::format(
        "Thin 2D structures unresolved: use at least {} cells per side or explicitly reduce the "
        "study region.",
        thinCells));
  }
}

// The Gaussian separates into a row factor and a column factor, so each row needs only a
// difference of prefix sums. Cells are not clipped to the grid.
double sourceWeightSum(const FieldStudy& study, int32_t i) {
  const glm::vec4 shape = shapeOf(study, i);
  const glm::vec2 position = positionOf(study, i);
  const double sx = shape.x, sy = shape.y;
  const double baseX = std::floor(double(position.x)), baseY = std::floor(double(position.y));
  const double fx = double(position.x) - baseX, fy = double(position.y) - baseY;
  const double reach = std::sqrt(18.0);
  const double rx = std::ceil(reach / sx), ry = std::ceil(reach / sy);
  if (!(rx <= kLatticeLimit) || !(ry <= kLatticeLimit)) {
    // Very wide sources use the integral over the disc r^2 < 18 instead of the sum; the negated
    // tests send NaN here as well.
    return (1.0 - std::exp(-9.0)) * 2.0 * std::numbers::pi / (sx * sy);
  }
  const int64_t rX = int64_t(rx), rY = int64_t(ry);
  // prefix[k + rX + 1] = sum of g over -rX .. k.
  std::vector<double> prefix(size_t(2 * rX + 3), 0.0);
  // Runs to rX + 1 because the centre lies up to one cell right of its base cell.
  for (int64_t k = -rX; k <= rX + 1; ++k) {
    const double t = (double(k) - fx) * sx;
    prefix[size_t(k + rX + 1)] = prefix[size_t(k + rX)] + std::exp(-(t * t) / 2.0);
  }
  // The single-precision radius of the cell at lattice offset (k, m), as the weight takes it.
  auto cellRadius2 = [&](int64_t k, int64_t m) {
    return weightRadius2(position, shape, int32_t(baseX + double(k)), int32_t(baseY + double(m)));
  };
  double sum = 0.0;
  for (int64_t m = -rY; m <= rY + 1; ++m) {
    const double d = (double(m) - fy) * sy;
    const double room = 18.0 - d * d;
    if (!(room > 0.0)) continue;
    const double b = std::sqrt(room) / sx;
    // These double-precision ends are only candidates; the loops below trim cells that the
    // single-precision test excludes.
    int64_t k0 = std::max<int64_t>(-rX, int64_t(std::ceil(fx - b)));
    int64_t k1 = std::min<int64_t>(rX + 1, int64_t(std::floor(fx + b)));
    while (k0 <= k1 && cellRadius2(k0, m) >= kWeightCutoff) ++k0;
    while (k1 >= k0 && cellRadius2(k1, m) >= kWeightCutoff) --k1;
    if (k0 > k1) continue;
    // Both ends are included: with rX = 5, k0 = -4 and k1 = 4, prefix[10] - prefix[1] covers nine
    // cells.
    sum += std::exp(-(d * d) / 2.0) * (prefix[size_t(k1 + rX + 1)] - prefix[size_t(k0 + rX)]);
  }
  return sum;
}

}  // namespace pelk
