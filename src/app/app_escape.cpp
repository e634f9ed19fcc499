/*
 * Rolls back the gesture in progress by moving a saved project over the live one: a selection drag
 * restores its own start copy, a furniture drag the copy taken before the pending edit.
 */
#include "app/app_escape.hpp"

#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/plan_view_state.hpp"
#include "app/selection_state.hpp"

namespace pelk {

void cancelInteraction(PlanViewState& plan, DocumentState& document, SelectionState& selection,
                       SceneSelectorState& selector, CoverageState& coverage) {
  plan.armedObjectKind = -1;
  if (plan.selectionDrag.dragging && plan.selectionDrag.start) {
    document.project = std::move(*plan.selectionDrag.start);
    discardEdit(document);
    document.editChanged = false;
    coverage.fieldDirty = true;
  }
  plan.selectionDrag.dragging = false;
  plan.selectionDrag.marquee = false;
  plan.selectionDrag.start.reset();
  // Tested before the furniture branch below sets canvasDrag to none; in the other order, ending a
  // furniture drag would also clear the selection.
  if (plan.canvasDrag == PlanDrag::none) clearSelection(selection, selector);
  // Emitters, receivers, wall ends and openings stay where the drag left them.
  if (isFurnitureDrag(plan.canvasDrag)) {
    if (document.editPending) document.project = std::move(document.editBefore);
    discardEdit(document);
    document.editChanged = false;
    coverage.fieldDirty = true;
    plan.canvasDrag = PlanDrag::none;
  }
  plan.wallChainActive = false;
  plan.measureStarted = false;
  plan.tool = 0;
}

}  // namespace pelk
