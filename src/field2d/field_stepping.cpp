/*
 * Converts times, carrier periods and measured costs into step counts, and prepares the coupled
 * tensor solve. For the solve, the ratio from tensorCouplingRatio goes first to
 * chebyshevIterationCount, which rejects unusable tensors, and then with that count to
 * chebyshevWeights.
 */
#include "field2d/field_stepping.hpp"

#include "model/physical_constants.hpp"
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelk {
namespace {

constexpr double kMaxCallbackIntervalNs = 0.1;
constexpr double kCallbacksPerPeriod = 32.0;
constexpr double kNoCouplingRatio = 1e-8;
constexpr double kSolveReduction = 2e7;
constexpr double kMaxChebyshevIterations = 100000.0;

}  // namespace

uint64_t fieldTargetStep(double timeNs, float dt) {
  // The small offset keeps a quotient such as 2.9999999 from losing a step to rounding.
  return uint64_t(std::floor(timeNs / double(dt) + 1e-6));
}

int64_t fieldCallbackInterval(const FieldStudy& study) {
  // Starting at 1 covers the base carrier even without source shapes. At wavelength 1.2 a 32nd of
  // the period is about 0.125 ns, capped to 0.1, so a dt of 0.03 gives 4 steps.
  float ratio = 1.0f;
  for (const glm::vec4& shape : study.sourceShapes) ratio = std::max(ratio, shape.z);
  const double period = std::min(double(study.wavelength / kSpeedOfLightMPerNsF / ratio) /
                                     kCallbacksPerPeriod,
                                 kMaxCallbackIntervalNs);
  return std::max<int64_t>(1, int64_t(std::ceil(period / double(study.dt))));
}

int32_t fieldStepsPerFrame(double averageMs, double budgetMs) {
  if (!std::isfinite(budgetMs) || budgetMs <= 0.0) budgetMs = kDefaultStepBudgetMs;
  if (!(averageMs > 0.0)) return kStepsBeforeTiming;
  const double steps = std::floor(budgetMs / averageMs);
  // At 2.5 ms per step a budget of 8 ms allows 3; the lower bound of 1 keeps slow studies
  // advancing.
  return int32_t(std::clamp(steps, 1.0, double(kMaxStepsPerFrame)));
}

double tensorCouplingRatio(const FieldStudy& study) {
  double rho = 0.0;
  for (const glm::vec4& e : study.permittivity) {
    rho = std::max(rho, std::fabs(double(e.y)) / std::sqrt(double(e.x) * double(e.z)));
  }
  return rho;
}

int32_t chebyshevIterationCount(double rho) {
  if (!(rho >= kNoCouplingRatio)) return 1;
  // Solves T_m(1 / rho) >= 2e7 for m: rho = 0.5 gives 17.50 / 1.317 = 13.3, hence 14.
  const double m = std::ceil(std::acosh(kSolveReduction) / std::acosh(1.0 / rho));
  // A ratio of 1 or more is no positive definite tensor: the iteration would never converge.
  if (!(m <= kMaxChebyshevIterations)) {
    throw std::runtime_error("Material tensor must be finite, symmetric and positive definite");
  }
  return m >= 3.0 ? int32_t(m) : 2;
}

std::vector<glm::vec2> chebyshevWeights(double rho, int32_t count) {
  std::vector<glm::vec2> weights;
  // c carries the ratio of successive Chebyshev values. For rho = 0.5 the second pair is about
  // (1.143, 0.143). A count of 1 never reaches the divisions by rho.
  double c = rho;
  for (int32_t i = 0; i < count; ++i) {
    if (i == 0) {
      weights.push_back({1.0f, 0.0f});
      continue;
    }
    const double e = 1.0 / (2.0 / rho - c);
    weights.push_back({float(2.0 * e / rho), float(c * e)});
    c = e;
  }
  return weights;
}

}  // namespace pelk
