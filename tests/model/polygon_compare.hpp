#pragma once
#include <algorithm>
#include <vector>

namespace pelk {

// A closed polygon as a cycle that starts at its smallest vertex (x, then y), so that two
// outlines compare equal whatever vertex the clipper started from. The direction is kept.
template <typename Point>
std::vector<Point> canonicalCycle(std::vector<Point> polygon) {
  const auto less = [](const Point& a, const Point& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  };
  std::rotate(polygon.begin(), std::min_element(polygon.begin(), polygon.end(), less),
              polygon.end());
  return polygon;
}

}  // namespace pelk
