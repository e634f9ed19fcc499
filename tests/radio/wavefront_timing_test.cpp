#include "radio/wavefront_timing.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <limits>
#include <vector>

#include "radio/ray_paths.hpp"
#include "radio/segment_losses.hpp"

namespace pelk {
namespace {

constexpr int32_t kWood = 4;

// A 10 m wall along y = 0 and the emitter 3 m in front of it, level with the receiver.
Project wallInFront(float thickness = 0.2f) {
  Project p;
  Wall wall;
  wall.id = "w";
  wall.a = {0.0f, 0.0f};
  wall.b = {10.0f, 0.0f};
  wall.thickness = thickness;
  wall.height = 2.5f;
  wall.material = 1;
  p.walls = {wall};
  p.reflections = false;
  p.primarySource.pos = {5.0f, 3.0f};
  p.primarySource.height = 1.5f;
  p.currentReceiver.position = {5.0f, 6.0f, 1.5f};
  return p;
}

TEST(PulseAges, LivePulsesOldestFirst) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float t;
    float period;
    std::vector<float> ages;
  };
  const Case cases[] = {
      {"three pulses", 2.5f, 1.0f, {2.5f, 1.5f, 0.5f}},
      {"at most eight", 100.0f, 1.0f, {7.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f, 0.0f}},
      {"a new pulse at a whole period", 2.0f, 1.0f, {2.0f, 1.0f, 0.0f}},
      {"before the first period ends", 0.25f, 1.0f, {0.25f}},
      {"no period", 3.0f, 0.0f, {3.0f}},
      {"period not a number", 3.0f, nan, {3.0f}},
      {"negative time", -1.0f, 1.0f, {}},
      {"time not a number", nan, 1.0f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> ages = pulseAges(c.t, c.period);
    ASSERT_EQ(ages.size(), c.ages.size());
    for (std::size_t i = 0; i < ages.size(); ++i) EXPECT_FLOAT_EQ(ages[i], c.ages[i]);
  }
}

TEST(WallFaceContact, PowerAtTheFaceTheSourceSees) {
  const Project p = wallInFront();
  const WallFaceContact c = wallFaceContact(p, 0, 0.5f, 1.5f);
  ASSERT_TRUE(c.valid);
  EXPECT_FLOAT_EQ(c.x, 5.0f);
  EXPECT_FLOAT_EQ(c.y, 0.1f);
  EXPECT_FLOAT_EQ(c.z, 1.5f);
  EXPECT_FLOAT_EQ(c.nx, 0.0f);
  EXPECT_FLOAT_EQ(c.ny, 1.0f);
  EXPECT_NEAR(c.arrivalNs, 2.9 / 0.299792458, 1e-4);
  // The front carries what the direct path of the same emitter brings to that point.
  Project open = p;
  open.walls.clear();
  EXPECT_NEAR(c.incidentDbm, directPathPower(open, {5.0f, 0.1f}, 1.5f), 1e-3);
  EXPECT_LT(c.reflectedDbm, c.incidentDbm);
  EXPECT_NEAR(c.incidentDbm - c.transmittedDbm, slabLoss(2.4f, 0.2f, 1, 1.0f), 1e-4);

  // The far side, a point beside the wall and outside its height see nothing.
  Project behind = p;
  behind.primarySource.pos = {5.0f, -3.0f};
  EXPECT_FLOAT_EQ(wallFaceContact(behind, 0, 0.5f, 1.5f).y, -0.1f);
  EXPECT_FALSE(wallFaceContact(p, 0, 1.2f, 1.5f).valid);
  EXPECT_FALSE(wallFaceContact(p, 0, 0.5f, 2.6f).valid);
  EXPECT_FALSE(wallFaceContact(p, 1, 0.5f, 1.5f).valid);
  Project screen = p;
  screen.walls[0].rfOpaqueScreen = true;
  EXPECT_FALSE(wallFaceContact(screen, 0, 0.5f, 1.5f).valid);
  Project edgeOn = p;
  edgeOn.primarySource.pos = {12.0f, 0.0f};
  EXPECT_FALSE(wallFaceContact(edgeOn, 0, 0.5f, 1.5f).valid);
  Project none = p;
  none.hasEmitter = false;
  EXPECT_FALSE(wallFaceContact(none, 0, 0.5f, 1.5f).valid);
}

TEST(WallFaceContact, DoorsAndLayers) {
  Project p = wallInFront();
  Opening door;
  door.id = "d";
  door.wall = "w";
  p.openings = {door};
  EXPECT_FALSE(wallFaceContact(p, 0, 0.5f, 1.0f).valid);  // the open door lets the front through

  p.openings[0].open = false;  // a closed door: a 0.04 m wood panel
  const WallFaceContact c = wallFaceContact(p, 0, 0.5f, 1.0f);
  ASSERT_TRUE(c.valid);
  const float cosine = 2.9f / std::hypot(2.9f, 0.5f);
  EXPECT_NEAR(c.incidentDbm - c.transmittedDbm, slabLoss(2.4f, 0.04f, kWood, cosine), 1e-4);
  EXPECT_NEAR(c.reflectedDbm - c.incidentDbm,
              10.0f * std::log10(surfaceReflectance(2.0f, 0.008f, 2.4f, cosine)), 1e-4);

  // A layered wall answers through its stack: a lossless layer transmits what it does not
  // reflect.
  Project layered = wallInFront();
  WallLayer glassy;
  glassy.thickness = 0.2f;
  glassy.epsilon = 4.0f;
  glassy.sigma = 0.0f;
  layered.walls[0].layers = {glassy};
  const WallFaceContact l = wallFaceContact(layered, 0, 0.5f, 1.5f);
  ASSERT_TRUE(l.valid);
  const double reflected = std::pow(10.0, (l.reflectedDbm - l.incidentDbm) / 10.0);
  const double transmitted = std::pow(10.0, (l.transmittedDbm - l.incidentDbm) / 10.0);
  EXPECT_NEAR(reflected + transmitted, 1.0, 1e-4);
}

TEST(WallFrontContacts, FrontsMeetTheFaceWhereTheyArrive) {
  EXPECT_TRUE(wallFrontContacts(wallInFront(), 0.0f, false).empty());

  // 15 ns: the three fronts cut the face twice each, left point first, at their own age.
  const Project p = wallInFront();
  const std::vector<WallFrontContact> contacts = wallFrontContacts(p, 15.0f, false);
  ASSERT_EQ(contacts.size(), 6u);
  const float weights[3] = {1.0f, 1.0f - 0.35f / 1.05f, 1.0f - 0.70f / 1.05f};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const WallFrontContact& left = contacts[2 * k];
    const WallFrontContact& right = contacts[2 * k + 1];
    EXPECT_LT(left.x, 5.0f);
    EXPECT_GT(right.x, 5.0f);
    EXPECT_NEAR(left.x + right.x, 10.0f, 1e-4);
    EXPECT_NEAR(left.arrivalNs, 15.0f - 0.35f * k, 1e-3);
    EXPECT_FLOAT_EQ(left.weight, weights[k]);
    EXPECT_FLOAT_EQ(left.directionX, 1.0f);
    EXPECT_FLOAT_EQ(left.z, 1.5f);
  }

  // Five heights up to 2.85 m: the 2.5 m wall keeps four of them, in rising order.
  const std::vector<WallFrontContact> tall = wallFrontContacts(p, 15.0f, true);
  ASSERT_EQ(tall.size(), 4u * 6u);
  EXPECT_FLOAT_EQ(tall.front().z, 0.15f);
  EXPECT_FLOAT_EQ(tall.back().z, 2.175f);

  // A weak emitter leaves every contact below the -95 dBm floor.
  Project weak = p;
  weak.primarySource.power = -70.0f;
  EXPECT_TRUE(wallFrontContacts(weak, 15.0f, false).empty());
}

TEST(WallFrontContacts, TangentFrontTouchesOnce) {
  // A face at the source's distance r: the leading front touches it in one point, the trailing
  // fronts have not arrived.
  Project p = wallInFront(0.0f);
  p.primarySource.pos = {5.0f, 0.29979247f};
  const std::vector<WallFrontContact> contacts = wallFrontContacts(p, 1.0f, false);
  ASSERT_EQ(contacts.size(), 1u);
  EXPECT_FLOAT_EQ(contacts[0].x, 5.0f);
  EXPECT_FLOAT_EQ(contacts[0].weight, 1.0f);
}

TEST(EdgeDiffractedFront, PointsLieOnTheDiffractedWavefront) {
  // Edge along y = 0 at 2.5 m; source 3 m away at 1.5 m: 3.1623 m from the edge.
  const Project p = wallInFront();
  const glm::vec3 source{5.0f, 3.0f, 1.5f};
  const float rho = std::hypot(3.0f, 1.0f);
  struct Case {
    const char* name;
    float t;
    float angle;
    float axialCosine;
    bool spherical;
  };
  const Case cases[] = {
      {"straight below the edge", 20.0f, 0.0f, 0.0f, true},
      {"beyond the wall, oblique", 20.0f, 0.8f, 0.3f, true},
      {"toward the far end", 25.0f, -0.5f, -0.4f, true},
      {"at the receiver height", 20.0f, 1.2f, 0.0f, false},
      {"at the receiver height, oblique", 20.0f, -2.0f, 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<glm::vec3> point =
        edgeDiffractedFrontPoint(p, 0, c.t, c.angle, c.axialCosine, c.spherical);
    ASSERT_TRUE(point.has_value());
    // The unfolded path through the edge point the ray leaves from is the front's radius.
    const float r = 0.29979247f * c.t;
    const float along = point->x;
    const float a = std::hypot(point->y, point->z - 2.5f);
    const float s = along - 5.0f;
    const glm::vec3 edge{5.0f + s * rho / (a + rho), 0.0f, 2.5f};
    EXPECT_NEAR(glm::length(edge - source) + glm::length(*point - edge), r, 1e-3);
    if (!c.spherical) {
      EXPECT_FLOAT_EQ(point->z, 1.5f);
    }
  }
  EXPECT_FALSE(edgeDiffractedFrontPoint(p, 0, 10.0f, 0.0f, 0.0f, true));  // not at the edge yet
  EXPECT_FALSE(edgeDiffractedFrontPoint(p, 0, 20.0f, 0.0f, 1.0f, true));
  EXPECT_FALSE(edgeDiffractedFrontPoint(p, 0, 0.0f, 0.0f, 0.0f, false));
  EXPECT_FALSE(edgeDiffractedFrontPoint(p, 0, 200.0f, 0.0f, 0.9f, true));  // past the wall's end
  EXPECT_FALSE(edgeDiffractedFrontPoint(p, 3, 20.0f, 0.0f, 0.0f, true));
}

}  // namespace
}  // namespace pelk
