/*
 * Checks the paths by which a radiated field comes back to its antenna from outside the study: a
 * mirror-like reflection at normal incidence and diffraction at a screen's edge. Both builders
 * yield a path with two legs, two directions and a 3 x 3 transfer matrix that already contains
 * delay and spreading. The validator then holds a path to far-field legs, unit directions, no gain
 * and purely transverse fields. An edge that cannot send a field back gives an empty result, while
 * malformed input raises an error.
 */
#include "studies/return_path.hpp"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "message_of.hpp"
#include "radio/path_delay.hpp"

namespace pelk {
namespace {

using Complex = std::complex<double>;

constexpr double kCarrierGHz = 2.4;

// sqrt of the sum of |L T_rj|^2: the path's strength without its spreading over L.
double normalisedStrength(const ExteriorReturnPath& path) {
  double sum = 0.0;
  for (const ComplexVector3& row : path.transfer)
    for (const Complex& v : row) sum += std::norm(path.length * v);
  return std::sqrt(sum);
}

TEST(PassiveNormalReflection, ReturnsTheReflectedFieldDelayedAndSpreadOverThePath) {
  struct Case {
    const char* name;
    Complex gamma;
    double length;
    const char* refusal;  // "" accepted
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Magnitude exactly 1 is allowed and 1.001 is not, whatever the phase. NaN needs a row of its
  // own, because a plain "greater than one" test is false for it.
  const Case cases[] = {
      {"mirror", -1.0, 6.0, ""},
      {"unit magnitude", std::polar(1.0, 2.0), 3.0, ""},
      {"lossy wall", Complex(-0.4, 0.1), 10.0, ""},
      {"gain", 1.001, 6.0, "Invalid passive normal reflection"},
      {"not a number", Complex(nan, 0.0), 6.0, "Invalid passive normal reflection"},
      {"no length", -1.0, 0.0, "Invalid passive normal reflection"},
  };
  const glm::dvec3 towardWall(3.0, 4.0, 0.0);  // any length: normalised
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExteriorReturnPath path;
    EXPECT_EQ(messageOf([&] {
                path = passiveNormalReflection(towardWall, c.length, kCarrierGHz, c.gamma, "w");
              }),
              c.refusal);
    // A nonempty text means that the call threw and the path was never assigned, so there is
    // nothing further to check.
    if (*c.refusal) continue;
    EXPECT_NEAR(glm::length(path.departure - glm::dvec3(0.6, 0.8, 0.0)), 0.0, 1e-15);
    EXPECT_EQ(path.arrival, -path.departure);
    EXPECT_EQ(path.firstLeg + path.secondLeg, c.length);
    RadioPath radio;
    radio.length = float(c.length);
    // GHz times nanoseconds gives cycles. Ten metres take about 33.36 ns, or 80 cycles and 503
    // rad, so a relative float error of 6e-8 in the delay already shifts the phase by about 3e-5;
    // this sets the tolerance used below.
    const double phase = 2.0 * std::numbers::pi * kCarrierGHz * pathDelayNs(radio);
    const Complex expected = c.gamma * std::polar(1.0 / c.length, -phase);
    // A vertical field returns as it left, reflected, delayed and spread; the component along
    // the way to the wall is not radiated there.
    const ComplexVector3 up = applyReturnTransfer(path, {0.0, 0.0, 1.0});
    EXPECT_NEAR(std::abs(up[2] - expected) / std::abs(expected), 0.0, 5e-5);  // float delay
    EXPECT_EQ(std::abs(up[0]) + std::abs(up[1]), 0.0);
    const ComplexVector3 along = applyReturnTransfer(path, {0.6, 0.8, 0.0});
    EXPECT_LT(std::abs(along[0]) + std::abs(along[1]) + std::abs(along[2]), 1e-16);
    // Half the length is the largest far-field distance that two equal legs can meet, so this also
    // shows that the split is even.
    EXPECT_NO_THROW(validateReturnPath(path, c.length / 2.0));
  }
  // A zero vector has no direction, and normalising it would put NaN into the path.
  EXPECT_EQ(messageOf([] {
              passiveNormalReflection({0, 0, 0}, 6.0, kCarrierGHz, -1.0, "w");
            }),
            "Invalid feedback direction");
}

TEST(ReturnPathCheck, RefusesShortLegsNonUnitDirectionsGainAndLongitudinalFields) {
  // The starting point leaves along +x, returns along -x and has two legs of 2 m with unit gain.
  // Index 0 is therefore the longitudinal component and 1 and 2 are the transverse ones.
  const ExteriorReturnPath valid =
      passiveNormalReflection({1.0, 0.0, 0.0}, 4.0, kCarrierGHz, -1.0, "w");
  const char* legs = "Return path must have unit directions and two far-field legs";
  const char* gain = "Passive exterior return path cannot amplify field";
  struct Case {
    const char* name;
    std::function<void(ExteriorReturnPath&)> edit;
    double farDistance;
    const char* refusal;
  };
  // An edit should trip only the rule its row names. A second leg of 2.1 m is long enough by
  // itself but makes 4.1 m out of a 4 m path. The transverse rows use a gain of only 0.1, far
  // below the passive limit; the first index of the matrix is the returned component and the
  // second the departing one.
  const Case cases[] = {
      {"legs exactly at the far-field distance", [](ExteriorReturnPath&) {}, 2.0, ""},
      {"first leg inside the far zone", [](ExteriorReturnPath& p) { p.firstLeg = 1.9; }, 2.0, legs},
      {"legs longer than the path", [](ExteriorReturnPath& p) { p.secondLeg = 2.1; }, 1.0, legs},
      {"path shorter than two far-field distances", [](ExteriorReturnPath&) {}, 2.1, legs},
      {"departure not unit", [](ExteriorReturnPath& p) { p.departure.x = 1.001; }, 1.0, legs},
      {"arrival not finite",
       [](ExteriorReturnPath& p) { p.arrival.y = std::numeric_limits<double>::infinity(); }, 1.0,
       "Nonfinite feedback direction"},
      {"an element above one", [](ExteriorReturnPath& p) { p.transfer[2][2] *= 1.5; }, 1.0, gain},
      // Every element below one, but y and z both feed both: a gain of 1.8 on (y + z) / sqrt 2.
      {"a singular value above one",
       [](ExteriorReturnPath& p) {
         // Only y and z are touched, so the matrix stays transverse and the gain alone can be
         // refused. Bounding single elements would miss it, since 0.9 + 0.9 adds up in both rows.
         for (int r = 1; r < 3; ++r)
           for (int j = 1; j < 3; ++j) p.transfer[r][j] = 0.9 / p.length;
       },
       1.0, gain},
      {"field returned along its travel",
       [](ExteriorReturnPath& p) { p.transfer[0][2] = 0.1 / p.length; }, 1.0,
       "Return transfer must be transverse on both legs"},
      {"field taken along the departure",
       [](ExteriorReturnPath& p) { p.transfer[2][0] = 0.1 / p.length; }, 1.0,
       "Return transfer must be transverse on both legs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy per row keeps one edit from leaking into the next.
    ExteriorReturnPath path = valid;
    c.edit(path);
    EXPECT_EQ(messageOf([&] { validateReturnPath(path, c.farDistance); }), c.refusal);
  }
}

// The top edge of a long screen seen 45 degrees above or below a centre 3 m high, at 2 and 4 m
// in front of it (the screen hangs below its edge).
TEST(EdgeReturnPath, ScreenEdgeReturnsACylindricalWaveFromTheNearestEdgePoint) {
  // Both signs are needed because the screen hangs below its edge: the centre looks down on the
  // edge in one case and up at it in the other, and the geometry and the falloff must hold for
  // both.
  for (const double side : {1.0, -1.0}) {
    SCOPED_TRACE(side);
    std::array<double, 2> strength{};
    for (int i = 0; i < 2; ++i) {
      const double y = 2.0 * (i + 1);
      const double z = 3.0 + side * y;
      // The offset of 0.3 m in x separates the nearest edge point from the edge's midpoint at x =
      // 0. The expected departure has no x component, so aiming at the midpoint would fail.
      const glm::dvec3 centre(0.3, 0.0, 3.0);
      const std::optional<ExteriorReturnPath> path =
          edgeReturnPath(centre, {-20.0, y, z}, {20.0, y, z}, kCarrierGHz, "e");
      ASSERT_TRUE(path.has_value());
      const double d = y * std::sqrt(2.0);
      EXPECT_NEAR(path->firstLeg, d, 1e-12);
      EXPECT_NEAR(path->length, 2.0 * d, 1e-12);
      EXPECT_NEAR(glm::length(path->departure - glm::dvec3(0.0, y, z - 3.0) / d), 0.0, 1e-12);
      EXPECT_NO_THROW(validateReturnPath(*path, d));  // transverse and passive
      strength[i] = normalisedStrength(*path);
    }
    // A mirror keeps L T at |gamma| at every distance; an edge spreads its return once more, as a
    // cylinder about the edge.
    EXPECT_GT(strength[0], 0.0);
    // Doubling y doubles the length from 5.66 to 11.31 m, and the extra cylindrical spreading goes
    // with the inverse root of the length, hence 1 / sqrt(2).
    EXPECT_NEAR(strength[1] / strength[0], 1.0 / std::sqrt(2.0), 0.01);
  }
}

TEST(EdgeReturnPath, NoReturnOrARefusalWhereTheEdgeCannotDiffractBack) {
  const glm::dvec3 centre(0.0, 0.0, 1.0);
  struct Case {
    const char* name;
    glm::dvec3 a, b, c;
    double f;
    const char* refusal;  // "" when there is simply no path
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Beside the edge, the perpendicular from x = 0 misses the segment from 1 to 3. In the second
  // row the edge is 0.0539 m away and k is about 50.3 per metre, so the product is 2.71, just
  // under 3. A rise of 1 mm over 2 m already counts as sloping, so edge heights have to match
  // closely.
  const Case cases[] = {
      {"edge beside the nearest point", {1, 2, 2}, {3, 2, 2}, centre, kCarrierGHz, ""},
      {"below k L = 3", {-1, 0.05, 2}, {1, 0.05, 2}, {0, 0, 1.98}, kCarrierGHz, ""},
      {"centre in the screen's plane", {-1, 2, 2}, {1, 2, 2}, {0, 2, 1}, kCarrierGHz, ""},
      {"no carrier", {-1, 2, 2}, {1, 2, 2}, centre, 0.0, "Invalid edge-return frequency"},
      {"not a number",
       {-1, nan, 2},
       {1, 2, 2},
       centre,
       kCarrierGHz,
       "Nonfinite edge-return geometry"},
      {"sloping edge",
       {-1, 2, 2},
       {1, 2, 2.001},
       centre,
       kCarrierGHz,
       "Edge return requires a finite horizontal segment"},
      {"a point",
       {1, 2, 2},
       {1, 2, 2},
       centre,
       kCarrierGHz,
       "Edge return requires a finite horizontal segment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ExteriorReturnPath> path;
    // The centre goes first in the call although the rows list it after the two edge points. An
    // empty message together with an empty result is what separates "no path" from a refusal.
    EXPECT_EQ(messageOf([&] { path = edgeReturnPath(c.c, c.a, c.b, c.f, "e"); }), c.refusal);
    EXPECT_FALSE(path.has_value());
  }
}

}  // namespace
}  // namespace pelk
