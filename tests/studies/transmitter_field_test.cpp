/*
 * Tests the vacuum field of a configured transmitter from three sides. Integrating the flux over a
 * sphere must give back the power left after losses and mismatch, with the directivity of the
 * antenna; point samples must behave as an outgoing transverse wave; and unsupported settings or
 * receivers that are too near must be refused with a fixed text. The cases start from one base
 * source and change it through a small function, so each row shows just what differs. Source
 * settings are single precision while the checks run in double, which matters wherever a carrier
 * or a distance is compared closely.
 */
#include "studies/transmitter_field.hpp"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "message_of.hpp"
#include "model/antenna_pattern.hpp"
#include "studies/dipole_fields.hpp"

namespace pelk {
namespace {

using test::Complex;
using test::vectorNorm;

constexpr double kZ0 = 376.730313668;

// A source at (1, 2, 1.5) m radiating 10 dBm at 2.4 GHz from a vertical short dipole.
Source baseSource() {
  Source s;
  s.pos = {1.0f, 2.0f};
  s.height = 1.5f;
  s.power = 10.0f;
  s.frequency = 2.4f;
  return s;
}

// The plan position supplies x and y and the height supplies z, the same frame in which receivers
// are given.
glm::dvec3 positionOf(const Source& s) { return {s.pos.x, s.pos.y, s.height}; }

// The far field of a short vertical dipole, E along z - cos(theta) r, on a pattern grid fine
// enough for its interpolation to stay within a per mille.
std::shared_ptr<const AntennaPattern> verticalDipolePattern(double frequencyGHz,
                                                            double minimumDistanceM) {
  AntennaPatternData data;
  data.polarIntervals = 96;
  data.azimuthSamples = 192;
  data.frequencyGHz = frequencyGHz;
  data.kind = "analytic";
  // Samples carry no direction of their own, so they must be appended in the order in which
  // patternDirections lists them.
  for (const glm::dvec3& d : patternDirections(data.polarIntervals, data.azimuthSamples)) {
    // Subtracting the radial part leaves a vector across d whose length is sin(theta): 1 at the
    // horizon and 0 at both poles, where the field has no defined direction.
    const glm::dvec3 e = glm::dvec3(0.0, 0.0, 1.0) - d.z * d;
    data.fields.push_back({Complex(e.x), Complex(e.y), Complex(e.z)});
  }
  // The distance travels with the pattern and can raise the nearest permitted receiver, which the
  // refusal table uses with 8 m.
  return std::make_shared<const AntennaPattern>(std::move(data), minimumDistanceM);
}

TEST(TransmitterField, RadiatesTheBudgetedPowerWithTheAntennasDirectivity) {
  // Power through a 5 m sphere by the midpoint rule in (theta, phi), and the largest directivity
  // met on it.
  struct Case {
    const char* name;
    std::function<void(Source&)> change;
    double watts;
    double peakDirectivity;
    double tolerance;
  };
  // 10 dBm is 0.01 W. A 3 dB feed loss and an efficiency of 0.5 leave about 0.0025 W. A 25 ohm
  // antenna on a 100 ohm radio accepts 4 x 25 x 100 / 125^2 = 0.64 of the power, hence 0.0064 W.
  // Losses lower the power but not the directivity, since the peak is divided by the radiated
  // watts. The sampled pattern has a wider tolerance because it is interpolated.
  const Case cases[] = {
      {"short dipole, 10 dBm", [](Source&) {}, 0.01, 1.5, 1e-4},
      {"tilted short dipole",
       [](Source& s) {
         s.antennaAzimuth = 35.0f;
         s.antennaElevation = -20.0f;
       },
       0.01, 1.5, 1e-4},
      {"half-wave dipole", [](Source& s) { s.halfWaveDipole = true; }, 0.01, 1.6409224, 1e-4},
      {"feed loss and efficiency",
       [](Source& s) {
         s.feedLossDb = 3.0f;
         s.radiationEfficiency = 0.5f;
       },
       0.01 * std::pow(10.0, -0.3) * 0.5, 1.5, 1e-4},
      {"matched 50 ohm port",
       [](Source& s) { s.port.enabled = true; }, 0.01, 1.5, 1e-4},
      {"25 ohm antenna on a 100 ohm radio",
       [](Source& s) {
         s.port.enabled = true;
         s.port.antennaResistance = 25.0f;
         s.port.radioResistance = 100.0f;
       },
       0.0064, 1.5, 1e-4},
      {"pattern of a vertical short dipole",
       [](Source& s) { s.radiationPattern = verticalDipolePattern(s.frequency, 0.5); }, 0.01, 1.5,
       2e-3},
  };
  // Steps of 1.5 degrees in both angles, and a radius of about 40 wavelengths at 2.4 GHz. Doubling
  // both counts would cost four times the field evaluations for each case.
  constexpr int kPolar = 120, kAzimuth = 240;
  constexpr double kRadius = 5.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source source = baseSource();
    c.change(source);
    const glm::dvec3 centre = positionOf(source);
    double power = 0.0, peak = 0.0;
    const double dTheta = std::numbers::pi / kPolar, dPhi = 2.0 * std::numbers::pi / kAzimuth;
    for (int i = 0; i < kPolar; ++i)
      for (int j = 0; j < kAzimuth; ++j) {
        // Midpoints keep the samples off the poles, and the sin(theta) in the sum below gives each
        // one its share of the sphere.
        const double theta = (i + 0.5) * dTheta, phi = (j + 0.5) * dPhi;
        const glm::dvec3 d{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                           std::cos(theta)};
        const VolumePhasor f = transmitterField(source, centre + kRadius * d);
        // Multiplying by the radius before squaring turns the flux |E|^2 / (2 Z0) into watts per
        // steradian, which no longer depends on the radius chosen.
        const double density = std::pow(vectorNorm(f.electric) * kRadius, 2) / (2.0 * kZ0);
        power += density * std::sin(theta) * dTheta * dPhi;
        // Directivity is 4 pi times the power per steradian over the total radiated power, so an
        // isotropic source would give 1.
        peak = std::max(peak, 4.0 * std::numbers::pi * density / c.watts);
      }
    EXPECT_NEAR(power, c.watts, c.tolerance * c.watts);
    // The grid may miss the direction of the maximum slightly, above all for the tilted antenna,
    // so the peak gets a looser tolerance than the power.
    EXPECT_NEAR(peak, c.peakDirectivity, 4e-3 * c.peakDirectivity);
  }
}

TEST(TransmitterField, IsAnOutgoingTransverseWaveWithTheEmittersPhaseAndNulls) {
  Source source = baseSource();
  source.antennaAzimuth = 90.0f;  // horizontal, along +y
  source.antennaElevation = 0.0f;
  const glm::dvec3 centre = positionOf(source);
  const glm::dvec3 d = glm::normalize(glm::dvec3(0.8, 0.3, -0.4));
  // The carrier is widened from the stored float instead of being written as 2.4. That float is
  // off by about 4e-8 of its value, which over the 15.1 rad between the two points would shift the
  // phase by 6e-7 rad, far beyond the 1e-9 tolerance below.
  const double k = 2.0 * std::numbers::pi * double(source.frequency) / 0.299792458;
  const VolumePhasor near = transmitterField(source, centre + 2.0 * d);
  const VolumePhasor far = transmitterField(source, centre + 2.3 * d);
  // From 2.0 to 2.3 m the amplitude must fall as 1 / r and the phase must lag by k x 0.3. The
  // negative exponent fixes the sign convention for an outgoing wave.
  for (int a = 0; a < 3; ++a)
    EXPECT_LT(std::abs(far.electric[a] - near.electric[a] * (2.0 / 2.3) *
                                             std::exp(Complex(0.0, -k * 0.3))),
              1e-9 * vectorNorm(near.electric));
  EXPECT_LT(std::abs(test::dotOf(d, near.electric)), 1e-12 * vectorNorm(near.electric));
  const ComplexVector h = test::crossOf(d, near.electric);
  // The magnetic vector is compared with d x E without dividing by the impedance, so both vectors
  // have the same magnitude here.
  EXPECT_LT(test::vectorDistance(near.magnetic, h), 1e-12 * vectorNorm(near.electric));

  // A field phase of 90 degrees multiplies the field by i.
  Source shifted = source;
  shifted.fieldPhase = 90.0f;
  const VolumePhasor turned = transmitterField(shifted, centre + 2.0 * d);
  for (int a = 0; a < 3; ++a)
    EXPECT_LT(std::abs(turned.electric[a] - Complex(0.0, 1.0) * near.electric[a]),
              1e-12 * vectorNorm(near.electric));

  // Along its own axis a dipole radiates nothing; the half-wave limit stays finite.
  for (bool halfWave : {false, true}) {
    SCOPED_TRACE(halfWave);
    Source axial = source;
    axial.halfWaveDipole = halfWave;
    // The antenna was turned to +y, so a point 3 m along y lies on its axis. There the half-wave
    // pattern cos(pi/2 cos(theta)) / sin(theta) becomes 0 / 0, and without a special case the
    // result would be NaN.
    const VolumePhasor onAxis = transmitterField(axial, centre + glm::dvec3(0.0, 3.0, 0.0));
    EXPECT_TRUE(isFinitePhasor(onAxis));
    EXPECT_LT(vectorNorm(onAxis.electric), 1e-6 * vectorNorm(near.electric));
  }
}

TEST(TransmitterField, RefusesWhatItCannotModel) {
  const std::string parameters = "Invalid transmitter field parameters";
  const std::string farZone = "Transmitter vacuum field requires a far-zone receiver";
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const glm::dvec3 farAway{6.0, 2.0, 1.5};  // 5 m from the source
  // Taken from the float carrier for the same reason as above: the rows at one wavelength test the
  // limit to within 1e-9, closer than 2.4f is to 2.4.
  const double lambda = 0.299792458 / double(2.4f);
  struct Case {
    const char* name;
    std::function<void(Source&)> change;
    glm::dvec3 receiver;
    std::string message;
  };
  // The nearest permitted distance is the largest of one wavelength, 0.1 m and the distance of the
  // pattern. At 2.4 GHz the wavelength of 0.125 m decides; at 7 GHz it is just 0.043 m, so 0.1 m
  // takes over; a pattern launched from 8 m rules out the receiver at 5 m. The limit rows move the
  // source to x = 0 so that the distance equals the receiver's x without rounding. Disabling the
  // source does not lift the distance rule.
  const Case cases[] = {
      {"lowest carrier", [](Source& s) { s.frequency = 0.7f; }, farAway, ""},
      {"below 0.7 GHz", [](Source& s) { s.frequency = 0.69f; }, farAway, parameters},
      {"above 7 GHz", [](Source& s) { s.frequency = 7.01f; }, farAway, parameters},
      {"NaN carrier", [](Source& s) { s.frequency = NAN; }, farAway, parameters},
      {"40 dBm", [](Source& s) { s.power = 40.0f; }, farAway, ""},
      {"41 dBm", [](Source& s) { s.power = 41.0f; }, farAway, parameters},
      {"-151 dBm", [](Source& s) { s.power = -151.0f; }, farAway, parameters},
      {"efficiency 0.001", [](Source& s) { s.radiationEfficiency = 0.001f; }, farAway, ""},
      {"efficiency 0", [](Source& s) { s.radiationEfficiency = 0.0f; }, farAway, parameters},
      {"efficiency above 1", [](Source& s) { s.radiationEfficiency = 1.01f; }, farAway, parameters},
      {"negative feed loss", [](Source& s) { s.feedLossDb = -1.0f; }, farAway, parameters},
      {"61 dB feed loss", [](Source& s) { s.feedLossDb = 61.0f; }, farAway, parameters},
      {"phase -180", [](Source& s) { s.fieldPhase = -180.0f; }, farAway, ""},
      {"phase 181", [](Source& s) { s.fieldPhase = 181.0f; }, farAway, parameters},
      {"pulsed", [](Source& s) { s.fieldPulseCycles = 3.0f; }, farAway, parameters},
      {"azimuth 181", [](Source& s) { s.antennaAzimuth = 181.0f; }, farAway, parameters},
      {"elevation -91", [](Source& s) { s.antennaElevation = -91.0f; }, farAway, parameters},
      {"x beyond 100 m", [](Source& s) { s.pos.x = 100.5f; }, farAway, parameters},
      {"lowest height", [](Source& s) { s.height = 0.1f; }, farAway, ""},
      {"below 0.1 m", [](Source& s) { s.height = 0.09f; }, farAway, parameters},
      {"above 10 m", [](Source& s) { s.height = 10.5f; }, farAway, parameters},
      {"open port ignored while disabled", [](Source& s) { s.port.antennaResistance = 0.0f; },
       farAway, ""},
      {"open port",
       [](Source& s) {
         s.port.enabled = true;
         s.port.antennaResistance = 0.0f;
       },
       farAway, parameters},
      {"reactance beyond 1e12",
       [](Source& s) {
         s.port.enabled = true;
         s.port.radioReactance = 2e12f;
       },
       farAway, parameters},
      {"NaN receiver", [](Source&) {}, {6.0, nan, 1.5}, "Nonfinite transmitter receiver"},
      {"exactly one wavelength", [](Source& s) { s.pos.x = 0.0f; }, {lambda, 2.0, 1.5}, ""},
      {"just inside one wavelength", [](Source& s) { s.pos.x = 0.0f; },
       {lambda * (1.0 - 1e-9), 2.0, 1.5}, farZone},
      {"exactly 0.1 m at 7 GHz",
       [](Source& s) {
         s.frequency = 7.0f;
         s.pos.x = 0.0f;
       },
       {0.1, 2.0, 1.5}, ""},
      {"inside 0.1 m at 7 GHz",
       [](Source& s) {
         s.frequency = 7.0f;
         s.pos.x = 0.0f;
       },
       {0.099, 2.0, 1.5}, farZone},
      {"disabled but too close",
       [](Source& s) { s.enabled = false; }, {1.05, 2.0, 1.5}, farZone},
      {"pattern launched from 8 m",
       [](Source& s) { s.radiationPattern = verticalDipolePattern(s.frequency, 8.0); }, farAway,
       farZone},
      {"pattern carrier 5e-7 off",
       [](Source& s) { s.radiationPattern = verticalDipolePattern(s.frequency * (1 + 5e-7), 0.5); },
       farAway, ""},
      {"pattern carrier 2e-6 off",
       [](Source& s) { s.radiationPattern = verticalDipolePattern(s.frequency * (1 + 2e-6), 0.5); },
       farAway, "Transmitter pattern carrier mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting again from the base source keeps the change of one row from reaching the next.
    Source source = baseSource();
    c.change(source);
    EXPECT_EQ(messageOf([&] { transmitterField(source, c.receiver); }), c.message);
  }

  Source off = baseSource();
  off.enabled = false;
  const VolumePhasor silent = transmitterField(off, farAway);
  // A disabled source at a permitted distance yields exact zeros in both vectors, so callers can
  // add its field to others without a special case.
  EXPECT_EQ(vectorNorm(silent.electric) + vectorNorm(silent.magnetic), 0.0);
}

}  // namespace
}  // namespace pelk
