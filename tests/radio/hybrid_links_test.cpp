/*
 * Checks the two steps of a hybrid link: makeHybridProject turns a project into one with a fixed
 * carrier and a list of excluded walls, and wallTransmission then carries a complex field vector
 * between two points of that project. The tests build on the same pair of parallel walls, so that
 * excluding one leaves a single slab whose effect can be worked out separately. Refusals are
 * compared by their exact message, where an empty string stands for a call that succeeds.
 */
#include "radio/hybrid_links.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "builders.hpp"
#include "materials/layer_stack.hpp"
#include "materials/wall_materials.hpp"
#include "message_of.hpp"

namespace pelk {
namespace {

using Complex = std::complex<double>;

// Two plasterboard walls across the x axis, at x = 2 ("near") and x = 6 ("far").
Project twoWalls() {
  Project p;
  p.walls = {test::wall("near", {2.0f, -3.0f}, {2.0f, 3.0f}, {.thickness = 0.1f}),
             test::wall("far", {6.0f, -3.0f}, {6.0f, 3.0f}, {.thickness = 0.1f})};
  return p;
}

// The excluded wall stays in the project and is only named in the local region, hence two walls
// afterwards. The region's box is left at zero, so the names alone carry the exclusion.
TEST(HybridLinks, HybridProjectSettings) {
  const Project base = twoWalls();
  const Project h = makeHybridProject(base, 5.2, {"far"});
  ASSERT_TRUE(h.primarySource.localRegion);
  EXPECT_EQ(h.primarySource.localRegion->walls, std::vector<std::string>{"far"});
  EXPECT_EQ(h.primarySource.localRegion->low, glm::dvec3(0.0));
  EXPECT_EQ(h.primarySource.localRegion->high, glm::dvec3(0.0));
  EXPECT_EQ(h.primarySource.frequency, 5.2f);
  EXPECT_TRUE(h.coherentPolarizedPaths());
  EXPECT_EQ(h.walls.size(), 2u);

  struct Case {
    const char* name;
    double carrier;
    std::vector<std::string> excluded;
    const char* message;
  };
  // Both ends of the carrier range, 0.7 and 7.0, are accepted, and a step of 0.0001 outside is
  // refused. NaN has to be refused as well, although it compares false with either bound.
  const Case cases[] = {
      {"lowest carrier", 0.7, {}, ""},
      {"highest carrier", 7.0, {"near", "far"}, ""},
      {"carrier too high", 7.0001, {}, "Invalid wall transmission carrier"},
      {"carrier too low", 0.6999, {}, "Invalid wall transmission carrier"},
      {"carrier NaN", std::nan(""), {}, "Invalid wall transmission carrier"},
      {"twice", 2.4, {"near", "near"}, "Unknown or duplicate excluded wall"},
      {"unknown", 2.4, {"nowhere"}, "Unknown or duplicate excluded wall"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { makeHybridProject(base, c.carrier, c.excluded); }), c.message);
  }
}

// A zero epsilonX or epsilonY means that the axis has no value of its own and follows epsilon. A
// wall counts as directional only when a set value differs from epsilon, so 3.0 beside an epsilon
// of 3.0 still passes.
TEST(HybridLinks, DirectionalWallsMustBeExcluded) {
  Project p = twoWalls();
  WallLayer layer;
  layer.thickness = 0.1f;
  layer.epsilon = 3.0f;
  p.walls[1].layers = {layer};
  p.walls[1].thickness = 0.1f;
  struct Case {
    const char* name;
    float epsilonX, epsilonY;
    const char* message;
  };
  const Case cases[] = {
      {"isotropic", 0.0f, 0.0f, ""},
      {"x equal to epsilon", 3.0f, 0.0f, ""},
      {"y equal to epsilon", 0.0f, 3.0f, ""},
      {"x directional", 4.0f, 0.0f, "Directional exterior walls require tensor transmission"},
      {"y directional", 3.0f, 2.5f, "Directional exterior walls require tensor transmission"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.walls[1].layers[0].epsilonX = c.epsilonX;
    p.walls[1].layers[0].epsilonY = c.epsilonY;
    EXPECT_EQ(messageOf([&] { makeHybridProject(p, 2.4, {}); }), c.message);
    // Once "far" is excluded its layers no longer matter to the transmission, so even the
    // directional cases are accepted.
    EXPECT_EQ(messageOf([&] { makeHybridProject(p, 2.4, {"far"}); }), "");
  }
}

TEST(HybridLinks, InvalidProjectsAreRefusedByTheirRule) {
  Project p = twoWalls();
  // The 500-character name is the one thing that separates this project from the accepted base, so
  // the exception comes from the project's own validation and not from the carrier or the wall
  // list.
  p.name.assign(500, 'x');
  EXPECT_THROW(makeHybridProject(p, 2.4, {}), std::runtime_error);
}

// The path runs along x and meets the walls head on, where the two polarisations behave alike, so
// the TE coefficient alone is enough for a vertical field.
TEST(HybridLinks, FieldThroughTheRemainingWalls) {
  const Project h = makeHybridProject(twoWalls(), 2.4, {"far"});
  const glm::dvec3 from{0.0, 0.0, 1.0};
  const glm::dvec3 to{8.0, 0.0, 1.0};
  const ComplexVector vertical{Complex(0.0), Complex(0.0), Complex(0.0, 3.0)};
  const ComplexVector out = wallTransmission(h, from, to, vertical);
  // Only "near" acts: the plasterboard slab at normal incidence, its thickness of air phase added.
  WallLayer plaster;
  plaster.thickness = 0.1f;
  plaster.epsilon = kWallMaterials[0].epsilon;
  plaster.sigma = kWallMaterials[0].sigma;
  const LayerStackResponse r = layerStackTransmission({plaster}, 2.4f, 1.0f, false);
  // Free-space wavenumber in rad/m, with the carrier in GHz and the speed of light in metres per
  // nanosecond: 2.4 x 6.2832 / 0.29979 = 50.3. Over the 0.1 m slab that is a phase of 5.03 rad.
  const double k0 = 2.4 * 6.283185307179586 / 0.299792458;
  const Complex expected =
      Complex(r.transmissionTE) * std::polar(1.0, k0 * 0.1) * Complex(0.0, 3.0);
  EXPECT_NEAR(std::abs(out[2] - expected), 0.0, 1e-5);
  EXPECT_EQ(out[0], Complex(0.0));
  EXPECT_EQ(out[1], Complex(0.0));

  // In air, nothing changes: exactly, for a field whose normalised form is a float.
  const ComplexVector air = wallTransmission(h, {3.0, 0.0, 1.0}, {3.0, 0.0, 1.0 + 1.5e-6},
                                             {Complex(0.0, -2.0), Complex(0.0), Complex(0.0)});
  // Both points lie between the walls and are 1.5e-6 m apart, just far enough to count as
  // distinct. The field points along x and the path along z, so it is transverse.
  EXPECT_EQ(air, (ComplexVector{Complex(0.0, -2.0), Complex(0.0), Complex(0.0)}));
  // An endpoint inside the excluded wall is accepted; zero gives zero.
  EXPECT_EQ(wallTransmission(h, {6.0, 0.0, 1.0}, {7.0, 0.0, 1.0}, {}), ComplexVector{});
}

TEST(HybridLinks, ScreensBlockAndBadInputIsRefused) {
  Project p = twoWalls();
  p.walls[0].rfOpaqueScreen = true;
  const Project h = makeHybridProject(p, 2.4, {});
  const ComplexVector e{Complex(0.0), Complex(1.0), Complex(0.0)};
  // The screen stops the field completely, so the result is compared with exact zero and needs no
  // tolerance.
  EXPECT_EQ(wallTransmission(h, {0.0, 0.0, 1.0}, {4.0, 0.0, 1.0}, e), ComplexVector{});

  const double nan = std::nan("");
  struct Case {
    const char* name;
    glm::dvec3 from, to;
    ComplexVector field;
    const char* message;
  };
  // Each case breaks one rule and keeps the others, so that its message can come from one check
  // only. In "in the wall", x = 2.02 lies inside the slab from 1.95 to 2.05. In "overflow" both
  // components are finite, but their combined length, 1.5e308 x 1.414 = 2.1e308, exceeds the
  // largest double of about 1.8e308.
  const Case cases[] = {
      {"far away", {0, 0, 1}, {1000.5, 0, 1}, e, "Wall transmission endpoints are out of range"},
      {"nan point", {0, nan, 1}, {1, 0, 1}, e, "Wall transmission endpoints are out of range"},
      {"nan field",
       {0, 0, 1},
       {1, 0, 1},
       {Complex(0.0), Complex(0.0, nan), Complex(0.0)},
       "Nonfinite wall transmission input"},
      {"same point", {1, 0, 1}, {1, 0, 1 + 5e-7}, e, "Wall transmission needs distinct endpoints"},
      {"longitudinal",
       {0, 0, 1},
       {1, 0, 1},
       {Complex(1e-6), Complex(1.0), Complex(0.0)},
       "Wall transmission input must be transverse"},
      {"in the wall",
       {2.02, 0, 1},
       {1, 0, 1},
       {Complex(0.0), Complex(1.0), Complex(0.0)},
       "Wall transmission endpoint lies in material"},
      {"overflow",
       {0, 0, 1},
       {1, 0, 1},
       {Complex(0.0), Complex(1.5e308), Complex(0.0, 1.5e308)},
       "Wall transmission input overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { wallTransmission(h, c.from, c.to, c.field); }), c.message);
  }
  // Above the wall the endpoint is in air.
  EXPECT_EQ(messageOf([&] {
              wallTransmission(h, {2.02, 0.0, 2.8}, {1.0, 0.0, 2.8},
                               {Complex(0.0), Complex(1.0), Complex(0.0)});
            }),
            "");
  // The table compares text only; callers that catch by type also depend on this being
  // std::overflow_error.
  EXPECT_THROW(wallTransmission(h, {0, 0, 1}, {1, 0, 1},
                                {Complex(0.0), Complex(1.5e308), Complex(0.0, 1.5e308)}),
               std::overflow_error);
}

}  // namespace
}  // namespace pelk
