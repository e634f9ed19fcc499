/*
 * Checks the far-field transform, which turns fields sampled on a closed box into radiated fields
 * per direction, on its GPU and CPU engines. Two dipoles inside the box supply the samples, and
 * their analytic pattern gives an answer independent of either engine. The tests compare the GPU
 * with the CPU projection, then with the analytic pattern, then through a full pattern capture,
 * and finally feed both engines bad inputs. A transform has to be attached to a context and an
 * engine before it can project.
 */
#include "solver/far_field_transform.hpp"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "message_of.hpp"
#include "render/gpu_context.hpp"
#include "solver/far_field_projector.hpp"
#include "studies/dipole_fields.hpp"
#include "studies/surface_projection.hpp"

namespace pelk {
namespace {

using test::Complex;

constexpr double kWavelengthM = 0.125;
// About 50.27 rad/m, which makes the 0.3 m box 2.4 wavelengths wide.
const double kWavenumber = 2.0 * std::numbers::pi / kWavelengthM;

// Two off-centre dipoles of mixed polarisation and phase in a 0.3 m box: a pattern with lobes
// and nulls, so that a wrong phase or sign shows in every direction.
struct TwoDipoles {
  // Both dipoles have to stay inside the box: the surface integral reproduces the outside field of
  // the sources it encloses.
  test::Dipole a{{Complex(1e-3, 0.0), Complex(0.0, 2e-4), Complex(3e-4, -1e-4)},
                 {0.13, 0.16, 0.14},
                 kWavenumber};
  test::Dipole b{{Complex(0.0, 0.0), Complex(-4e-4, 1e-4), Complex(0.0, 6e-4)},
                 {0.18, 0.12, 0.17},
                 kWavenumber};
  VolumePhasor at(const glm::dvec3& p) const {
    VolumePhasor u = a.at(p), v = b.at(p);
    for (int c = 0; c < 3; ++c) {
      // Maxwell's equations are linear, so the field of the pair is the sum of the complex fields,
      // phases included.
      u.electric[c] += v.electric[c];
      u.magnetic[c] += v.magnetic[c];
    }
    return u;
  }
};

const VolumeSurface kBox{{0.0, 0.0, 0.0}, {0.3, 0.3, 0.3}, 12};

std::vector<glm::dvec3> spreadDirections() {
  // Two of these four are deliberately not of unit length, such as (0, 0, -3), so the projection
  // has to normalise what it is given.
  std::vector<glm::dvec3> d = {{0, 0, 1}, {0, 0, -3}, {1, 0, 0}, {0.2, -0.7, 0.1}};
  for (int i = 0; i < 60; ++i) {
    // The angle t runs from 0.05 to 3.0 rad, short of both poles, while f turns about three and a
    // half times: a spiral that covers the sphere without repeating a direction.
    const double t = 0.05 + 3.0 * i / 60.0, f = 0.37 * i;
    d.push_back({std::sin(t) * std::cos(f), std::sin(t) * std::sin(f), std::cos(t)});
  }
  return d;
}

ComplexVector crossUnit(const glm::dvec3& d, const ComplexVector& e) {
  return test::crossOf(glm::normalize(d), e);
}

class GpuFarField : public GpuTest {};

// The kernel sums the same integral as the CPU projection in single precision.
TEST_F(GpuFarField, MatchesTheCpuProjectionAndItsMagneticHalf) {
  const std::vector<VolumePhasor> fields = test::sampleOn(kBox, TwoDipoles{});
  const std::vector<glm::dvec3> directions = spreadDirections();
  // Moving the phase centre changes the phase of every direction but not its magnitude, so a
  // centre handled wrongly shows at the corner and the off-centre point even if the box centre
  // passes.
  const glm::dvec3 centres[] = {{0.15, 0.15, 0.15}, {0.0, 0.0, 0.0}, {0.21, 0.1, 0.3}};
  FarFieldTransform gpu;
  gpu.attach(&sharedHeadlessGlContext(), ComputeEngine::gpu);
  for (const glm::dvec3& centre : centres) {
    SCOPED_TRACE(centre.x);
    const std::vector<VolumePhasor> got = gpu.project(kBox, fields, kWavelengthM, directions, centre);
    const std::vector<VolumePhasor> want =
        projectFarFields(kBox, fields, kWavelengthM, directions, centre);
    ASSERT_EQ(got.size(), directions.size());
    double largest = 0.0;
    // The error is scaled by the strongest direction, because near a null a bound relative to the
    // local field would ask for more than single precision holds.
    for (const VolumePhasor& w : want) largest = std::max(largest, test::vectorNorm(w.electric));
    for (size_t i = 0; i < directions.size(); ++i) {
      EXPECT_LT(test::vectorDistance(got[i].electric, want[i].electric), 2e-5 * largest) << i;
      const ComplexVector h = crossUnit(directions[i], got[i].electric);
      // The bound is close to double rounding, far below float precision: the magnetic half must
      // follow from the returned electric field in double, as direction cross E, and so carries
      // the same units as E.
      EXPECT_LT(test::vectorDistance(got[i].magnetic, h), 1e-15 * largest) << i;
    }
  }
}

// Far away the projected dipoles radiate their analytic pattern; the GPU gets it as closely as
// the CPU does.
TEST_F(GpuFarField, ReproducesTheDipolePattern) {
  const TwoDipoles dipoles;
  // The sampling value is doubled from 12 to 24 because the analytic pattern exposes the error of
  // the surface sum itself, which cancels when two engines sum the same samples.
  const VolumeSurface fine{kBox.low, kBox.high, 24};
  const std::vector<VolumePhasor> fields = test::sampleOn(fine, dipoles);
  const std::vector<glm::dvec3> directions = spreadDirections();
  const glm::dvec3 centre{0.15, 0.15, 0.15};
  FarFieldTransform gpu;
  gpu.attach(&sharedHeadlessGlContext(), ComputeEngine::gpu);
  const std::vector<VolumePhasor> got = gpu.project(fine, fields, kWavelengthM, directions, centre);
  for (size_t i = 0; i < directions.size(); ++i) {
    const glm::dvec3 d = glm::normalize(directions[i]);
    ComplexVector want = dipoles.a.farField(d, centre);
    const ComplexVector wb = dipoles.b.farField(d, centre);
    // Both far fields are referred to the same centre, so they can be added as complex vectors.
    for (int c = 0; c < 3; ++c) want[c] += wb[c];
    // The 1e-4 floor keeps the 2% bound from shrinking to nothing in the nulls.
    EXPECT_LT(test::vectorDistance(got[i].electric, want), 0.02 * test::vectorNorm(want) + 1e-4)
        << i;
  }
}

// Pattern capture through the kernel: the single-precision pattern still passes the pattern's
// own transversality and pole checks and matches the capture through the CPU projection.
TEST_F(GpuFarField, CapturesThePatternOfTheCpuProjection) {
  const std::vector<VolumePhasor> fields = test::sampleOn(kBox, TwoDipoles{});
  // The speed of light in metres per nanosecond gives the frequency in GHz: 0.299792458 / 0.125 =
  // 2.398.
  const double frequency = 0.299792458 / kWavelengthM;
  // The projection works in box coordinates and the origin shifts the result, so the stored phase
  // centre should be (1.15, 2.15, 0.15).
  const glm::dvec3 centre{0.15, 0.15, 0.15}, origin{1.0, 2.0, 0.0};
  FarFieldTransform gpu, cpu;
  gpu.attach(&sharedHeadlessGlContext(), ComputeEngine::gpu);
  cpu.attach(&sharedHeadlessGlContext(), ComputeEngine::cpu);
  const PatternCapture got =
      capturePattern(farFieldProjector(gpu), kBox, fields, frequency, centre, origin, 48);
  const PatternCapture want =
      capturePattern(farFieldProjector(cpu), kBox, fields, frequency, centre, origin, 48);
  ASSERT_EQ(got.pattern.fields.size(), want.pattern.fields.size());
  double largest = 0.0, worst = 0.0;
  for (size_t i = 0; i < want.pattern.fields.size(); ++i) {
    const PatternSample& w = want.pattern.fields[i];
    largest = std::max(largest, test::vectorNorm({w[0], w[1], w[2]}));
    const PatternSample& g = got.pattern.fields[i];
    // The worst error is gathered over the whole pattern and judged once against its largest
    // field, which must be known first.
    worst = std::max(worst, test::vectorDistance({g[0], g[1], g[2]}, {w[0], w[1], w[2]}));
  }
  EXPECT_LT(worst, 2e-5 * largest);
  EXPECT_NEAR(got.power, want.power, 1e-4 * want.power);
  EXPECT_NEAR(got.angularError, want.angularError, 1e-4);
  EXPECT_EQ(got.pattern.phaseCenter, centre + origin);
}

// Both engines refuse the same inputs with the same sentences.
TEST_F(GpuFarField, BothEnginesRefuseBadInputs) {
  const std::vector<VolumePhasor> fields = test::sampleOn(kBox, TwoDipoles{});
  const std::vector<VolumePhasor> short_(fields.begin(), fields.end() - 1);
  const std::vector<glm::dvec3> one = {{0, 0, 1}};
  const std::vector<glm::dvec3> none;
  const std::vector<glm::dvec3> tooMany(kMaxFarFieldDirections + 1, glm::dvec3(0, 0, 1));
  const std::vector<glm::dvec3> zero = {{0, 0, 1}, {0, 0, 0}};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const glm::dvec3 c{0.15, 0.15, 0.15};
  const char* dims = "Invalid GPU far-field dimensions or wavelength";
  // The cases hold pointers to the vectors above, which therefore have to outlive the loops. The
  // wavelength 1e-300 is positive and finite, yet its wavenumber of 6.3e300 exceeds the float
  // limit of 3.4e38. The centre 1e37 fits a float by itself, but times 50.27 it gives 5.0e38,
  // which does not.
  const struct {
    const char* name;
    const std::vector<VolumePhasor>* fields;
    double wavelength;
    const std::vector<glm::dvec3>* directions;
    glm::dvec3 centre;
    const char* message;
  } cases[] = {
      {"one field short", &short_, kWavelengthM, &one, c, dims},
      {"no directions", &fields, kWavelengthM, &none, c, dims},
      {"32769 directions", &fields, kWavelengthM, &tooMany, c, dims},
      {"zero wavelength", &fields, 0.0, &one, c, dims},
      {"nan wavelength", &fields, nan, &one, c, dims},
      {"wavenumber beyond float", &fields, 1e-300, &one, c,
       "Far-field input exceeds GPU precision range"},
      {"zero direction", &fields, kWavelengthM, &zero, c, "Invalid GPU far-field direction"},
      {"nan centre", &fields, kWavelengthM, &one, {0.1, nan, 0.1}, "Invalid far-field phase center"},
      {"phase beyond float", &fields, kWavelengthM, &one, {1e37, 0.0, 0.0},
       "Far-field input exceeds GPU precision range"},
  };
  for (ComputeEngine engine : {ComputeEngine::gpu, ComputeEngine::cpu}) {
    FarFieldTransform transform;
    // The prefix tells the kind of exception: projecting before attach is a runtime error, while
    // bad arguments are reported as invalid.
    EXPECT_EQ(refusalOf([&] { transform.project(kBox, fields, kWavelengthM, one, c); }),
              "runtime: Attach the far-field GPU first");
    transform.attach(&sharedHeadlessGlContext(), engine);
    for (const auto& k : cases) {
      SCOPED_TRACE(k.name);
      EXPECT_EQ(refusalOf([&] {
                  transform.project(kBox, *k.fields, k.wavelength, *k.directions, k.centre);
                }),
                std::string("invalid: ") + k.message);
    }
    // A refused projection leaves the projector usable.
    EXPECT_EQ(transform.project(kBox, fields, kWavelengthM, one, c).size(), 1u);
  }
  FarFieldTransform transform;
  EXPECT_EQ(refusalOf([&] { transform.attach(nullptr, ComputeEngine::gpu); }),
            "invalid: Far-field GPU requires a device/context");
}

}  // namespace
}  // namespace pelk
