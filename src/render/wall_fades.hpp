#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "model/project.hpp"

namespace pelk {

// A decision must hold this long before a wall starts to move; the move then takes the
// transition duration, eased by smoothstep.
constexpr double kWallFadeCommitDelayS = 0.06;
constexpr double kWallFadeTransitionS = 0.3;

// Whether the wall hides, from a camera at yaw and pitch (radians, yaw from the reference point
// toward the camera), the reference point, the region just inside the wall, a visible emitter or
// a receiver.
bool wallFades(const Project& project, const Wall& wall, PlanPoint reference, float yaw,
               float pitch);

struct WallFadeState {
  float startLevel = 0.0f;
  float level = 0.0f;  // 0 solid .. 1 faded
  bool target = false;
  bool pendingTarget = false;
  double startTime = 0.0;   // s
  double changeTime = 0.0;  // s, when the pending target last changed
  int64_t generation = 0;
};

// Turns per-frame fade decisions into smooth levels over time.
struct WallFadeTracker {
  std::unordered_map<std::string, WallFadeState> walls;  // by wall identifier
  double lastTime = -1.0;                                // s
  int64_t generation = 0;

  // Advances every wall of the project to time t (s). A reset, or a time before the last one,
  // starts afresh: each wall then takes its current decision without animation.
  void update(const Project& project, bool enabled, PlanPoint reference, float yaw, float pitch,
              double t, bool reset);
  // The wall's level, 0 when the tracker does not hold it.
  float level(const std::string& wallId) const;
  void clear();
};

}  // namespace pelk
