/*
 * Supplies wall geometry to code that may or may not hold a precomputed ray index, so callers need
 * no branch of their own.
 */
#pragma once
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <cstddef>
#include <cstdint>

#include "model/project.hpp"
#include "radio/ray_index.hpp"

namespace pelk {

// A wall's length and unit normal, taken from the ray index when one is given.
inline float wallLength(const Wall& wall) { return glm::length(wall.b - wall.a); }
// The span turned a quarter turn to the left and divided by `length`, which must not be zero: (0,
// 0) to (4, 0) gives (0, 1).
inline glm::vec2 wallNormal(const Wall& wall, float length) {
  const glm::vec2 span = wall.b - wall.a;
  return {-span.y / length, span.x / length};
}
inline float wallLength(const Project& project, const RayModelIndex* index, int32_t i) {
  return index ? index->wallLengths[static_cast<std::size_t>(i)]
               : wallLength(project.walls[static_cast<std::size_t>(i)]);
}
inline glm::vec2 wallNormal(const Project& project, const RayModelIndex* index, int32_t i,
                            float length) {
  // With an index, `length` is not read.
  return index ? index->wallNormals[static_cast<std::size_t>(i)]
               : wallNormal(project.walls[static_cast<std::size_t>(i)], length);
}

}  // namespace pelk
