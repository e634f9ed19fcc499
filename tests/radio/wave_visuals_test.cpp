/*
 * Checks the particles drawn for a travelling radio pulse: markers trailing the pulse along given
 * paths, rays on reflected and edge-diffracted fronts, and the mirror images those fronts spread
 * from. Small plans come from sixMetres, and facingWall adds a reflecting wall to the same plan.
 * The ray tests recompute each front from its image point and a radius of speed of light times
 * time, then compare power and edge points with reflectionPath and edgeDiffractedFrontPoint.
 * Expected numbers are tied to these plans, so moving the emitter, receiver or wall means working
 * them out again.
 */
#include "model/physical_constants.hpp"
#include "builders.hpp"
#include "radio/wave_visuals.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "radio/path_delay.hpp"
#include "radio/segment_losses.hpp"
#include "radio/wavefront_timing.hpp"

namespace pelk {
namespace {

constexpr float kTwoPi = 6.2831853f;
// A 50 m square around the emitter. The fronts in these tests reach at most 4.5 m from their
// image, so these bounds cut nothing off and a missing particle has another cause.
const glm::vec2 kLow{-20.0f, -20.0f};
const glm::vec2 kHigh{30.0f, 30.0f};

using test::concreteWall;

// The emitter at (2, 2, 1.2) m and the receiver 6 m east of it.
Project sixMetres() {
  Project p;
  p.primarySource.pos = {2.0f, 2.0f};
  p.primarySource.height = 1.2f;
  // Emitter and receiver share one height, so the direct path is level and runs along x alone:
  // markers must keep y and z exactly.
  p.currentReceiver.position = {8.0f, 2.0f, 1.2f};
  return p;
}

// The length repeats the distance in sixMetres and has to change with it. The index keeps its
// default, which the markers report as pathIndex -1 and not reflected.
RadioPath directPath(float power) {
  RadioPath path;
  path.length = 6.0f;
  path.power = power;
  return path;
}

TEST(PulseRings, FourteenMarkersTrailThePulseAndStopAtTheReceiver) {
  const Project project = sixMetres();
  struct Case {
    const char* name;
    float t;
    int firstMarker;
  };
  // The path takes 6 / 0.29979247 = 20.01 ns.
  const Case cases[] = {
      {"under way: all fourteen", 10.0f, 0},
      {"arrived: the seven still under way", 21.5f, 7},
      {"just sent: the front alone", 0.0f, 0},
  };
  // Markers sit 3 / 14 = 0.214 ns apart. At 21.5 ns marker 6 has an age of 20.21 ns and has
  // arrived, while marker 7 has 20.0 ns and is still 4 mm short of the receiver, hence firstMarker
  // 7.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PulseRingMarker> markers =
        pulseRings(project, {directPath(-50.0f)}, c.t, 3.0f);
    int k = c.firstMarker;
    for (const PulseRingMarker& m : markers) {
      SCOPED_TRACE(k);
      // Marker k left k spacings after the front. A negative age would be a marker not yet sent,
      // which must not be drawn.
      const float age = c.t - float(k) * 3.0f / 14.0f;
      ASSERT_GE(age, 0.0f);
      EXPECT_NEAR(m.position.x, 2.0f + kSpeedOfLightMPerNsF * age, 1e-4f);
      EXPECT_EQ(m.position.y, 2.0f);
      EXPECT_EQ(m.position.z, 1.2f);
      // The tail fades linearly from the front's brightness, which for -50 dBm is (-50 + 95) / 65
      // = 45 / 65.
      EXPECT_FLOAT_EQ(m.opacity, (1.0f - float(k) / 14.0f) * 45.0f / 65.0f);
      EXPECT_FALSE(m.reflected);
      EXPECT_EQ(m.pathIndex, -1);
      ++k;
    }
    // k ends one past the last marker, so an empty or shortened list fails here even though the
    // loop would pass. At time 0 marker 1 would already have a negative age, which leaves one.
    EXPECT_EQ(k, c.t == 0.0f ? 1 : 14);
  }
  EXPECT_TRUE(pulseRings(project, {directPath(-50.0f)}, -1.0f, 3.0f).empty());
}

TEST(PulseRings, BrightnessFollowsThePathPowerWithinItsLimits) {
  const Project project = sixMetres();
  struct Case {
    float power;
    float base;
  };
  // Brightness is (power + 95) / 65 held within 0.18 and 1: -62.5 dBm gives 32.5 / 65 = 0.5, and
  // -83.3 gives 11.7 / 65, just the lower limit. A NaN power must also land on that limit instead
  // of spreading into the opacity.
  const Case cases[] = {{-95.0f, 0.18f},   {-200.0f, 0.18f}, {-62.5f, 0.5f},
                        {-30.0f, 1.0f},    {0.0f, 1.0f},     {std::nanf(""), 0.18f},
                        {-83.3f, 0.18f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.power);
    const std::vector<PulseRingMarker> markers =
        pulseRings(project, {directPath(c.power)}, 10.0f, 3.0f);
    // At 10 ns the whole tail is under way, so the first marker is the front itself, with no
    // fading mixed into its opacity.
    ASSERT_EQ(markers.size(), 14u);
    EXPECT_FLOAT_EQ(markers[0].opacity, c.base);
  }
}

TEST(PulseRings, ReflectedPathsRunThroughTheirInteractionPoint) {
  const Project project = sixMetres();
  RadioPath reflected;
  reflected.index = 3;
  // Legs of (3, 4) and (3, -4) m make two 3-4-5 triangles, so each is exactly 5 m.
  reflected.point = {5.0f, 6.0f, 1.2f};
  reflected.length = 10.0f;  // 5 m to the wall and 5 m back down to the receiver
  reflected.power = -40.0f;
  const std::vector<PulseRingMarker> markers =
      pulseRings(project, {directPath(-50.0f), reflected}, 20.0f, 7.0f);
  ASSERT_EQ(markers.size(), 14u + 14u);  // the direct path holds 14 markers up to 20.01 ns
  // The newest seven markers are past the wall, the other seven still before it.
  for (std::size_t k = 14; k < markers.size(); ++k) {
    const PulseRingMarker& m = markers[k];
    EXPECT_TRUE(m.reflected);
    EXPECT_EQ(m.pathIndex, 3);
    // The reflected path's markers follow the direct path's 14, hence k - 14, and are 7 / 14 = 0.5
    // ns apart. The 5 m leg takes 16.68 ns: marker 6, at 17 ns, is past the wall and marker 7, at
    // 16.5 ns, is not.
    const float travelled = kSpeedOfLightMPerNsF * (20.0f - float(k - 14) * 0.5f);
    const glm::vec3 expected =
        travelled <= 5.0f
            ? glm::vec3(2.0f, 2.0f, 1.2f) + (travelled / 5.0f) * glm::vec3(3.0f, 4.0f, 0.0f)
            : glm::vec3(5.0f, 6.0f, 1.2f) +
                  ((travelled - 5.0f) / 5.0f) * glm::vec3(3.0f, -4.0f, 0.0f);
    EXPECT_LT(glm::length(m.position - expected), 1e-4f) << k;
  }
}

// A long wall 1.9 m south of the emitter's face and, when asked, 127 reflectors of no length
// far away that take their share of the rays.
Project facingWall(int extraReflectors) {
  Project p = sixMetres();
  p.currentReceiver.position = {8.0f, 3.0f, 1.2f};
  p.walls.push_back(concreteWall("south", {-10.0f, 0.0f}, {20.0f, 0.0f}));
  for (int i = 0; i < extraReflectors; ++i) {
    // A length of 1e-4 m is too short to reflect, yet such a wall still counts when the rays are
    // shared out.
    p.walls.push_back(concreteWall("dot" + std::to_string(i), {90.0f, float(i)}, {90.0f, float(i) + 1e-4f}));
  }
  return p;
}

// The azimuth about `centre`, in units of a full turn / n, is a whole number.
void expectOnRayGrid(const RayParticle& p, glm::vec2 centre, int n) {
  const glm::vec2 d = glm::vec2(p.position) - centre;
  float a = std::atan2(d.y, d.x);
  // atan2 gives -pi to pi; the grid counts from 0 to a full turn. An angle rounded to just under a
  // full turn gives about n steps, still a whole number.
  if (a < 0.0f) a += kTwoPi;
  const float steps = a / (kTwoPi / float(n));
  EXPECT_NEAR(steps, std::round(steps), 2e-3f) << n;
}

TEST(ReflectedRayParticles, FrontOfTheMirrorImageCutAtTheReceiverHeight) {
  const Project project = facingWall(0);
  const float t = 15.0f;
  const float r = kSpeedOfLightMPerNsF * t;
  // The wall's near face is at y = 0.1, half its 0.2 m thickness, and the image lies 1.9 m behind
  // it.
  const glm::vec2 image{2.0f, 0.1f - 1.9f};
  for (int32_t density : {1, 2}) {
    SCOPED_TRACE(density);
    const std::vector<RayParticle> particles =
        reflectedRayParticles(project, kLow, kHigh, t, density);
    ASSERT_GT(particles.size(), 50u);
    for (const RayParticle& p : particles) {
      EXPECT_EQ(p.reflector, 0);
      EXPECT_FALSE(p.diffracted);
      EXPECT_EQ(p.position.z, 1.2f);
      EXPECT_NEAR(glm::length(glm::vec2(p.position) - image), r, 1e-4f);
      expectOnRayGrid(p, image, 1800 * density);
      // Each particle must carry the very power that reflectionPath finds for a receiver placed at
      // its position, hence the exact comparison below.
      const std::optional<RadioPath> path =
          reflectionPath(project, 0, {p.position.x, p.position.y}, p.position.z);
      ASSERT_TRUE(path);
      EXPECT_EQ(p.power, path->power);
      EXPECT_GT(p.power, -95.0f);
    }
  }
  // Nothing outside the bounds.
  for (const RayParticle& p : reflectedRayParticles(project, {0.0f, 0.0f}, {3.0f, 9.0f}, t, 1)) {
    // Uncut, the front would run along the face to x = 2 + sqrt(4.5^2 - 1.9^2), about 6.1 m.
    EXPECT_LE(p.position.x, 3.0f);
  }
}

TEST(ReflectedRayParticles, ManyReflectorsShareTheRayBudget) {
  // 128 walls and the surfaces: 130 reflectors get 13 rays each at density 1, 41 at density 3.
  Project project = facingWall(127);
  project.horizontalSurfaces = true;
  project.surfaceMin = {-10.0f, -10.0f};
  project.surfaceMax = {20.0f, 20.0f};
  const glm::vec2 image{2.0f, -1.8f};
  // The budget is 1800 rays per density step, divided by the reflectors and rounded down: 1800 /
  // 130 gives 13 and 5400 / 130 gives 41.
  for (const auto& [density, rays] : {std::pair{1, 13}, std::pair{3, 41}}) {
    SCOPED_TRACE(density);
    int ofWall = 0;
    for (const RayParticle& p : reflectedRayParticles(project, kLow, kHigh, 15.0f, density)) {
      if (p.reflector != 0) continue;
      ++ofWall;
      expectOnRayGrid(p, image, rays);
    }
    EXPECT_GT(ofWall, 0);
    // Fewer than the full share is normal, as rays of the image's circle that stay behind the
    // wall's face show nothing.
    EXPECT_LE(ofWall, rays);
  }

  // A screen splits its 13 rays: 7 over its top edge, then 6 reflected.
  project.walls[0].rfOpaqueScreen = true;
  // The emitter at 1.2 m looks over the 1 m screen, and the low receiver plane keeps some
  // reflections on it: the ray at 60 degrees meets the screen 39% of the way down from 1.2 to 0.5
  // m, at 0.93 m.
  project.walls[0].height = 1.0f;
  project.primarySource.pos = {2.0f, 1.5f};
  project.currentReceiver.position = {8.0f, 3.0f, 0.5f};
  const float t = 15.0f;
  const std::vector<RayParticle> particles = reflectedRayParticles(project, kLow, kHigh, t, 1);
  int diffracted = 0;
  int reflected = 0;
  const glm::vec3 s{2.0f, 1.5f, 1.2f};
  // The drop to the receiver's height as a fraction of the front's radius, -0.7 / 4.5 = -0.156.
  const float zc = (0.5f - 1.2f) / (kSpeedOfLightMPerNsF * t);
  for (const RayParticle& p : particles) {
    if (p.reflector != 0) continue;
    if (p.diffracted) {
      ++diffracted;
      // A particle does not tell which ray it came from, so all seven azimuths are tried; an
      // azimuth may have no front point.
      bool onGrid = false;
      for (int k = 0; k < 7; ++k) {
        const std::optional<glm::vec3> q =
            edgeDiffractedFrontPoint(project, 0, t, kTwoPi * float(k) / 7.0f, zc, false);
        onGrid = onGrid || (q && glm::length(*q - p.position) < 1e-5f);
      }
      EXPECT_TRUE(onGrid);
    } else {
      ++reflected;
      expectOnRayGrid(p, {s.x, -s.y}, 6);  // the screen's face is its line
    }
  }
  EXPECT_GT(diffracted, 0);
  EXPECT_LE(diffracted, 7);
  EXPECT_GT(reflected, 0);
  EXPECT_LE(reflected, 6);
}

TEST(ReflectedRayParticles, FloorAndCeilingImagesLieBelowAndAboveThePlanes) {
  Project project = sixMetres();
  project.horizontalSurfaces = true;
  project.surfaceMin = {-10.0f, -10.0f};
  project.surfaceMax = {20.0f, 20.0f};
  project.surfaceHeight = 2.5f;
  const float t = 12.0f;
  const float r = kSpeedOfLightMPerNsF * t;
  // With no walls the floor is reflector 0 and the ceiling 1. The images are at -1.2 and 2 * 2.5 -
  // 1.2 = 3.8 m, 2.4 and 2.6 m from the receiver's height, so the 3.6 m front cuts that plane from
  // both.
  const glm::vec3 images[2] = {{2.0f, 2.0f, -1.2f}, {2.0f, 2.0f, 3.8f}};
  int counts[2] = {0, 0};
  for (const RayParticle& p : reflectedRayParticles(project, kLow, kHigh, t, 1)) {
    ASSERT_TRUE(p.reflector == 0 || p.reflector == 1);
    ++counts[p.reflector];
    EXPECT_NEAR(glm::length(p.position - images[p.reflector]), r, 1e-4f);
    EXPECT_EQ(p.position.z, 1.2f);
  }
  EXPECT_GT(counts[0], 0);
  EXPECT_GT(counts[1], 0);
}

TEST(ReflectedRayParticles, NothingWithoutReflectionsOrReach) {
  struct Case {
    const char* name;
    std::function<void(Project&)> change;
    float t;
  };
  // The unchanged plan does give particles at 15 ns, so each case is emptied by its own change. At
  // 6 ns the front has gone 1.8 m, short of the face 1.9 m away.
  const Case cases[] = {
      {"reflections off", [](Project& p) { p.reflections = false; }, 15.0f},
      {"no pulse yet", [](Project&) {}, 0.0f},
      {"no reflectors", [](Project& p) { p.walls.clear(); }, 15.0f},
      {"emitter on the wall's face", [](Project& p) { p.primarySource.pos.y = 0.1f; }, 15.0f},
      {"wall beyond the front", [](Project&) {}, 6.0f},
      {"receiver above 3 m without surfaces",
       [](Project& p) { p.currentReceiver.position.z = 3.2f; }, 15.0f},
      {"receiver above the ceiling",
       [](Project& p) {
         p.horizontalSurfaces = true;
         p.surfaceMin = {-10.0f, -10.0f};
         p.surfaceMax = {20.0f, 20.0f};
         p.surfaceHeight = 2.4f;
         p.currentReceiver.position.z = 2.5f;
       },
       15.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project = facingWall(0);
    c.change(project);
    EXPECT_TRUE(reflectedRayParticles(project, kLow, kHigh, c.t, 1).empty());
  }
}

TEST(MirrorImage, LiesAcrossTheFaceThatLooksAtTheSource) {
  // The emitter at (2, 2, 1.2); a 0.2 m wall along y = 0 faces it 1.9 m away, under a 2.4 m
  // ceiling.
  struct Case {
    const char* name;
    std::function<void(Project&)> change;
    int32_t reflector;  // 0 the wall, 1 the floor, 2 the ceiling
    float r;
    std::optional<glm::vec3> image;
  };
  // The image's y is twice the mirror plane's y less the emitter's: 0.2 - 2 = -1.8 for the near
  // face, 0 - 2 on a screen's line, and -0.2 + 3 = 2.8 from the south, where the face at -0.1 is
  // the near one.
  const Case cases[] = {
      {"across the near face", [](Project&) {}, 0, 10.0f, glm::vec3(2.0f, -1.8f, 1.2f)},
      {"a screen mirrors on its line", [](Project& p) { p.walls[0].rfOpaqueScreen = true; }, 0,
       10.0f, glm::vec3(2.0f, -2.0f, 1.2f)},
      {"the wall drawn the other way", [](Project& p) { std::swap(p.walls[0].a, p.walls[0].b); }, 0,
       10.0f, glm::vec3(2.0f, -1.8f, 1.2f)},
      {"an emitter south of the wall", [](Project& p) { p.primarySource.pos.y = -3.0f; }, 0, 10.0f,
       glm::vec3(2.0f, 2.8f, 1.2f)},
      {"the front has not reached the face", [](Project&) {}, 0, 1.8f, std::nullopt},
      {"a wall too short to reflect",
       [](Project& p) { p.walls[0].b = p.walls[0].a + glm::vec2(5e-4f, 0.0f); }, 0, 10.0f,
       std::nullopt},
      {"the floor", [](Project&) {}, 1, 10.0f, glm::vec3(2.0f, 2.0f, -1.2f)},
      {"the ceiling", [](Project&) {}, 2, 10.0f, glm::vec3(2.0f, 2.0f, 3.6f)},
      {"the ceiling beyond the front", [](Project&) {}, 2, 1.1f, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p = sixMetres();
    p.walls.push_back(concreteWall("south", {-10.0f, 0.0f}, {20.0f, 0.0f}));
    p.surfaceHeight = 2.4f;
    // The change comes last because some cases edit walls[0], which must exist by then.
    c.change(p);
    const std::optional<glm::vec3> image =
        mirrorImage(p, c.reflector, sourcePoint(p.primarySource), c.r);
    // Stopping here on a mismatch keeps the next line from reading an expected image that is
    // empty.
    ASSERT_EQ(image.has_value(), c.image.has_value());
    if (image) { EXPECT_LT(glm::length(*image - *c.image), 1e-5f); }
  }
}
}  // namespace
}  // namespace pelk
