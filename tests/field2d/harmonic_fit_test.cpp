/*
 * Feeds synthetic samples into a HarmonicFit, solves it with fitCarrierHarmonics, and compares
 * amplitudes, residual and exact refusal texts with values worked out by hand. Samples accumulate
 * in the fit object one time at a time, and solving comes afterwards. Carriers are in GHz and
 * times in ns, so kTwoPi * f * t is a phase in radians. The last test covers
 * compareConvergenceSamples, which measures one complex vector against another.
 */
#include "field2d/harmonic_fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "message_of.hpp"

namespace pelk {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(HarmonicFit, RefusesBadSizesAndCarriers) {
  struct Case {
    const char* name;
    uint64_t locations;
    std::vector<double> carriers;
    const char* message;  // empty: accepted
  };
  // The size rows sit on both sides of the limit. The duplicate row differs by 2.4 * 5e-11 =
  // 1.2e-10, which is more than 1e-10 in absolute terms, so it is refused only if the tolerance
  // scales with the frequency.
  const Case cases[] = {
      {"no location", 0, {2.4}, "Invalid harmonic spectrum size"},
      {"largest count", 65536, {2.4}, ""},
      {"one location too many", 65537, {2.4}, "Invalid harmonic spectrum size"},
      {"nine carriers", 4, {1, 2, 3, 4, 5, 6, 7, 8, 9}, "Invalid harmonic spectrum size"},
      {"no carrier", 4, {}, "Invalid harmonic spectrum size"},
      {"zero", 4, {0.0}, "Invalid harmonic carrier"},
      {"negative", 4, {-2.4}, "Invalid harmonic carrier"},
      {"not a number", 4, {std::nan("")}, "Invalid harmonic carrier"},
      {"duplicates within 1e-10", 4, {2.4, 2.4 * (1.0 + 5e-11)}, "Duplicate harmonic carriers"},
      {"distinct at 1e-9", 4, {2.4, 2.4 * (1.0 + 1e-9)}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { HarmonicFit(c.locations, c.carriers); }), c.message);
  }
}

// Two carriers at three locations over a window of many periods of both: the fit returns each
// amplitude as a - i b of a cos + b sin, and nothing is left unexplained.
TEST(HarmonicFit, SeparatesCarriersAndTheirPhases) {
  const double f1 = 2.4, f2 = 3.1;
  HarmonicFit fit(3, {f1, f2});
  // Location 0: 2 cos(w1 t); location 1: 3 sin(w2 t) + 0.5; location 2: a mixture.
  auto value = [&](size_t i, double t) {
    const double w1 = kTwoPi * f1 * t, w2 = kTwoPi * f2 * t;
    switch (i) {
      case 0: return 2.0 * std::cos(w1);
      case 1: return 3.0 * std::sin(w2) + 0.5;
      default: return 1.0 * std::cos(w1) - 2.0 * std::sin(w1) + 0.7 * std::cos(w2 + 0.3);
    }
  };
  // The window ends at 0.0137 * 399 = 5.47 ns, about 13.1 and 16.9 periods. Neither is a whole
  // number, so the carriers and the constant overlap slightly, and projecting on each carrier
  // separately would miss the 1e-5 tolerance.
  for (int k = 0; k < 400; ++k) {
    const double t = 0.0137 * k;  // 5.5 ns: 13 and 17 periods
    const float values[3] = {float(value(0, t)), float(value(1, t)), float(value(2, t))};
    fit.addSample(t, values);
  }
  // Both start at values that fail the checks below, so an output the fit never writes is noticed.
  double condition = 0.0, residual = 1.0;
  const std::vector<std::complex<double>> x = fitCarrierHarmonics(fit, &condition, &residual);
  ASSERT_EQ(x.size(), 6u);
  // Ordered by carrier, then location. With a - i b, 3 sin gives -3i and cos - 2 sin gives 1 + 2i;
  // 0.7 cos(w2 + 0.3) has b = -0.7 sin(0.3), hence the positive imaginary part. The 0.5 offset
  // must show up in no amplitude.
  const std::complex<double> expected[6] = {
      {2.0, 0.0}, {0.0, 0.0}, {1.0, 2.0},                                        // carrier 1
      {0.0, 0.0}, {0.0, -3.0}, {0.7 * std::cos(0.3), 0.7 * std::sin(0.3)}};  // carrier 2
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(x[k].real(), expected[k].real(), 1e-5) << k;
    EXPECT_NEAR(x[k].imag(), expected[k].imag(), 1e-5) << k;
  }
  EXPECT_LT(residual, 1e-5);
  EXPECT_GT(condition, 1.0);
  EXPECT_LT(condition, 10.0);
}

// Noise the carriers cannot explain shows as the relative residual: its RMS against the
// signal's deviation about the mean.
TEST(HarmonicFit, ReportsTheUnexplainedPartAsTheResidual) {
  HarmonicFit fit(1, {1.0});
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 0.1);
  // Summed from the very draws that are fitted, so the expected ratio does not depend on the
  // generator's sequence. The window spans 200 whole periods, so the mean is close to zero and is
  // not subtracted; the ratio comes to about 0.1 / sqrt(0.51) = 0.14.
  double signal = 0.0, unexplained = 0.0;
  const int samples = 20000;
  for (int k = 0; k < samples; ++k) {
    const double t = 0.01 * k;
    const double s = std::cos(kTwoPi * t), e = noise(random);
    signal += (s + e) * (s + e);
    unexplained += e * e;
    const float v = float(s + e);
    fit.addSample(t, {&v, 1});
  }
  double residual = 0.0;
  const std::vector<std::complex<double>> x = fitCarrierHarmonics(fit, nullptr, &residual);
  EXPECT_NEAR(x[0].real(), 1.0, 0.01);
  EXPECT_NEAR(residual, std::sqrt(unexplained / signal), 0.002);
}

TEST(HarmonicFit, NeedsSamplesThatSeparateTheCarriers) {
  HarmonicFit one(1, {1.0});
  const float v = 1.0f;
  for (int k = 0; k < 5; ++k) one.addSample(0.1 * k, {&v, 1});
  EXPECT_EQ(messageOf([&] { fitCarrierHarmonics(one); }), "Not enough samples to separate the carriers");
  // The refused solve leaves the fit usable: a sixth sample on the same object is enough for one
  // carrier.
  one.addSample(0.5, {&v, 1});
  double residual = 1.0;
  const std::vector<std::complex<double>> constant = fitCarrierHarmonics(one, nullptr, &residual);
  EXPECT_NEAR(std::abs(constant[0]), 0.0, 1e-9);  // a constant has no carrier part
  // A constant has no deviation about its mean, so the ratio would be 0 / 0; the result must be
  // exactly zero, not NaN.
  EXPECT_EQ(residual, 0.0);

  // Over 1 ns, carriers 0.1 MHz apart look alike.
  HarmonicFit close(1, {2.0, 2.0001});
  for (int k = 0; k < 100; ++k) {
    const float s = float(std::cos(kTwoPi * 2.0 * 0.01 * k));
    close.addSample(0.01 * k, {&s, 1});
  }
  const std::string refusal = messageOf([&] { fitCarrierHarmonics(close); });
  EXPECT_TRUE(refusal == "Observation window cannot distinguish these carriers" ||
              refusal == "Observation window cannot reliably distinguish these carriers")
      << refusal;
}

TEST(HarmonicFit, ARefusedSampleChangesNothing) {
  HarmonicFit fit(2, {1.0});
  const float good[2] = {1.0f, 2.0f};
  fit.addSample(0.0, good);
  const HarmonicFit before = fit;
  struct Case {
    const char* name;
    double time;
    std::vector<float> values;
    const char* message;
  };
  // In the NaN row the bad value follows a good one, so a fit that accumulated while still
  // checking would already have changed. The time 1e308 is finite, but multiplied by 2 pi it
  // exceeds the largest double.
  const Case cases[] = {
      {"wrong count", 0.1, {1.0f}, "Invalid harmonic spectrum sample"},
      {"time not a number", std::nan(""), {1.0f, 2.0f}, "Invalid harmonic spectrum sample"},
      {"value not a number", 0.1, {1.0f, kNaN}, "Nonfinite harmonic spectrum sample"},
      {"phase overflow", 1e308, {1.0f, 2.0f}, "Harmonic phase overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { fit.addSample(c.time, c.values); }), c.message);
    EXPECT_EQ(fit.sampleCount, before.sampleCount);
    EXPECT_EQ(fit.normalMatrix, before.normalMatrix);
    EXPECT_EQ(fit.rightHandSides, before.rightHandSides);
    EXPECT_EQ(fit.means, before.means);
  }
  // Setting the count directly reaches the limit without adding that many samples; time and values
  // are valid, so only the count can cause the refusal.
  fit.sampleCount = kMaxHarmonicSamples;
  EXPECT_EQ(messageOf([&] { fit.addSample(0.2, good); }), "Invalid harmonic spectrum sample");
}

TEST(HarmonicFit, ComparisonIsRelativeToTheReference) {
  using C = std::complex<double>;
  const std::vector<C> reference = {{3.0, 4.0}, {0.0, 0.0}, {1.0, 0.0}};
  const std::vector<C> test = {{3.0, 4.0}, {0.0, 1.0}, {1.0, 0.0}};
  const ConvergenceComparison same = compareConvergenceSamples(reference, reference);
  EXPECT_TRUE(same.valid);
  EXPECT_EQ(same.relativeL2, 0.0);
  EXPECT_EQ(same.relativeMaximum, 0.0);
  const ConvergenceComparison changed = compareConvergenceSamples(reference, test);
  // The squared reference norm is 25 + 0 + 1 = 26 and the only difference has magnitude 1. The
  // maximum is divided by the largest reference magnitude, |3 + 4i| = 5, not by the zero at the
  // same index.
  EXPECT_NEAR(changed.relativeL2, std::sqrt(1.0 / 26.0), 1e-12);
  EXPECT_NEAR(changed.relativeMaximum, 1.0 / 5.0, 1e-12);
  // An all-zero reference leaves nothing to divide by, which is reported through valid instead of
  // an exception.
  EXPECT_FALSE(compareConvergenceSamples(std::vector<C>(3), test).valid);
  EXPECT_EQ(messageOf([&] { compareConvergenceSamples(std::vector<C>(256), std::vector<C>(255)); }),
            "Mismatched convergence samples");
  EXPECT_EQ(messageOf([&] { compareConvergenceSamples({}, {}); }), "Mismatched convergence samples");
  const std::vector<C> bad = {{3.0, std::nan("")}, {0.0, 0.0}, {1.0, 0.0}};
  EXPECT_EQ(messageOf([&] { compareConvergenceSamples(reference, bad); }), "Nonfinite convergence sample");
}

}  // namespace
}  // namespace pelk
