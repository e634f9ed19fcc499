#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/elements.hpp"

namespace pelk {

// Points of a leg are (plan x, plan y, height) in m.

// Where a leg from -> to crosses the centre line of a wall a-b of the given height.
struct WallCrossing {
  float t = 0.0f;  // along the leg, strictly inside (1e-5, 0.99999)
  float u = 0.0f;  // along the wall, 0..1
  float height = 0.0f;
  float cross = 0.0f;  // plan cross product of the leg and wall vectors
  bool found = false;
};
WallCrossing wallCrossing(glm::vec2 wallA, glm::vec2 wallB, float wallHeight, const glm::vec3& from,
                          const glm::vec3& to);

// The walls of a plan in groups of eight neighbours, each quantity of wallCrossing worked out once,
// so that a leg is tested against eight walls at a time with the very operations of wallCrossing,
// after passing over every group whose walls all lie outside its box. Lanes past the last wall
// meet nothing.
constexpr std::size_t kWallLanes = 8;
struct WallLaneGroup {
  std::array<int32_t, kWallLanes> wall;                    // -1 past the last wall
  std::array<float, kWallLanes> ax, ay;                    // a
  std::array<float, kWallLanes> wx, wy;                    // b - a
  std::array<float, kWallLanes> lowX, highX, lowY, highY;  // the box, with its margin
  std::array<float, kWallLanes> height;
};
struct WallLanes {
  std::vector<WallLaneGroup> groups;
  // The boxes of each group's lanes together (NaN where one is not a number), and past the last
  // group, to a multiple of eight, boxes that no leg meets.
  std::vector<float> lowX, highX, lowY, highY;
};
WallLanes wallLanes(const std::vector<Wall>& walls);

// A wall that a leg crosses, as wallCrossing finds it.
struct LegCrossing {
  float t;
  float u;
  float height;
  float cross;
  int32_t wall;
};
// The walls the leg crosses, group by group (not in wall order); `out` has room for a crossing per
// lane. Returns how many.
std::size_t legCrossings(const WallLanes& walls, const glm::vec3& from, const glm::vec3& to,
                         LegCrossing* out);

}  // namespace pelk
