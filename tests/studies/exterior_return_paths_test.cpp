/*
 * Checks the search for surroundings that send a wave leaving a local field region straight back
 * to its centre. exteriorReturnPaths() turns a plan, a region and a centre into a list of paths,
 * each with a label, a departure direction, a length and a transfer between field components. The
 * tests hold the transfer against a reflection times delay and spreading, the labels against an
 * ordered list, and the refusals against their texts. The case tables edit a fresh plan() each
 * time.
 */
#include "studies/exterior_return_paths.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "builders.hpp"
#include "materials/layer_stack.hpp"
#include "materials/wall_materials.hpp"
#include "message_of.hpp"
#include "radio/path_delay.hpp"

namespace pelk {
namespace {

using Complex = std::complex<double>;

constexpr double kCarrierGHz = 2.4;
const glm::dvec3 kCentre(0.0, 0.0, 1.2);

// A wall from a to b, 10 cm thick and 2.7 m high, of catalogue concrete.
Wall wall(std::string id, PlanPoint a, PlanPoint b) {
  return test::wall(std::move(id), a, b, {.thickness = 0.1f, .height = 2.7f, .material = 2});
}

Wall screen(std::string id, PlanPoint a, PlanPoint b) {
  return test::wall(std::move(id), a, b,
                    {.thickness = 0.1f, .height = 2.7f, .material = 2, .screen = true});
}

Project plan(std::vector<Wall> walls) {
  Project p;
  p.walls = std::move(walls);
  p.primarySource.pos = {0.0f, 0.0f};
  p.currentReceiver.position = {0.0f, 0.3f, 1.2f};
  return p;
}

// The box 0.8 m across about the centre, owning the listed walls.
HybridRegion around(const glm::dvec3& c, std::vector<std::string> walls = {}) {
  HybridRegion r;
  r.low = c - 0.4;
  r.high = c + 0.4;
  r.walls = std::move(walls);
  return r;
}

std::vector<std::string> labels(const std::vector<ExteriorReturnPath>& paths) {
  std::vector<std::string> out;
  for (const ExteriorReturnPath& p : paths) out.push_back(p.label);
  return out;
}

// The delay and spreading of a path of that unfolded length, as the ray model has them.
Complex delayAndSpreading(double length) {
  RadioPath radio;
  radio.length = float(length);
  // GHz times ns gives cycles, so no power of ten is needed. The phase is negative because a
  // longer path lags in the exp(+i w t) convention, the same one that gives a lossy material its
  // negative imaginary part in halfSpace().
  return std::polar(1.0 / length, -2.0 * std::numbers::pi * kCarrierGHz * pathDelayNs(radio));
}

// Normal incidence on a half-space of that material: (1 - m) / (1 + m), m its complex index.
Complex halfSpace(double epsilon, double sigma) {
  const double omegaEpsilon0 = 2.0 * std::numbers::pi * kCarrierGHz * 1e9 * 8.8541878128e-12;
  // For 5.3 and 0.08 S/m at 2.4 GHz the loss term is 0.08 / 0.1335 = 0.60, m is about 2.31 - 0.13i
  // and the reflection has a magnitude of about 0.397.
  const Complex m = std::sqrt(Complex(epsilon, -sigma / omegaEpsilon0));
  return (1.0 - m) / (1.0 + m);
}

// A wall along +y at x = 0, its face 2 m - 5 cm from a centre on either side.
TEST(ExteriorReturnPaths, WallReturnHasTheStackReflectionAndThePathsDelayAndSpreading) {
  // 6 cm and 4 cm add up to the 10 cm of the bare wall, so the face stays 5 cm from the line; the
  // unequal materials make a reversed order show in the reflection.
  const std::vector<WallLayer> asymmetric = {newWallLayer(0.06f, 5.3f, 0.08f),
                                             newWallLayer(0.04f, 2.5f, 0.015f)};
  struct Case {
    const char* name;
    std::vector<WallLayer> layers;  // empty: catalogue concrete
    double x;                       // of the centre
    Complex reflection;
  };
  // The layers run from the wall's right-hand side (seen from a to b) to its left.
  const Case cases[] = {
      {"catalogue concrete as a half-space", {}, 2.0, halfSpace(5.3, 0.08)},
      {"layers from the right", asymmetric, 2.0,
       Complex(layerStackTransmission(asymmetric, 2.4f, 1.0f, false).reflectionTE)},
      {"layers from the left", asymmetric, -2.0,
       Complex(layerStackTransmission(asymmetric, 2.4f, 1.0f, true).reflectionTE)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs along +y, so its right-hand side faces +x: the centre at x = 2 meets the 6 cm layer
    // first and the one at x = -2 the 4 cm layer.
    Wall w = wall("w", {0.0f, -3.0f}, {0.0f, 3.0f});
    w.layers = c.layers;
    const glm::dvec3 centre(c.x, 0.5, 1.2);
    const std::vector<ExteriorReturnPath> paths =
        exteriorReturnPaths(plan({w}), around(centre), centre, kCarrierGHz, true);
    ASSERT_EQ(labels(paths), std::vector<std::string>{"w"});
    const ExteriorReturnPath& p = paths[0];
    EXPECT_EQ(p.departure, glm::dvec3(c.x > 0 ? -1.0 : 1.0, 0.0, 0.0));
    EXPECT_NEAR(p.length, 2.0 * 1.95, 1e-6);
    EXPECT_NEAR(p.firstLeg, 1.95, 1e-6);
    const Complex expected = c.reflection * delayAndSpreading(p.length);
    // y and z lie across the path along x; 3 - axis is the other of the two, and reflection at
    // normal incidence must not turn one into the other.
    for (int axis : {1, 2}) {
      EXPECT_NEAR(std::abs(p.transfer[axis][axis] - expected) / std::abs(expected), 0.0, 1e-4);
      EXPECT_EQ(p.transfer[axis][3 - axis], 0.0);
    }
    EXPECT_EQ(std::abs(p.transfer[0][0]), 0.0);  // nothing leaves or returns along the normal
  }
  EXPECT_NEAR(std::abs(halfSpace(5.3, 0.08)), 0.4, 0.03);  // concrete reflects about 40 %
}

TEST(ExteriorReturnPaths, WhichStructuresReturnAndWhichBlock) {
  // The perpendicular from the centre meets this wall at (-3, 0), its middle, so it returns on its
  // own. The cases vary what surrounds it.
  const Wall far = wall("far", {-3.0f, -2.0f}, {-3.0f, 2.0f});
  struct Case {
    const char* name;
    std::function<void(Project&, HybridRegion&)> edit;
    std::vector<std::string> expected;
  };
  // The labels come in order: top edges of screens, then walls as the project lists them, then
  // floor and ceiling. Comparing whole lists checks that order as well as the choice.
  const Case cases[] = {
      {"one exterior wall", [](Project&, HybridRegion&) {}, {"far"}},
      {"reflections off, even with a screen",
       [](Project& p, HybridRegion&) {
         p.walls.push_back(screen("s", {2.0f, -2.0f}, {2.0f, 2.0f}));
         p.reflections = false;
       },
       {}},
      {"a screen's top edge before the walls",
       [](Project& p, HybridRegion&) {
         p.walls.push_back(screen("s", {2.0f, -2.0f}, {2.0f, 2.0f}));
       },
       {"s:top-edge", "far", "s"}},
      {"a screen in the way drops the wall behind it without an error",
       [](Project& p, HybridRegion&) {
         // Covers the line y = 0 to the far wall. A screen lets nothing through, so that return is
         // left out and the screen's own two remain.
         p.walls.push_back(screen("s", {-1.5f, -0.5f}, {-1.5f, 0.5f}));
       },
       {"s:top-edge", "s"}},
      {"the centre's foot beyond the wall's end",
       [](Project& p, HybridRegion&) {
         p.walls[0] = wall("far", {-3.0f, 0.5f}, {-3.0f, 2.0f});
       },
       {}},
      {"an open door at the centre's foot",
       [](Project& p, HybridRegion&) {
         Opening door;
         door.id = "door";
         door.wall = "far";
         // Halfway along the 4 m wall, the 0.9 m opening covers the foot at y = 0, z = 1.2, where
         // nothing is left to reflect.
         door.center = 0.5f;
         door.width = 0.9f;
         door.height = 2.05f;
         door.open = true;
         p.openings.push_back(door);
       },
       {}},
      {"a wall owned by the region neither reflects nor blocks",
       [](Project& p, HybridRegion& r) {
         // At x = -0.2 this screen is within the region's box and on the line to the far wall.
         // Without the ownership it would hide that wall.
         p.walls.push_back(screen("inner", {-0.2f, -0.2f}, {-0.2f, 0.2f}));
         r.walls = {"inner"};
       },
       {"far"}},
      {"floor and ceiling over the surfaces, edges included",
       [](Project& p, HybridRegion&) {
         p.horizontalSurfaces = true;
         p.surfaceMin = {-5.0f, -5.0f};
         // The edge runs exactly through the centre's x = 0 and still counts; the next case pulls
         // it back by 1 mm and loses both surfaces.
         p.surfaceMax = {0.0f, 5.0f};
       },
       {"far", "floor", "ceiling"}},
      {"no floor or ceiling beyond the surfaces",
       [](Project& p, HybridRegion&) {
         p.horizontalSurfaces = true;
         p.surfaceMin = {-5.0f, -5.0f};
         p.surfaceMax = {-0.001f, 5.0f};
       },
       {"far"}},
      {"exterior furniture out of the way",
       [](Project& p, HybridRegion&) {
         FurnitureObject chair;
         chair.id = "chair";
         chair.pos = {-2.0f, 0.5f};
         chair.size = {0.5f, 0.5f};
         p.furniture.push_back(chair);
       },
       {"far"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p = plan({far});
    HybridRegion region = around(kCentre);
    c.edit(p, region);
    EXPECT_EQ(labels(exteriorReturnPaths(p, region, kCentre, kCarrierGHz, true)), c.expected);
  }
}

TEST(ExteriorReturnPaths, AMetalCeilingMirrorsAndAWallInTheWayTransmits) {
  Project p = plan({wall("far", {-3.0f, -2.0f}, {-3.0f, 2.0f})});
  p.horizontalSurfaces = true;
  p.ceilingMaterial = kIdealMetalMaterial;
  const std::vector<ExteriorReturnPath> alone =
      exteriorReturnPaths(p, around(kCentre), kCentre, kCarrierGHz, true);
  ASSERT_EQ(labels(alone), (std::vector<std::string>{"far", "floor", "ceiling"}));
  const ExteriorReturnPath& ceiling = alone[2];
  EXPECT_EQ(ceiling.departure, glm::dvec3(0.0, 0.0, 1.0));
  // An ideal conductor flips the tangential field, hence -1, and x lies across the vertical path.
  // Up and down again is 2 * 1.5 = 3 m.
  const Complex mirrored = -1.0 * delayAndSpreading(2.0 * (2.7 - 1.2));
  EXPECT_NEAR(std::abs(ceiling.transfer[0][0] - mirrored), 0.0, 1e-4 * std::abs(mirrored));

  // A plasterboard wall crossed twice on the way to the far wall weakens its return, and the
  // near wall returns on its own.
  Wall near = wall("near", {-1.0f, -2.0f}, {-1.0f, 2.0f});
  near.material = 0;
  p.walls.push_back(near);
  const std::vector<ExteriorReturnPath> behind =
      exteriorReturnPaths(p, around(kCentre), kCentre, kCarrierGHz, true);
  ASSERT_EQ(labels(behind), (std::vector<std::string>{"far", "near", "floor", "ceiling"}));
  const LayerStackResponse board =
      layerStackTransmission({newWallLayer(0.1f, 2.5f, 0.015f)}, 2.4f, 1.0f, false);
  // The squared magnitude |t|^2 is an amplitude factor here: the wave takes t once on the way out
  // and once on the way back. Dividing the two transfers cancels the far wall's reflection and
  // spreading.
  const double through = std::norm(board.transmissionTM);
  EXPECT_NEAR(std::abs(behind[0].transfer[2][2]) / std::abs(alone[0].transfer[2][2]), through,
              1e-4);
}

TEST(ExteriorReturnPaths, RefusesGeometryItCannotQualify) {
  const Wall far = wall("far", {-3.0f, -2.0f}, {-3.0f, 2.0f});
  // Eight returns: six walls, floor and ceiling.
  const auto eight = [far](Project& p, glm::dvec3&) {
    p.walls = {far,
               wall("w2", {-2.0f, -2.0f}, {-2.0f, 2.0f}),
               wall("w3", {-1.0f, -2.0f}, {-1.0f, 2.0f}),
               wall("e1", {1.0f, -2.0f}, {1.0f, 2.0f}),
               wall("e2", {2.0f, -2.0f}, {2.0f, 2.0f}),
               wall("e3", {3.0f, -2.0f}, {3.0f, 2.0f})};
    p.horizontalSurfaces = true;
  };
  struct Case {
    const char* name;
    std::function<void(Project&, glm::dvec3&)> edit;
    const char* refusal;  // "" accepted
  };
  const Case cases[] = {
      {"eight returns", eight, ""},
      {"nine returns",
       [eight](Project& p, glm::dvec3& c) {
         eight(p, c);
         p.walls.push_back(wall("n", {-0.5f, 2.0f}, {0.5f, 2.0f}));
       },
       "More than eight exterior return paths; current feedback illumination capacity is eight"},
      {"centre at a screen's top",
       [](Project& p, glm::dvec3& c) {
         p.walls.push_back(screen("s", {2.0f, -2.0f}, {2.0f, 2.0f}));
         // Written as 2.7f to equal the wall's height, given as a float; the double 2.7 would miss
         // it by about 5e-8.
         c.z = 2.7f;
       },
       "PEC top-edge feedback excludes the grazing screen-top height; include the screen locally "
       "for this geometry"},
      {"centre 1 mm below a screen's top",
       [](Project& p, glm::dvec3& c) {
         p.walls.push_back(screen("s", {2.0f, -2.0f}, {2.0f, 2.0f}));
         c.z = double(2.7f) - 0.001;
       },
       ""},
      {"directional layer",
       [](Project& p, glm::dvec3&) {
         WallLayer layer = newWallLayer(0.1f, 4.0f, 0.01f);
         layer.epsilonX = 5.0f;
         layer.epsilonY = 4.0f;
         p.walls[0].layers = {layer};
       },
       "Exterior feedback needs isotropic wall layers; move directional material into the local "
       "field region"},
      // The way to a slanted reflector crosses the line x = -1 exactly where two walls meet.
      {"crossing at a wall junction",
       [](Project& p, glm::dvec3&) {
         // The foot on the slanted wall x + y = -4 is (-2, -2). The way there passes (-1, -1),
         // where a ends and b begins, so both claim the crossing.
         p.walls = {wall("slant", {-4.0f, 0.0f}, {0.0f, -4.0f}),
                    wall("a", {-1.0f, -3.0f}, {-1.0f, -1.0f}),
                    wall("b", {-1.0f, -1.0f}, {-1.0f, 1.0f})};
       },
       "Exterior feedback crossing has overlapping wall ownership; separate the walls or include "
       "the junction locally"},
      {"exterior furniture in the way",
       [](Project& p, glm::dvec3&) {
         FurnitureObject table;
         table.id = "table";
         table.pos = {-2.0f, -0.5f};
         table.size = {0.5f, 1.0f};
         table.height = 1.5f;
         p.furniture.push_back(table);
       },
       "Exterior return crosses furniture; include that object in the local field region"},
      {"centre on the floor",
       [](Project& p, glm::dvec3& c) {
         p.horizontalSurfaces = true;
         // Not zero but 0.1 micrometre above the floor: so small a distance counts as touching,
         // and the spreading 1 / length would be enormous there.
         c.z = 1e-7;
       },
       "Feedback center touches exterior reflector"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p = plan({far});
    glm::dvec3 centre = kCentre;
    c.edit(p, centre);
    // The region is built after the edit, so that it moves with the centre and the containment
    // check cannot answer in place of the refusal under test.
    EXPECT_EQ(messageOf([&] { exteriorReturnPaths(p, around(centre), centre, kCarrierGHz, true); }),
              c.refusal);
  }
  const Project p = plan({far});
  EXPECT_EQ(refusalOf([&] { exteriorReturnPaths(p, around(kCentre), kCentre, 0.0, true); }),
            "invalid: Invalid building feedback carrier");
  // The box around x = 5 spans 4.6 to 5.4, so the centre at x = 0 is outside.
  EXPECT_EQ(refusalOf([&] {
              exteriorReturnPaths(p, around({5, 0, 1}), kCentre, kCarrierGHz, true);
            }),
            "invalid: Feedback center must be inside its local region");
}

}  // namespace
}  // namespace pelk
