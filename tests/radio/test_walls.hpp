#pragma once
// A concrete wall for the wave tests.
#include <string>

#include "model/project.hpp"

namespace pelk::test {

inline Wall concreteWall(std::string id, PlanPoint a, PlanPoint b, float height = 2.7f,
                         float thickness = 0.2f) {
  Wall w;
  w.id = std::move(id);
  w.a = a;
  w.b = b;
  w.thickness = thickness;
  w.height = height;
  w.material = 2;
  return w;
}

}  // namespace pelk::test
