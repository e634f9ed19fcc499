/*
 * Checks how a horizontal slice turns walls and furniture into four-cornered polygons of uniform
 * material. wallMaterialPolygons splits a wall along its length at the openings, across its
 * thickness into layers, and mitres its ends where a matching wall joins; objectMaterialPolygon
 * gives the turned footprint of one object, or nothing. Corners run counter-clockwise from the
 * start of the right face: 0 and 1 on the right face, 2 and 3 on the left. Most walls run along +x
 * from the origin, so a corner's x is the position along the wall and its y the offset across it.
 */
#include "materials/material_polygons.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>

#include "builders.hpp"

namespace pelk {
namespace {

// The id is built from the end points in tenths of a metre, so (4, 0) to (4, 3) gives w4004030.
// Walls of one project need different ids, because openings refer to their wall by id.
Wall wallBetween(PlanPoint a, PlanPoint b, float thickness = 0.1f, int32_t material = 0) {
  const std::string id = "w" + std::to_string(int(a.x * 10)) + std::to_string(int(a.y * 10)) +
                         std::to_string(int(b.x * 10)) + std::to_string(int(b.y * 10));
  return test::wall(id, a, b, {.thickness = thickness, .material = material});
}

// The center is a fraction of the wall's length while the width is in metres: 0.5 and 0.9 on a 4 m
// wall span 1.55 .. 2.45. Doors reach from the floor to 2.05 m and windows from 0.9 to 2.1 m, so a
// slice at 1 m cuts both.
Opening openingIn(const Wall& w, float center, float width, bool window, bool open) {
  Opening o;
  o.id = "o" + std::to_string(center);
  o.wall = w.id;
  o.center = center;
  o.width = width;
  o.window = window;
  o.open = open;
  o.bottom = window ? 0.9f : 0.0f;
  o.height = window ? 1.2f : 2.05f;
  return o;
}

// Position along the wall and cross offset of a corner of a wall along +x from the origin.
double along(const MaterialPolygon& p, int corner) { return p.corners[corner].x; }
// Negative values lie on the right of the wall's direction, positive ones on the left.
double across(const MaterialPolygon& p, int corner) { return p.corners[corner].y; }

// Shoelace sum, positive for counter-clockwise corners and negative for clockwise ones, so it
// checks the winding as well as the size.
double area(const MaterialPolygon& p) {
  double twice = 0.0;
  for (int k = 0; k < 4; ++k) {
    const glm::dvec2 a = p.corners[k], b = p.corners[(k + 1) % 4];
    twice += a.x * b.y - b.x * a.y;
  }
  return 0.5 * twice;
}

// A wall without length has no direction from which its faces could be offset.
TEST(WallMaterialPolygons, ZeroLengthWallHasNone) {
  Project p;
  p.walls = {wallBetween({1, 1}, {1, 1})};
  EXPECT_TRUE(wallMaterialPolygons(p, p.walls[0], 1.0f).empty());
}

TEST(WallMaterialPolygons, ClosedDoorBecomesAThinWoodPanel) {
  Project p;
  p.walls = {wallBetween({0, 0}, {4, 0}, 0.1f, 0)};
  p.openings = {openingIn(p.walls[0], 0.5f, 0.9f, false, false)};

  const auto cut = wallMaterialPolygons(p, p.walls[0], 1.0f);
  ASSERT_EQ(cut.size(), 3u);
  struct Span {
    double s0, s1, half, epsilon;
  };
  // The door is centred at 0.5 * 4 = 2 m and reaches 0.45 m to each side. Its closed panel is 0.04
  // m thick and centred in the 0.1 m wall.
  const Span spans[] = {{0.0, 1.55, 0.05, 2.5f}, {1.55, 2.45, 0.02, 2.0f}, {2.45, 4.0, 0.05, 2.5f}};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(along(cut[k], 0), spans[k].s0, 1e-6);
    EXPECT_NEAR(along(cut[k], 1), spans[k].s1, 1e-6);
    EXPECT_NEAR(across(cut[k], 0), -spans[k].half, 1e-7);
    EXPECT_NEAR(across(cut[k], 2), spans[k].half, 1e-7);
    EXPECT_EQ(cut[k].epsilon, spans[k].epsilon);
    EXPECT_GT(area(cut[k]), 0.0);  // counter-clockwise
  }
  EXPECT_EQ(cut[1].sigma, 0.008f);  // wood

  EXPECT_EQ(wallMaterialPolygons(p, p.walls[0], 2.2f).size(), 1u);  // above the door
  // An open door leaves a gap: the two wall pieces keep their edges and no panel lies between
  // them.
  p.openings[0].open = true;
  const auto gap = wallMaterialPolygons(p, p.walls[0], 1.0f);
  ASSERT_EQ(gap.size(), 2u);
  EXPECT_NEAR(along(gap[0], 1), 1.55, 1e-6);
  EXPECT_NEAR(along(gap[1], 0), 2.45, 1e-6);
}

TEST(WallMaterialPolygons, PanelsAreNeverThickerThanTheWall) {
  struct Case {
    const char* name;
    bool window;
    float wallThickness;
    double panel;
    double epsilon;
  };
  // The panel takes the smaller of its own thickness and the wall's: a door is 0.04 m but shrinks
  // to 0.03 in a 0.03 m wall, while a window pane of 0.012 still fits. The permittivities carry an
  // f because they are compared exactly, and 6.3 as a double is not 6.3f.
  const Case cases[] = {{"door in a thin wall", false, 0.03f, 0.03f, 2.0f},
                        {"window in a thin wall", true, 0.03f, 0.012, 6.3f},
                        {"door in a thick wall", false, 0.2f, 0.04, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p;
    p.walls = {wallBetween({0, 0}, {4, 0}, c.wallThickness)};
    p.openings = {openingIn(p.walls[0], 0.5f, 0.9f, c.window, false)};
    const auto cut = wallMaterialPolygons(p, p.walls[0], 1.0f);
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_NEAR(across(cut[1], 2) - across(cut[1], 0), c.panel, 1e-9);
    EXPECT_EQ(cut[1].epsilon, c.epsilon);
  }
}

TEST(WallMaterialPolygons, OpeningsAreClampedAndSharedEdgesGiveNoSliver) {
  Project p;
  p.walls = {wallBetween({0, 0}, {4, 0})};
  // A door at the very start, and two doors that share an edge at 1.75 m.
  p.openings = {openingIn(p.walls[0], 0.0f, 0.9f, false, false),
                openingIn(p.walls[0], 0.375f, 0.5f, false, true),
                openingIn(p.walls[0], 0.5f, 0.5f, false, false)};
  const auto cut = wallMaterialPolygons(p, p.walls[0], 1.0f);
  // The doors span -0.45 .. 0.45, 1.25 .. 1.75 (open) and 1.75 .. 2.25. That leaves a panel, wall,
  // a gap, a panel and wall up to 4 m, hence four polygons and no empty wall piece at 1.75.
  ASSERT_EQ(cut.size(), 4u);
  EXPECT_NEAR(along(cut[0], 0), 0.0, 1e-9);  // clamped panel 0 .. 0.45
  EXPECT_NEAR(along(cut[0], 1), 0.45, 1e-6);
  EXPECT_NEAR(along(cut[1], 1), 1.25, 1e-9);  // wall up to the open door
  EXPECT_NEAR(along(cut[2], 0), 1.75, 1e-9);  // panel of the closed door
  EXPECT_NEAR(along(cut[2], 1), 2.25, 1e-9);
  for (const MaterialPolygon& m : cut) EXPECT_GT(along(m, 1) - along(m, 0), 1e-6);
}

TEST(WallMaterialPolygons, LayersStackFromTheRightFaceAndStopAtTheLeftFace) {
  Project p;
  Wall w = wallBetween({0, 0}, {3, 0}, 0.2f);
  WallLayer a, b, c;
  a.thickness = 0.05f;
  a.epsilon = 3.0f;
  b.thickness = 0.1f;
  b.epsilon = 1.0f;
  b.debyeDelta = 2.0f;
  b.debyeTauNs = 0.1f;
  c.thickness = 0.05f;
  c.epsilon = 4.0f;
  c.epsilonX = 5.0f;
  c.tensorAngle = 30.0f;
  w.layers = {a, b, c};
  p.walls = {w};
  // Offsets start at -0.1 on the right face and grow by each thickness: -0.1, -0.05, 0.05, 0.1.
  const auto tiled = wallMaterialPolygons(p, p.walls[0], 1.0f);
  ASSERT_EQ(tiled.size(), 3u);
  double total = 0.0;
  for (const MaterialPolygon& m : tiled) total += area(m);
  EXPECT_NEAR(total, 3.0 * 0.2, 1e-6);  // the layers tile the cross-section
  EXPECT_NEAR(across(tiled[0], 0), -0.1, 1e-7);
  EXPECT_NEAR(across(tiled[2], 2), 0.1, 1e-7);
  EXPECT_EQ(tiled[1].debyeDelta, 2.0f);
  EXPECT_EQ(tiled[1].debyeTauNs, 0.1f);
  EXPECT_EQ(tiled[2].epsilonX, 5.0f);
  EXPECT_EQ(tiled[2].tensorAngle, 30.0f);

  p.walls[0].thickness = 0.12f;  // the last layer would start beyond the far face
  const auto cut = wallMaterialPolygons(p, p.walls[0], 1.0f);
  ASSERT_EQ(cut.size(), 2u);
  // From -0.06 the layers reach -0.01 and 0.09. The second is cut at the left face, 0.06, and the
  // third would begin at 0.09, so it is dropped.
  EXPECT_NEAR(across(cut[1], 2), 0.06, 1e-7);
}

// The mitre line is the diagonal through (4, 0), so a corner of the first wall at offset y ends at
// x = 4 - y. Square ends would overlap on the inner side and leave a notch on the outer one.
TEST(WallMaterialPolygons, RightAngleCornerIsMitred) {
  Project p;
  p.walls = {wallBetween({0, 0}, {4, 0}, 0.2f), wallBetween({4, 0}, {4, 3}, 0.2f)};
  const auto a = wallMaterialPolygons(p, p.walls[0], 1.0f);
  const auto b = wallMaterialPolygons(p, p.walls[1], 1.0f);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  // The inner corner of each wall moves back by half the thickness, the outer one forward.
  EXPECT_NEAR(a[0].corners[1].x, 4.1, 1e-6);  // outer, offset -0.1
  EXPECT_NEAR(a[0].corners[2].x, 3.9, 1e-6);  // inner, offset +0.1
  EXPECT_NEAR(a[0].corners[0].x, 0.0, 1e-9);  // the free end stays square
  EXPECT_NEAR(b[0].corners[0].y, -0.1, 1e-6);  // outer, offset -0.1 (to the right of B)
  EXPECT_NEAR(b[0].corners[3].y, 0.1, 1e-6);   // inner
  // Both walls end on the same mitre line: their shared corners coincide.
  EXPECT_NEAR(glm::length(a[0].corners[2] - b[0].corners[3]), 0.0, 1e-6);
  EXPECT_NEAR(glm::length(a[0].corners[1] - b[0].corners[0]), 0.0, 1e-6);
}

TEST(WallMaterialPolygons, OnlyOneLikePartnerWithoutNearbyOpeningsIsMitred) {
  struct Case {
    const char* name;
    void (*edit)(Project&);
    bool mitredAtB;
  };
  // The edits touch end b, at (4, 0), and each breaks one condition: a single partner, equal
  // thickness, equal material, a partner that reaches the slice at 1 m, and no opening close to
  // the corner. The near door ends at 3.45, 0.55 m from the corner; the far one ends at 2.45, 1.55
  // m from it.
  const Case cases[] = {
      {"plain corner", [](Project&) {}, true},
      {"T junction", [](Project& p) { p.walls.push_back(wallBetween({4, 0}, {4, -3}, 0.2f)); }, false},
      {"other thickness", [](Project& p) { p.walls[1].thickness = 0.25f; }, false},
      {"other material", [](Project& p) { p.walls[1].material = 2; }, false},
      {"partner too low", [](Project& p) { p.walls[1].height = 0.5f; }, false},
      {"door in reach", [](Project& p) { p.openings = {openingIn(p.walls[0], 0.75f, 0.9f, false, true)}; },
       false},
      {"door out of reach",
       [](Project& p) { p.openings = {openingIn(p.walls[0], 0.5f, 0.9f, false, true)}; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p;
    // A closed U: the first wall has a like partner at each end.
    p.walls = {wallBetween({0, 0}, {4, 0}, 0.2f), wallBetween({4, 0}, {4, 3}, 0.2f),
               wallBetween({0, 3}, {0, 0}, 0.2f)};
    c.edit(p);
    const auto cut = wallMaterialPolygons(p, p.walls[0], 1.0f);
    const MaterialPolygon& last = cut.back();
    // A mitre moves this corner by half the thickness, 0.1 m, and a square end by nothing, so 0.05
    // separates the two.
    EXPECT_EQ(std::abs(last.corners[1].x - 4.0) > 0.05, c.mitredAtB);
    EXPECT_NEAR(cut.front().corners[0].x, -0.1, 1e-6);  // end a stays mitred
  }
}

TEST(WallMaterialPolygons, LayeredCornerNeedsMatchingLayersAcrossTheJunction) {
  WallLayer thin, thick;
  thin.thickness = 0.05f;
  thin.epsilon = 2.5f;
  thick.thickness = 0.15f;
  thick.epsilon = 4.0f;
  struct Case {
    const char* name;
    bool sameEndKind;
    std::vector<WallLayer> partnerLayers;
    bool mitred;
  };
  // When one wall ends where the other starts, the right face continues as the right face and the
  // layer order must be equal. When both walls end at the junction, the right face of one meets
  // the left face of the other, so the order must be reversed.
  const Case cases[] = {{"end to end, same order", false, {thin, thick}, true},
                        {"end to end, reversed", false, {thick, thin}, false},
                        {"same kind of end, reversed", true, {thick, thin}, true},
                        {"same kind of end, same order", true, {thin, thick}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p;
    Wall w = wallBetween({0, 0}, {4, 0}, 0.2f);
    w.layers = {thin, thick};
    Wall partner = c.sameEndKind ? wallBetween({4, 3}, {4, 0}, 0.2f) : wallBetween({4, 0}, {4, 3}, 0.2f);
    partner.layers = c.partnerLayers;
    p.walls = {w, partner};
    const auto cut = wallMaterialPolygons(p, p.walls[0], 1.0f);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(std::abs(cut[0].corners[1].x - 4.0) > 0.05, c.mitred);
  }
}

TEST(ObjectMaterialPolygon, FootprintFollowsYawAndSliceHeight) {
  FurnitureObject o;
  o.pos = {1.0f, 2.0f};
  o.size = {2.0f, 1.0f};
  o.height = 0.8f;
  o.epsilon = 3.0f;
  o.sigma = 0.01f;
  const auto straight = objectMaterialPolygon(o, 0.5f);
  ASSERT_TRUE(straight);
  EXPECT_EQ(straight->corners[2], glm::dvec2(3.0, 3.0));
  EXPECT_EQ(straight->epsilon, 3.0f);
  EXPECT_EQ(straight->sigma, 0.01f);
  EXPECT_EQ(straight->debyeTauNs, 0.05f);

  o.yaw = 30.0f;
  const auto turned = objectMaterialPolygon(o, 0.5f);
  ASSERT_TRUE(turned);
  const glm::dvec2 centre{2.0, 2.5};
  const double t = 30.0 * 3.14159265358979 / 180.0;
  const glm::dvec2 local = glm::dvec2(3.0, 3.0) - centre;
  // The footprint turns counter-clockwise about its centre, not about pos. The local corner (1,
  // 0.5) becomes about (0.616, 0.933), which puts it at (2.616, 3.433).
  const glm::dvec2 want = centre + glm::dvec2(std::cos(t) * local.x - std::sin(t) * local.y,
                                              std::sin(t) * local.x + std::cos(t) * local.y);
  EXPECT_NEAR(turned->corners[2].x, want.x, 1e-6);
  EXPECT_NEAR(turned->corners[2].y, want.y, 1e-6);

  EXPECT_TRUE(objectMaterialPolygon(o, 0.8f));  // the top is inside
  // The object now fills 1.0 .. 1.8 m, so the slice at 0.5 passes below it.
  o.elevation = 1.0f;
  EXPECT_FALSE(objectMaterialPolygon(o, 0.5f));
  // Back on the floor the slice would hit the object again, so only the flag can explain the
  // missing polygon.
  o.elevation = 0.0f;
  o.fieldEnabled = false;
  EXPECT_FALSE(objectMaterialPolygon(o, 0.5f));
}

}  // namespace
}  // namespace pelk
