/*
 * Builds the per-cell tables that make waves die out towards the edges of an n x n grid, stored
 * row by row as j n + i. The graded and the convolutional absorber of the electromagnetic field
 * share one cubic ramp over the depth into the layer, and the graded table stays zero for a study
 * that uses the convolutional one. The graded damping must be made before the update factors,
 * which fold it together with the cell's conductivity loss. The scalar wave has a separate sponge
 * with its own width and strength.
 */
#include "field2d/absorbing_layers.hpp"

#include "model/physical_constants.hpp"
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelk {
namespace {

constexpr float kMaxAbsorberFraction = 0.4f;
constexpr float kLnDesignReflection = 23.02585f;  // ln 1e10
constexpr float kGradedStrength = 6.9029765f;     // c ln 1e10
constexpr double kScalarAbsorberFraction = 0.15;  // of the cells per side
constexpr double kScalarAbsorberEdgeLoss = 0.25;  // per step, for a layer of up to 24 cells
constexpr double kScalarAbsorberNarrowCells = 24.0;

// Depth into the absorber of width w cells at position s (cells) of an axis of n cells: 1 at the
// outer edge, 0 from w cells inwards.
float depth(float s, int32_t n, float w) {
  // Half a cell past the last centre, s = n - 0.5, the distance is negative and the clamp holds
  // the depth at 1. With n = 100 and w = 10, s = 4 and s = 95 both give 0.6. w must be positive.
  return std::clamp((w - std::min(float(n - 1) - s, s)) / w, 0.0f, 1.0f);
}

bool finitePositive(float v) { return std::isfinite(v) && v > 0.0f; }

}  // namespace

double scalarAbsorberLoss(int32_t edgeCells, int32_t cells) {
  const double width = kScalarAbsorberFraction * double(cells);
  const double c = std::max(0.0, 1.0 - double(edgeCells) / width);
  // At 160 cells the width is 24 and the edge loss 0.25, so 12 cells in c is 0.5 and the loss
  // 0.03125. At 2560 cells the width is 384 and the edge loss halves to 0.125.
  const double edgeLoss =
      kScalarAbsorberEdgeLoss * std::min(1.0, std::pow(kScalarAbsorberNarrowCells / width, 0.25));
  return edgeLoss * c * c * c;
}

std::vector<glm::vec4> pmlDampingProfile(const FieldStudy& study, bool electromagnetic,
                                         float fraction) {
  const int32_t n = study.cells;
  std::vector<glm::vec4> profile(size_t(n) * size_t(n), glm::vec4(0.0f));
  // Returns before `fraction` is checked, so these studies may pass any value.
  if (!electromagnetic || study.convolutionPml) return profile;
  if (!std::isfinite(fraction) || !(fraction > 0.0f) || fraction > kMaxAbsorberFraction) {
    throw std::runtime_error("Invalid PML fraction");
  }
  const float w = float(n) * fraction;
  const float hx = kGradedStrength * study.dt / (w * study.dx);
  const float hy = kGradedStrength * study.dt / (w * study.dy);
  auto cube = [](float d) { return d * d * d; };
  for (int32_t j = 0; j < n; ++j) {
    const float dj = depth(float(j), n, w), dFace = depth(float(j) + 0.5f, n, w);
    for (int32_t i = 0; i < n; ++i) {
      const float di = depth(float(i), n, w), dSide = depth(float(i) + 0.5f, n, w);
      // Components 0 and 3 damp along x, 1 and 2 along y; the last two are evaluated half a cell
      // further on, where p and q are staggered.
      profile[size_t(j) * n + i] = {hx * cube(di), hy * cube(dj), hy * cube(dFace),
                                    hx * cube(dSide)};
    }
  }
  return profile;
}

std::vector<glm::vec4> tmUpdateFactors(const FieldStudy& study,
                                       const std::vector<glm::vec4>& profile) {
  const size_t cells = profile.size();
  if (study.scalarCoefficients.size() != cells)
    throw std::runtime_error("EM grid size mismatch");
  std::vector<glm::vec4> factors(cells);
  for (size_t k = 0; k < cells; ++k) {
    const glm::vec4 g = profile[k];
    const float loss = study.scalarCoefficients[k].y;
    // Centring the loss in time scales the old value by (1 - c / 2) / (1 + c / 2), which equals 2
    // f - 1: c = 0.5 gives f = 0.8 and 0.6.
    factors[k] = {1.0f / (1.0f + (g.x + loss) / 2.0f), 1.0f / (1.0f + (g.y + loss) / 2.0f),
                  1.0f / (1.0f + g.z / 2.0f), 1.0f / (1.0f + g.w / 2.0f)};
  }
  return factors;
}

std::vector<CpmlCoefficients> cpmlProfile(const FieldStudy& study, float kappaMax, float alphaScale,
                                          float sigmaScale) {
  const int32_t n = study.cells;
  // n is tested first, so a negative count never reaches the conversion to size_t.
  const bool grid = n >= 3 && study.scalarCoefficients.size() == size_t(n) * size_t(n) &&
                    finitePositive(study.dx) && finitePositive(study.dy) &&
                    finitePositive(study.dt) && finitePositive(study.wavelength) &&
                    finitePositive(study.pmlFraction) && study.pmlFraction <= kMaxAbsorberFraction;
  if (!grid) {
    throw std::runtime_error("Invalid CPML grid dimensions, timestep or absorber width");
  }
  if (!std::isfinite(kappaMax) || kappaMax < 1.0f || !std::isfinite(alphaScale) ||
      alphaScale < 0.0f || !finitePositive(sigmaScale)) {
    throw std::runtime_error("Invalid CPML profile");
  }
  const float w = float(n) * study.pmlFraction;
  // One slot's coefficients at depth position s with spacing h.
  auto slot = [&](CpmlCoefficients& c, int k, float s, float h) {
    const float depthFraction = depth(s, n, w);
    const float cube = depthFraction * depthFraction * depthFraction;
    const float sigma =
        sigmaScale * kLnDesignReflection * kSpeedOfLightMPerNsF * study.dt / (w * h) * cube;
    const float kappa = (kappaMax - 1.0f) * cube + 1.0f;
    // Runs opposite to sigma: largest at the inner boundary of the layer, zero at the outer edge
    // and in the interior.
    const float alpha = depthFraction > 0.0f ? alphaScale * kTwoPiF * kSpeedOfLightMPerNsF * study.dt /
                                                   study.wavelength * (1.0f - depthFraction)
                                             : 0.0f;
    c.b[k] = std::exp(-(sigma / kappa + alpha));
    // In the interior sigma and alpha are both 0, and the formula would be 0 / 0; there b = 1, a =
    // 0 and r = 1.
    c.a[k] = sigma > 0.0f ? (c.b[k] - 1.0f) * sigma / ((alpha * kappa + sigma) * kappa) : 0.0f;
    c.r[k] = 1.0f / kappa;
  };
  std::vector<CpmlCoefficients> profile(size_t(n) * size_t(n));
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      CpmlCoefficients& c = profile[size_t(j) * n + i];
      slot(c, 0, float(i), study.dx);
      slot(c, 1, float(j), study.dy);
      slot(c, 2, float(j) + 0.5f, study.dy);
      slot(c, 3, float(i) + 0.5f, study.dx);
    }
  }
  return profile;
}

}  // namespace pelk
