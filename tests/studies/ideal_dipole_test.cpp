/*
 * Checks the fields and the supplied power of a short electric dipole against values reached by
 * other routes: its power setting, the far field of transmitterField, Maxwell's equations by
 * finite differences and the power through a closed box. idealDipolePhasor gives the complex
 * fields at a point, and dipoleSuppliedWork gives the watts the dipole delivers while a given
 * outside electric field acts on it. The box tests tie the two together by sampling fields on a
 * VolumeSurface and summing them with surfacePower. The last test pins the refusal texts.
 */
#include "studies/ideal_dipole.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "message_of.hpp"
#include "model/test_pattern.hpp"
#include "radio/link_budget.hpp"
#include "studies/curved_fixtures.hpp"
#include "studies/dipole_fields.hpp"
#include "studies/surface_quadrature.hpp"
#include "studies/transmitter_field.hpp"

namespace pelk {
namespace {

using test::Complex;
using test::vectorDistance;
using test::vectorNorm;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Frequency is in GHz and 0.299792458 is the speed of light in metres per nanosecond, so the
// result is in radians per metre: 5 GHz gives about 104.8.
double wavenumberOf(const Source& s) { return 2.0 * std::numbers::pi * s.frequency / 0.299792458; }

glm::dvec3 positionOf(const Source& s) { return {s.pos.x, s.pos.y, s.height}; }

// The power the emitter is set to radiate, W: its RF power after feed loss, efficiency and the
// port's mismatch.
double settingWatts(const Source& s) {
  // Feed loss comes off in decibels before the conversion to milliwatts, and 1e-3 makes watts of
  // them. With 10 dBm, 3 dB of loss and efficiency 0.4 that is 7 dBm or 5.01 mW, then 2.0 mW
  // before the port factor.
  return 1e-3 * std::pow(10.0, (s.power - s.feedLossDb) / 10.0) * s.radiationEfficiency *
         portMismatchFactor(s.port);
}

TEST(IdealDipole, RadiatesThePowerItsEmitterIsSetTo) {
  struct Case {
    const char* name;
    Source source;
  };
  auto with = [](auto edit) {
    Source s = test::curvedEmitter();
    edit(s);
    return s;
  };
  const Case cases[] = {
      {"tilted at 10 dBm", test::curvedEmitter()},
      {"vertical, 20 dBm, 5 GHz", with([](Source& s) {
         s.antennaElevation = 90.0f;
         s.power = 20.0f;
         s.frequency = 5.0f;
       })},
      {"horizontal along y", with([](Source& s) {
         s.antennaAzimuth = 90.0f;
         s.antennaElevation = 0.0f;
       })},
      {"lossy feed, poor efficiency", with([](Source& s) {
         s.feedLossDb = 3.0f;
         s.radiationEfficiency = 0.4f;
       })},
      {"mismatched port", with([](Source& s) {
         s.port.enabled = true;
         s.port.antennaResistance = 20.0f;
         s.port.antennaReactance = 35.0f;
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double watts = settingWatts(c.source);
    // With a zero returned field nothing acts back on the dipole, so the work is just the power it
    // radiates alone.
    EXPECT_NEAR(dipoleSuppliedWork(c.source, {}), watts, 1e-6 * watts);
    // The same power leaves a closed box around it.
    const glm::dvec3 at = positionOf(c.source);
    // The dipole sits off centre, so the balance does not rest on opposite faces matching. The
    // tolerance is wider here because this power is a numerical quadrature.
    const VolumeSurface box{at - glm::dvec3(0.4, 0.3, 0.35), at + glm::dvec3(0.35, 0.4, 0.3), 64};
    std::vector<VolumePhasor> fields;
    // surfacePower receives no positions with the fields, so they must be stored in the order of
    // the quadrature cells.
    for (const SurfaceCell& cell : box.quadrature())
      fields.push_back(idealDipolePhasor(c.source, cell.position));
    EXPECT_NEAR(surfacePower(box, fields), watts, 3e-3 * watts);
  }
  Source off = test::curvedEmitter();
  off.enabled = false;
  EXPECT_EQ(dipoleSuppliedWork(off, {}), 0.0);
  EXPECT_EQ(vectorNorm(idealDipolePhasor(off, {0.0, 0.0, 0.0}).electric), 0.0);
}

TEST(IdealDipole, FarAwayItIsTheEmittersOwnField) {
  const Source s = test::curvedEmitter();
  const double k = wavenumberOf(s);
  // These are unit vectors (0.36 + 0.64 = 1 for the second), so r below is the true distance that
  // the error bound relies on.
  const glm::dvec3 directions[] = {{1.0, 0.0, 0.0}, {0.0, -0.6, 0.8}, {-0.48, 0.6, -0.64}};
  // At a wavelength of 0.125 m, k is about 50 per metre, so the allowed relative difference is
  // about 0.3 percent at 20 m and a quarter of that at 80 m.
  for (const double r : {20.0, 80.0})
    for (const glm::dvec3& d : directions) {
      SCOPED_TRACE(r);
      const glm::dvec3 point = positionOf(s) + r * d;
      const VolumePhasor near = idealDipolePhasor(s, point);
      const VolumePhasor far = transmitterField(s, point);
      // What differs are the induction terms, of the order of 1 / (k r) of the radiation term.
      EXPECT_LT(vectorDistance(near.electric, far.electric),
                3.0 / (k * r) * vectorNorm(far.electric));
      EXPECT_LT(vectorDistance(near.magnetic, far.magnetic),
                3.0 / (k * r) * vectorNorm(far.magnetic));
    }
}

// curl of the electric or magnetic part by central differences.
ComplexVector curl(const Source& s, const glm::dvec3& x, bool electric, double h) {
  auto part = [&](const glm::dvec3& p) {
    const VolumePhasor f = idealDipolePhasor(s, p);
    return electric ? f.electric : f.magnetic;
  };
  std::array<std::array<Complex, 3>, 3> d{};  // d[a][c] = dF_c / dx_a
  for (int a = 0; a < 3; ++a) {
    glm::dvec3 step(0.0);
    step[a] = h;
    const ComplexVector plus = part(x + step), minus = part(x - step);
    for (int c = 0; c < 3; ++c) d[a][c] = (plus[c] - minus[c]) / (2.0 * h);
  }
  return {d[1][2] - d[2][1], d[2][0] - d[0][2], d[0][1] - d[1][0]};
}

TEST(IdealDipole, SatisfiesMaxwellsEquationsInItsNearField) {
  // With exp(+i omega t) and H scaled by Z0: curl E = -i k H and curl H = i k E off the source.
  const Source s = test::curvedEmitter();
  const double k = wavenumberOf(s);
  const glm::dvec3 offsets[] = {{0.02, 0.0, 0.0}, {0.01, -0.03, 0.015}, {-0.1, 0.05, 0.2}};
  for (const glm::dvec3& o : offsets) {
    SCOPED_TRACE(o.x);
    const glm::dvec3 x = positionOf(s) + o;
    const VolumePhasor f = idealDipolePhasor(s, x);
    // The step follows the distance to the dipole, because the field varies over that length: 0.02
    // m away it is 2e-6 m. The relative truncation error is then of the order of 1e-8, well within
    // the 1e-6 allowed, and rounding stays small too.
    const double h = 1e-4 * std::hypot(o.x, o.y, o.z);
    const ComplexVector curlE = curl(s, x, true, h), curlH = curl(s, x, false, h);
    ComplexVector wantE, wantH;
    for (int c = 0; c < 3; ++c) {
      wantE[c] = Complex(0.0, -k) * f.magnetic[c];
      wantH[c] = Complex(0.0, k) * f.electric[c];
    }
    EXPECT_LT(vectorDistance(curlE, wantE), 1e-6 * vectorNorm(wantE));
    EXPECT_LT(vectorDistance(curlH, wantH), 1e-6 * vectorNorm(wantH));
  }
}

TEST(IdealDipole, SuppliedWorksOfTwoCoupledDipolesAddUpToWhatLeavesThem) {
  // Two emitters a quarter wavelength apart: each one's work against the other's field at its
  // position, added, is the power of the combined field through a box around both.
  Source a = test::curvedEmitter();
  a.pos = {2.0f, 2.0f};
  a.height = 1.25f;
  Source b = a;
  b.pos.x += 0.03125f;
  // With equal phases the two works would be equal by symmetry. The phase offset makes them
  // differ, so the test shows that their sum, not twice either one, matches the power leaving the
  // box.
  b.fieldPhase = -10.0f;
  // Only the other dipole's field is passed in. A dipole's own field is singular at its position
  // and would be refused there.
  const double workA = dipoleSuppliedWork(a, idealDipolePhasor(b, positionOf(a)).electric);
  const double workB = dipoleSuppliedWork(b, idealDipolePhasor(a, positionOf(b)).electric);
  const double alone = dipoleSuppliedWork(a, {}) + dipoleSuppliedWork(b, {});
  EXPECT_GT(std::fabs(workA + workB - alone), 0.2 * alone);  // the coupling is no small part

  const glm::dvec3 centre = 0.5 * (positionOf(a) + positionOf(b));
  const VolumeSurface box{centre - glm::dvec3(0.25), centre + glm::dvec3(0.25), 104};
  std::vector<VolumePhasor> fields;
  for (const SurfaceCell& cell : box.quadrature()) {
    // Fields are added before any power is taken, since the coupling lives in the cross terms that
    // adding two separate powers would lose.
    const VolumePhasor fa = idealDipolePhasor(a, cell.position),
                       fb = idealDipolePhasor(b, cell.position);
    VolumePhasor sum;
    for (int c = 0; c < 3; ++c) {
      sum.electric[c] = fa.electric[c] + fb.electric[c];
      sum.magnetic[c] = fa.magnetic[c] + fb.magnetic[c];
    }
    fields.push_back(sum);
  }
  const double leaving = surfacePower(box, fields);
  EXPECT_NEAR(workA + workB, leaving, 3e-3 * leaving);
}

TEST(IdealDipole, RefusesWhatItCannotModel) {
  Source halfWave = test::curvedEmitter();
  halfWave.halfWaveDipole = true;
  Source patterned = test::curvedEmitter();
  patterned.radiationPattern = testPattern();
  Source pulsed = test::curvedEmitter();
  pulsed.fieldPulseCycles = 3.0f;
  const Source s = test::curvedEmitter();
  const glm::dvec3 at = positionOf(s);
  const ComplexVector none{};
  const char* notShort =
      "invalid: Curved source field requires the ideal short electric dipole model";
  const char* singular = "invalid: Receiver is at the ideal dipole singularity";
  struct Case {
    const char* name;
    const Source* source;
    glm::dvec3 point;
    ComplexVector returned;
    const char* refusal;
  };
  // Adding 1.0 shifts all three coordinates, which puts the receiver about 1.73 m away, so those
  // rows cannot trip the singularity check instead.
  const Case cases[] = {
      {"half-wave dipole", &halfWave, at + 1.0, none, notShort},
      {"antenna pattern", &patterned, at + 1.0, none, notShort},
      {"pulsed emitter", &pulsed, at + 1.0, none, "invalid: Invalid transmitter field parameters"},
      {"non-finite receiver", &s, {kNan, 0.0, 0.0}, none, "invalid: Nonfinite dipole receiver"},
      {"receiver on the dipole", &s, at, none, singular},
      {"receiver 1e-9 m away", &s, at + glm::dvec3(1e-9, 0.0, 0.0), none, singular},
      {"non-finite returned field",
       &s,
       at + 1.0,
       {Complex(0.0), Complex(kNan), Complex(0.0)},
       "invalid: Nonfinite returned electric field at the dipole"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string refusal = refusalOf([&] {
      // A bad returned field only matters to the second call. Its row uses a valid emitter and
      // receiver so that the first call passes and the second is reached.
      idealDipolePhasor(*c.source, c.point);
      dipoleSuppliedWork(*c.source, c.returned);
    });
    EXPECT_EQ(refusal, c.refusal);
  }
}

}  // namespace
}  // namespace pelk
