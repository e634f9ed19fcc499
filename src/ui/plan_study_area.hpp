#pragma once
#include <functional>
#include <vector>

#include "model/elements.hpp"

struct ImDrawList;

namespace pelk {

struct GuidedFieldState;
struct PlanTransform;
struct Project;

// The guide's study area is being drawn or dragged: the plan's tools leave the mouse to it.
bool guidedAreaGesture(const GuidedFieldState& guidedField);

// The guide's study area on the plan while the guide is open: drawn with the mouse at `cursor`
// while `input`, with the transmitter, the object regions (the run's, or before a run those
// `preflight` plans; a refusal shows none) and which walls and objects they include. True when
// a newly drawn area was released.
bool planStudyArea(GuidedFieldState& guidedField, const Project& project,
                   const std::function<std::vector<HybridRegion>()>& preflight,
                   ImDrawList* drawList, const PlanTransform& transform, bool input,
                   PlanPoint cursor);

}  // namespace pelk
