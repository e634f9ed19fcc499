/*
 * Answers which room holds a point or borders a wall, and decides when the plan must be analysed
 * again. Wall queries probe points through roomAt, which asks each room in turn; the cache
 * compares a hash of the walls before it calls the analysis.
 */
#include "model/plan_analysis.hpp"

#include <glm/geometric.hpp>

#include <bit>

#include "model/fnv_hash.hpp"

namespace pelk {
namespace {

constexpr float kMinProbedWallLengthM = 0.001f;
constexpr float kProbeClearanceM = 0.025f;  // beyond the wall face

bool insideEvenOdd(const std::vector<PlanPoint>& polygon, PlanPoint p) {
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const PlanPoint vi = polygon[i];
    const PlanPoint vj = polygon[j];
    // The half-open test on y counts a shared vertex once and skips horizontal edges, so the
    // division never sees equal y values.
    if ((p.y < vi.y) != (p.y < vj.y) &&
        p.x < vi.x + (vj.x - vi.x) * (p.y - vi.y) / (vj.y - vi.y))
      inside = !inside;
  }
  return inside;
}

}  // namespace

bool PlanRoom::contains(PlanPoint p) const {
  if (outline.size() < 3 || !insideEvenOdd(outline, p)) return false;
  for (const auto& hole : holes)
    if (!hole.empty() && insideEvenOdd(hole, p)) return false;
  return true;
}

int32_t PlanGeometry::roomAt(PlanPoint p) const {
  for (size_t i = 0; i < rooms.size(); ++i)
    if (rooms[i].contains(p)) return static_cast<int32_t>(i);
  return -1;
}

int32_t PlanGeometry::wallRoom(const Wall& wall) const {
  const float length = glm::length(wall.b - wall.a);
  if (length < kMinProbedWallLengthM) return -1;
  const PlanPoint u = (wall.b - wall.a) / length;
  const PlanPoint n{-u.y, u.x};
  const float offset = wall.thickness / 2.0f + kProbeClearanceM;
  int32_t result = -1;
  // Six probes, three along each face, so that a wall passing several rooms is noticed. A 0.2 m
  // thick wall is probed 0.125 m from its centre line.
  for (float t : {0.2f, 0.5f, 0.8f}) {
    for (float side : {-1.0f, 1.0f}) {
      const int32_t room = roomAt(wall.a + t * (wall.b - wall.a) + side * offset * n);
      // Probes outside every room are ignored, so an outer wall yields the room on its inner side.
      if (room < 0) continue;
      if (result == -1) result = room;
      else if (result != room) return -2;
    }
  }
  return result;
}

uint64_t wallGeometryHash(const Project& project) {
  uint64_t hash = kFnvOffsetBasis;
  for (const Wall& wall : project.walls) {
    for (float value : {wall.a.x, wall.a.y, wall.b.x, wall.b.y, wall.thickness, wall.height})
      hash = fnv1aStep(hash, std::bit_cast<uint32_t>(value));
  }
  return hash;
}

const PlanGeometry& refreshPlanGeometry(PlanGeometryCache& cache, const Project& project) {
  const uint64_t hash = wallGeometryHash(project);
  if (cache.valid && cache.wallHash == hash) return cache.geometry;
  cache.geometry = analyzePlan(project);
  cache.wallHash = hash;
  cache.valid = true;
  // The reference points into the cache; a later refresh may replace what it shows.
  return cache.geometry;
}

}  // namespace pelk
