/*
 * Checks antenna patterns sampled on a polar by azimuth grid: radiated power and normalization,
 * grid directions, validation, construction limits, interpolation and the field at a distance.
 * Most tests start from shortDipole, whose power and directivity are known in closed form, and
 * alter a new copy. Samples lie row by row from the +Z pole to the -Z pole, so row i, column j is
 * at i * M + j, and the hand-written indices rely on that layout.
 */
#include "model/antenna_pattern.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "message_of.hpp"

namespace pelk {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A short dipole along +Z: theta component sin(theta) volts, no phi component.
AntennaPatternData shortDipole(std::uint32_t n, std::uint32_t m) {
  AntennaPatternData data;
  data.polarIntervals = n;
  data.azimuthSamples = m;
  data.frequencyGHz = 2.4;
  data.kind = "analytic";
  // Rows include both poles, while columns stop before 2 pi, which would repeat column 0. A 16 x
  // 32 grid therefore holds 17 * 32 = 544 samples.
  for (std::uint32_t i = 0; i <= n; ++i) {
    const double theta = i * kPi / n;
    for (std::uint32_t j = 0; j < m; ++j) {
      const double phi = j * 2.0 * kPi / m;
      // The sine of a rounded pi is about 1e-16 and not zero, so the poles are set by hand to make
      // all samples of a pole row agree.
      const double s = (i == 0 || i == n) ? 0.0 : std::sin(theta);
      // This is s times the unit vector of increasing theta, which is perpendicular to the viewing
      // direction, so the field has no radial part. On the equator it is (0, 0, -1).
      data.fields.push_back({std::complex<double>(s * std::cos(theta) * std::cos(phi)),
                             std::complex<double>(s * std::cos(theta) * std::sin(phi)),
                             std::complex<double>(-s * std::sin(theta))});
    }
  }
  return data;
}

// Returns the refusal's text, or "" when the data pass, so one comparison covers both outcomes.
std::string validationMessage(const AntennaPatternData& data) {
  return messageOf<std::invalid_argument>([&] { AntennaPattern::validate(data); });
}

// std::norm is the squared magnitude. For the ideal dipole the squared normalization is 2 pi / (P
// Z0) = 1.5, and the broadside field is 1 V, which gives the directivity of 1.5.
double directivity(const AntennaPattern& pattern, const glm::dvec3& direction) {
  const PatternSample s = AntennaPattern::sample(pattern.data, direction);
  const double k = pattern.normalization * pattern.normalization;
  return k * (std::norm(s[0]) + std::norm(s[1]) + std::norm(s[2]));
}

TEST(AntennaPattern, ShortDipolePowerAndDirectivityMatchTheory) {
  // 16 x 32 grid: the bilinear grid's own figures.
  const AntennaPattern coarse(shortDipole(16, 32), 0.0);
  // Linear interpolation cuts below the curve of the sine, so the coarse grid radiates about 1.4 %
  // less than the analytic 0.01112. Dividing by that smaller power raises the directivity by the
  // same share, from 1.5 to 1.5213.
  EXPECT_NEAR(coarse.power, 0.010963, 2e-6);
  EXPECT_NEAR(directivity(coarse, {std::cos(0.3), std::sin(0.3), 0.0}), 1.5213, 1e-4);

  // Refined, it approaches P = 4 pi / (3 Z0) and a broadside directivity of 1.5.
  const AntennaPattern fine(shortDipole(192, 384), 0.0);
  // Mean power density is |E|^2 / (2 Z0), and sin^2 integrated over the sphere is 8 pi / 3.
  const double analytic = 4.0 * kPi / (3.0 * kFreeSpaceImpedanceOhm);
  EXPECT_NEAR(fine.power / analytic, 1.0, 2e-4);
  EXPECT_NEAR(directivity(fine, {std::cos(0.3), std::sin(0.3), 0.0}), 1.5, 2e-3);
  EXPECT_NEAR(fine.normalization, std::sqrt(2.0 * kPi / (fine.power * kFreeSpaceImpedanceOhm)),
              1e-12);
}

TEST(AntennaPattern, GridDirections) {
  const std::vector<glm::dvec3> d = patternDirections(4, 8);
  // Four intervals make five rows of eight, with the south pole row starting at 32.
  ASSERT_EQ(d.size(), 40u);
  for (int j = 0; j < 8; ++j) {
    // Compared exactly: directions computed from a rounded pi would leave a tiny x at the south
    // pole, so the poles have to be exact.
    EXPECT_EQ(d[j], glm::dvec3(0.0, 0.0, 1.0));
    EXPECT_EQ(d[32 + j], glm::dvec3(0.0, 0.0, -1.0));
  }
  for (int row = 1; row <= 3; ++row) {
    // Column 2 of 8 lies at phi = 90 degrees, which the atan2 check confirms.
    EXPECT_NEAR(std::acos(d[row * 8 + 2].z), row * kPi / 4.0, 1e-15);  // 45, 90, 135 degrees
    EXPECT_NEAR(std::atan2(d[row * 8 + 2].y, d[row * 8 + 2].x), kPi / 2.0, 1e-15);
  }
  // The largest grid allowed; the pairs below each break one bound, by going one past 192 or 384
  // or one under 4 or 8.
  EXPECT_EQ(patternDirections(192, 384).size(), 193u * 384u);
  for (auto [n, m] :
       {std::pair{3u, 8u}, std::pair{4u, 385u}, std::pair{193u, 8u}, std::pair{4u, 7u}}) {
    EXPECT_THROW(
        {
          try {
            patternDirections(n, m);
          } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Angular pattern dimensions exceed supported bounds");
            // Thrown again so that EXPECT_THROW still sees the exception after its text has been
            // compared.
            throw;
          }
        },
        std::invalid_argument);
  }
}

TEST(AntennaPattern, ValidationRefusesBadData) {
  struct Case {
    const char* name;
    void (*edit)(AntennaPatternData&);
    const char* message;  // "" accepted
  };
  // Some rows also fix the order or tolerance of checks. Three polar intervals no longer match the
  // sample count either, yet the bounds message must come first. UTF-8 bytes above 0x7f must not
  // count as control characters, which a signed char comparison could get wrong. The radial edit
  // hits row 4, at 45 degrees, where z is partly radial. The pole edits change one sample of a row
  // of zeros: a spread of 1e-5 passes and 3e-5 does not.
  const Case cases[] = {
      {"accepted", [](AntennaPatternData&) {}, ""},
      {"empty kind", [](AntennaPatternData& d) { d.kind.clear(); }, ""},
      {"utf-8 label", [](AntennaPatternData& d) { d.label = "Antenne \xc3\xa9t\xc3\xa9"; }, ""},
      {"too few rows", [](AntennaPatternData& d) { d.polarIntervals = 3; },
       "Angular pattern dimensions exceed supported bounds"},
      {"control byte", [](AntennaPatternData& d) { d.reference = "a\tb"; },
       "Control character in antenna provenance"},
      {"delete byte", [](AntennaPatternData& d) { d.label = "a\x7f"; },
       "Control character in antenna provenance"},
      {"capital kind", [](AntennaPatternData& d) { d.kind = "Measured"; },
       "Invalid antenna provenance"},
      {"long label", [](AntennaPatternData& d) { d.label.assign(257, 'x'); },
       "Invalid antenna provenance"},
      {"long reference", [](AntennaPatternData& d) { d.reference.assign(2049, 'x'); },
       "Invalid antenna provenance"},
      {"sample count", [](AntennaPatternData& d) { d.fields.pop_back(); },
       "Invalid angular pattern dimensions or frequency"},
      {"zero frequency", [](AntennaPatternData& d) { d.frequencyGHz = 0.0; },
       "Invalid angular pattern dimensions or frequency"},
      {"phase centre",
       [](AntennaPatternData& d) { d.phaseCenter.y = std::numeric_limits<double>::infinity(); },
       "Nonfinite angular pattern phase center"},
      {"field",
       [](AntennaPatternData& d) {
         // Index 40 is row 1, column 8, away from the poles, and only the imaginary part is NaN,
         // so both parts have to be tested.
         d.fields[40][1] = {0.0, std::nan("")};
       },
       "Nonfinite angular pattern field"},
      {"radial field", [](AntennaPatternData& d) { d.fields[4 * 32][2] += 1e-3; },
       "Pattern must be transverse with consistent pole samples"},
      {"pole spread 3e-5", [](AntennaPatternData& d) { d.fields[3][0] = 3e-5; },
       "Pattern must be transverse with consistent pole samples"},
      {"pole spread 1e-5", [](AntennaPatternData& d) { d.fields[16 * 32 + 5][1] = 1e-5; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AntennaPatternData data = shortDipole(16, 32);
    c.edit(data);
    EXPECT_EQ(validationMessage(data), c.message);
  }
}

TEST(AntennaPattern, ConstructionLimits) {
  struct Case {
    double minimumDistance;
    bool accepted;
  };
  // The range is 0 to 1000 with both ends included, and NaN is refused like a value outside it.
  const Case cases[] = {
      {0.0, true}, {1000.0, true}, {1000.001, false}, {-0.001, false}, {std::nan(""), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minimumDistance);
    if (c.accepted) {
      EXPECT_EQ(AntennaPattern(shortDipole(4, 8), c.minimumDistance).minimumDistance,
                c.minimumDistance);
    } else {
      EXPECT_THROW(AntennaPattern(shortDipole(4, 8), c.minimumDistance), std::invalid_argument);
    }
  }
  AntennaPatternData silent = shortDipole(4, 8);
  // A zero field is transverse and equal at the poles, so validate accepts it. Only the
  // constructor, which computes the power, can refuse it: the normalization divides by that power.
  for (PatternSample& s : silent.fields) s = {};
  EXPECT_EQ(validationMessage(silent), "");
  try {
    AntennaPattern pattern(std::move(silent), 1.0);
    // Reached only if nothing was thrown; without it the test would pass silently in that case.
    ADD_FAILURE() << "an all-zero field was accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid antenna pattern power or minimum distance");
  }
}

TEST(AntennaPattern, SamplingFollowsTheGrid) {
  // Distinct values per sample so that the chosen corners show.
  AntennaPatternData data = shortDipole(8, 16);
  // These fields have radial parts and unequal pole samples, so validate would refuse them. The
  // test depends on sample working without those two checks.
  for (std::size_t k = 0; k < data.fields.size(); ++k) {
    data.fields[k] = {std::complex<double>(0.0), std::complex<double>(0.0),
                      std::complex<double>(double(k), 0.5)};
  }
  const std::uint32_t m = 16;
  // Along the axis the z field is radial and vanishes; the x field shows the corners there.
  for (std::size_t k = 0; k < data.fields.size(); ++k) data.fields[k][0] = double(k) + 1.0;
  // The direction has length 5, so sample must normalize it before use.
  const PatternSample north = AntennaPattern::sample(data, {0.0, 0.0, 5.0});
  EXPECT_DOUBLE_EQ(north[0].real(), 1.0);  // row 0, column 0, a = 0
  const PatternSample south = AntennaPattern::sample(data, {0.0, 0.0, -1.0});
  // The last row starts at index 8 * 16 = 128, whose x value is 129.
  EXPECT_DOUBLE_EQ(south[0].real(), 8.0 * m + 1.0);  // row N reached through row N - 1 at a = 1

  // Just below phi = 2 pi on the equator: between column M - 1 and column 0 of row 4.
  const double phi = 2.0 * kPi - 1e-9;
  const PatternSample wrap = AntennaPattern::sample(data, {std::cos(phi), std::sin(phi), 0.0});
  const glm::dvec3 d{std::cos(phi), std::sin(phi), 0.0};
  const double blended = 1.0 + 4.0 * m + (m - 1) + (0.0 - (m - 1)) * (1.0 - 1e-9 * m / (2.0 * kPi));
  EXPECT_NEAR(wrap[0].real(), blended * (1.0 - d.x * d.x), 1e-6);

  // On a grid direction: that sample minus its radial part.
  const std::vector<glm::dvec3> dirs = patternDirections(8, 16);
  // Index 53 is row 3, column 5, at theta 67.5 and phi 112.5 degrees.
  const std::size_t k = 3 * m + 5;
  const PatternSample on = AntennaPattern::sample(data, dirs[k]);
  // The y term is left out because every y field in this data is zero.
  const std::complex<double> radial = dirs[k].x * data.fields[k][0] + dirs[k].z * data.fields[k][2];
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(std::abs(on[c] - (data.fields[k][c] - dirs[k][c] * radial)), 0.0, 1e-9);
  }

  // A zero vector has no direction to normalize, and one NaN component is enough for refusal.
  for (const glm::dvec3& bad : {glm::dvec3(0.0), glm::dvec3(1.0, std::nan(""), 0.0)}) {
    try {
      AntennaPattern::sample(data, bad);
      ADD_FAILURE() << "direction accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Invalid pattern sample direction");
    }
  }
  // Sampling still checks the number of fields, so a single missing sample is refused. This comes
  // last because it spoils the shared data.
  data.fields.pop_back();
  EXPECT_THROW(AntennaPattern::sample(data, {1.0, 0.0, 0.0}), std::invalid_argument);
}

TEST(FarFieldValue, TheSampleTravelsOutAtTheCarrierPhaseAndFallsAsOneOverDistance) {
  // rE = (1, i, 0) V: circular; at carrier phase psi0 and distance s, E = Re(rE e^(i (psi0 - k s)))
  // / s, so x goes as cos and y as -sin of psi0 - k s.
  const PatternSample rE{std::complex<double>(1.0, 0.0), std::complex<double>(0.0, 1.0), {}};
  const double wavelength = 0.125;
  struct Case {
    const char* name;
    double distance;
    double carrierPhase;
    int component;
    double value;
  };
  const double pi = 3.141592653589793;
  // At 0.125 m wavelength, 2 m is 16 whole turns, so x is 1 / 2 = 0.5; half a wavelength more
  // flips the sign and gives -1 / 2.0625. A quarter more makes the phase -pi / 2, where y, as
  // minus the sine, reaches +1 / 2.03125.
  const Case cases[] = {
      {"x at a whole number of wavelengths", 2.0, 0.0, 0, 0.5},
      {"x a quarter wavelength further", 2.0 + wavelength / 4.0, 0.0, 0, 0.0},
      {"x half a wavelength further", 2.0 + wavelength / 2.0, 0.0, 0, -1.0 / 2.0625},
      {"x a quarter period later", 2.0, pi / 2.0, 0, 0.0},
      {"y a quarter wavelength further", 2.0 + wavelength / 4.0, 0.0, 1, 1.0 / 2.03125},
      {"z carries nothing", 3.0, 0.4, 2, 0.0},
      {"the amplitude", 4.0, 1.3, 3, std::sqrt(2.0) / 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Components 0 to 2 are instantaneous values, while 3 is the magnitude over all axes, sqrt(1 +
    // 1) / 4 at 4 m, whatever the carrier phase.
    EXPECT_NEAR(farFieldValue(rE, c.distance, wavelength, c.carrierPhase, c.component), c.value,
                1e-12);
  }
}
}  // namespace
}  // namespace pelk
