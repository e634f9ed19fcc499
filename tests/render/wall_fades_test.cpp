/*
 * Checks when a wall between the camera and the room fades and how its level moves over time.
 * wallFades decides from the geometry; WallFadeTracker turns these decisions into levels per wall
 * identifier, with a delay and an easing, and starts afresh when time runs backwards. The Renderer
 * keeps one tracker for the live view and one for the timeline, and advanceWallFades picks between
 * them by the timeline time. The camera yaw is the switch in the tracker tests: seen from the
 * north the wall fades, from the south it does not.
 */
#include "render/wall_fades.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/renderer.hpp"

namespace pelk {
namespace {

constexpr float kTowardNorth = 1.5707964f;  // camera on the +y side of the reference point
constexpr float kTowardSouth = -1.5707964f;
constexpr PlanPoint kReference{0.0f, 0.0f};

// A wall 3 m north of the reference point.
Project northWallProject() {
  Project p;
  p.hasEmitter = false;
  p.hasReceiver = false;
  Wall w;
  w.id = "north";
  w.a = {-5.0f, 3.0f};
  w.b = {5.0f, 3.0f};
  w.height = 2.5f;
  p.walls = {w};
  return p;
}

TEST(WallFades, WallsThatHideTheViewFade) {
  struct Case {
    const char* name;
    float yaw, pitch;
    int emitter;  // 0 none, 1 visible behind the wall, 2 hidden behind the wall
    bool receiver;
    bool parallelWall;
    bool fades;
  };
  // At pitch 0.3 the sight line climbs 0.31 m per metre, so 3 m from the reference point it is at
  // 0.93 m, well below the wall's top at 2.5 m. At 1.2 it passes over at 7.7 m, yet the wall still
  // hides about 1 m of floor on its inner side; at 1.5 that is only 0.18 m.
  const Case cases[] = {
      {"hides the view centre", kTowardNorth, 0.3f, 0, false, false, true},
      {"camera on the other side", kTowardSouth, 0.3f, 0, false, false, false},
      {"steep view still hides the room just inside", kTowardNorth, 1.2f, 0, false, false, true},
      {"view from above", kTowardNorth, 1.5f, 0, false, false, false},
      {"hides an emitter", kTowardSouth, 0.3f, 1, false, false, true},
      {"hidden emitters do not count", kTowardSouth, 0.3f, 2, false, false, false},
      {"hides a receiver", kTowardSouth, 0.3f, 0, true, false, true},
      {"parallel to the view", 0.0f, 0.3f, 0, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p = northWallProject();
    if (c.parallelWall) {
      p.walls[0].a = {1.0f, 0.0f};
      p.walls[0].b = {5.0f, 0.0f};
    }
    if (c.emitter != 0) {
      p.hasEmitter = true;
      p.primarySource.pos = {0.0f, 5.0f};
      p.primarySource.height = 1.0f;
      p.primarySource.visible = c.emitter == 1;
    }
    if (c.receiver) {
      p.hasReceiver = true;
      // From here the sight line is at 1.2 + 6 × 0.31 = 3.06 m when it meets the wall's plane and
      // clears the top. The one from the extra receiver, 2 m behind the wall, passes at 1.62 m, so
      // the row fades only if extra receivers are looked at.
      p.currentReceiver.position = {3.0f, 9.0f, 1.2f};
      Receiver behind;
      behind.position = {0.0f, 5.0f, 1.0f};
      p.extraReceivers = {behind};
    }
    EXPECT_EQ(wallFades(p, p.walls[0], kReference, c.yaw, c.pitch), c.fades);
  }
}

TEST(WallFadeTracker, LevelsFollowDecisionsWithDelayAndEasing) {
  struct Step {
    double t;
    bool fades;
    float level;
    bool enabled = true;
    bool reset = false;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // The expected levels follow the smoothstep 3s² - 2s³, where s is the time since the commit
  // divided by 0.3 s. At 1.22, s is 0.16 / 0.3 = 0.533 and the level 0.5499. The reversal seen
  // then commits at 1.28, at level 0.8246, and the way back starts there: half of it, 0.4123, is
  // left at 1.43.
  const Case cases[] = {
      {"a new fading wall starts faded", {{0.0, true, 1.0f}}},
      {"a new solid wall starts solid", {{0.0, false, 0.0f}}},
      {"a flip shorter than the delay never moves",
       {{0.0, false, 0.0f}, {0.5, true, 0.0f}, {0.55, false, 0.0f}, {1.0, false, 0.0f}}},
      {"commits after 0.06 s and takes 0.3 s",
       {{0.0, false, 0.0f},
        {1.0, true, 0.0f},
        {1.05, true, 0.0f},
        {1.06, true, 0.0f},
        {1.21, true, 0.5f},
        {1.36, true, 1.0f},
        {2.0, true, 1.0f}}},
      {"a late update commits at the decision time plus the delay",
       {{0.0, false, 0.0f}, {1.0, true, 0.0f}, {1.21, true, 0.5f}}},
      {"reversing midway continues from the level reached",
       {{0.0, false, 0.0f},
        {1.0, true, 0.0f},
        {1.21, true, 0.5f},
        {1.22, false, 0.549926f},
        {1.28, false, 0.824593f},
        {1.43, false, 0.412296f},
        {1.58, false, 0.0f}}},
      {"time running backwards starts afresh",
       {{0.0, false, 0.0f}, {1.0, true, 0.0f}, {1.1, true, 0.048593f}, {0.6, true, 1.0f}}},
      {"the reset flag starts afresh", {{0.0, false, 0.0f}, {1.0, true, 1.0f, true, true}}},
      {"disabled fades move back with the same timing",
       {{0.0, true, 1.0f},
        {1.0, true, 1.0f, false},
        {1.05, true, 1.0f, false},
        {1.21, true, 0.5f, false},
        {1.36, true, 0.0f, false}}},
  };
  const Project p = northWallProject();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WallFadeTracker tracker;
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.t);
      // The step's decision is expressed through the side of the camera, since the tracker works
      // out by itself whether a wall hides the view.
      tracker.update(p, s.enabled, kReference, s.fades ? kTowardNorth : kTowardSouth, 0.3f, s.t,
                     s.reset);
      EXPECT_NEAR(tracker.level("north"), s.level, 1e-4f);
    }
  }
}

TEST(WallFadeTracker, EntriesFollowTheWallsOfTheProject) {
  Project p = northWallProject();
  Wall second = p.walls[0];
  second.id = "second";
  p.walls.push_back(second);
  Renderer renderer;
  renderer.liveFades.update(p, true, kReference, kTowardNorth, 0.3f, 2.0, false);
  renderer.timelineFades.update(p, true, kReference, kTowardSouth, 0.3f, 0.0, true);
  // The second argument selects the timeline tracker. Both trackers saw the same wall from
  // opposite sides, so the different levels show that they are kept apart.
  EXPECT_EQ(renderer.wallFadeLevel("north", false), 1.0f);
  EXPECT_EQ(renderer.wallFadeLevel("north", true), 0.0f);
  EXPECT_EQ(renderer.wallFadeLevel("unknown", false), 0.0f);
  EXPECT_EQ(renderer.liveFades.generation, 1);

  // A deleted wall leaves the tracker; a renamed one comes back as a new wall.
  p.walls.pop_back();
  p.walls[0].id = "renamed";
  renderer.liveFades.update(p, true, kReference, kTowardSouth, 0.3f, 2.5, false);
  EXPECT_EQ(renderer.liveFades.walls.size(), 1u);
  EXPECT_EQ(renderer.wallFadeLevel("renamed", false), 0.0f);
  EXPECT_EQ(renderer.wallFadeLevel("north", false), 0.0f);
  EXPECT_EQ(renderer.liveFades.generation, 2);

  renderer.renderStages[1] = false;  // keeps the GPU buffers, which this test never made
  renderer.resetProjectResources();
  for (const WallFadeTracker* t : {&renderer.liveFades, &renderer.timelineFades}) {
    EXPECT_TRUE(t->walls.empty());
    EXPECT_EQ(t->lastTime, -1.0);
    EXPECT_EQ(t->generation, 0);
  }
}

TEST(WallFadeTracker, FramesPickTheirTrackerAndClock) {
  const Project p = northWallProject();
  Renderer renderer;
  renderer.coverageBounds = {-1.0f, -1.0f, 1.0f, 1.0f};  // centred on the reference point
  renderer.camera.yaw = kTowardNorth;
  renderer.camera.pitch = 0.3f;
  // The interactive view: the live tracker on the steady clock.
  EXPECT_EQ(&renderer.advanceWallFades(p, true, -1.0, 5.0), &renderer.liveFades);
  EXPECT_EQ(renderer.liveFades.lastTime, 5.0);
  EXPECT_TRUE(renderer.timelineFades.walls.empty());
  // Timeline frames, animated on their own.
  renderer.advanceWallFades(p, true, 0.0, 6.0);
  renderer.camera.yaw = kTowardSouth;
  renderer.advanceWallFades(p, true, 0.5, 6.1);
  renderer.advanceWallFades(p, true, 1.0, 6.2);
  // On the timeline 0.5 s have passed since the turn, more than 0.06 + 0.3. The steady clock moved
  // only 0.1 s, which would have left the level near 0.95.
  EXPECT_EQ(renderer.wallFadeLevel("north", true), 0.0f);
  EXPECT_EQ(renderer.wallFadeLevel("north", false), 1.0f);
  EXPECT_EQ(renderer.timelineFades.generation, 3);
  // A timeline time of exactly 0 starts the timeline afresh.
  renderer.camera.yaw = kTowardNorth;
  renderer.advanceWallFades(p, true, 0.0, 6.3);
  EXPECT_EQ(renderer.timelineFades.generation, 1);
  EXPECT_EQ(renderer.wallFadeLevel("north", true), 1.0f);
  // Fades not allowed: the wall moves back to solid with the usual delay.
  renderer.advanceWallFades(p, false, -1.0, 5.5);
  // The live tracker last ran at 5.0, so 5.5 is no step back although the timeline calls used
  // later steady times. The new decision is only noted here; the move is finished by 7.0.
  EXPECT_EQ(renderer.wallFadeLevel("north", false), 1.0f);
  renderer.advanceWallFades(p, false, -1.0, 7.0);
  EXPECT_EQ(renderer.wallFadeLevel("north", false), 0.0f);
}

}  // namespace
}  // namespace pelk
