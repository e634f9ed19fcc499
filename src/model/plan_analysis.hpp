#pragma once
#include <cstdint>
#include <vector>

#include "model/project.hpp"

namespace pelk {

// The patch that fills the corner where two or more wall ends meet.
struct PlanJunction {
  std::vector<PlanPoint> polygon;  // convex, counter-clockwise, at least three vertices
  float minHeight = 10.0f;         // lowest wall at the node
};

// An enclosed floor region: the inner boundary of the wall mass around it, less the wall islands
// standing inside it.
struct PlanRoom {
  std::vector<PlanPoint> outline;
  std::vector<std::vector<PlanPoint>> holes;
  double area = 0.0;  // m2, holes subtracted
  PlanPoint label{0.0f, 0.0f};  // pole of inaccessibility

  // Inside the outline and outside every hole, by the even-odd rule.
  bool contains(PlanPoint p) const;
};

struct PlanGeometry {
  std::vector<PlanJunction> junctions;  // in node order
  std::vector<PlanRoom> rooms;          // by label x, then label y

  // Index of the first room containing p, -1 for none.
  int32_t roomAt(PlanPoint p) const;

  // The room the wall borders: -1 for none, -2 when it borders two different rooms.
  int32_t wallRoom(const Wall& wall) const;
};

// Validates the project (its error passes) and derives the junction patches and rooms from the
// walls; doors, windows and everything else play no part.
PlanGeometry analyzePlan(const Project& project);

// FNV-1a over the bit patterns of each wall's end points, thickness and height, in wall order:
// the only inputs of `analyzePlan` besides validity.
uint64_t wallGeometryHash(const Project& project);

// A plan analysis kept for one project. `valid` marks that `geometry` was ever computed, since a
// real project may hash to any value, 0 included.
struct PlanGeometryCache {
  PlanGeometry geometry;
  uint64_t wallHash = 0;
  bool valid = false;
};

// Re-analyses only when the wall geometry hash differs from the cached one (or nothing was
// computed yet). When the analysis throws, the cache stays as it was and the error passes.
const PlanGeometry& refreshPlanGeometry(PlanGeometryCache& cache, const Project& project);

}  // namespace pelk
