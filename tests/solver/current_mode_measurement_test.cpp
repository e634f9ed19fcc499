/*
 * Runs the current-mode measurement on small grids of z-directed dipoles and holds the impedance
 * matrix it yields against closed-form antenna results. A run starts with begin, which takes the
 * grid and one length per source, and then advances by bounded ticks until running drops; the
 * matrix and its reciprocity error are read after that. The last test covers inputs that begin or
 * tick must refuse, matching the exact message of each.
 */
#include "solver/current_mode_measurement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <stdexcept>

#include "message_of.hpp"
#include "mode_fixtures.hpp"
#include "studies/mode_network.hpp"

namespace pelk {
namespace {

using namespace mode_fixtures;
using Complex = std::complex<double>;

constexpr double kPi = std::numbers::pi;

void runToCompletion(CurrentModeMeasurement& m) {
  while (m.running) m.tick(kMaxResponseTickSteps);
}

// Induced-EMF mutual impedance of two parallel short dipoles side by side at distance d:
// the near and far field of one at the other, times both lengths.
Complex broadsideMutualImpedance(double l1, double l2, double d) {
  // At the 0.3 wavelength used below x is 2 pi 0.3 = 1.885, so the 1/x term is 0.53 and the 1/x^2
  // term 0.28: the near field cannot be dropped from the prediction. The factor exp(-i x) is a
  // delay under the exp(+i omega t) convention, which the measured phases have to share.
  const double k = wavenumber(), x = k * d;
  const Complex i(0.0, 1.0);
  return i * kFreeSpaceImpedanceOhm * k * l1 * l2 / (4.0 * kPi * d) *
         (1.0 + 1.0 / (i * x) - 1.0 / (x * x)) * std::exp(-i * x);
}

TEST(CurrentModeMeasurement, TwoParallelShortDipolesCoupleAsTheInducedEmfPredicts) {
  const int32_t separationCells = 6;  // 0.3 wavelength
  const VolumeGrid grid = zDipoles(40, 10, {-separationCells / 2, separationCells / 2});
  std::vector<double> lengths;
  // Lengths go in the order of grid.sources, since entry n is taken as the length of source n.
  for (const VolumeSource& s : grid.sources) lengths.push_back(currentModeLength(grid, s));
  CurrentModeMeasurement m;
  m.begin(device(), ComputeEngine::cpu, grid, lengths);
  EXPECT_EQ(m.progress(), 0.0);
  runToCompletion(m);
  ASSERT_TRUE(m.complete);
  EXPECT_TRUE(m.allSettled);
  EXPECT_EQ(m.progress(), 1.0);
  ASSERT_EQ(m.impedance.size(), 4u);

  // The matrix is stored by rows: Z21 sits at 1 * 2 + 0 = 2 and Z12 at index 1, with the self
  // terms at 0 and 3.
  const Complex expected =
      broadsideMutualImpedance(lengths[0], lengths[1], separationCells * double(spacing()));
  std::printf("Z21 %.4g%+.4gi, Z12 %.4g%+.4gi, induced EMF %.4g%+.4gi ohm\n", m.impedance[2].real(),
              m.impedance[2].imag(), m.impedance[1].real(), m.impedance[1].imag(),
              expected.real(), expected.imag());
  for (const Complex& z : {m.impedance[1], m.impedance[2]}) {
    SCOPED_TRACE(testing::Message() << z << " against " << expected);
    EXPECT_LT(std::abs(z - expected) / std::abs(expected), 0.10);
  }
  // This bound is tighter than the 10% above because it compares the two measured couplings with
  // each other and owes nothing to the short-dipole formula.
  EXPECT_LT(m.reciprocityError(), 0.01);

  // The real part of a mode's own impedance is its radiation resistance, reduced for a Gaussian
  // current of width w by exp(-k^2 w^2).
  const double k = wavenumber(), w = grid.sources[0].width;
  const double radiation =
      kFreeSpaceImpedanceOhm * k * k * lengths[0] * lengths[0] / (6.0 * kPi) * std::exp(-k * k * w * w);
  // Both self terms are held to a figure built from the first source, which requires the two
  // dipoles to be alike.
  for (const Complex& z : {m.impedance[0], m.impedance[3]}) EXPECT_NEAR(z.real() / radiation, 1.0, 0.05);
}

TEST(CurrentModeMeasurement, OneSourceGivesOneSelfImpedanceAndNoReciprocityError) {
  const VolumeGrid grid = zDipoles(24, 6, {0});
  CurrentModeMeasurement m;
  EXPECT_EQ(messageOf([&] { m.reciprocityError(); }), "Complete the current-mode matrix first");
  m.begin(device(), ComputeEngine::cpu, grid, {currentModeLength(grid, grid.sources[0])});
  // Half way through the only mode, progress is the share of its step budget.
  while (m.windows.step < m.windows.maxStep / 4 && m.running) m.tick(1);
  EXPECT_NEAR(m.progress(), double(m.windows.step) / double(m.windows.maxStep), 1e-12);
  runToCompletion(m);
  ASSERT_TRUE(m.complete);
  ASSERT_EQ(m.impedance.size(), 1u);
  EXPECT_GT(m.impedance[0].real(), 0.0);
  EXPECT_EQ(m.reciprocityError(), 0.0);
}

TEST(CurrentModeMeasurement, RefusesGridsAndBudgetsItCannotMeasure) {
  // This grid and these lengths are accepted unchanged after the loop, so each refusal comes from
  // the one change its case makes.
  const VolumeGrid base = zDipoles(38, 6, {-2, 2});
  const std::vector<double> lengths = {0.01, 0.01};
  struct Case {
    const char* name;
    void (*change)(VolumeGrid&, std::vector<double>&, CurrentModeMeasurement&);
    const char* message;
  };
  const Case cases[] = {
      {"illuminated",
       [](VolumeGrid& g, std::vector<double>&, CurrentModeMeasurement&) {
         g.illumination = zPolarizedWave(g);
         g.illuminationEnabled = true;
       },
       "Impedance extraction requires external illumination to be disabled"},
      {"testing current",
       [](VolumeGrid&, std::vector<double>&, CurrentModeMeasurement& m) { m.testingCurrent = 2.0; },
       "Invalid testing current"},
      {"one length short",
       [](VolumeGrid&, std::vector<double>& l, CurrentModeMeasurement&) { l.pop_back(); },
       "Current-mode measurement requires one length per local source"},
      {"no sources",
       [](VolumeGrid& g, std::vector<double>& l, CurrentModeMeasurement&) {
         // Both lists are emptied so that their counts still agree at zero; an empty set has to be
         // refused in its own right.
         g.sources.clear();
         l.clear();
       },
       "Current-mode measurement requires one length per local source"},
      {"length above 1 m",
       [](VolumeGrid&, std::vector<double>& l, CurrentModeMeasurement&) { l[1] = 1.5; },
       "Invalid current-mode length"},
      {"two carriers",
       [](VolumeGrid& g, std::vector<double>&, CurrentModeMeasurement&) {
         g.sources[1].frequency = 2.5f;
       },
       "Current-mode measurement requires one shared frequency"},
      {"carrier too slow",
       [](VolumeGrid& g, std::vector<double>&, CurrentModeMeasurement&) {
         // Every source gets the same slow carrier, otherwise the shared-frequency check would
         // answer first.
         for (VolumeSource& s : g.sources) s.frequency = 0.001f;
       },
       "Current-mode measurement exceeds its bounded sampling range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeGrid g = base;
    std::vector<double> l = lengths;
    CurrentModeMeasurement m;
    // The change comes before begin because it may also set a field of the measurement, such as
    // testingCurrent.
    c.change(g, l, m);
    EXPECT_EQ(messageOf([&] { m.begin(device(), ComputeEngine::cpu, g, l); }), c.message);
    EXPECT_FALSE(m.running);
  }
  CurrentModeMeasurement m;
  m.begin(device(), ComputeEngine::cpu, base, lengths);
  for (uint32_t budget : {0u, 129u})
    EXPECT_EQ(messageOf([&] { m.tick(budget); }), "Invalid current-mode work budget");
  // A step count of one after this tick shows that the two refused budgets advanced nothing.
  m.tick(1);
  EXPECT_EQ(m.windows.step, 1u);
}

}  // namespace
}  // namespace pelk
