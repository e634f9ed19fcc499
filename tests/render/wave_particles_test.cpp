/*
 * Checks the particles and markers of the wave displays on the CPU. particleConstants and
 * setParticleEmitter turn the project and the view into counts, sizes and weights; particleLayout
 * decides which emitters and pulse ages get a slot; frontParticle then computes a single particle
 * from its index. waveSprites makes the other sprites: pulse rings along paths, wall contacts,
 * slice cells and the walker. Expected front positions are worked out from spheres whose radius
 * grows by 0.299792 m per nanosecond around an emitter or its mirror image.
 */
#include "render/wave_particles.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "builders.hpp"
#include "radio/path_delay.hpp"
#include "radio/wave_visuals.hpp"
#include "radio/wavefront_timing.hpp"
#include "render/scene_overlays.hpp"

namespace pelk {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::array<float, 4> kWideBounds = {-20.0f, -20.0f, 30.0f, 30.0f};
// Colours by kind of path, used while emitterColour is 0. An obstructed path is still the direct
// one, but it passes through a wall.
constexpr std::array<float, 3> kDirect = {1.0f, 0.69f, 0.22f};
constexpr std::array<float, 3> kObstructed = {1.0f, 0.38f, 0.14f};
constexpr std::array<float, 3> kReflected = {0.22f, 0.72f, 1.0f};
constexpr std::array<float, 3> kDiffracted = {0.72f, 0.42f, 1.0f};

using test::concreteWall;

// A project with `walls` short parallel walls far from the emitter.
Project withWalls(int walls, bool surfaces) {
  Project p;
  p.horizontalSurfaces = surfaces;
  for (int i = 0; i < walls; ++i) {
    p.walls.push_back(concreteWall("w" + std::to_string(i), {20.0f + i, 0.0f}, {20.0f + i, 1.0f}));
  }
  return p;
}

// One emitter at (5, 4, 1.5) with 0 dBm in free space.
Project freeSpace() {
  // Reflections are off and the power is 0 dBm, so the level at a point is minus the free-space
  // loss and can be checked by hand.
  Project p;
  p.reflections = false;
  p.primarySource.pos = {5.0f, 4.0f};
  p.primarySource.height = 1.5f;
  p.primarySource.power = 0.0f;
  return p;
}

SceneFrameModes shownModes() {
  SceneFrameModes m;
  m.wavesAllowed = true;
  m.wavesVisible = true;
  return m;
}

// Sprites are stored with the height in the second component, the plan has it in the third, so the
// last two are swapped.
glm::vec3 planPoint(const ParticleSprite& s) { return {s.position[0], s.position[2], s.position[1]}; }

// A dropped particle keeps its place as a record of zeros instead of leaving the list, so the
// indices of the others do not shift. Zero size and alpha mark it.
bool drawn(const ParticleSprite& s) { return s.size != 0.0f || s.alpha != 0.0f; }

void expectColour(const std::array<float, 3>& got, const std::array<float, 3>& want) {
  for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(got[c], want[c]);
}

// Constants for `count` direct particles at `age` (bands off, size 1).
ParticleConstants direct(int32_t count, float age) {
  ParticleConstants c;
  c.age = age;
  c.directCount = count;
  c.perReflectorCount = 12;
  c.particleCount = count;
  c.direct = 1;
  return c;
}

float alphaOf(float levelDbm, float weight = 1.0f) {
  return 0.85f * weight * std::pow(std::clamp((levelDbm + 95.0f) / 65.0f, 0.0f, 1.0f), 1.6f);
}

TEST(ParticleConstants, CountsFollowDensityReflectorsAndVisibility) {
  struct Case {
    const char* name;
    int walls;
    bool surfaces;
    bool projectReflections;
    bool viewReflected;
    int32_t density;
    SceneFrameModes modes;
    int32_t directCount, perReflector, count;
  };
  SceneFrameModes hidden = shownModes();
  hidden.wavesVisible = false;
  SceneFrameModes disallowed = shownModes();
  disallowed.wavesAllowed = false;
  SceneFrameModes architectural = shownModes();
  architectural.architectural = true;
  // Direct fronts get 900 particles per density step, and the reflectors share 1800 per step,
  // rounded down. Floor and ceiling count as two reflectors: 128 walls make 130, each gets 1800 /
  // 130 = 13, and the total is 900 + 130 × 13 = 2590. With no reflector the share stays undivided
  // but adds nothing to the count.
  const Case cases[] = {
      {"density 2, 10 walls and surfaces", 10, true, true, true, 2, shownModes(), 1800, 300, 5400},
      {"128 walls and surfaces at density 1", 128, true, true, true, 1, shownModes(), 900, 13,
       2590},
      {"density 3, one wall: 5400 rays", 1, false, true, true, 3, shownModes(), 2700, 5400, 8100},
      {"no reflectors", 0, false, true, true, 1, shownModes(), 900, 1800, 900},
      {"reflections hidden in the view", 10, true, true, false, 2, shownModes(), 1800, 300, 1800},
      {"project without reflections", 10, true, false, true, 2, shownModes(), 1800, 300, 1800},
      {"density kept to 1..3", 0, false, true, true, 9, shownModes(), 2700, 5400, 2700},
      {"waves hidden", 10, true, true, true, 2, hidden, 1800, 300, 0},
      {"waves not allowed", 10, true, true, true, 2, disallowed, 1800, 300, 0},
      {"architectural cells", 10, true, true, true, 2, architectural, 1800, 300, 777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project = withWalls(c.walls, c.surfaces);
    project.reflections = c.projectReflections;
    SceneRenderView view;
    view.reflected = c.viewReflected;
    view.density = c.density;
    // The last argument is the cell count of the architectural volume; 777 turns up only in the
    // architectural row, where it replaces the sum of the fronts.
    const ParticleConstants k = particleConstants(project, view, c.modes, 12.5f, 777);
    EXPECT_EQ(k.directCount, c.directCount);
    EXPECT_EQ(k.perReflectorCount, c.perReflector);
    EXPECT_EQ(k.particleCount, c.count);
    EXPECT_EQ(k.reflections, c.projectReflections && c.viewReflected ? 1 : 0);
    EXPECT_EQ(k.age, 12.5f);
    EXPECT_EQ(k.firstSlot, 0);
  }
}

TEST(ParticleConstants, KeepsViewValuesInRangeAndColoursByEmitter) {
  struct Case {
    const char* name;
    float size, spacing;
    float sentSize, sentSpacing;
  };
  // Sizes are held to 0.25..3 and spacings to 0.05..0.75. NaN needs its own test, because
  // comparisons with it are false and a plain clamp lets it through; it becomes 1.0 and 0.15.
  const Case cases[] = {
      {"in range", 0.5f, 0.2f, 0.5f, 0.2f},
      {"particle size 10 is sent as 3", 10.0f, 0.15f, 3.0f, 0.15f},
      {"too small", 0.1f, 0.01f, 0.25f, 0.05f},
      {"too wide spacing", 1.0f, 2.0f, 1.0f, 0.75f},
      {"not finite", kNaN, kNaN, 1.0f, 0.15f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneRenderView view;
    view.particleSize = c.size;
    view.verticalSpacing = c.spacing;
    const ParticleConstants k = particleConstants(Project{}, view, shownModes(), 1.0f, 0);
    EXPECT_EQ(k.particleSize, c.sentSize);
    EXPECT_EQ(k.verticalSpacing, c.sentSpacing);
  }

  SceneRenderView view;
  view.bands = false;
  view.direct = false;
  view.isolate = true;
  Project one;
  one.primarySource.color = 5;
  ParticleConstants k = particleConstants(one, view, shownModes(), 1.0f, 0);
  EXPECT_EQ(k.bands, 0.0f);
  EXPECT_EQ(k.direct, 0);
  EXPECT_EQ(k.emitterColour, 0);  // one emitter: coloured by path kind
  EXPECT_EQ(k.emitterWeight, 1.0f);

  Project two = one;
  Source second;
  second.color = 12;
  two.extraSources.push_back(second);
  two.activeEmitter = 1;
  setParticleEmitter(k, two, 0, true);
  // Palette colours are sent as index + 1, as 0 means colouring by path kind: colour 5 becomes 6,
  // and the 12 below is first held to 7 and becomes 8.
  EXPECT_EQ(k.emitterColour, 6);
  // Emitter 1 is the active one, so with isolation on emitter 0 is dimmed to 0.45. With isolation
  // off, as in the last call, the same emitter has weight 1.
  EXPECT_EQ(k.emitterWeight, 0.45f);
  setParticleEmitter(k, two, 1, true);
  EXPECT_EQ(k.emitterColour, 8);  // index kept to the eight palette entries
  EXPECT_EQ(k.emitterWeight, 1.0f);
  setParticleEmitter(k, two, 0, false);
  EXPECT_EQ(k.emitterWeight, 1.0f);
}

TEST(ParticleLayout, SlotsOfEmittersAndAgesAndTheSpriteBase) {
  // Emitters 0 and 2 transmit in the wave displays; emitter 1 is hidden.
  Project project;
  project.emitterView = EmitterView::allWaves;
  project.extraSources.resize(2);
  project.extraSources[0].visible = false;

  struct Case {
    const char* name;
    int32_t count;
    bool architectural;
    float time;
    bool adaptive;
    std::size_t ages;
    std::uint64_t need, base;
  };
  // The need ends with the last slot: emitter 2 at age 2 starts at (2 × 8 + 2) × 8192 = 147456,
  // and 5401 particles bring it to 152857. The sprites begin at the next multiple of 64, which is
  // 152896. Fixed budgets reserve all 64 slots, 64 × 8192 = 524288, whatever the need.
  const Case cases[] = {
      {"three ages", 5401, false, 25.0f, true, 3, 2 * 8192 + 2 * 65536 + 5401, 152896},
      {"sprites right after a multiple of 64", 5376, false, 25.0f, true, 3,
       2 * 8192 + 2 * 65536 + 5376, 2 * 8192 + 2 * 65536 + 5376},
      {"fixed budgets", 5401, false, 25.0f, false, 3, 2 * 8192 + 2 * 65536 + 5401, 524288},
      {"architectural: one age", 700, true, 25.0f, true, 1, 2 * 16384 + 700, 33472},
      {"no particles", 0, false, 25.0f, true, 3, 0, 0},
      {"no pulse yet", 5401, false, -1.0f, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParticleLayout layout = particleLayout(project, c.count, c.architectural, c.time, 10.0f,
                                                 c.adaptive);
    // Emitters keep their own index, so the hidden emitter 1 leaves its slot unused instead of
    // moving emitter 2 forward.
    EXPECT_EQ(layout.emitters, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(layout.ages.size(), c.ages);
    EXPECT_EQ(layout.gpuNeed, c.need);
    EXPECT_EQ(layout.spriteBase, c.base);
  }
  EXPECT_EQ(particleLayout(project, 10, false, 25.0f, 10.0f, true).ages,
            (std::vector<float>{25.0f, 15.0f, 5.0f}));
  project.primarySource.enabled = false;
  project.extraSources[1].enabled = false;
  EXPECT_EQ(particleLayout(project, 5400, false, 25.0f, 10.0f, true).gpuNeed, 0u);

  EXPECT_EQ(particleSlot(0, 0, false), 0);
  // Slots run by age first and by emitter within an age: 1 × 8 + 2 = 10. With eight emitters and
  // eight ages the last is 63. The architectural volume has one age and uses the emitter index
  // alone, with slots twice as large.
  EXPECT_EQ(particleSlot(2, 1, false), 10 * 8192);
  EXPECT_EQ(particleSlot(7, 7, false), 63 * 8192);
  EXPECT_EQ(particleSlot(2, 0, true), 2 * 16384);
}

TEST(FrontParticle, DirectSphereIsAFibonacciSphereOfTheFrontRadius) {
  const Project project = freeSpace();
  const glm::vec3 s{5.0f, 4.0f, 1.5f};
  // At 10 ns the front has a radius of 2.99792 m and a free-space term of 49.588 dB at 2.4 GHz.
  const ParticleConstants c = direct(900, 10.0f);
  // Particle k of n sits at the relative height zc = 1 - (2k + 1) / n. For 450 of 900 that is
  // -1/900, almost at the equator, where the horizontal radius equals the full one to within a
  // millionth, so the x check below can leave that factor out.
  const ParticleSprite equator = frontParticle(project, kWideBounds, c, 450);
  ASSERT_TRUE(drawn(equator));
  EXPECT_NEAR(glm::length(planPoint(equator) - s), 2.99792f, 1e-4f);
  EXPECT_NEAR(planPoint(equator).z, 1.5f + 2.99792f * (1.0f - 901.0f / 900.0f), 1e-5f);
  const float az = 2.399963f * 450.0f;
  EXPECT_NEAR(planPoint(equator).x, 5.0f + 2.99792f * std::cos(az), 1e-3f);
  EXPECT_NEAR(equator.alpha, alphaOf(-49.588f), 2e-4f);
  EXPECT_NEAR(equator.size, 0.075f + 0.04f * (95.0f - 49.588f) / 65.0f, 1e-5f);
  expectColour(equator.colour, kDirect);
  EXPECT_EQ(equator.halfHeight, 0.0f);  // a disc
  EXPECT_EQ(equator.span, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));

  // At 5 ns the first particle lies near the top pole (zc = 0.998889) under the 3 m limit; the
  // last one, at the bottom pole, is below 3 cm and dropped.
  const ParticleConstants young = direct(900, 5.0f);
  const float radius = 0.299792f * 5.0f;
  const ParticleSprite first = frontParticle(project, kWideBounds, young, 0);
  ASSERT_TRUE(drawn(first));
  EXPECT_NEAR(planPoint(first).z, 1.5f + radius * 0.998889f, 1e-5f);
  EXPECT_NEAR(planPoint(first).x, 5.0f + radius * std::sqrt(1.0f - 0.998889f * 0.998889f), 1e-4f);
  EXPECT_FALSE(drawn(frontParticle(project, kWideBounds, young, 899)));

  struct Dropped {
    const char* name;
    ParticleConstants constants;
    std::array<float, 4> bounds;
    float power;
  };
  ParticleConstants noDirect = c;
  noDirect.direct = 0;
  // Each row breaks one condition. For the bounds, the front has a radius of 3 m around x = 5, so
  // x is at least 2, beyond the limit of 1. For the power, -45.5 - 49.588 = -95.088 dBm lies just
  // below the threshold.
  const Dropped dropped[] = {
      {"no pulse yet", direct(900, 0.0f), kWideBounds, 0.0f},
      {"direct fronts hidden", noDirect, kWideBounds, 0.0f},
      {"outside the coverage bounds", c, {-2.0f, -2.0f, 1.0f, 1.0f}, 0.0f},
      {"at or below -95 dBm", c, kWideBounds, -45.5f},
  };
  for (const Dropped& d : dropped) {
    SCOPED_TRACE(d.name);
    Project p = project;
    p.primarySource.power = d.power;
    const ParticleSprite record = frontParticle(p, d.bounds, d.constants, 450);
    EXPECT_EQ(record.size, 0.0f);
    EXPECT_EQ(record.alpha, 0.0f);
    EXPECT_EQ(record.position, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
  }
}

TEST(FrontParticle, BandsStackLayersOfRibbonsAlongTheFront) {
  const Project project = freeSpace();
  ParticleConstants c = direct(900, 10.0f);
  c.bands = 1.0f;
  c.verticalSpacing = 0.15f;
  c.particleSize = 2.0f;
  // H = 2.94 m in 20 layers of 45 particles, 0.147 m apart, the lowest at 0.1035 m.
  struct Case {
    int32_t index;
    float height;
    float azimuth;
  };
  // The index counts around a layer first and then upward: 46 = 1 × 45 + 1 is the second particle
  // of the second layer. The 20 layers come from 2.94 / 0.15 = 19.6 rounded up, so the requested
  // spacing is an upper limit and the layers end up 0.147 m apart.
  const Case cases[] = {
      {0, 0.1035f, 0.0f},
      {44, 0.1035f, 6.2831853f * 44.0f / 45.0f},
      {45, 0.1035f + 0.147f, 0.0f},
      {46, 0.1035f + 0.147f, 6.2831853f / 45.0f},
      {899, 0.1035f + 19.0f * 0.147f, 6.2831853f * 44.0f / 45.0f},
  };
  const glm::vec3 s{5.0f, 4.0f, 1.5f};
  const float R = 2.99792f;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.index);
    const ParticleSprite p = frontParticle(project, kWideBounds, c, k.index);
    ASSERT_TRUE(drawn(p));
    const glm::vec3 at = planPoint(p);
    EXPECT_NEAR(at.z, k.height, 1e-5f);
    const float dz = k.height - s.z;
    // A layer cuts the sphere in a circle that shrinks with the distance from the emitter's
    // height. The largest dz here is 1.3965 m, below R, so the root stays real.
    const float r = std::sqrt(R * R - dz * dz);
    EXPECT_NEAR(at.x, s.x + r * std::cos(k.azimuth), 1e-4f);
    EXPECT_NEAR(at.y, s.y + r * std::sin(k.azimuth), 1e-4f);
    EXPECT_NEAR(p.halfHeight, 2.0f * 0.07056f, 1e-6f);
    // A ribbon covers 0.72 of its share of the circle. On the lowest layer r is 2.653 m, the share
    // 0.370 m and the result 0.267 m, inside the clamp limits, before the particle size of 2
    // doubles it.
    EXPECT_NEAR(p.size, 2.0f * std::clamp(0.72f * 6.2831853f * r / 45.0f, 0.025f, 0.45f), 1e-5f);
    // The ribbon lies along the front, across the radius.
    EXPECT_NEAR(p.span[0], -p.size * std::sin(k.azimuth), 1e-5f);
    EXPECT_EQ(p.span[1], 0.0f);
    EXPECT_NEAR(p.span[2], p.size * std::cos(k.azimuth), 1e-5f);
  }
  // With floor and ceiling the usable height is the ceiling less 6 cm.
  Project covered = project;
  covered.horizontalSurfaces = true;
  covered.surfaceMin = {-10.0f, -10.0f};
  covered.surfaceMax = {20.0f, 20.0f};
  covered.surfaceHeight = 2.51f;  // 2.45 m in 17 layers
  const ParticleSprite low = frontParticle(covered, kWideBounds, c, 0);
  EXPECT_NEAR(planPoint(low).z, 0.5f * 2.45f / 17.0f + 0.03f, 1e-5f);
}

TEST(FrontParticle, ReflectedFrontsCentreOnTheMirrorImage) {
  Project project = freeSpace();
  project.reflections = true;
  project.walls.push_back(concreteWall("south", {-10.0f, 0.0f}, {20.0f, 0.0f}));
  project.horizontalSurfaces = true;
  project.surfaceMin = {-10.0f, -10.0f};
  project.surfaceMax = {20.0f, 20.0f};
  ParticleConstants c = direct(900, 20.0f);
  c.reflections = 1;
  c.perReflectorCount = 300;
  c.particleCount = 900 + 3 * 300;
  struct Case {
    const char* name;
    int32_t reflector;
    glm::vec3 image;
  };
  // The images mirror the emitter at (5, 4, 1.5). The wall reflects at its face at y = 0.1, which
  // is 3.9 m away, so the image is at 0.1 - 3.9 = -3.8. Reflector numbers run through the walls
  // first, then floor and ceiling.
  const Case cases[] = {
      {"wall face 0.1 m from its line", 0, {5.0f, 0.1f - 3.9f, 1.5f}},
      {"floor", 1, {5.0f, 4.0f, -1.5f}},
      {"ceiling", 2, {5.0f, 4.0f, 2.0f * 2.7f - 1.5f}},
  };
  const float R = 0.299792f * 20.0f;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    int kept = 0;
    for (int32_t i = 0; i < 300; ++i) {
      const ParticleSprite p = frontParticle(project, kWideBounds, c, 900 + 300 * k.reflector + i);
      if (!drawn(p)) continue;
      ++kept;
      EXPECT_NEAR(glm::length(planPoint(p) - k.image), R, 1e-4f);
      if (k.reflector == 0) {
        EXPECT_GT(planPoint(p).y, 0.1f);  // in front of the wall
      }
      expectColour(p.colour, kReflected);
      // The alpha is compared with the level of the traced reflection at the same point, so the
      // front and the path model must agree, also on whether a path exists there.
      const std::optional<RadioPath> path =
          reflectionPath(project, k.reflector, {planPoint(p).x, planPoint(p).y}, planPoint(p).z);
      ASSERT_TRUE(path);
      EXPECT_NEAR(p.alpha, alphaOf(path->power), 1e-6f);
    }
    // Keeps the loop from passing on nothing, as dropped particles are skipped before any check.
    EXPECT_GT(kept, 10);
  }
  // A ceiling beyond the front's reach gives no ceiling front.
  c.age = 4.0f;
  // At 4 ns the radius is 1.1992 m, a hair short of the 1.2 m from the emitter up to the ceiling
  // at 2.7 m. The ceiling's block starts after the direct particles and two blocks of 300.
  for (int32_t i = 0; i < 300; ++i) {
    EXPECT_FALSE(drawn(frontParticle(project, kWideBounds, c, 900 + 600 + i)));
  }
}

TEST(FrontParticle, ScreenSplitsItsShareIntoDiffractedAndReflectedGroups) {
  // A screen 1.2 m high, 13 particles per reflector: 7 diffracted ones at even indices and 6
  // reflected ones at odd indices, each group a sphere of its own.
  Project project = freeSpace();
  project.reflections = true;
  Wall screen = concreteWall("screen", {-10.0f, 0.0f}, {20.0f, 0.0f}, 1.2f);
  screen.rfOpaqueScreen = true;
  project.walls.push_back(screen);
  project.primarySource.pos = {5.0f, 1.0f};
  project.primarySource.height = 0.9f;
  // Without direct particles the reflector's block starts at index 0, so k is the place within the
  // block.
  ParticleConstants c = direct(0, 10.0f);
  c.reflections = 1;
  c.perReflectorCount = 13;
  c.particleCount = 13;
  const float R = 0.299792f * 10.0f;
  const glm::vec3 s{5.0f, 1.0f, 0.9f};
  int diffracted = 0;
  int reflected = 0;
  for (int32_t k = 0; k < 13; ++k) {
    SCOPED_TRACE(k);
    const ParticleSprite p = frontParticle(project, kWideBounds, c, k);
    if (!drawn(p)) continue;
    const glm::vec3 at = planPoint(p);
    const int32_t m = k / 2;
    if (k % 2 == 0) {
      ++diffracted;
      expectColour(p.colour, kDiffracted);
      // Group of 7: the edge distance q = r - rho around the top edge at 1.2 m.
      const float zc = 1.0f - 2.0f * (float(m) + 0.5f) / 7.0f;
      // rho is the distance from the emitter to the top edge, 1 m across and 0.3 m up, about 1.044
      // m. What the front has travelled beyond it is the radius around the edge: for m = 3, zc is
      // 0 and q = 2.998 - 1.044 = 1.954 m.
      const float rho = std::hypot(1.0f, 0.3f);
      const float q = R * std::sqrt(1.0f - zc * zc) - rho;
      EXPECT_NEAR(at.z, 1.2f - q * std::cos(2.399963f * float(m)), 1e-4f);
      EXPECT_NEAR(at.x, 5.0f + R * zc, 1e-4f);
    } else {
      ++reflected;
      expectColour(p.colour, kReflected);
      // Group of 6 on the sphere about the image in the screen's own line.
      const float zc = 1.0f - 2.0f * (float(m) + 0.5f) / 6.0f;
      EXPECT_NEAR(at.z, s.z + R * zc, 1e-4f);
      // Unlike the wall above, which reflects at its face, the screen mirrors at its own line y =
      // 0, so the emitter at y = 1 gets its image at exactly -1.
      EXPECT_NEAR(glm::length(at - glm::vec3(5.0f, -1.0f, 0.9f)), R, 1e-4f);
    }
  }
  EXPECT_GT(diffracted, 0);
  EXPECT_GT(reflected, 0);
}

TEST(FrontParticle, ColourTellsObstructedDirectPathsAndEmitters) {
  Project project = freeSpace();
  project.walls.push_back(concreteWall("east", {7.0f, -10.0f}, {7.0f, 20.0f}, 3.0f));
  const ParticleConstants c = direct(900, 10.0f);
  int blocked = 0;
  int clear = 0;
  for (int32_t i = 0; i < 900; ++i) {
    const ParticleSprite p = frontParticle(project, kWideBounds, c, i);
    if (!drawn(p)) continue;
    // The front reaches 3 m and the wall stands 2 m east of the emitter, so the sphere has
    // particles on both sides; the counts below make sure that both colours were seen.
    const bool behind = planPoint(p).x > 7.0f;
    expectColour(p.colour, behind ? kObstructed : kDirect);
    (behind ? blocked : clear) += 1;
  }
  EXPECT_GT(blocked, 0);
  EXPECT_GT(clear, 0);

  ParticleConstants palette = c;
  palette.emitterColour = 4;
  palette.emitterWeight = 0.45f;
  const ParticleSprite plain = frontParticle(project, kWideBounds, c, 450);
  const ParticleSprite coloured = frontParticle(project, kWideBounds, palette, 450);
  expectColour(coloured.colour, {0.85f, 0.45f, 1.0f});
  EXPECT_NEAR(coloured.alpha, 0.45f * plain.alpha, 1e-7f);
}

// A receiver 6 m east of the emitter, in free space.
Project pathProject() {
  Project p;
  p.primarySource.pos = {2.0f, 2.0f};
  p.primarySource.height = 1.2f;
  // The 6 m take about 20 ns, so at the 10 ns of spriteInputs the pulse is halfway to the
  // receiver.
  p.currentReceiver.position = {8.0f, 2.0f, 1.2f};
  return p;
}

SceneRenderInputs spriteInputs() {
  SceneRenderInputs in;
  in.pulseTimeNs = 10.0f;
  // Contacts would add sprites of their own to the exact counts below; the one test about them
  // switches them back on.
  in.view.contacts = false;
  return in;
}

std::vector<ParticleSprite> sprites(const Project& project, const SceneRenderInputs& in,
                                    SceneStatistics* statistics = nullptr) {
  const SceneFrameModes modes =
      sceneFrameModes(in.view, false, in.waveVisualsAllowed, false, in.slice != nullptr);
  const ParticleLayout layout =
      particleLayout(project, 0, false, in.pulseTimeNs, in.view.pulseIntervalNs, true);
  ReceiverPathList paths{&project, std::nullopt};
  SceneStatistics own;
  return waveSprites(project, in, modes, layout, paths, statistics ? *statistics : own);
}

TEST(WaveSprites, PulseRingsTrailTheChosenPaths) {
  const Project project = pathProject();
  const std::vector<RadioPath> paths = tracePaths(project, {8.0f, 2.0f}, 1.2f);
  SceneRenderInputs in = spriteInputs();
  in.selectedPath = paths[0];
  const std::vector<ParticleSprite> list = sprites(project, in);
  const std::vector<PulseRingMarker> markers = pulseRings(project, {paths[0]}, 10.0f, 3.0f);
  ASSERT_EQ(list.size(), 14u);
  ASSERT_EQ(markers.size(), 14u);
  for (std::size_t k = 0; k < list.size(); ++k) {
    SCOPED_TRACE(k);
    const float a = markers[k].opacity;
    EXPECT_EQ(planPoint(list[k]), markers[k].position);
    // Opacity sets size and brightness, while the alpha stays at 0.6: a marker at opacity 1 has
    // size 0.1272 and colour (1, 0.8, 0.34), one near 0 shrinks to 0.0432 and 0.45 of that colour.
    EXPECT_FLOAT_EQ(list[k].size, (0.018f + 0.035f * a) * 2.4f);
    expectColour(list[k].colour, {0.55f * a + 0.45f, 0.8f * (0.55f * a + 0.45f),
                                  0.34f * (0.55f * a + 0.45f)});
    EXPECT_EQ(list[k].alpha, 0.6f);
  }

  struct Case {
    const char* name;
    std::function<void(SceneRenderInputs&)> change;
    std::size_t sprites;
  };
  const Case cases[] = {
      {"direct markers hidden", [](SceneRenderInputs& i) { i.view.direct = false; }, 0},
      {"clean frame", [](SceneRenderInputs& i) { i.view.clean = true; }, 0},
      {"waves hidden", [](SceneRenderInputs& i) { i.view.visible = false; }, 0},
      {"no path chosen", [](SceneRenderInputs& i) { i.selectedPath.reset(); }, 0},
      // Ages 10 and 2 ns: the younger pulse has left only 10 markers behind it.
      {"two pulses", [](SceneRenderInputs& i) { i.view.pulseIntervalNs = 8.0f; }, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneRenderInputs changed = in;
    c.change(changed);
    EXPECT_EQ(sprites(project, changed).size(), c.sprites);
  }
}

TEST(WaveSprites, InspectionNarrowsAllPathsToTheStrongestAndDimsTheOthers) {
  Project project = pathProject();
  project.walls.push_back(concreteWall("north", {-5.0f, 4.0f}, {15.0f, 4.0f}));
  project.walls.push_back(concreteWall("south", {-5.0f, -1.0f}, {15.0f, -1.0f}));
  const std::vector<RadioPath> paths = tracePaths(project, {8.0f, 2.0f}, 1.2f);
  ASSERT_EQ(paths.size(), 3u);
  SceneRenderInputs in = spriteInputs();
  // After 15 ns the front has gone 4.5 m, less than the 6 m of the shortest path, so each of the
  // three paths still carries its pulse.
  in.pulseTimeNs = 15.0f;
  in.view.trailNs = 0.0f;  // every marker on the front: 14 per path
  in.animateAllPaths = true;
  EXPECT_EQ(sprites(project, in).size(), 3u * 14u);

  in.view.inspect = true;
  in.view.pathLimit = 2;
  in.selectedPath = paths[1];
  const std::vector<int32_t> strongest = strongestPathIndices(paths, 2, -95.0f);
  ASSERT_EQ(strongest.size(), 2u);
  const std::vector<ParticleSprite> list = sprites(project, in);
  ASSERT_EQ(list.size(), 2u * 14u);
  // The markers follow the order of the strongest paths, the selected path's at full alpha.
  for (std::size_t k = 0; k < list.size(); ++k) {
    // With 14 markers per path, k / 14 is the place of the path in the strongest list. The
    // selected path is recognised by its index, since its place in that list is not fixed.
    const RadioPath& path = paths[std::size_t(strongest[k / 14])];
    EXPECT_EQ(list[k].alpha, path.index == paths[1].index ? 0.6f : 0.18f);
  }
  in.view.reflected = false;
  const std::vector<ParticleSprite> direct = sprites(project, in);
  EXPECT_EQ(direct.size(), 14u);  // the direct path is among the strongest
  // The selected path is a reflected one and is now hidden, so the direct path stays dimmed though
  // it is shown alone.
  for (const ParticleSprite& s : direct) EXPECT_EQ(s.alpha, 0.18f);

  // With several emitters the markers take the active emitter's palette colour.
  Source second;
  second.color = 2;
  project.extraSources.push_back(second);
  project.activeEmitter = 1;
  project.extraSources[0].pos = {2.0f, 2.0f};
  in = spriteInputs();
  in.selectedPath = paths[0];
  for (const ParticleSprite& s : sprites(project, in)) {
    const float k = s.colour[0] / 1.0f;
    expectColour(s.colour, {k, 0.55f * k, 0.35f * k});
  }
}

TEST(WaveSprites, WallContactsOfEveryEmitterAndAge) {
  Project project = pathProject();
  project.walls.push_back(concreteWall("north", {-5.0f, 4.0f}, {15.0f, 4.0f}));
  Source second = project.primarySource;
  second.pos = {6.0f, 2.5f};
  project.extraSources.push_back(second);
  project.emitterView = EmitterView::allWaves;
  SceneRenderInputs in = spriteInputs();
  in.view.contacts = true;
  in.view.isolate = true;
  in.pulseTimeNs = 12.0f;
  in.view.pulseIntervalNs = 5.0f;  // ages 12, 7, 2
  const std::vector<ParticleSprite> list = sprites(project, in);

  std::vector<ParticleSprite> expected;
  // The nesting gives the expected order: ages from old to young, and the emitters within each
  // age. Emitter 1 is not the active one, so isolation weights it with 0.45.
  for (float age : {12.0f, 7.0f, 2.0f}) {
    for (int32_t e : {0, 1}) {
      for (const WallFrontContact& c : wallFrontContacts(singleEmitterProject(project, e), age,
                                                         true)) {
        ParticleSprite s;
        // Each contact is moved 12 mm along its direction. The alpha uses the same level curve as
        // the fronts, without their factor of 0.85.
        s.position = {c.x + 0.012f * c.directionX, c.z, c.y + 0.012f * c.directionY};
        s.alpha = c.weight * (e == 0 ? 1.0f : 0.45f) *
                  std::pow(std::clamp((c.incidentDbm + 95.0f) / 65.0f, 0.0f, 1.0f), 1.6f);
        expected.push_back(s);
      }
    }
  }
  ASSERT_GT(expected.size(), 10u);
  ASSERT_EQ(list.size(), expected.size());
  for (std::size_t k = 0; k < list.size(); ++k) {
    EXPECT_EQ(list[k].position, expected[k].position);
    EXPECT_FLOAT_EQ(list[k].alpha, expected[k].alpha);
    EXPECT_EQ(list[k].size, 0.11f);
    expectColour(list[k].colour, {0.9f, 0.96f, 1.0f});
  }
  in.view.contacts = false;
  EXPECT_TRUE(sprites(project, in).empty());
}

// A 3 x 3 slice over (0, 0, 0)-(3, 6, 2) with `layers` layers; sample 1 unavailable.
struct SliceFixture {
  std::vector<std::uint8_t> available;
  SceneSlice slice;
  explicit SliceFixture(int32_t layers, bool volumetric) {
    available.assign(std::size_t(9 * layers), 1);
    // Samples run by column, then row, then layer, so sample 1 is column 1 of row 0 in layer 0.
    // The red of cellColour carries the sample number, so a test can tell which sample a cell was
    // made from.
    available[1] = 0;
    slice.section.low = {0.0, 0.0, 0.0};
    slice.section.high = {3.0, 6.0, 2.0};
    slice.section.samplesPerSide = 3;
    slice.section.layers = layers;
    slice.section.available = available;
    slice.volumetric = volumetric;
    slice.sourceEmitterId = "primary";
    slice.opacity = 0.5f;
    slice.cellColour = [](int64_t sample) {
      return std::array<float, 3>{float(sample), 0.0f, 1.0f};
    };
  }
};

TEST(WaveSprites, SliceCellsMarkersAndTheWalker) {
  const Project project = pathProject();
  struct Case {
    const char* name;
    int32_t layers;
    bool volumetric;
    SlicePlane plane;
    int32_t layer, column;
    int32_t available, missing;
    std::size_t cells;
  };
  using enum SlicePlane;
  // For a flat section the counts cover the shown samples only. A row or column section takes 3
  // samples from each of the 2 layers, 6 in all, and both chosen here contain sample 1, which
  // leaves 5.
  const Case cases[] = {
      {"horizontal section: its layer", 2, false, xy, 0, 0, 8, 1, 0},
      {"horizontal section of the upper layer", 2, false, xy, 1, 0, 9, 0, 0},
      {"row section", 2, false, xz, 0, 0, 5, 1, 0},
      {"column section", 2, false, yz, 0, 1, 5, 1, 0},
      {"volume of one layer: counted, no cells", 1, true, xy, 0, 0, 8, 1, 0},
      {"volume of two layers: a cell per available sample", 2, true, xy, 0, 0, 17, 1, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SliceFixture fixture(c.layers, c.volumetric);
    fixture.slice.section.plane = c.plane;
    fixture.slice.section.selectedLayer = c.layer;
    fixture.slice.section.selectedColumn = c.column;
    SceneRenderInputs in = spriteInputs();
    in.slice = &fixture.slice;
    SceneStatistics statistics;
    const std::vector<ParticleSprite> list = sprites(project, in, &statistics);
    EXPECT_EQ(statistics.availableSliceSamples, c.available);
    EXPECT_EQ(statistics.missingSliceSamples, c.missing);
    // The cells, then one marker for the receiver and one for the slice's emitter.
    ASSERT_EQ(list.size(), c.cells + 2);
    expectColour(list[c.cells].colour, {1.0f, 0.76f, 0.32f});
    EXPECT_EQ(planPoint(list[c.cells]), project.currentReceiver.position);
    expectColour(list[c.cells + 1].colour, {0.35f, 0.9f, 0.72f});
    EXPECT_FLOAT_EQ(list[c.cells + 1].size, 3.0f * 0.012f);
    EXPECT_EQ(list[c.cells + 1].alpha, 0.95f);
  }

  // Cell 10 is layer 1, row 0, column 1: centred in its box, sized and faded by the display.
  SliceFixture fixture(2, true);
  fixture.slice.shownQuantity = SliceMode::energyFlow;
  SceneRenderInputs in = spriteInputs();
  in.slice = &fixture.slice;
  std::vector<ParticleSprite> list = sprites(project, in);
  const ParticleSprite& cell = list[9];  // sample 1 is missing
  EXPECT_EQ(cell.colour[0], 10.0f);
  // Cells measure 1 × 2 × 1 m, so column 1, row 0 and layer 1 are centred at 1.5, 1.0 and 1.5.
  EXPECT_EQ(planPoint(cell), glm::vec3(1.5f, 1.0f, 1.5f));
  EXPECT_FLOAT_EQ(cell.size, 0.65f);
  EXPECT_FLOAT_EQ(cell.alpha, 0.25f);
  fixture.slice.section.smooth = true;
  list = sprites(project, in);
  EXPECT_FLOAT_EQ(list[9].size, 1.05f);
  EXPECT_FLOAT_EQ(list[9].alpha, 0.38f * 0.25f);

  in.slice = nullptr;
  in.walker = PlanPoint{4.0f, 3.0f};
  list = sprites(project, in);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(planPoint(list[0]), glm::vec3(4.0f, 3.0f, 1.2f));
  EXPECT_EQ(list[0].size, 0.15f);
  expectColour(list[0].colour, {1.0f, 0.35f, 0.75f});
  EXPECT_EQ(list[0].alpha, 1.0f);
}

TEST(WaveSprites, MoreThan65536SpritesAreRefused) {
  const Project project = pathProject();
  struct Case {
    int32_t side, layers;
    bool refused;
  };
  // The cells of the whole volume plus the two slice markers.
  const Case cases[] = {{64, 16, true}, {96, 7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    std::vector<std::uint8_t> available(std::size_t(c.side) * c.side * c.layers, 1);
    SceneSlice slice;
    slice.section.samplesPerSide = c.side;
    slice.section.layers = c.layers;
    slice.section.high = {1.0, 1.0, 1.0};
    slice.section.available = available;
    slice.volumetric = true;
    slice.cellColour = [](int64_t) { return std::array<float, 3>{}; };
    SceneRenderInputs in = spriteInputs();
    in.slice = &slice;
    // 64 × 64 × 16 is exactly 65536, so the cells alone would still fit and a marker pushes the
    // list over. 96 × 96 × 7 = 64512 leaves room for it.
    if (c.refused) {
      try {
        sprites(project, in);
        ADD_FAILURE() << "no error";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Trail particle budget exceeded");
      }
    } else {
      EXPECT_EQ(sprites(project, in).size(), 96u * 96u * 7u + 1u);
    }
  }
}

}  // namespace
}  // namespace pelk
