/*
 * Decides which walls stand in the way of what the camera should see, and turns these yes-or-no
 * decisions into levels that move smoothly. The renderer picks one of two trackers by clock, and
 * update compares each wall's new decision with its stored state. A flip must outlast the commit
 * delay before the level starts to move.
 */
#include "render/wall_fades.hpp"

#include <algorithm>
#include <cmath>

#include "model/picking.hpp"
#include "render/renderer.hpp"

namespace pelk {
namespace {

constexpr float kViewBaseHeightM = 0.4f;
constexpr float kInsideBaseHeightM = 0.05f;
constexpr float kInsideFraction = 0.15f;

float eased(float startLevel, bool target, float h) {
  // For h from 0 to 1; at 0.25 the eased share is 0.15625, so a wall going from level 1 to 0
  // stands at 0.84375.
  const float e = h * h * (3.0f - 2.0f * h);
  return std::lerp(startLevel, target ? 1.0f : 0.0f, e);
}

float transitionFraction(double t, double startTime) {
  return float(std::clamp((t - startTime) / kWallFadeTransitionS, 0.0, 1.0));
}

}  // namespace

bool wallFades(const Project& project, const Wall& wall, PlanPoint reference, float yaw,
               float pitch) {
  if (blocksSightLine(wall, reference, yaw, pitch, kViewBaseHeightM)) return true;
  const PlanPoint middle = (wall.a + wall.b) * 0.5f;
  // For a wall middle at (0, 0) and a reference at (4, 0) this is (0.6, 0).
  const PlanPoint inside = middle + kInsideFraction * (reference - middle);
  if (blocksSightLine(wall, inside, yaw, pitch, kInsideBaseHeightM)) return true;
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    const Source& emitter = project.emitter(i);
    if (emitter.visible && blocksSightLine(wall, emitter.pos, yaw, pitch, emitter.height))
      return true;
  }
  for (int32_t i = 0; i < project.receiverCount(); ++i) {
    const Receiver& receiver = project.receiver(i);
    const PlanPoint p{receiver.position.x, receiver.position.y};
    if (blocksSightLine(wall, p, yaw, pitch, receiver.position.z)) return true;
  }
  return false;
}

void WallFadeTracker::update(const Project& project, bool enabled, PlanPoint reference, float yaw,
                             float pitch, double t, bool reset) {
  if (reset || t < lastTime) {
    walls.clear();
    generation = 0;
  }
  ++generation;
  lastTime = t;
  for (const Wall& wall : project.walls) {
    const bool decision = enabled && wallFades(project, wall, reference, yaw, pitch);
    auto [found, inserted] = walls.try_emplace(wall.id);
    WallFadeState& s = found->second;
    // A new wall starts settled at its decision, so it does not animate when first seen.
    if (inserted) {
      s.startTime = s.changeTime = t;
      s.target = s.pendingTarget = decision;
      s.startLevel = s.level = decision ? 1.0f : 0.0f;
    }
    s.generation = generation;
    // Each flip restarts the delay; flipping back before the commit makes the pending target equal
    // the target again, and the level is not disturbed.
    if (decision != s.pendingTarget) {
      s.pendingTarget = decision;
      s.changeTime = t;
    }
    if (s.pendingTarget != s.target && t - s.changeTime >= kWallFadeCommitDelayS) {
      // The new transition starts from wherever the old one had got to at the commit.
      const double commit = s.changeTime + kWallFadeCommitDelayS;
      // Needs the old target and start time, so it runs before both are replaced. Dating the start
      // at the commit keeps the motion from depending on frame times: a flip at 1.00 s, committed
      // in a frame at 1.10 s, starts from 1.06 s.
      s.startLevel = eased(s.startLevel, s.target, transitionFraction(commit, s.startTime));
      s.target = s.pendingTarget;
      s.startTime = commit;
    }
    s.level = eased(s.startLevel, s.target, transitionFraction(t, s.startTime));
  }
  // Walls not stamped in this update are no longer in the project.
  std::erase_if(walls, [&](const auto& entry) { return entry.second.generation != generation; });
}

float WallFadeTracker::level(const std::string& wallId) const {
  const auto found = walls.find(wallId);
  return found == walls.end() ? 0.0f : found->second.level;
}

void WallFadeTracker::clear() {
  walls.clear();
  lastTime = -1.0;
  generation = 0;
}

float Renderer::wallFadeLevel(const std::string& wallId, bool timeline) const {
  return (timeline ? timelineFades : liveFades).level(wallId);
}

const WallFadeTracker& Renderer::advanceWallFades(const Project& project, bool fadeAllowed,
                                                  double timelineTime, double steadySeconds) {
  const bool timeline = timelineTime >= 0.0;
  // Each clock has its own tracker, since changing clocks within one could look like time running
  // backwards and clear its levels.
  WallFadeTracker& tracker = timeline ? timelineFades : liveFades;
  const PlanPoint centre{(coverageBounds[0] + coverageBounds[2]) / 2.0f,
                         (coverageBounds[1] + coverageBounds[3]) / 2.0f};
  tracker.update(project, fadeAllowed, centre, camera.yaw, camera.pitch,
                 timeline ? timelineTime : steadySeconds, timeline && timelineTime == 0.0);
  return tracker;
}

}  // namespace pelk
