#include "field2d/field_stepping.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "field_fixtures.hpp"

namespace pelk {
namespace {

TEST(FieldStepping, TargetStepAndCallbackInterval) {
  EXPECT_EQ(fieldTargetStep(0.0, 0.01f), 0u);
  EXPECT_EQ(fieldTargetStep(100.25 * double(0.01f), 0.01f), 100u);
  // A time a hair below a whole step still counts as that step.
  EXPECT_EQ(fieldTargetStep(3.0 * double(0.01f) * (1.0 - 1e-9), 0.01f), 3u);

  struct Case {
    const char* name;
    float dt, wavelength, ratio;
    int64_t steps;
  };
  const Case cases[] = {
      // P = min(1.2 / c / 32, 0.1) = 0.1 ns; P / dt in double from the single-precision dt.
      {"0.008 ns", 0.008f, 1.2f, 1.0f, 13},
      {"0.01 ns gives 11, not 10", 0.01f, 1.2f, 1.0f, 11},
      {"a twice faster emitter halves the period", 0.008f, 1.2f, 2.0f, 8},
      {"short waves sample every period / 32", 0.001f, 0.3f, 1.0f, 32},
      {"a step longer than the interval", 0.5f, 1.2f, 1.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldStudy s = vacuumStudy(32, 0.01f);
    s.dt = c.dt;
    s.wavelength = c.wavelength;
    addSource(s, 10.0f, 10.0f, 2.0f, 2.0f, 0.0f);
    addSource(s, 20.0f, 10.0f, 2.0f, 2.0f, 0.0f);
    s.sourceShapes[1].z = c.ratio;
    EXPECT_EQ(fieldCallbackInterval(s), c.steps);
  }
}

TEST(FieldStepping, StepsPerFrameFollowTheMeasuredStepTime) {
  struct Case {
    double average, budget;
    int32_t steps;
  };
  const Case cases[] = {
      {0.0, 8.0, 16},    // nothing measured yet
      {0.05, 8.0, 128},  // 160, clamped
      {20.0, 8.0, 1},    // a step longer than the budget still advances
      {1.0, 8.0, 8},   {0.3, 8.0, 26},
      {1.0, std::nan(""), 8}, {1.0, 0.0, 8}, {1.0, -3.0, 8},  // the default budget
      {1.0, 4.0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.average << " ms per step, budget " << c.budget);
    EXPECT_EQ(fieldStepsPerFrame(c.average, c.budget), c.steps);
  }
}

TEST(FieldStepping, ChebyshevIterationCountsForCouplingRatios) {
  EXPECT_EQ(chebyshevIterationCount(0.5), 14);  // ceil(acosh(2e7) / acosh(2))
  EXPECT_EQ(chebyshevIterationCount(0.0), 1);
  EXPECT_EQ(chebyshevIterationCount(9e-9), 1);
  EXPECT_EQ(chebyshevIterationCount(1e-6), 2);  // one iteration would be enough, two are kept
  EXPECT_EQ(chebyshevIterationCount(1e-3), 3);
  EXPECT_THROW(chebyshevIterationCount(1.0), std::runtime_error);

  FieldStudy s = vacuumStudy(32, 0.01f, true);
  EXPECT_EQ(tensorCouplingRatio(s), 0.0);
  s.permittivity[40] = {4.0f, 1.5f, 9.0f, 0.0f};
  s.permittivity[41] = {4.0f, -2.0f, 4.0f, 0.0f};
  EXPECT_DOUBLE_EQ(tensorCouplingRatio(s), 0.5);
}

// The weights accelerate a Jacobi iteration whose matrix has spectral radius rho: the counted
// number of iterations reduces the error by the promised factor of 2e7, one fewer does not.
TEST(FieldStepping, ChebyshevWeightsReachTheSolutionInTheCountedIterations) {
  for (double rho : {0.05, 0.3, 0.5, 0.8, 0.95}) {
    SCOPED_TRACE(rho);
    // (I + rho J) x = b with J = [[0, 1], [1, 0]], whose Jacobi matrix has eigenvalues +-rho.
    const double b[2] = {1.0, -0.4};
    const double exact[2] = {(b[0] - rho * b[1]) / (1 - rho * rho),
                             (b[1] - rho * b[0]) / (1 - rho * rho)};
    const int32_t count = chebyshevIterationCount(rho);
    const std::vector<glm::vec2> weights = chebyshevWeights(rho, count);
    auto errorAfter = [&](int32_t iterations) {
      double x[2] = {0.0, 0.0}, delta[2] = {0.0, 0.0};
      for (int32_t k = 0; k < iterations; ++k) {
        const glm::vec2 w = weights[size_t(k)];
        const double residual[2] = {b[0] - (x[0] + rho * x[1]), b[1] - (x[1] + rho * x[0])};
        for (int i = 0; i < 2; ++i) {
          delta[i] = double(w.x) * residual[i] + double(w.y) * delta[i];
          x[i] += delta[i];
        }
      }
      return std::hypot(x[0] - exact[0], x[1] - exact[1]) / std::hypot(exact[0], exact[1]);
    };
    // Single-precision weights leave a floor near 1e-7.
    EXPECT_LT(errorAfter(count), 1.0 / 2e7 + 3e-7);
    if (count > 2) {
      EXPECT_GT(errorAfter(count - 1), 1.0 / 2e7);
    }
  }
  const std::vector<glm::vec2> w = chebyshevWeights(0.5, 3);
  EXPECT_EQ(w[0], glm::vec2(1.0f, 0.0f));
  EXPECT_FLOAT_EQ(w[1].x, 2.0f / (2.0f - 0.25f));
  EXPECT_FLOAT_EQ(w[1].y, w[1].x - 1.0f);
}

}  // namespace
}  // namespace pelk
