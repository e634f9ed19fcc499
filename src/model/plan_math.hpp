#pragma once
#include "model/elements.hpp"

namespace pelk {

// Position (clamped to 0..1) of p's projection along the segment a-b, in single precision.
float segmentParameter(PlanPoint p, PlanPoint a, PlanPoint b);

// Distance from p to the segment a-b; a degenerate segment gives the distance to a.
float distanceToSegment(PlanPoint p, PlanPoint a, PlanPoint b);

// x is finite and lo <= x <= hi.
bool finiteInRange(float x, float lo, float hi);

}  // namespace pelk
