#pragma once
#include <array>

#include "model/elements.hpp"

namespace pelk {

// Between the object's unrotated frame and the plan, turning by `yaw` about the footprint centre.
// An object with yaw exactly 0 returns the point unchanged, so unrotated objects stay exact.
PlanPoint toWorld(const FurnitureObject& object, PlanPoint p);
PlanPoint toLocal(const FurnitureObject& object, PlanPoint p);

// The corners of the turned footprint, starting from `pos` and running through +x first.
std::array<PlanPoint, 4> footprint(const FurnitureObject& object);
// The midpoints of the turned footprint's left, right, top and bottom edges (top: the edge at
// the smaller plan y), where the plan's resize handles sit.
std::array<PlanPoint, 4> resizeHandles(const FurnitureObject& object);

struct FootprintBounds {
  float minX = 0.0f;
  float minY = 0.0f;
  float maxX = 0.0f;
  float maxY = 0.0f;
};

// The axis-aligned box around the turned footprint.
FootprintBounds bounds(const FurnitureObject& object);

}  // namespace pelk
