/*
 * Checks how receiveIncidentWave turns angles, strength, phase and ellipticity into the complex
 * wavevector and polarization of a plane wave entering a vacuum grid. Directions are compared
 * after dividing by the wavenumber, so its size is not tested here. The last check pins the
 * refusal of too large an ellipticity.
 */
#include "studies/incident_waves.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "message_of.hpp"

namespace pelk {
namespace {

VolumeGrid vacuum() {
  return makeVolumeGrid({24, 24, 24}, {0.005f, 0.005f, 0.005f}, 1.0f, false, 4);
}

TEST(IncidentWaves, AnglesGiveThePropagationAndTheElectricField) {
  const VolumeGrid g = vacuum();
  struct Case {
    const char* name;
    IncidentWaveSettings settings;
    std::array<double, 3> direction;
    std::array<double, 3> field;  // unit, of a linear wave at phase 0
  };
  IncidentWaveSettings sideways;
  sideways.azimuthDeg = 90.0f;
  sideways.polarizationDeg = 0.0f;
  IncidentWaveSettings rising;
  rising.elevationDeg = 90.0f;
  rising.polarizationDeg = 0.0f;
  // Polarization 0 gives the horizontal vector (-sin azimuth, cos azimuth, 0): -x at azimuth 90
  // and +y at azimuth 0. This still holds straight up, where a cross product with z would vanish.
  const Case cases[] = {
      {"defaults: along +x, vertical field", IncidentWaveSettings{}, {1, 0, 0}, {0, 0, 1}},
      {"azimuth 90, polarization 0", sideways, {0, 1, 0}, {-1, 0, 0}},
      {"straight up, polarization 0", rising, {0, 0, 1}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VolumeIllumination w = receiveIncidentWave(g, c.settings, 2.4);
    EXPECT_TRUE(w.closed);
    const double k = std::hypot(w.wavevector[0].real(), w.wavevector[1].real(),
                                w.wavevector[2].real());
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(w.wavevector[a].real() / k, c.direction[a], 1e-6);
      EXPECT_NEAR(w.polarization[a].real(), c.field[a], 1e-6);
      EXPECT_NEAR(w.polarization[a].imag(), 0.0, 1e-6);
    }
  }
}

TEST(IncidentWaves, StrengthPhaseAndEllipticityShapeTheField) {
  const VolumeGrid g = vacuum();
  IncidentWaveSettings s;
  s.strength = 2.0f;
  s.phaseDeg = 90.0f;
  VolumeIllumination w = receiveIncidentWave(g, s, 2.4);
  // A phase of 90 degrees multiplies the vertical field by i, so strength 2 becomes 2i.
  EXPECT_NEAR(std::abs(w.polarization[2] - std::complex<double>(0.0, 2.0)), 0.0, 1e-6);
  // Circular: equal parts along z and along the propagation cross z, a quarter period apart.
  s = IncidentWaveSettings{};
  // The parts are cos 45 and sin 45, so the total stays at strength 1.
  s.ellipticityDeg = 45.0f;
  w = receiveIncidentWave(g, s, 2.4);
  EXPECT_NEAR(std::abs(w.polarization[2]), std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(std::abs(w.polarization[1]), std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(std::arg(w.polarization[1] / w.polarization[2]), -std::numbers::pi / 2, 1e-6);
  // Circular, at 45 degrees, is still accepted above; 50 goes beyond it.
  s.ellipticityDeg = 50.0f;
  EXPECT_EQ(messageOf([&] { receiveIncidentWave(g, s, 2.4); }),
            "Invalid illumination ellipse, amplitude or phase");
}

}  // namespace
}  // namespace pelk
