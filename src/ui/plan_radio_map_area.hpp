#pragma once
#include "app/plan_transform.hpp"
#include "app/radio_map_view_state.hpp"
#include "app/view_settings.hpp"
#include "model/project.hpp"

struct ImDrawList;

namespace pelk {

struct DocumentState;

// The radio map's focus rectangle and probe marker on the plan, and the drag of "Draw area in
// 2D"; true when it took the mouse in this frame.
bool planRadioMapArea(ViewSettings& viewSettings, RadioMapViewState& radioMap,
                      DocumentState& document, ImDrawList* drawList, const PlanTransform& transform,
                      PlanPoint cursor, bool interactive);

}  // namespace pelk
