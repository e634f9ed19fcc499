/*
 * Decides whether a point at a given height lies in free space where the ray model applies.
 * Project::isAccessiblePoint rejects non-finite input, then runs three independent tests in turn:
 * walls with their open openings, furniture boxes, and the zones around emitters. The first hit
 * makes the point inaccessible, and nothing in the project is changed.
 */
#include <glm/geometric.hpp>

#include <cmath>

#include "model/furniture_geometry.hpp"
#include "model/plan_math.hpp"
#include "model/project.hpp"
#include "model/antenna_pattern.hpp"

namespace pelk {
namespace {

// Clearance kept from a wall face and from the jambs of an opening, m.
constexpr float kWallClearanceM = 0.015f;

bool openingLetsThrough(const Project& project, const Wall& wall, PlanPoint p, float z) {
  const float t = segmentParameter(p, wall.a, wall.b);
  const float length = glm::length(wall.b - wall.a);
  for (const Opening& opening : project.openings) {
    if (opening.wall != wall.id || !opening.open) continue;
    if (z < opening.bottom || z > opening.bottom + opening.height) continue;
    // Both t and the centre are fractions of the wall, so the length turns their difference into
    // metres. A 0.9 m opening lets through points less than 0.435 m from its centre.
    if (std::fabs(t - opening.center) * length < opening.width * 0.5f - kWallClearanceM)
      return true;
  }
  return false;
}

bool insideWall(const Project& project, PlanPoint p, float z) {
  for (const Wall& wall : project.walls) {
    // A point level with the wall top or higher passes over the wall.
    if (!(z < wall.height)) continue;
    // A 0.18 m wall blocks points up to 0.105 m from its centre line.
    if (distanceToSegment(p, wall.a, wall.b) > wall.thickness * 0.5f + kWallClearanceM) continue;
    // An opening clears its own wall only; the loop goes on because another wall may still cover
    // the point, as at a corner.
    if (!openingLetsThrough(project, wall, p, z)) return true;
  }
  return false;
}

bool insideFurniture(const Project& project, PlanPoint p, float z) {
  for (const FurnitureObject& object : project.furniture) {
    if (z < object.elevation || z > object.elevation + object.height) continue;
    // The bounds below describe the unrotated footprint, so the point is brought into the object's
    // local frame first. Points on a face count as inside.
    const PlanPoint q = toLocal(object, p);
    if (object.pos.x <= q.x && q.x <= object.pos.x + object.size.x && object.pos.y <= q.y &&
        q.y <= object.pos.y + object.size.y)
      return true;
  }
  return false;
}

// Inside a pattern's minimum distance the pattern gives no field, and inside a local region the
// region's own model replaces the ray model.
bool insideEmitterZone(const Project& project, PlanPoint p, float z) {
  const glm::dvec3 point{p.x, p.y, z};
  for (int32_t i : transmittingEmitters(project, true)) {
    const Source& source = project.emitter(i);
    const glm::dvec3 centre{source.pos.x, source.pos.y, source.height};
    if (source.radiationPattern &&
        glm::length(point - centre) < source.radiationPattern->minimumDistance)
      return true;
    if (source.localRegion) {
      const HybridRegion& region = *source.localRegion;
      bool inside = true;
      for (int k = 0; k < 3; ++k)
        inside = inside && region.low[k] <= point[k] && point[k] <= region.high[k];
      if (inside) return true;
    }
  }
  return false;
}

}  // namespace

bool Project::isAccessiblePoint(PlanPoint p, float z) const {
  // Must come first: a NaN height fails z < wall.height and would pass every wall.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(z)) return false;
  return !insideWall(*this, p, z) && !insideFurniture(*this, p, z) &&
         !insideEmitterZone(*this, p, z);
}

}  // namespace pelk
