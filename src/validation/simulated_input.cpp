/*
 * Turns scripted clicks, keys and focus into entries of the App's input record, and turns plan or
 * scene points into the screen pixels to aim at. A mouse position reaches the record in two ways:
 * pressMouseAt stores it in simulatedCursor and endInputStep sends it, while the plan and screen
 * point helpers send it at once. Since endInputStep sends simulatedCursor in any case, the order
 * of calls within a step decides the final position.
 */
#include "model/elements.hpp"
#include "validation/simulated_input.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include "app/app.hpp"
#include "app/scene_view_state.hpp"
#include "interface/input_frame.hpp"
#include "render/renderer.hpp"
#include "ui/scene_picking.hpp"
#include "ui/widgets/item_record.hpp"
#include "validation/failure_capture.hpp"

namespace pelk {

glm::vec2 simulatedCursor{1.0f, 1.0f};

void beginInputStep(App& app) {
  app.input.focusLost = false;
  // The guard lets a step run before an ImGui context exists, as GetIO needs one.
  if (ImGui::GetCurrentContext()) ImGui::GetIO().AddFocusEvent(true);
}

void endInputStep(App& app) { moveMouse(app.input, simulatedCursor); }

void pressMouseAt(App& app, glm::vec2 screen) {
  simulatedCursor = screen;
  setMouseButton(app.input, MouseButton::left, true);
}

void releaseMouse(App& app) { setMouseButton(app.input, MouseButton::left, false); }

void clickPlanPoint(App& app, PlanPoint p, bool down) {
  moveMouse(app.input, planToScreen(app, p));
  setMouseButton(app.input, MouseButton::left, down);
}

void pressPlanPoint(App& app, PlanPoint p) { clickPlanPoint(app, p, true); }

void pressScreenPoint(App& app, glm::vec2 screen) {
  moveMouse(app.input, screen);
  setMouseButton(app.input, MouseButton::left, true);
}

void sendCtrlKey(App& app, int32_t scancode, bool down) {
  app.input.ctrl = down;
  setKey(app.input, scancode, down);
}

glm::vec2 recordedControlCentre(App& app, int32_t frame, std::string_view key) {
  const RecordedItem* item = findRecordedItem(recordedItems(), key);
  dumpUiFailure(app, frame, item != nullptr, fmt::format("Control \"{}\" was not drawn", key));
  return {(item->min.x + item->max.x) * 0.5f, (item->min.y + item->max.y) * 0.5f};
}

glm::vec2 planToScreen(App& app, PlanPoint p) {
  // With the canvas corner at (100, 40), a pan of (10, 20) and a zoom of 40 pixels per metre, the
  // plan point (2, 3) lands at (190, 180).
  return app.plan.planCanvasPos + app.plan.planPan + app.plan.planZoom * glm::vec2(p.x, p.y);
}

glm::vec2 worldToScreen(App& app, PlanPoint p, float height) {
  // The projection the 3D viewport draws its overlays with.
  const ImVec2 screen =
      pelk::worldToScreen(app.renderer.viewProjection, p, height,
                          ImVec2(app.sceneView.sceneViewportMin.x, app.sceneView.sceneViewportMin.y),
                          ImVec2(app.sceneView.sceneViewportSize.x, app.sceneView.sceneViewportSize.y));
  return {screen.x, screen.y};
}

}  // namespace pelk
