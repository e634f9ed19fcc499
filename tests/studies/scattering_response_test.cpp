/*
 * Checks a captured scatterer response from its making to its use. A response combines two channel
 * patterns, the measured channel powers, the polarizations and, optionally, fields kept on
 * surfaces around the object. An incident wave is first moved to the phase centre and split into
 * two channel coefficients, which then weigh either the far patterns or the retained exterior
 * fields. The fixture scatterer has a known amplitude, so results are compared with a formula or,
 * for exterior fields, with exact dipoles. Other tests pin the borders of the far limit, the
 * agreement of frames, the enclosure of the material and the refusal of a response once its region
 * has changed.
 */
#include "studies/scattering_response.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "message_of.hpp"
#include "studies/dipole_fields.hpp"
#include "studies/scattering_fixtures.hpp"

namespace pelk {
namespace {

using Complex = std::complex<double>;
using namespace test;

const glm::dvec3 kCorner(3.0, 2.0, 1.0);
// The direction is oblique to all three axes, so an error in any single component of a projection
// shows up.
const glm::dvec3 kIncidence = glm::normalize(glm::dvec3(1.0, 0.4, -0.2));
const Complex kA(0.03, -0.01);

// Member order matters: `centre` is computed from `object`, so the object has to be declared
// before it. The constructor then adds the cube to the project, without which a response would own
// no structure.
struct Fixture {
  Project project = scatterProject({0.5, 1.0, 1.5});
  FurnitureObject object = cube("box", kCorner);
  glm::dvec3 centre = cubeCentre(object);
  Fixture() { project.furniture.push_back(object); }
  ScatteringResponse response(double farLimit = kFarLimitM) const {
    return scattererResponse(project, object, kIncidence, kA, farLimit);
  }
  // The wave is stated at a point `back` metres upstream of the centre, and `field` is the field
  // at that point, not at the centre.
  ScatteringIncidence wave(const ComplexVector& field, double back = 0.0) const {
    return {kScatterGHz, kIncidence, centre - back * kIncidence, field, 0.0, true};
  }
};

// The support box shrinks onto the cube to a micrometre, and the duals invert the channels.
TEST(ScatteringResponse, SupportAndDuals) {
  const Fixture f;
  const ScatteringResponse r = f.response();
  for (int a = 0; a < 3; ++a) {
    // The object keeps its plan position in `pos` and its height in `elevation`, so the third axis
    // needs its own source.
    const double low = a == 2 ? double(f.object.elevation) : double(f.object.pos[a]);
    EXPECT_NEAR(r.supportLow[a], low - 1e-6, 1e-7) << a;
    EXPECT_NEAR(r.supportHigh[a], low + double(kCubeM) + 1e-6, 1e-7) << a;
  }
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j) {
      Complex dot{};
      // The product does not conjugate, so dual k times a field c0 p0 + c1 p1 gives exactly ck,
      // with complex weights kept as they are.
      for (int i = 0; i < 3; ++i) dot += r.duals[k][i] * r.polarizations[j][i];
      EXPECT_NEAR(std::abs(dot - (k == j ? 1.0 : 0.0)), 0.0, 1e-12);
    }
  EXPECT_EQ(r.region.furniture, std::vector<std::string>{"box"});
}

// A wave c0 p0 + c1 p1 at the centre, given a distance upstream, maps to (c0, c1); its far field
// at a receiver is the scatterer's own, and the power of one channel is that channel's.
TEST(ScatteringResponse, IncidentCoefficientsAndFarField) {
  const Fixture f;
  const ScatteringResponse r = f.response();
  const Complex c0(0.8, 0.3), c1(-0.2, 1.1);
  const double back = 0.37;
  ComplexVector upstream{};
  // The wave loses phase on its way, so the upstream field leads by k * 0.37. Travelling to the
  // centre cancels that factor and leaves c0 p0 + c1 p1; without the shift the coefficients would
  // come out rotated.
  for (int i = 0; i < 3; ++i)
    upstream[i] = (c0 * r.polarizations[0][i] + c1 * r.polarizations[1][i]) *
                  std::polar(1.0, kScatterK * back);
  const ChannelCoefficients c = r.incidentCoefficients(f.wave(upstream, back));
  EXPECT_NEAR(std::abs(c.coefficients[0] - c0), 0.0, 1e-12);
  EXPECT_NEAR(std::abs(c.coefficients[1] - c1), 0.0, 1e-12);
  EXPECT_NEAR(c.mappingError, 0.0, 1e-15);

  const glm::dvec3 receiver = f.centre + glm::dvec3(-0.4, 1.3, 0.6);
  const ScatteredReceiverField s = r.farReceiverField(f.project, f.wave(upstream, back), receiver);
  const glm::dvec3 u = glm::normalize(receiver - f.centre);
  const double distance = glm::length(receiver - f.centre);
  ComplexVector at{};
  for (int i = 0; i < 3; ++i) at[i] = c0 * r.polarizations[0][i] + c1 * r.polarizations[1][i];
  const ComplexVector want = transverse(at, u);
  // Phase and 1 / r decay are taken from the centre to the receiver, the same spherical wave as in
  // the link tests.
  const Complex spread = kA * std::polar(1.0, -kScatterK * distance) / distance;
  // The tolerance scales with the spherical amplitude, since the field itself may be small in a
  // single component.
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(std::abs(s.field.electric[i] - want[i] * spread), 0.0, 2e-4 * std::abs(spread));
  EXPECT_TRUE(s.resolved);
  const ScatteringAssessment one = r.patterns.assess(1.0, 0.0);
  // The wave 1 * p0 has no cross term, so its power must be the q0 entry itself.
  EXPECT_DOUBLE_EQ(one.power, r.patterns.patternPower.q0);

  // A zero incident field gives nothing once the receiver passed its distance check.
  const ScatteredReceiverField zero = r.farReceiverField(f.project, f.wave({}), receiver);
  EXPECT_EQ(zero.power, 0.0);
  // Without power there is nothing to resolve, so the flag must be false although the call
  // succeeds.
  EXPECT_FALSE(zero.resolved);
  EXPECT_EQ(zero.field.electric[0], Complex(0.0));
}

TEST(ScatteringResponse, AngularErrorOfOneChannelAndOfAMix) {
  const Fixture f;
  const glm::dvec3 c = f.centre;
  const std::array<ComplexVector, 2> p = channelPolarizations(kIncidence);
  // The two channels get different errors, 0.004 and 0.001, so swapped weights would show.
  const std::array<PatternCapture, 2> captures{scattererPattern(c, kA, p[0], 0.004),
                                               scattererPattern(c, kA, p[1], 0.001)};
  const ScatteringPatternSet set = makeScatteringPatternSet(captures, {1.0, 1.0, 0.0, 0.0});
  // The error is relative: doubling the amplitude doubles the error and the field alike and leaves
  // 0.004.
  EXPECT_NEAR(set.assess(2.0, 0.0).angularError, 0.004, 1e-15);
  EXPECT_NEAR(set.assess(0.0, Complex(0.0, 3.0)).angularError, 0.001, 1e-15);
  // Orthogonal channels of equal weight: (0.004 + 0.001) / sqrt(2).
  EXPECT_NEAR(set.assess(1.0, 1.0).angularError, 0.005 / std::sqrt(2.0), 1e-6);
  // The measured power of each channel was given as 1, so the flux error is the distance of the
  // pattern's power from 1.
  EXPECT_NEAR(set.assess(1.0, 0.0).fluxError, std::fabs(set.patternPower.q0 - 1.0), 1e-12);
  EXPECT_EQ(set.preview(1.0, 0.0).pattern.label, "Coherent scattered field");
}

// The receiver may stand exactly at the far limit but not a micrometre nearer; the far limit may
// be exactly max(2 D^2 / lambda, R).
TEST(ScatteringResponse, FarLimitBorders) {
  const Fixture f;
  // The region is centred on the cube. With half edge h the squared diagonal is 12 h^2 and the
  // squared reach to the farthest corner 3 h^2.
  const glm::dvec3 low = f.centre - kRegionHalfM, high = f.centre + kRegionHalfM;
  double diagonal2 = 0.0, reach2 = 0.0;
  for (int a = 0; a < 3; ++a) {
    diagonal2 += std::pow(high[a] - low[a], 2);
    reach2 += std::pow(std::max(high[a] - f.centre[a], f.centre[a] - low[a]), 2);
  }
  const double least = std::max(2.0 * diagonal2 / kScatterWavelengthM, std::sqrt(reach2));
  // The bound itself is accepted, while a limit smaller by one part in 1e12 is refused, so the
  // comparison is inclusive.
  ScatteringResponse r = f.response(least);
  EXPECT_EQ(refusalOf([&] { f.response(least * (1.0 - 1e-12)); }),
            "invalid: Scattering receiver range must enclose the region and far-field bound");
  const ComplexVector e = transverse({0.0, 0.0, 1.0}, kIncidence);
  const glm::dvec3 u(0.0, 0.0, 1.0), receiver = f.centre + 0.5 * u;
  // The limit is computed by the same subtraction as the receiver's distance, so both round alike
  // and the equality case is truly tested.
  r.farLimit = glm::length(receiver - r.phaseCenter);
  EXPECT_NO_THROW(r.farReceiverField(f.project, f.wave(e), receiver));
  EXPECT_EQ(refusalOf([&] { r.farReceiverField(f.project, f.wave(e), receiver - 1e-6 * u); }),
            "invalid: Receiver is inside the scattering far-field limit or out of range");
}

TEST(ScatteringResponse, IncidenceRefusals) {
  const Fixture f;
  const ScatteringResponse r = f.response();
  const ComplexVector good = transverse({0.3, -1.0, 0.5}, kIncidence);
  const double g = std::sqrt(std::norm(good[0]) + std::norm(good[1]) + std::norm(good[2]));
  // 2e-8 of the norm along the wave; 0.6 % along the grid direction, kept continuum-transverse by
  // a grid direction tilted off the incidence.
  ComplexVector longitudinal = good;
  // The added part is twice the relative limit of 1e-8 that checkTransverse is held to in the
  // matrix tests.
  for (int i = 0; i < 3; ++i) longitudinal[i] += 2e-8 * g * kIncidence[i];
  ScatteringResponse tilted = r;
  const glm::dvec3 side = glm::normalize(glm::cross(kIncidence, glm::dvec3(0.0, 0.0, 1.0)));
  // `side` is perpendicular to the incidence, so a field along it passes the continuum check.
  // Against the tilted grid direction it has a part of about 0.0061, which the mapping check
  // refuses.
  tilted.gridIncidence = glm::normalize(kIncidence + 0.0061 * side);
  ComplexVector alongSide{side.x, side.y, side.z};
  struct Case {
    const char* name;
    const ScatteringResponse* response;
    ScatteringIncidence wave;
    const char* refusal;
  };
  ScatteringIncidence carrier = f.wave(good), turned = f.wave(good), far = f.wave(good),
                      nan = f.wave(good), zero = f.wave(good);
  // Small deviations are used here: two parts in 1e10 of the carrier and a turn of at most 1e-9 in
  // direction are already a mismatch.
  carrier.frequency *= 1.0 + 2e-10;
  turned.direction = glm::normalize(kIncidence + glm::dvec3(0.0, 0.0, 1e-9));
  far.position.x = std::nan("");
  nan.field[1] = Complex(std::nan(""), 0.0);
  zero.direction = glm::dvec3(0.0);
  const Case cases[] = {
      {"carrier", &r, carrier, "invalid: Scattering carrier does not match capture"},
      {"incidence", &r, turned, "invalid: Scattering incidence does not match capture"},
      {"no direction", &r, zero, "invalid: Invalid scattering direction"},
      {"field", &r, nan, "invalid: Nonfinite incident field"},
      {"position", &r, far, "invalid: Nonfinite scattering world position"},
      {"longitudinal", &r, f.wave(longitudinal),
       "invalid: Incident field is not continuum-transverse"},
      {"mapping", &tilted, f.wave(alongSide),
       "invalid: Incident polarization mapping needs a finer capture grid"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusalOf([&] { c.response->incidentCoefficients(c.wave); }), c.refusal) << c.name;
}

TEST(ScatteringResponse, MakingRefusals) {
  const Fixture f;
  const std::array<ComplexVector, 2> p = channelPolarizations(kIncidence);
  const std::array<PatternCapture, 2> captures{scattererPattern(f.centre, kA, p[0]),
                                               scattererPattern(f.centre, kA, p[1])};
  std::array<PatternCapture, 2> shifted = captures;
  // Only the second channel moves, by a nanometre, so the two patterns no longer share a phase
  // centre.
  shifted[1].pattern.phaseCenter.x += 1e-9;
  std::array<PatternCapture, 2> negative = captures;
  negative[0].angularError = -1e-3;
  Project empty = f.project;
  empty.furniture.clear();
  const ChannelPowerForm measured{1.0, 1.0, 0.0, 0.0};
  const glm::dvec3 lo = f.centre - kRegionHalfM, hi = f.centre + kRegionHalfM;
  std::array<PatternCapture, 2> outside = captures;
  // Both channels move together. Their frames still agree, and the check that the centre lies
  // inside the region is the one reached.
  for (PatternCapture& c : outside) c.pattern.phaseCenter.z = hi.z + 0.01;
  struct Case {
    const char* name;
    const Project* project;
    glm::dvec3 low, high;
    std::array<PatternCapture, 2> captures;
    ChannelPowerForm measured;
    std::array<ComplexVector, 2> pol;
    const char* refusal;
  };
  // The measured form {1, 0, 0, 0} leaves the second channel without power, so it cannot serve as
  // an energy reference. Passing p[0] twice gives two channels that cannot be told apart.
  const Case cases[] = {
      {"frames", &f.project, lo, hi, shifted, measured, p,
       "invalid: Scattering pattern channels have different frames or carriers"},
      {"angular error", &f.project, lo, hi, negative, measured, p,
       "invalid: Invalid scattering angular error"},
      {"dark measured",
       &f.project,
       lo,
       hi,
       captures,
       {1.0, 0.0, 0.0, 0.0},
       p,
       "invalid: Energy reference has an unresolved dark or nonpassive channel"},
      {"nothing owned", &empty, lo, hi, captures, measured, p,
       "invalid: Scattering response must own a complete structure"},
      {"centre outside", &f.project, lo, hi, outside, measured, p,
       "invalid: Scattering phase center must be inside its region"},
      {"parallel channels",
       &f.project,
       lo,
       hi,
       captures,
       measured,
       {p[0], p[0]},
       "invalid: Incident scattering channels are singular or ill-conditioned"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusalOf([&] {
                makeScatteringResponse(*c.project, c.low, c.high, c.captures, c.measured, c.pol,
                                       kIncidence, kIncidence, 10.0, nullptr);
              }),
              c.refusal)
        << c.name;
  // A structure crossing the region is refused before anything else.
  EXPECT_EQ(
      refusalOf([&] {
        // Raising the low corner by 0.04 on each axis cuts into the cube, so the region holds only
        // part of it.
        makeScatteringResponse(f.project, lo + 0.04, hi, captures, measured, p, kIncidence,
                               kIncidence, 10.0, nullptr);
      }),
      "runtime: A structure crosses the local radiation region; enlarge the study or move it");
}

// Exterior modes holding the exact field of one dipole per channel around the cube.
VolumeScatteringExteriorModes dipoleModes(const Fixture& f, const ScatteringResponse& r,
                                          const std::array<test::Dipole, 2>& dipoles) {
  VolumeScatteringExteriorModes m;
  // The first two surfaces are the same box at 12 and 24 subdivisions; the third is a smaller box
  // that still encloses the cube.
  m.fields.surfaces = {VolumeSurface{f.centre - 0.05, f.centre + 0.05, 12},
                       VolumeSurface{f.centre - 0.05, f.centre + 0.05, 24},
                       VolumeSurface{f.centre - 0.045, f.centre + 0.045, 24}};
  for (int s = 0; s < 3; ++s)
    for (const SurfaceCell& cell : m.fields.surfaces[s].quadrature()) {
      m.fields.channel0[s].push_back(dipoles[0].at(cell.position));
      m.fields.channel1[s].push_back(dipoles[1].at(cell.position));
    }
  // The frame is copied from a finished response, because the exterior fields are accepted only
  // when incidence, centre, polarizations and carrier fit the capture.
  m.phaseCenter = r.phaseCenter;
  m.incidence = r.incidence;
  m.polarizations = r.polarizations;
  m.frequency = r.frequency;
  return m;
}

ScatteringResponse withModes(const Fixture& f, const VolumeScatteringExteriorModes& m) {
  const std::array<ComplexVector, 2> p = channelPolarizations(glm::normalize(kIncidence));
  const std::array<PatternCapture, 2> captures{scattererPattern(f.centre, kA, p[0]),
                                               scattererPattern(f.centre, kA, p[1])};
  // The patterns' own power is handed on as the measured one, so the energy reference agrees with
  // the patterns.
  const ScatteringPatternSet set = makeScatteringPatternSet(captures, {1.0, 1.0, 0.0, 0.0});
  // The modes are copied into a shared constant object, so the response does not depend on the
  // caller's `m`.
  return makeScatteringResponse(f.project, f.centre - kRegionHalfM, f.centre + kRegionHalfM,
                                captures, set.patternPower, p, kIncidence, kIncidence, kFarLimitM,
                                std::make_shared<const VolumeScatteringExteriorModes>(m));
}

// The exterior evaluation weighs the channels' stored fields by the wave's coefficients.
TEST(ScatteringResponse, ExteriorFieldOfTheRetainedChannels) {
  const Fixture f;
  // A response without modes is made first, solely to supply the frame that dipoleModes copies.
  const ScatteringResponse plain = f.response();
  const std::array<test::Dipole, 2> dipoles{
      test::Dipole{{0.0, Complex(0.0, 2e-3), 1e-3}, f.centre, kScatterK},
      test::Dipole{{Complex(1e-3, 1e-3), 0.0, -2e-3}, f.centre, kScatterK}};
  const ScatteringResponse r = withModes(f, dipoleModes(f, plain, dipoles));
  const Complex c0(0.6, -0.2), c1(0.1, 0.9);
  ComplexVector e{};
  for (int i = 0; i < 3; ++i) e[i] = c0 * r.polarizations[0][i] + c1 * r.polarizations[1][i];
  // The receiver is about 0.37 m from the centre, well outside the surfaces, which reach 0.05 m
  // along each axis.
  const glm::dvec3 receiver = f.centre + glm::dvec3(0.3, 0.2, 0.1);
  const ScatteredReceiverField out = r.exteriorReceiverField(f.project, f.wave(e), receiver);
  EXPECT_TRUE(out.fromExteriorFields);
  EXPECT_TRUE(out.resolved);
  EXPECT_EQ(out.power, r.patterns.assess(c0, c1).power);
  const VolumePhasor a = dipoles[0].at(receiver), b = dipoles[1].at(receiver);
  ComplexVector want{};
  // Each dipole stands for one channel, so the expected field is their exact sum with the wave's
  // own coefficients.
  for (int i = 0; i < 3; ++i) want[i] = c0 * a.electric[i] + c1 * b.electric[i];
  EXPECT_LT(test::vectorDistance(out.field.electric, want), 5e-3 * test::vectorNorm(want));
}

TEST(ScatteringResponse, ExteriorModesMustBelongToTheCapture) {
  const Fixture f;
  const ScatteringResponse plain = f.response();
  const std::array<test::Dipole, 2> none{test::Dipole{{1.0, 0.0, 0.0}, f.centre, kScatterK},
                                         test::Dipole{{0.0, 1.0, 0.0}, f.centre, kScatterK}};
  const VolumeScatteringExteriorModes good = dipoleModes(f, plain, none);
  VolumeScatteringExteriorModes nearly = good, tilted = good, moved = good, carrier = good,
                                outside = good, tight = good;
  // The shift has a length of about 5.7e-13 and is accepted; the next one, about 1.13e-12, is
  // refused. The limit on the incidence lies between them.
  nearly.incidence += glm::dvec3(4e-13, 4e-13, 0.0);
  tilted.incidence += glm::dvec3(8e-13, 8e-13, 0.0);
  moved.phaseCenter.z += 1e-12;
  // One part in 1e15 is only a few units in the last place of a double, so the carriers have to
  // agree almost bit for bit.
  carrier.frequency *= 1.0 + 1e-15;
  // One surface leaves the region by a millimetre here, and the next line pulls another into the
  // cube. A surface has to lie between the material and the region's faces.
  outside.fields.surfaces[0].high.x = f.centre.x + kRegionHalfM + 1e-3;
  tight.fields.surfaces[2].low.y = f.centre.y - 0.02;
  EXPECT_NO_THROW(withModes(f, nearly));
  const char* kFrame = "invalid: Exterior capture does not match the scattering frame";
  const char* kEnclose =
      "invalid: Exterior surface must enclose the owned material inside its region";
  const struct {
    const char* name;
    const VolumeScatteringExteriorModes* modes;
    const char* refusal;
  } cases[] = {{"incidence", &tilted, kFrame},
               {"centre", &moved, kFrame},
               {"carrier", &carrier, kFrame},
               {"outside", &outside, kEnclose},
               {"tight", &tight, kEnclose}};
  for (const auto& c : cases)
    EXPECT_EQ(refusalOf([&] { withModes(f, *c.modes); }), c.refusal) << c.name;
}

TEST(ScatteringResponse, StaleAfterAChangeInItsRegion) {
  Fixture f;
  const ScatteringResponse r = f.response();
  EXPECT_NO_THROW(r.checkFresh(f.project));
  // Only the project changes; the response keeps what it was captured with, and the comparison of
  // the two exposes the change.
  f.project.furniture[0].epsilon = 5.0f;
  EXPECT_EQ(refusalOf([&] { r.checkFresh(f.project); }),
            "invalid: Scattering response is stale after a local geometry/material change");
  const ComplexVector e = transverse({0.0, 0.0, 1.0}, kIncidence);
  // The receiver stands 2 m away and the wave is valid, so the changed material is what stops the
  // evaluation.
  EXPECT_THROW(r.farReceiverField(f.project, f.wave(e), f.centre + glm::dvec3(0.0, 0.0, 2.0)),
               std::invalid_argument);
  EXPECT_EQ(messageOf([&] {
              // A new fixture is needed because the project of `f` was altered above; its stale
              // response could be refused before the missing exterior fields are noticed.
              Fixture g;
              g.response().exteriorReceiverField(g.project, g.wave(e), g.centre + 2.0);
            }),
            "This capture has no retained full exterior fields");
}

}  // namespace
}  // namespace pelk
