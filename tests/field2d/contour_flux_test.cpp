#include "field2d/contour_flux.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "builders.hpp"
#include "message_of.hpp"

namespace pelk {
namespace {

using C = std::complex<double>;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A square contour of half side h around the origin, sides in the wall contour's order.
std::vector<ContourSample> square(float h, double spacing) {
  std::vector<ContourSample> c;
  appendContourSide(c, spacing, {0.0f, -h}, {1.0f, 0.0f}, {0.0f, -1.0f}, h, 0);
  appendContourSide(c, spacing, {0.0f, h}, {1.0f, 0.0f}, {0.0f, 1.0f}, h, 1);
  appendContourSide(c, spacing, {-h, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, h, 2);
  appendContourSide(c, spacing, {h, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, h, 3);
  return c;
}

// The outgoing field of a line source at `source`, time factor exp(-i w t): Ez = H0(k r) with
// the in-plane components that Faraday's law gives it (in the units of Ez).
ContourPhasor lineSourceField(glm::dvec2 p, glm::dvec2 source, double k) {
  const glm::dvec2 d = p - source;
  const double r = std::hypot(d.x, d.y);
  const C h0(std::cyl_bessel_j(0.0, k * r), std::cyl_neumann(0.0, k * r));
  const C h1(std::cyl_bessel_j(1.0, k * r), std::cyl_neumann(1.0, k * r));
  const C i(0.0, 1.0);
  // grad H0(k r) = -k H1(k r) r^; X = dEz/dy / (i k), Y = -dEz/dx / (i k).
  return {h0, i * h1 * (d.y / r), -i * h1 * (d.x / r)};
}

// A plane wave Ez = exp(i k y) travelling along +y, into face 0 of the square.
ContourPhasor planeWave(glm::dvec2 p, double k) {
  const C e = std::exp(C(0.0, k * p.y));
  return {e, e, C(0.0)};
}

std::vector<ContourPhasor> sampled(const std::vector<ContourSample>& contour, auto field) {
  std::vector<ContourPhasor> out;
  for (const ContourSample& s : contour) out.push_back(field(glm::dvec2(s.x, s.y)));
  return out;
}

TEST(ContourFlux, SidesHoldEightTo512SamplesThatCoverThem) {
  struct Case {
    double halfLength, spacing;
    size_t count;
  };
  for (const Case c : {Case{0.01, 0.05, 8}, Case{1.0, 0.05, 40}, Case{100.0, 0.05, 512}}) {
    std::vector<ContourSample> side;
    appendContourSide(side, c.spacing, {1.0f, 2.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, c.halfLength, 1);
    ASSERT_EQ(side.size(), c.count);
    double length = 0.0;
    for (const ContourSample& s : side) length += s.weight;
    EXPECT_NEAR(length, 2.0 * c.halfLength, 1e-9);
    EXPECT_NEAR(side.front().y, 2.0 - c.halfLength + side.front().weight / 2.0, 1e-4);
    EXPECT_EQ(side.back().face, 1);
  }
}

// A 4 m wall with 0.2 m thickness and a 0.3 m margin: the box reaches 0.4 m from the wall's
// centre line, and the entrance faces the emitter.
TEST(ContourFlux, TheWallContourEnclosesTheWallAndFacesTheEmitter) {
  const Wall wall = test::wall("w", {0.0f, 0.0f}, {4.0f, 0.0f}, {.thickness = 0.2f});
  EXPECT_EQ(messageOf([&] { wallMeasurementContour(wall, {2.0f, 0.4f}, 0.3, 0.05); }),
            "Move the emitter farther from the selected wall for measurement clearance.");
  const std::vector<ContourSample> contour = wallMeasurementContour(wall, {2.0f, 0.41f}, 0.3, 0.05);
  float low = 1e9f, high = -1e9f, left = 1e9f, right = -1e9f;
  for (const ContourSample& s : contour) {
    low = std::min(low, s.y);
    high = std::max(high, s.y);
    left = std::min(left, s.x);
    right = std::max(right, s.x);
    if (s.face == kEntranceFace) {
      EXPECT_FLOAT_EQ(s.y, 0.4f);
      EXPECT_EQ(s.ny, 1.0f);  // towards the emitter side
    }
  }
  EXPECT_FLOAT_EQ(low, -0.4f);
  EXPECT_FLOAT_EQ(high, 0.4f);
  EXPECT_NEAR(left, -0.3f, 1e-6);
  EXPECT_NEAR(right, 4.3f, 1e-6);

  // The same wall from b to a: the same rectangle, the lateral faces exchanged, every side
  // walked the other way.
  const std::vector<ContourSample> reversed = wallMeasurementContour(
      test::wall("w", wall.b, wall.a, {.thickness = 0.2f}), {2.0f, 0.41f}, 0.3, 0.05);
  ASSERT_EQ(reversed.size(), contour.size());
  const ContourSample& first = reversed.front();
  EXPECT_EQ(first.face, kEntranceFace);
  const ContourSample* lastEntrance = nullptr;
  for (const ContourSample& s : contour)
    if (s.face == kEntranceFace) lastEntrance = &s;
  EXPECT_NEAR(first.x, lastEntrance->x, 1e-5);
  EXPECT_NEAR(first.y, lastEntrance->y, 1e-6);
  const auto lateral = [](const std::vector<ContourSample>& c, int32_t face) {
    for (const ContourSample& s : c)
      if (s.face == face) return s.x;
    return 0.0f;
  };
  EXPECT_NEAR(lateral(reversed, 2), lateral(contour, 3), 1e-5);

  EXPECT_EQ(messageOf([&] {
              wallMeasurementContour(test::wall("w", {1, 1}, {1, 1}, {.thickness = 0.2f}), {0, 0},
                                     0.3, 0.05);
            }),
            "Invalid measurement wall, source or surface spacing.");
  EXPECT_EQ(messageOf([&] { wallMeasurementContour(wall, {2.0f, 2.0f}, 0.3, 0.0); }),
            "Invalid measurement wall, source or surface spacing.");
}

// Without a structure the total field is the reference field: nothing is scattered, nothing is
// absorbed, and a plane wave's inflow equals its outflow.
TEST(ContourFlux, AFieldWithoutStructureScattersAndAbsorbsNothing) {
  const std::vector<ContourSample> contour = square(1.0f, 0.02);
  const double k = kTwoPi / 0.5;
  const std::vector<ContourPhasor> wave = sampled(contour, [&](glm::dvec2 p) { return planeWave(p, k); });
  const ClosedFluxBudget budget = closedContourFlux(contour, wave, wave);
  EXPECT_EQ(budget.scatteredFlux, 0.0);
  EXPECT_NEAR(budget.interferenceFlux, 0.0, 1e-12);
  // Through one face of 2 m the wave carries c/2 per metre.
  double inflow = 0.0;
  for (size_t j = 0; j < contour.size(); ++j)
    if (contour[j].face == kEntranceFace) inflow -= sampleFlux(contour[j], wave[j]);
  EXPECT_NEAR(inflow, 2.0 * kHalfLightSpeed, 1e-6);
  EXPECT_NEAR(budget.referenceFlux, 0.0, 1e-6 * inflow);
  const WallFluxRatios ratios = wallFaceFluxes(contour, wave, wave);
  EXPECT_EQ(ratios.reflected, 0.0);
  EXPECT_NEAR(ratios.entranceInterference, 0.0, 1e-12);

  EXPECT_EQ(contourFieldDrift(contour, wave, wave), 0.0);
  std::vector<ContourPhasor> negative = wave;
  for (ContourPhasor& p : negative) p = {-p.z, -p.x, -p.y};
  EXPECT_NEAR(contourFieldDrift(contour, wave, negative), 2.0, 1e-12);
  const std::vector<ContourPhasor> zero(contour.size());
  EXPECT_EQ(contourFieldDrift(contour, zero, zero), 0.0);
  EXPECT_EQ(messageOf([&] { wallFaceFluxes(contour, zero, zero); }),
            "Insufficient inward reference flux at the incident surface.");
}

TEST(ContourFlux, RefusesContoursAndFieldsItCannotMeasure) {
  const std::vector<ContourSample> contour = square(1.0f, 0.1);
  const std::vector<ContourPhasor> zero(contour.size());
  std::vector<ContourSample> open;
  appendContourSide(open, 0.1, {0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, 1.0, 0);
  std::vector<ContourSample> bent = contour;
  bent[3].nx = 0.5f;
  std::vector<ContourPhasor> bad = zero;
  bad[2].x = C(std::nan(""), 0.0);
  struct Case {
    const char* name;
    const std::vector<ContourSample>& contour;
    const std::vector<ContourPhasor>& fields;
    const char* message;
  };
  const std::vector<ContourPhasor> openZero(open.size());
  const std::vector<ContourPhasor> shorter(contour.size() - 1);
  const Case cases[] = {
      {"open contour", open, openZero, "Flux contour has unbalanced outward normals"},
      {"sizes differ", contour, shorter, "Scattering measurement size mismatch"},
      {"normal not unit", bent, zero, "Invalid scattering surface"},
      {"field not finite", contour, bad, "Nonfinite scattering field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { closedContourFlux(c.contour, c.fields, c.fields); }), c.message);
  }
}

// The field of a line source inside the contour, projected outward, is the line source's own
// outgoing field H0(k r) wherever the receiver stands outside, near or far.
TEST(ContourFlux, TheExteriorProjectionOfALineSourceIsItsHankelField) {
  const double lambda = 0.5, k = kTwoPi / lambda;
  const glm::dvec2 source(0.15, -0.1);  // off centre
  const std::vector<ContourSample> contour = square(0.6f, lambda / 40.0);
  const std::vector<ContourPhasor> fields =
      sampled(contour, [&](glm::dvec2 p) { return lineSourceField(p, source, k); });
  for (const glm::dvec2 receiver : {glm::dvec2(0.9, 0.0), glm::dvec2(-1.2, 1.5),
                                    glm::dvec2(0.3, -4.0), glm::dvec2(60.0, 25.0)}) {
    SCOPED_TRACE(receiver.x);
    const C expected = lineSourceField(receiver, source, k).z;
    const C projected = projectExteriorField(contour, fields, lambda, receiver);
    EXPECT_LT(std::abs(projected - expected), 0.01 * std::abs(expected));
  }
  EXPECT_EQ(messageOf([&] { projectExteriorField(contour, fields, lambda, {0.2, 0.3}); }),
            "Exterior receiver must be outside the contour");
  const glm::dvec2 onSample(contour[5].x, double(contour[5].y) - 1e-9 * lambda);  // outside
  EXPECT_EQ(messageOf([&] { projectExteriorField(contour, fields, lambda, onSample); }),
            "Receiver is too close to a contour sample");
  EXPECT_EQ(messageOf([&] { projectExteriorField(contour, fields, 0.0, {2.0, 0.0}); }),
            "Invalid exterior field wavelength or receiver");
}

}  // namespace
}  // namespace pelk
