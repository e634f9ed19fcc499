/*
 * Checks the solver for modes coupled through a measured impedance matrix, then the step that
 * turns its currents into grid sources. The solver takes a flat matrix with one load and one
 * voltage per mode, and returns the currents with a power balance and a residual. The grid tests
 * follow the second half: a length is read from each source, and lengths and currents, matched by
 * index, become the sources of a new grid. Refusals are compared by their full text, so rewording
 * a message breaks a test.
 */
#include "studies/mode_network.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "message_of.hpp"
#include "volume/volume_sources.hpp"

namespace pelk {
namespace {

using Complex = std::complex<double>;
using Complexes = std::vector<Complex>;

// Two coupled half-wave-like modes: passive, reciprocal, with a strong reactive coupling.
const Complexes kCoupled = {{73.0, 42.5}, {-12.0, -29.0}, {-12.0, -29.0}, {68.0, 30.0}};

TEST(ModeNetwork, ATwoPortWithLoadsMatchesTheDirectComplexSolve) {
  const Complexes loads = {{50.0, 0.0}, {25.0, -10.0}};
  const Complexes voltages = {{0.1, 0.0}, {0.0, 0.02}};
  const ModeNetworkSolution s = solveModeNetwork(kCoupled, loads, voltages);
  // Cramer's rule on (Z + diag(ZL)).
  const Complex a = kCoupled[0] + loads[0], b = kCoupled[1], c = kCoupled[2],
                d = kCoupled[3] + loads[1];
  // The loads enter only on the diagonal: a = 123 + 42.5i and d = 93 + 20i, while b and c stay at
  // -12 - 29i. The 2 x 2 inverse is then exact up to rounding, which is why the comparison below
  // can be held to a relative 1e-12.
  const Complex det = a * d - b * c;
  const Complex i1 = (voltages[0] * d - b * voltages[1]) / det;
  const Complex i2 = (a * voltages[1] - c * voltages[0]) / det;
  ASSERT_EQ(s.currents.size(), 2u);
  EXPECT_LT(std::abs(s.currents[0] - i1), 1e-12 * std::abs(i1));
  EXPECT_LT(std::abs(s.currents[1] - i2), 1e-12 * std::abs(i2));
  EXPECT_LT(s.residual, 1e-12);
  // What the voltages deliver goes into the modes and the loads.
  EXPECT_NEAR(s.sourcePower, s.networkPower + s.loadPower, 1e-12 * s.sourcePower);
  // Currents are peak phasors, hence the factor 0.5, and only the resistance dissipates: the -10
  // ohm reactance of the second load adds nothing.
  EXPECT_NEAR(s.loadPower,
              0.5 * (std::norm(i1) * loads[0].real() + std::norm(i2) * loads[1].real()), 1e-15);
}

// The Hermitian part is (Z + Z^H) / 2. The reciprocal pair 5i and 5i cancels there, since one of
// them is conjugated, while the real pair 2 and 2 survives and gives the eigenvalues 1 + 2 = 3 and
// 1 - 2 = -1. A check of the diagonal alone would accept both matrices.
TEST(ModeNetwork, PassivityIsJudgedOnTheHermitianPart) {
  // Z = R + X with a large antisymmetric imaginary part: its Hermitian part is the identity.
  const Complexes lossless = {{1.0, 0.0}, {0.0, 5.0}, {0.0, 5.0}, {1.0, 0.0}};
  EXPECT_NO_THROW(solveModeNetwork(lossless, {{1.0, 0.0}, {1.0, 0.0}}, {{1.0, 0.0}, {0.0, 0.0}}));
  // Positive diagonal, but an eigenvalue of -1 in its Hermitian part.
  const Complexes active = {{1.0, 0.0}, {2.0, 0.0}, {2.0, 0.0}, {1.0, 0.0}};
  EXPECT_EQ(messageOf([&] {
              solveModeNetwork(active, {{1.0, 0.0}, {1.0, 0.0}}, {{1.0, 0.0}, {0.0, 0.0}});
            }),
            "Measured mode impedance is not passive; refine or settle the measurement");
}

TEST(ModeNetwork, RefusesNetworksItCannotSolve) {
  const Complex one(1.0, 0.0), nan(std::nan(""), 0.0);
  struct Case {
    const char* name;
    Complexes z, loads, voltages;
    const char* message;
  };
  // A row has one defect where possible, so that it reaches the check it names. Nine modes come
  // with a full 81-entry matrix and nine loads, so only the count is wrong; three entries cannot
  // fill the 2 x 2 matrix that two loads ask for. 1e101 is still finite and needs the range check.
  // A zero impedance with a zero load passes as passive, since its Hermitian part is not negative,
  // and fails only as a singular system.
  const Case cases[] = {
      {"nine modes", Complexes(81, one), Complexes(9, one), Complexes(9, one),
       "Invalid current-mode network size"},
      {"no modes", {}, {}, {}, "Invalid current-mode network size"},
      {"short matrix", {one, one, one}, {one, one}, {one, one}, "Invalid current-mode network size"},
      {"nonfinite impedance", {nan}, {one}, {one}, "Nonfinite mode impedance"},
      {"huge impedance", {Complex(1e101, 0.0)}, {one}, {one},
       "Mode impedance magnitude exceeds supported range"},
      {"negative resistance", {one}, {Complex(-1.0, 0.0)}, {one},
       "Current-mode loads must be passive and finite"},
      {"nonfinite voltage", {one}, {one}, {nan}, "Current-mode loads must be passive and finite"},
      {"active matrix", {Complex(-1.0, 0.0)}, {one}, {one},
       "Measured mode impedance is not passive; refine or settle the measurement"},
      {"open network", {Complex(0.0, 0.0)}, {Complex(0.0, 0.0)}, {one},
       "Current-mode network is singular or ill-conditioned"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { solveModeNetwork(c.z, c.loads, c.voltages); }), c.message);
  }
}

// Zero excitation has to be recognised before the singularity check: the open network above has
// the same zero matrix and load but a nonzero voltage, and is refused.
TEST(ModeNetwork, ZeroVoltagesGiveZeroCurrentsWithoutASolve) {
  // Singular once loaded, yet nothing to solve.
  const Complexes z = {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
  const ModeNetworkSolution s = solveModeNetwork(z, Complexes(2), Complexes(2));
  EXPECT_EQ(s.currents, Complexes(2));
  EXPECT_EQ(s.sourcePower, 0.0);
  EXPECT_EQ(s.residual, 0.0);
}

// A vacuum grid of 1 cm cells with a Gaussian z-current and a finite y-box.
VolumeGrid twoSourceGrid() {
  VolumeGrid g = makeVolumeGrid({24, 24, 24}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 4);
  VolumeSource gaussian;
  gaussian.position = {0.12f, 0.12f, 0.12f};
  gaussian.orientation = {0.0f, 0.0f, 1.0f};
  gaussian.width = 0.008f;
  gaussian.amplitude = 1e-3f;
  gaussian.frequency = 2.4f;
  gaussian.pulseCycles = 2.0f;
  // The copy keeps the carrier, pulse and amplitude of the first source; only the profile, the
  // direction and the cell range change. The range excludes its upper end, so 8 to 14 spans six
  // cells along y, and the box is one cell wide along x and z.
  VolumeSource box = gaussian;
  box.profile = VolumeCurrentProfile::FiniteBox;
  box.orientation = {0.0f, 1.0f, 0.0f};
  box.boxLow = {9, 8, 10};
  box.boxHigh = {10, 14, 11};
  setVolumeSources(g, {gaussian, box});
  return g;
}

// The drive keeps the moment I L and not the current itself: 0.02 A over 0.016 m gives an
// amplitude of 3.2e-4, and the sine convention shifts the phase from -2.5 to -2.5 + pi / 2 =
// -0.93. The count and the amplitudes are checked as well, because lengths and currents are
// matched to sources by position.
TEST(ModeNetwork, ModeCurrentsBecomeContinuousDrivesOfTheirMoment) {
  const VolumeGrid g = twoSourceGrid();
  const std::vector<double> lengths = {currentModeLength(g, g.sources[0]),
                                       currentModeLength(g, g.sources[1])};
  EXPECT_DOUBLE_EQ(lengths[0], 2.0 * 0.008f);  // twice the Gaussian radius
  EXPECT_NEAR(lengths[1], 6.0 * 0.01, 1e-7);  // six cells spanned along y
  const Complexes currents = {std::polar(0.02, -2.5), {0.0, 0.0}};
  const VolumeGrid driven = applyModeCurrents(g, lengths, currents);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const VolumeSource& s = driven.sources[i];
    EXPECT_EQ(s.pulseCycles, 0.0f);
    // A sin(omega t + phase) has the phasor A exp(i (phase - pi / 2)): the moment I L.
    const Complex phasor = std::polar(double(s.amplitude), double(s.phase) - std::numbers::pi / 2);
    // The bound is 3.2e-11. Amplitude and phase are stored as floats, and near 3.2e-4 rounding
    // alone can cost about 1.5e-11, so a much tighter bound would fail on a correct result.
    EXPECT_LT(std::abs(phasor - currents[i] * lengths[i]), 1e-7 * 0.02 * lengths[0]);
  }
  // A zero current has argument 0, so its phase is still the defined pi / 2 and not a leftover of
  // the original source.
  EXPECT_FLOAT_EQ(driven.sources[1].phase, float(std::numbers::pi / 2));

  EXPECT_EQ(messageOf([&] { applyModeCurrents(g, {lengths[0]}, currents); }),
            "Current-mode drive count mismatch");
  EXPECT_EQ(messageOf([&] { applyModeCurrents(g, {lengths[0], -1.0}, currents); }),
            "Loaded current-mode amplitude is invalid");
  EXPECT_EQ(messageOf([&] { applyModeCurrents(g, lengths, {Complex(1e40, 0.0), currents[1]}); }),
            "Loaded current-mode amplitude is invalid");

  VolumeSource tilted = g.sources[1];
  // The vector has unit length, 0.64 + 0.36 = 1, so the tilt is the only thing left to refuse.
  tilted.orientation = {0.0f, 0.8f, 0.6f};
  EXPECT_EQ(messageOf([&] { currentModeLength(g, tilted); }),
            "Finite-gap current modes require an axis-aligned antenna");
}

}  // namespace
}  // namespace pelk
