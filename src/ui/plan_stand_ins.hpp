#pragma once
#include <imgui.h>

#include <optional>

#include "app/plan_transform.hpp"

namespace pelk {

struct App;
struct LabelLayer;

// Stand-ins for what the plan canvas calls of topics that have not arrived yet: the local
// volume and the overlays. Each does the least it honestly can (draws nothing, takes no mouse,
// holds nothing) and is replaced by the real call when its topic lands.

// The horizontal extent of the built live local field while the finite-wall experiment runs:
// none until that experiment arrives.
std::optional<PlanRect> liveLocalGridExtentStandIn(const App& app);

// The overlays, in the canvas's call order; each draws nothing and takes no mouse.
// The guided field's study area being drawn or dragged: never, there is no guided field.
bool guidedAreaGestureStandIn(const App& app);
void planStudyAreaStandIn(App& app, ImDrawList* drawList, const PlanTransform& transform,
                          bool interactive, PlanPoint cursor);

}  // namespace pelk
