// The 3D radio map's study area on the plan: its focus rectangle, the inspection probe's marker,
// and the drag that draws a new area.
#include "ui/plan_radio_map_area.hpp"

#include <glm/common.hpp>
#include <imgui.h>

#include <algorithm>
#include <stdexcept>

#include "app/document_state.hpp"
#include "interface/input_frame.hpp"
#include "radio/radio_map_settings.hpp"

namespace pelk {
namespace {

constexpr ImU32 kFocusRegion = IM_COL32(91, 220, 213, 220);
constexpr ImU32 kDraggedArea = IM_COL32(91, 220, 213, 255);
constexpr ImU32 kProbeMarker = IM_COL32(255, 215, 90, 255);
constexpr float kOutlinePx = 2.0f;
constexpr float kProbeRadiusPx = 6.0f;
constexpr int kProbeSegments = 24;
constexpr float kSmallestAreaM = 0.05f;

ImVec2 im(glm::vec2 v) { return ImVec2(v.x, v.y); }

void outline(ImDrawList* drawList, const PlanTransform& transform, PlanPoint a, PlanPoint b,
             ImU32 colour) {
  const glm::vec2 p = transform.planToScreen(a);
  const glm::vec2 q = transform.planToScreen(b);
  drawList->AddRect(im(glm::min(p, q)), im(glm::max(p, q)), colour, 0.0f, 0, kOutlinePx);
}

// The released rectangle, ordered and cut to the map's plan box; the focus region when it is
// still at least 5 cm each way. True when it was.
bool applyDrawnArea(RadioMapSettings& s, const Project& project, PlanPoint a, PlanPoint b) {
  if (!s.isValid()) throw std::invalid_argument("Invalid saved radio map settings");
  const RadioMapGrid box = radioMapBounds(project, s.quality, false);
  const glm::vec2 low = glm::max(glm::min(a, b), glm::vec2(box.lowX, box.lowY));
  const glm::vec2 high = glm::min(glm::max(a, b), glm::vec2(box.highX, box.highY));
  if (high.x - low.x < kSmallestAreaM || high.y - low.y < kSmallestAreaM) return false;
  s.focusLow = low;
  s.focusHigh = high;
  s.focusRegion = true;
  s.adaptive = true;
  return true;
}

}  // namespace

bool planRadioMapArea(ViewSettings& viewSettings, RadioMapViewState& radioMap,
                      DocumentState& document, ImDrawList* drawList, const PlanTransform& transform,
                      PlanPoint cursor, bool interactive) {
  if (!viewSettings.radioMap) {
    radioMap.radioAreaDrawing = radioMap.radioAreaDragging = false;
    return false;
  }
  RadioMapSettings& s = viewSettings.radioMapSettings;
  if (s.focusRegion) outline(drawList, transform, s.focusLow, s.focusHigh, kFocusRegion);
  if (radioMap.radioProbe.enabled && radioMap.radioProbe.placed) {
    drawList->AddCircle(im(transform.planToScreen({radioMap.radioProbe.x, radioMap.radioProbe.y})),
                        kProbeRadiusPx, kProbeMarker, kProbeSegments, kOutlinePx);
  }
  if (!radioMap.radioAreaDrawing) return false;
  if (ImGui::IsKeyPressed(kScancodeEscape, true)) {
    radioMap.radioAreaDrawing = radioMap.radioAreaDragging = false;
    return true;
  }
  if (interactive && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    radioMap.radioAreaStart = cursor;
    radioMap.radioAreaDragging = true;
  }
  if (!radioMap.radioAreaDragging) return false;
  outline(drawList, transform, radioMap.radioAreaStart, cursor, kDraggedArea);
  if (!ImGui::IsMouseReleased(ImGuiMouseButton_Left)) return true;
  // A refusal leaves the drawing on, so the next release tries again.
  workspaceChanged(document, applyDrawnArea(s, document.project, radioMap.radioAreaStart, cursor));
  radioMap.radioAreaDrawing = radioMap.radioAreaDragging = false;
  return true;
}

}  // namespace pelk
