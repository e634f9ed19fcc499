/*
 * Works out where a furniture box lies on the plan once it is turned. The box is stored unrotated
 * as `pos` and `size`; `footprint` and `resizeHandles` pick points in that frame and send them
 * through `toWorld`, and `bounds` is built on `footprint`.
 */
#include "model/furniture_geometry.hpp"

#include "model/physical_constants.hpp"
#include <algorithm>
#include <cmath>

namespace pelk {
namespace {


// Rotates the offset from the box centre, so the centre itself stays fixed. With the centre at (1,
// 1), a quarter turn takes (2, 1) to (1, 2): +x turns towards +y.
PlanPoint turned(const FurnitureObject& object, PlanPoint p, float radians) {
  const PlanPoint c = object.pos + object.size / 2.0f;
  const float cosT = std::cos(radians);
  const float sinT = std::sin(radians);
  return {c.x + cosT * (p.x - c.x) - sinT * (p.y - c.y),
          c.y + sinT * (p.x - c.x) + cosT * (p.y - c.y)};
}

}  // namespace

PlanPoint toWorld(const FurnitureObject& object, PlanPoint p) {
  if (object.yaw == 0.0f) return p;
  return turned(object, p, object.yaw * kDegreesToRadiansF);
}

PlanPoint toLocal(const FurnitureObject& object, PlanPoint p) {
  if (object.yaw == 0.0f) return p;
  return turned(object, p, -(object.yaw * kDegreesToRadiansF));
}

std::array<PlanPoint, 4> footprint(const FurnitureObject& object) {
  const PlanPoint p = object.pos;
  const PlanPoint s = object.size;
  return {toWorld(object, p), toWorld(object, {p.x + s.x, p.y}),
          toWorld(object, {p.x + s.x, p.y + s.y}), toWorld(object, {p.x, p.y + s.y})};
}

std::array<PlanPoint, 4> resizeHandles(const FurnitureObject& object) {
  const PlanPoint p = object.pos;
  const PlanPoint s = object.size;
  return {toWorld(object, {p.x, p.y + s.y / 2.0f}), toWorld(object, {p.x + s.x, p.y + s.y / 2.0f}),
          toWorld(object, {p.x + s.x / 2.0f, p.y}), toWorld(object, {p.x + s.x / 2.0f, p.y + s.y})};
}

FootprintBounds bounds(const FurnitureObject& object) {
  const std::array<PlanPoint, 4> corners = footprint(object);
  // Starts from a real corner, because the zero defaults would stretch the box to the plan origin.
  FootprintBounds box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const PlanPoint& c : corners) {
    box.minX = std::min(box.minX, c.x);
    box.minY = std::min(box.minY, c.y);
    box.maxX = std::max(box.maxX, c.x);
    box.maxY = std::max(box.maxY, c.y);
  }
  return box;
}

}  // namespace pelk
