/*
 * Turns pick and snap radii fixed in screen pixels into plan metres by dividing by the current
 * zoom, then leaves the search to the model's functions.
 */
#include "app/plan_picking.hpp"

#include "model/picking.hpp"

namespace pelk {
namespace {

constexpr float kWallPickRadiusPx = 12.0f;
constexpr float kSnapRadiusPx = 10.0f;

}  // namespace

// The project is not touched, so changes a drag has already made to it remain.
void abandonTools(PlanViewState& plan) {
  plan.tool = 0;
  plan.wallChainActive = false;
  plan.measureStarted = false;
  plan.canvasDrag = PlanDrag::none;
}

int32_t nearestWall(const PlanViewState& plan, const Project& project, PlanPoint p) {
  // At 48 px per m the 12 px radius reaches 0.25 m.
  return nearestWall(project, p, kWallPickRadiusPx / plan.planZoom);
}

PlanPoint snapPoint(const PlanViewState& plan, const SelectionState& selection,
                    const Project& project, const InputFrame& input, PlanPoint p, bool wallMode) {
  if (input.alt) return p;
  // Stays null unless a wall end is being dragged and the selected index still names a wall.
  const PlanPoint* draggedEnd = nullptr;
  if ((plan.canvasDrag == PlanDrag::wallEndA || plan.canvasDrag == PlanDrag::wallEndB) &&
      selection.selectedWall >= 0 &&
      static_cast<size_t>(selection.selectedWall) < project.walls.size()) {
    const Wall& wall = project.walls[selection.selectedWall];
    draggedEnd = plan.canvasDrag == PlanDrag::wallEndA ? &wall.a : &wall.b;
  }
  return snapPlanPoint(project, p, wallMode, kSnapRadiusPx / plan.planZoom, draggedEnd);
}

}  // namespace pelk
