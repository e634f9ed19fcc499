#pragma once
#include <cstdint>

#include "app/plan_view_state.hpp"
#include "app/selection_state.hpp"
#include "interface/input_frame.hpp"
#include "model/project.hpp"

namespace pelk {

// Picking and snapping at the current plan zoom (src/app/plan_picking.cpp).
int32_t nearestWall(const PlanViewState& plan, const Project& project, PlanPoint p);
// Alt held: the point as it is. While a wall end is dragged, that end snaps to nothing of its own.
PlanPoint snapPoint(const PlanViewState& plan, const SelectionState& selection,
                    const Project& project, const InputFrame& input, PlanPoint p, bool wallMode);

}  // namespace pelk
