#pragma once
// Facts about triangle lists of scene vertices that hold for any closed solid.
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <map>
#include <span>
#include <vector>

#include "render/scene_vertex.hpp"

namespace pelk {

inline glm::vec3 positionOf(const SceneVertex& v) {
  return {v.position[0], v.position[1], v.position[2]};
}

// Every edge is run once in each direction: the surface has no holes and a consistent winding.
inline bool closedSurface(std::span<const SceneVertex> vertices) {
  std::map<std::array<float, 6>, int> balance;
  for (size_t t = 0; t + 2 < vertices.size(); t += 3) {
    for (int e = 0; e < 3; ++e) {
      const SceneVertex& a = vertices[t + e];
      const SceneVertex& b = vertices[t + (e + 1) % 3];
      const std::array<float, 6> forward{a.position[0], a.position[1], a.position[2],
                                         b.position[0], b.position[1], b.position[2]};
      const std::array<float, 6> backward{b.position[0], b.position[1], b.position[2],
                                          a.position[0], a.position[1], a.position[2]};
      ++balance[forward];
      --balance[backward];
    }
  }
  for (const auto& [edge, count] : balance)
    if (count != 0) return false;
  return true;
}

// The enclosed volume, positive when the triangles run counter-clockwise seen from outside.
inline double signedVolume(std::span<const SceneVertex> vertices) {
  double volume = 0.0;
  for (size_t t = 0; t + 2 < vertices.size(); t += 3) {
    const glm::dvec3 a = positionOf(vertices[t]);
    const glm::dvec3 b = positionOf(vertices[t + 1]);
    const glm::dvec3 c = positionOf(vertices[t + 2]);
    volume += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  return volume;
}

// The number of triangles whose stored unit normal disagrees with their winding.
inline int normalsAgainstWinding(std::span<const SceneVertex> vertices) {
  int wrong = 0;
  for (size_t t = 0; t + 2 < vertices.size(); t += 3) {
    const glm::vec3 a = positionOf(vertices[t]);
    const glm::vec3 winding =
        glm::cross(positionOf(vertices[t + 1]) - a, positionOf(vertices[t + 2]) - a);
    if (glm::length(winding) < 1e-9f) continue;
    for (int k = 0; k < 3; ++k) {
      const auto& n = vertices[t + k].normal;
      const glm::vec3 normal{n[0], n[1], n[2]};
      if (glm::dot(glm::normalize(winding), normal) < 0.999f ||
          std::abs(glm::length(normal) - 1.0f) > 1e-4f)
        ++wrong;
    }
  }
  return wrong;
}

struct MeshBox {
  glm::vec3 low{1e30f};
  glm::vec3 high{-1e30f};
};

inline MeshBox meshBox(std::span<const SceneVertex> vertices) {
  MeshBox box;
  for (const SceneVertex& v : vertices) {
    box.low = glm::min(box.low, positionOf(v));
    box.high = glm::max(box.high, positionOf(v));
  }
  return box;
}

// Vertex counts by stored alpha.
inline std::map<float, int> countByAlpha(std::span<const SceneVertex> vertices) {
  std::map<float, int> counts;
  for (const SceneVertex& v : vertices) ++counts[v.colour[3]];
  return counts;
}

}  // namespace pelk
