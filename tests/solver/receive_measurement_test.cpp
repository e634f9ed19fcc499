/*
 * Checks that a receive measurement turns a plane wave falling on a dipole into the open-circuit
 * voltage expected from the field and the mode length. The first test runs begin and then tick
 * until running clears, compares the voltage with a closed-form value, and only then plays and
 * resets the preview. The second covers the refusals of begin, tick and the preview calls, and
 * shows that ticks and cancel leave the step counters exact.
 */
#include "solver/receive_measurement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <stdexcept>

#include "message_of.hpp"
#include "mode_fixtures.hpp"
#include "studies/mode_network.hpp"

namespace pelk {
namespace {

using namespace mode_fixtures;
using Complex = std::complex<double>;

VolumeGrid illuminatedDipole() {
  VolumeGrid g = zDipoles(34, 6, {0});
  g.illumination = zPolarizedWave(g);
  g.illuminationEnabled = true;
  return g;
}

TEST(ReceiveMeasurement, APlaneWaveOnAShortDipoleGivesItsFieldTimesItsLengthOpenCircuit) {
  const VolumeGrid grid = illuminatedDipole();
  const double length = currentModeLength(grid, grid.sources[0]);
  ReceiveMeasurement m;
  m.begin(device(), ComputeEngine::cpu, grid, {length});
  EXPECT_EQ(m.grid.sources[0].amplitude, 0.0f);  // the receiver carries no current of its own
  while (m.running) m.tick(kMaxResponseTickSteps);
  ASSERT_TRUE(m.complete);
  EXPECT_TRUE(m.settled);
  // The earliest settled end is the second check, at 36 periods.
  EXPECT_GE(m.windows.step, uint64_t(std::ceil(36.0 / (kGHz * double(grid.dt)))));
  ASSERT_EQ(m.voltages.size(), 1u);

  // E0 exp(-i k . r) at the dipole, along its axis, times its length.
  const VolumeIllumination& wave = grid.illumination;
  Complex phase = 0.0;
  for (int a = 0; a < 3; ++a) phase += wave.wavevector[a] * double(grid.sources[0].position[a]);
  const Complex expected = length * wave.polarization[2] * std::exp(Complex(0.0, -1.0) * phase);
  // The difference is taken between complex values, so phase counts as well as size: with the
  // right magnitude, a phase slip of about 0.05 rad alone would use up the 5 % bound.
  EXPECT_LT(std::abs(m.voltages[0] - expected) / std::abs(expected), 0.05)
      << m.voltages[0] << " against " << expected;
  EXPECT_LE(std::max(m.responseChange, m.residualRatio), 0.001);

  // The preview plays on from the measured field and restarts from a zero field.
  ASSERT_TRUE(m.previewAvailable());
  // Saved first because the preview advances the same step counter as the measurement.
  const uint64_t measured = m.windows.step;
  m.stepPreview(3);
  EXPECT_EQ(m.windows.step, measured + 3);
  EXPECT_EQ(m.stepper.stepCount, measured + 3);
  m.resetPreview();
  EXPECT_EQ(m.time(), 0.0);
  EXPECT_EQ(m.stepper.stepCount, 0u);
}

TEST(ReceiveMeasurement, RefusesWhatItCannotMeasureAndStepsExactlyItsBudget) {
  const VolumeGrid base = illuminatedDipole();
  const char* combined =
      "Receive measurement requires closed illumination and one length per current mode";
  struct Case {
    const char* name;
    // Captureless lambdas convert to this plain function pointer; each edits the grid and the
    // lengths in place.
    void (*change)(VolumeGrid&, std::vector<double>&);
    const char* message;
  };
  const Case cases[] = {
      {"not illuminated", [](VolumeGrid& g, std::vector<double>&) { g.illuminationEnabled = false; },
       combined},
      {"no sources",
       [](VolumeGrid& g, std::vector<double>& l) {
         // Both lists are emptied so that their counts still agree, 0 and 0; the refusal is then
         // due to having no mode, not to a mismatch.
         g.sources.clear();
         l.clear();
       },
       combined},
      {"two lengths", [](VolumeGrid&, std::vector<double>& l) { l.push_back(0.01); }, combined},
      {"zero length", [](VolumeGrid&, std::vector<double>& l) { l[0] = 0.0; },
       "Invalid receiving mode length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh copies keep one case's change out of the next.
    VolumeGrid g = base;
    std::vector<double> l = {0.005};
    c.change(g, l);
    ReceiveMeasurement m;
    EXPECT_EQ(messageOf([&] { m.begin(device(), ComputeEngine::cpu, g, l); }), c.message);
    EXPECT_FALSE(m.running);
  }

  ReceiveMeasurement m;
  m.begin(device(), ComputeEngine::cpu, base, {0.005});
  EXPECT_EQ(messageOf([&] { m.tick(129); }), "Invalid receiving work budget");
  // The refused tick took no step, so this one brings both counters to exactly 1.
  m.tick(1);
  EXPECT_EQ(m.windows.step, 1u);
  EXPECT_EQ(m.stepper.stepCount, 1u);
  EXPECT_EQ(messageOf([&] { m.resetPreview(); }),
            "Complete the receiving measurement before resetting its preview");
  EXPECT_FALSE(m.previewAvailable());
  EXPECT_EQ(messageOf([&] { m.stepPreview(1); }),
            "Complete the receiving measurement before playing its preview");
  m.cancel();
  EXPECT_FALSE(m.running);
  // After cancel a tick is ignored without an error, and the count stays at 1 rather than reaching
  // 6.
  m.tick(5);
  EXPECT_EQ(m.windows.step, 1u);
}

}  // namespace
}  // namespace pelk
