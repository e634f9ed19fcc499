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
  TracingLayer& layer = app.tracingLayer;
  const bool inside = rectContains(
      cursor, layer.origin, layer.origin + glm::vec2(layer.width, tracingImageHeight(layer)));
  const bool clicked = interactive && inside && ImGui::IsMouseClicked(ImGuiMouseButton_Left);

  if (app.tracingCalibration == 0) {
    if (!layer.locked && app.tool == kToolSelect && clicked) {
      app.tracingDragging = true;
      app.tracingGrabOffset = cursor - layer.origin;
    }
    const bool dragging = app.tracingDragging;
    if (app.tracingDragging) {
      if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        layer.origin = cursor - app.tracingGrabOffset;
        app.modified = true;  // workspace state: no undo entry
      } else {
        app.tracingDragging = false;
      }
    }
    return dragging || (!layer.locked && inside);
  }

  if (ImGui::IsKeyPressed(kScancodeEscape, true)) {
    app.tracingCalibration = 0;
    return true;
  }
  if (clicked && app.tracingCalibration == 1) {
    app.calibrationPoints[0] = cursor;
    app.tracingCalibration = 2;
  } else if (clicked && app.tracingCalibration == 2) {
    app.calibrationPoints[1] = cursor;
    app.tracingCalibration = 3;
  }
  if (app.tracingCalibration >= 2) {
    const PlanPoint end = app.tracingCalibration == 2 ? cursor : app.calibrationPoints[1];
    drawList->AddLine(toImVec2(transform.planToScreen(app.calibrationPoints[0])),
                      toImVec2(transform.planToScreen(end)), kCalibrationLine, 3.0f);
  }
  return true;
}

}  // namespace pelk
