#pragma once
#include <imgui.h>

#include <optional>

#include "app/plan_transform.hpp"

namespace pelk {

struct App;
struct LabelLayer;

// Stand-ins for what the plan canvas calls of topics that have not arrived yet: the combined
// field and the local volume. Each does the least it honestly can (draws
// nothing, takes no mouse, holds nothing) and is replaced by the real call when its topic lands.

// The combined field of the local volume as the canvas reads it: no slice is held and the
// "Combined field" switch is off.
struct PlanCombinedField {
  CombinedFieldView view;
  PlanRect sliceExtent;  // the held slice's extent in its plane
};
PlanCombinedField planCombinedFieldStandIn(const App& app);
// In place of the "Combined field" switch's flags, the "Field controls" window and
// `drawPlanCombinedField`: nothing to switch or draw.
void setCombinedFieldActiveStandIn(App& app, bool active);
void openFieldControlsStandIn(App& app);
void drawPlanCombinedFieldStandIn(App& app, ImDrawList* drawList, const PlanTransform& transform);
// Stand-ins for what the plan canvas calls of topics that have not arrived yet: the local
// volume and the overlays. Each does the least it honestly can (draws nothing, takes no mouse,
// holds nothing) and is replaced by the real call when its topic lands.

// The horizontal extent of the built live local field while the finite-wall experiment runs:
// none until that experiment arrives.
std::optional<PlanRect> liveLocalGridExtentStandIn(const App& app);

}  // namespace pelk
