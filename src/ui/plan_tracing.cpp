// The tracing image under the plan: moved with the mouse while unlocked, and the two clicks of
// its two-point scale.
#include "app/document_state.hpp"
#include "app/plan_view_state.hpp"
#include "app/tracing_state.hpp"
#include "interface/input_frame.hpp"
#include "ui/plan_editing.hpp"
#include "ui/plan_layers.hpp"

namespace pelk {
namespace {

constexpr ImU32 kCalibrationLine = IM_COL32(255, 200, 70, 255);

}  // namespace

bool tracingImageMouse(TracingState& tracing, const PlanViewState& plan, DocumentState& document,
                       ImDrawList* drawList, const PlanTransform& transform, PlanPoint cursor,
                       bool interactive) {
  TracingLayer& layer = tracing.tracingLayer;
  const bool inside = rectContains(
      cursor, layer.origin, layer.origin + glm::vec2(layer.width, tracingImageHeight(layer)));
  const bool clicked = interactive && inside && ImGui::IsMouseClicked(ImGuiMouseButton_Left);

  // Zero means no calibration, 1 waits for the first point, 2 for the second, and at 3 both are
  // set.
  if (tracing.tracingCalibration == 0) {
    if (!layer.locked && plan.tool == kToolSelect && clicked) {
      tracing.tracingDragging = true;
      // Keeps the grabbed spot of the image under the cursor, so its origin does not jump there.
      tracing.tracingGrabOffset = cursor - layer.origin;
    }
    // Read before the release clears the flag, so the frame of the release still counts as
    // dragging in the result.
    const bool dragging = tracing.tracingDragging;
    if (tracing.tracingDragging) {
      if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        layer.origin = cursor - tracing.tracingGrabOffset;
        workspaceChanged(document);  // the tracing is saved beside the project: no undo entry
      } else {
        tracing.tracingDragging = false;
      }
    }
    // An unlocked image claims the mouse merely by lying under it; a locked one does not.
    return dragging || (!layer.locked && inside);
  }

  if (ImGui::IsKeyPressed(kScancodeEscape, true)) {
    tracing.tracingCalibration = 0;
    return true;
  }
  // The else keeps one click from setting both points, since the first branch already moves the
  // state to 2.
  if (clicked && tracing.tracingCalibration == 1) {
    tracing.calibrationPoints[0] = cursor;
    tracing.tracingCalibration = 2;
  } else if (clicked && tracing.tracingCalibration == 2) {
    tracing.calibrationPoints[1] = cursor;
    tracing.tracingCalibration = 3;
  }
  // The line follows the cursor until the second click fixes its end.
  if (tracing.tracingCalibration >= 2) {
    const PlanPoint end = tracing.tracingCalibration == 2 ? cursor : tracing.calibrationPoints[1];
    drawList->AddLine(toImVec2(transform.planToScreen(tracing.calibrationPoints[0])),
                      toImVec2(transform.planToScreen(end)), kCalibrationLine, 3.0f);
  }
  // During calibration the mouse is claimed even outside the image, although only clicks inside
  // set points.
  return true;
}

}  // namespace pelk
