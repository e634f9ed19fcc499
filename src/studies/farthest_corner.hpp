#pragma once
#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>

namespace pelk {

// Distance from `c` to the farthest corner of the box [low, high]: per axis the larger offset.
inline double farthestCornerDistance(const glm::dvec3& low, const glm::dvec3& high,
                                     const glm::dvec3& c) {
  double sum = 0.0;
  for (int a = 0; a < 3; ++a) {
    const double d = std::max(std::fabs(low[a] - c[a]), std::fabs(high[a] - c[a]));
    sum += d * d;
  }
  return std::sqrt(sum);
}

}  // namespace pelk
