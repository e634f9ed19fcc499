// The tracing image under the plan: moved with the mouse while unlocked, and the two clicks of
// its two-point scale.
#include "app/app.hpp"
#include "ui/plan_editing.hpp"
#include "ui/plan_layers.hpp"

namespace pelk {
namespace {

constexpr ImU32 kCalibrationLine = IM_COL32(255, 200, 70, 255);

}  // namespace

bool tracingImageMouse(App& app, ImDrawList* drawList, const PlanTransform& transform,
                       PlanPoint cursor, bool interactive) {
  TracingLayer& layer = app.tracing.tracingLayer;
  const bool inside = rectContains(
      cursor, layer.origin, layer.origin + glm::vec2(layer.width, tracingImageHeight(layer)));
  const bool clicked = interactive && inside && ImGui::IsMouseClicked(ImGuiMouseButton_Left);

  if (app.tracing.tracingCalibration == 0) {
    if (!layer.locked && app.plan.tool == kToolSelect && clicked) {
      app.tracing.tracingDragging = true;
      app.tracing.tracingGrabOffset = cursor - layer.origin;
    }
    const bool dragging = app.tracing.tracingDragging;
    if (app.tracing.tracingDragging) {
      if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        layer.origin = cursor - app.tracing.tracingGrabOffset;
        app.document.modified = true;  // workspace state: no undo entry
      } else {
        app.tracing.tracingDragging = false;
      }
    }
    return dragging || (!layer.locked && inside);
  }

  if (ImGui::IsKeyPressed(kScancodeEscape, true)) {
    app.tracing.tracingCalibration = 0;
    return true;
  }
  if (clicked && app.tracing.tracingCalibration == 1) {
    app.tracing.calibrationPoints[0] = cursor;
    app.tracing.tracingCalibration = 2;
  } else if (clicked && app.tracing.tracingCalibration == 2) {
    app.tracing.calibrationPoints[1] = cursor;
    app.tracing.tracingCalibration = 3;
  }
  if (app.tracing.tracingCalibration >= 2) {
    const PlanPoint end =
        app.tracing.tracingCalibration == 2 ? cursor : app.tracing.calibrationPoints[1];
    drawList->AddLine(toImVec2(transform.planToScreen(app.tracing.calibrationPoints[0])),
                      toImVec2(transform.planToScreen(end)), kCalibrationLine, 3.0f);
  }
  return true;
}

}  // namespace pelk
