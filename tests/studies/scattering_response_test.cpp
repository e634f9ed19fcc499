#include "studies/scattering_response.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "message_of.hpp"
#include "studies/scattering_fixtures.hpp"

namespace pelk {
namespace {

using Complex = std::complex<double>;
using namespace test;

const glm::dvec3 kCorner(3.0, 2.0, 1.0);
const glm::dvec3 kIncidence = glm::normalize(glm::dvec3(1.0, 0.4, -0.2));
const Complex kA(0.03, -0.01);

struct Fixture {
  Project project = scatterProject({0.5, 1.0, 1.5});
  FurnitureObject object = cube("box", kCorner);
  glm::dvec3 centre = cubeCentre(object);
  Fixture() { project.furniture.push_back(object); }
  ScatteringResponse response(double farLimit = kFarLimitM) const {
    return scattererResponse(project, object, kIncidence, kA, farLimit);
  }
  ScatteringIncidence wave(const ComplexVector& field, double back = 0.0) const {
    return {kScatterGHz, kIncidence, centre - back * kIncidence, field, 0.0, true};
  }
};

// The support box shrinks onto the cube to a micrometre, and the duals invert the channels.
TEST(ScatteringResponse, SupportAndDuals) {
  const Fixture f;
  const ScatteringResponse r = f.response();
  for (int a = 0; a < 3; ++a) {
    const double low = a == 2 ? double(f.object.elevation) : double(f.object.pos[a]);
    EXPECT_NEAR(r.supportLow[a], low - 1e-6, 1e-7) << a;
    EXPECT_NEAR(r.supportHigh[a], low + double(kCubeM) + 1e-6, 1e-7) << a;
  }
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j) {
      Complex dot{};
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
  const Complex spread = kA * std::polar(1.0, -kScatterK * distance) / distance;
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(std::abs(s.field.electric[i] - want[i] * spread), 0.0, 2e-4 * std::abs(spread));
  EXPECT_TRUE(s.resolved);
  const ScatteringAssessment one = r.patterns.assess(1.0, 0.0);
  EXPECT_DOUBLE_EQ(one.power, r.patterns.patternPower.q0);

  // A zero incident field gives nothing once the receiver passed its distance check.
  const ScatteredReceiverField zero = r.farReceiverField(f.project, f.wave({}), receiver);
  EXPECT_EQ(zero.power, 0.0);
  EXPECT_FALSE(zero.resolved);
  EXPECT_EQ(zero.field.electric[0], Complex(0.0));
}

TEST(ScatteringResponse, AngularErrorOfOneChannelAndOfAMix) {
  const Fixture f;
  const glm::dvec3 c = f.centre;
  const std::array<ComplexVector, 2> p = channelPolarizations(kIncidence);
  const std::array<PatternCapture, 2> captures{scattererPattern(c, kA, p[0], 0.004),
                                               scattererPattern(c, kA, p[1], 0.001)};
  const ScatteringPatternSet set = makeScatteringPatternSet(captures, {1.0, 1.0, 0.0, 0.0});
  EXPECT_NEAR(set.assess(2.0, 0.0).angularError, 0.004, 1e-15);
  EXPECT_NEAR(set.assess(0.0, Complex(0.0, 3.0)).angularError, 0.001, 1e-15);
  // Orthogonal channels of equal weight: (0.004 + 0.001) / sqrt(2).
  EXPECT_NEAR(set.assess(1.0, 1.0).angularError, 0.005 / std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(set.assess(1.0, 0.0).fluxError, std::fabs(set.patternPower.q0 - 1.0), 1e-12);
  EXPECT_EQ(set.preview(1.0, 0.0).pattern.label, "Coherent scattered field");
}

// The receiver may stand exactly at the far limit but not a micrometre nearer; the far limit may
// be exactly max(2 D^2 / lambda, R).
TEST(ScatteringResponse, FarLimitBorders) {
  const Fixture f;
  const glm::dvec3 low = f.centre - kRegionHalfM, high = f.centre + kRegionHalfM;
  double diagonal2 = 0.0, reach2 = 0.0;
  for (int a = 0; a < 3; ++a) {
    diagonal2 += std::pow(high[a] - low[a], 2);
    reach2 += std::pow(std::max(high[a] - f.centre[a], f.centre[a] - low[a]), 2);
  }
  const double least = std::max(2.0 * diagonal2 / kScatterWavelengthM, std::sqrt(reach2));
  ScatteringResponse r = f.response(least);
  EXPECT_EQ(refusalOf([&] { f.response(least * (1.0 - 1e-12)); }),
            "invalid: Scattering receiver range must enclose the region and far-field bound");
  const ComplexVector e = transverse({0.0, 0.0, 1.0}, kIncidence);
  const glm::dvec3 u(0.0, 0.0, 1.0), receiver = f.centre + 0.5 * u;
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
  for (int i = 0; i < 3; ++i) longitudinal[i] += 2e-8 * g * kIncidence[i];
  ScatteringResponse tilted = r;
  const glm::dvec3 side = glm::normalize(glm::cross(kIncidence, glm::dvec3(0.0, 0.0, 1.0)));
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
      {"longitudinal", &r, f.wave(longitudinal), "invalid: Incident field is not continuum-transverse"},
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
  shifted[1].pattern.phaseCenter.x += 1e-9;
  std::array<PatternCapture, 2> negative = captures;
  negative[0].angularError = -1e-3;
  Project empty = f.project;
  empty.furniture.clear();
  const ChannelPowerForm measured{1.0, 1.0, 0.0, 0.0};
  const glm::dvec3 lo = f.centre - kRegionHalfM, hi = f.centre + kRegionHalfM;
  std::array<PatternCapture, 2> outside = captures;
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
  const Case cases[] = {
      {"frames", &f.project, lo, hi, shifted, measured, p,
       "invalid: Scattering pattern channels have different frames or carriers"},
      {"angular error", &f.project, lo, hi, negative, measured, p,
       "invalid: Invalid scattering angular error"},
      {"dark measured", &f.project, lo, hi, captures, {1.0, 0.0, 0.0, 0.0}, p,
       "invalid: Energy reference has an unresolved dark or nonpassive channel"},
      {"nothing owned", &empty, lo, hi, captures, measured, p,
       "invalid: Scattering response must own a complete structure"},
      {"centre outside", &f.project, lo, hi, outside, measured, p,
       "invalid: Scattering phase center must be inside its region"},
      {"parallel channels", &f.project, lo, hi, captures, measured, {p[0], p[0]},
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
  EXPECT_EQ(refusalOf([&] {
              makeScatteringResponse(f.project, lo + 0.04, hi, captures, measured, p, kIncidence,
                                     kIncidence, 10.0, nullptr);
            }),
            "runtime: A structure crosses the local radiation region; enlarge the study or move it");
}

TEST(ScatteringResponse, StaleAfterAChangeInItsRegion) {
  Fixture f;
  const ScatteringResponse r = f.response();
  EXPECT_NO_THROW(r.checkFresh(f.project));
  f.project.furniture[0].epsilon = 5.0f;
  EXPECT_EQ(refusalOf([&] { r.checkFresh(f.project); }),
            "invalid: Scattering response is stale after a local geometry/material change");
  const ComplexVector e = transverse({0.0, 0.0, 1.0}, kIncidence);
  EXPECT_THROW(r.farReceiverField(f.project, f.wave(e), f.centre + glm::dvec3(0.0, 0.0, 2.0)),
               std::invalid_argument);
  EXPECT_EQ(messageOf([&] {
              Fixture g;
              g.response().exteriorReceiverField(g.project, g.wave(e), g.centre + 2.0);
            }),
            "This capture has no retained full exterior fields");
}

}  // namespace
}  // namespace pelk
