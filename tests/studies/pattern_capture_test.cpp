/*
 * Checks that fields on a closed box become a far-field pattern with a power and two error
 * estimates. A short dipole at the box centre supplies the surface fields and also the closed-form
 * answer. The projector is passed in as a function, so the tests can run the real projection,
 * replace it by the exact far field, or count its calls. Swapping it this way separates errors of
 * the projection from those of the surface quadrature and the angular grid.
 */
#include "studies/pattern_capture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "message_of.hpp"
#include "studies/dipole_fields.hpp"
#include "studies/surface_projection.hpp"

namespace pelk {
namespace {

using test::Complex;

constexpr double kWavelengthM = 0.125;
// The speed of light in metres per nanosecond over a length in metres gives GHz: 0.2998 / 0.125 is
// about 2.398.
constexpr double kFrequencyGHz = 0.299792458 / kWavelengthM;
const double kWavenumber = 2.0 * std::numbers::pi / kWavelengthM;
const glm::dvec3 kCentre{0.15, 0.15, 0.15};
// The dipole is 0.15 m, or 1.2 wavelengths, from the nearest point of each face, and the box is
// 2.4 wavelengths wide.
const VolumeSurface kBox{{0.0, 0.0, 0.0}, {0.3, 0.3, 0.3}, 16};
// A short vertical dipole at the box centre: directivity 1.5 sin^2(theta).
const test::Dipole kDipole{{Complex(0.0, 0.0), Complex(0.0, 0.0), Complex(1e-3, 2e-4)},
                           kCentre,
                           kWavenumber};

// Wraps the direct projection in the callable type that the capture expects. It holds no state, so
// one result does not depend on earlier calls.
FarFieldProjector cpuProjector() {
  return [](const VolumeSurface& s, const std::vector<VolumePhasor>& f, double wavelength,
            std::span<const glm::dvec3> d, const glm::dvec3& c) {
    return projectFarFields(s, f, wavelength, d, c);
  };
}

// 48 coarse intervals are refined to 96, and both poles are rows of the grid, hence 97 rows of 192
// azimuths. The origin moves only the reported phase centre, here to (4.15, -1.85, 1.4); the
// projection itself works in box coordinates.
TEST(PatternCapture, ShortDipoleGivesItsSineSquaredPatternAndPower) {
  const std::vector<VolumePhasor> fields = test::sampleOn(kBox, kDipole);
  const glm::dvec3 origin{4.0, -2.0, 1.25};
  PatternCapture got =
      capturePattern(cpuProjector(), kBox, fields, kFrequencyGHz, kCentre, origin, 48);
  EXPECT_EQ(got.pattern.polarIntervals, 96u);
  EXPECT_EQ(got.pattern.azimuthSamples, 192u);
  EXPECT_EQ(got.pattern.fields.size(), 97u * 192u);
  EXPECT_EQ(got.pattern.phaseCenter, kCentre + origin);
  EXPECT_DOUBLE_EQ(got.pattern.frequencyGHz, kFrequencyGHz);
  EXPECT_NEAR(got.power, kDipole.radiatedPower(), 0.01 * kDipole.radiatedPower());
  EXPECT_LT(got.fluxError, 0.01);
  EXPECT_LT(got.angularError, 2e-3);

  // The pattern is moved out of the capture here, so checks that read its grid have to come before
  // this line.
  const AntennaPattern pattern(std::move(got.pattern), 0.0);
  double peak = 0.0;
  for (uint32_t i = 0; i <= 96; i += 8) {
    const double theta = i * std::numbers::pi / 96.0;
    // Fields are stored row by row in polar angle. The dipole's pattern does not depend on
    // azimuth, so column 17 stands for the others. Steps of 8 include row 48, the equator, where
    // the directivity reaches its peak of 1.5.
    const PatternSample& s = pattern.data.fields[size_t(i) * 192 + 17];
    double d = 0.0;
    for (const Complex& c : s) d += std::norm(pattern.normalization * c);
    peak = std::max(peak, d);
    EXPECT_NEAR(d, 1.5 * std::pow(std::sin(theta), 2), 0.015) << theta;
  }
  EXPECT_NEAR(peak, 1.5, 0.015);
}

// The fine grid of 96 coarse intervals has 74,112 directions: the projector sees blocks of at
// most 32,768. An exact far field resolves the grid almost perfectly, and the power error is
// then that of the surface quadrature alone.
TEST(PatternCapture, ExactPatternInBlocksLeavesOnlyTheQuadratureError) {
  // The recorded sizes show the order of work: the coarse grid of 97 x 192 = 18,624 directions
  // fits one block, then the fine grid takes two full blocks and a rest of 74,112 - 65,536 =
  // 8,576. A lost or repeated direction at a block edge would change this list.
  std::vector<size_t> blocks;
  const FarFieldProjector exact = [&](const VolumeSurface&, const std::vector<VolumePhasor>&,
                                      double, std::span<const glm::dvec3> d, const glm::dvec3& c) {
    blocks.push_back(d.size());
    std::vector<VolumePhasor> out(d.size());
    for (size_t i = 0; i < d.size(); ++i) out[i].electric = kDipole.farField(d[i], c);
    return out;
  };
  const std::vector<VolumePhasor> fields = test::sampleOn(kBox, kDipole);
  const PatternCapture got =
      capturePattern(exact, kBox, fields, kFrequencyGHz, kCentre, glm::dvec3(0.0), 96);
  EXPECT_EQ(blocks, (std::vector<size_t>{97 * 192, 32768, 32768, 193 * 384 - 65536}));
  EXPECT_EQ(got.pattern.fields.size(), 193u * 384u);
  EXPECT_LT(got.angularError, 5e-4);
  // The flux error is relative to the power through the surface and not to that of the pattern, so
  // the expected value divides by the surface power.
  const double surface = surfacePower(kBox, fields);
  EXPECT_NEAR(got.fluxError, std::fabs(kDipole.radiatedPower() - surface) / surface, 1e-4);
}

// Bad arguments have to be refused before the projector runs, because projection is the costly
// step; the counter proves it. 64 lies between the two supported counts, so a range check would
// not be enough, and infinity would pass a test for a positive frequency.
TEST(PatternCapture, Refusals) {
  int calls = 0;
  const FarFieldProjector counting = [&](const VolumeSurface& s,
                                         const std::vector<VolumePhasor>& f, double w,
                                         std::span<const glm::dvec3> d, const glm::dvec3& c) {
    ++calls;
    return projectFarFields(s, f, w, d, c);
  };
  const std::vector<VolumePhasor> fields = test::sampleOn(kBox, kDipole);
  const std::vector<VolumePhasor> silent(fields.size());
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    const std::vector<VolumePhasor>* fields;
    double frequency;
    int32_t intervals;
    const char* message;
  } cases[] = {
      {"64 intervals", &fields, kFrequencyGHz, 64,
       "invalid: Pattern capture supports48 or96 coarse polar intervals"},
      {"0 intervals", &fields, kFrequencyGHz, 0,
       "invalid: Pattern capture supports48 or96 coarse polar intervals"},
      {"zero frequency", &fields, 0.0, 48, "invalid: Invalid pattern frequency"},
      {"infinite frequency", &fields, inf, 48, "invalid: Invalid pattern frequency"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(refusalOf([&] {
                capturePattern(counting, kBox, *k.fields, k.frequency, kCentre, glm::dvec3(0.0),
                               k.intervals);
              }),
              k.message);
  }
  // This must stand before the silent case: those arguments are valid and the failure lies in the
  // fields, so that refusal makes no promise about the number of calls.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(refusalOf([&] {
              capturePattern(counting, kBox, silent, kFrequencyGHz, kCentre, glm::dvec3(0.0), 48);
            }),
            "runtime: A radiating pattern needs finite positive outward power");
}

}  // namespace
}  // namespace pelk
