/*
 * Measures points against segments and checks ranges; the distance uses the clamped projection, so
 * it never refers to a point beyond an end.
 */
#include "model/plan_math.hpp"

#include <algorithm>
#include <cmath>

namespace pelk {

float segmentParameter(PlanPoint p, PlanPoint a, PlanPoint b) {
  const PlanPoint ab = b - a;
  const PlanPoint ap = p - a;
  // The floor avoids 0 / 0 when a equals b.
  const float t = (ap.x * ab.x + ap.y * ab.y) / std::max(1e-9f, ab.x * ab.x + ab.y * ab.y);
  return std::clamp(t, 0.0f, 1.0f);
}

float distanceToSegment(PlanPoint p, PlanPoint a, PlanPoint b) {
  const float t = segmentParameter(p, a, b);
  const PlanPoint d = p - (a + t * (b - a));
  return std::sqrt(d.x * d.x + d.y * d.y);
}

bool finiteInRange(float x, float lo, float hi) {
  return std::isfinite(x) && lo <= x && x <= hi;
}

}  // namespace pelk
