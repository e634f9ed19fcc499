// The guided field's study area on the plan: the square drawn with the mouse while the guide's
// drawing mode is on, the transmitter, the planned object regions and which walls and objects
// they include.
#include <glm/common.hpp>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "ui/plan_study_area.hpp"

#include "app/guided_field_state.hpp"
#include "app/plan_transform.hpp"
#include "i18n/element_name.hpp"
#include "interface/input_frame.hpp"
#include "model/furniture_geometry.hpp"
#include "ui/widgets/labels.hpp"

namespace pelk {
namespace {

constexpr ImU32 kTransmitterDot = IM_COL32(90, 240, 195, 255);
constexpr ImU32 kTransmitterName = IM_COL32(170, 255, 220, 255);
constexpr ImU32 kAreaFill = IM_COL32(70, 210, 190, 20);
constexpr ImU32 kAreaOutline = IM_COL32(95, 240, 205, 255);
constexpr ImU32 kAreaLabel = IM_COL32(140, 255, 225, 255);
constexpr ImU32 kRegionBox = IM_COL32(240, 193, 95, 255);
constexpr ImU32 kIncluded = IM_COL32(110, 245, 185, 255);
constexpr ImU32 kExcluded = IM_COL32(205, 123, 105, 180);
// Shortest side, in plan coordinates, that areaGesture accepts as a study area.
constexpr float kMinSideM = 0.01f;

ImVec2 im(glm::vec2 v) { return ImVec2(v.x, v.y); }

// The flag picks which id list of each region is searched, and a hit in one region is enough. With
// no regions the answer is false, so the caller draws everything in the excluded colour.
bool listed(const std::vector<HybridRegion>& regions, const std::string& id, bool wall) {
  for (const HybridRegion& r : regions) {
    const std::vector<std::string>& ids = wall ? r.walls : r.furniture;
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) return true;
  }
  return false;
}

// The square with the anchor as one corner, growing toward the cursor; its side is the larger
// of the two drag distances.
void squareFromDrag(GuidedFieldState& g, PlanPoint cursor) {
  // With the anchor at (2, 3) and the cursor at (5, 1) the distances are 3 and 2, so the side is
  // 3. The square then runs from (2, 0) to (5, 3) and keeps the anchor as a corner.
  const float side = std::max(std::abs(cursor.x - g.anchor.x), std::abs(cursor.y - g.anchor.y));
  g.low = {g.anchor.x > cursor.x ? g.anchor.x - side : g.anchor.x,
           g.anchor.y > cursor.y ? g.anchor.y - side : g.anchor.y};
  g.high = g.low + side;
}

// True when a drawn area was released: the guide's saved area changed.
bool areaGesture(GuidedFieldState& g, bool input, PlanPoint cursor) {
  // The area can only change while the guide is idle.
  if (!g.drawing || g.stage != GuideStage::idle) return false;
  if (ImGui::IsKeyPressed(kScancodeEscape, true)) {
    g.drawing = g.dragging = false;
    return false;
  }
  // Only the press depends on input. Once dragging is set, the square follows the cursor and the
  // release is noticed even when input is false.
  if (input && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    g.anchor = {cursor.x, cursor.y};
    g.dragging = true;
  }
  if (!g.dragging) return false;
  // The square is updated before the release test, so the frame of the release still counts its
  // cursor position.
  squareFromDrag(g, cursor);
  if (!ImGui::IsMouseReleased(ImGuiMouseButton_Left)) return false;
  g.drawing = g.dragging = false;
  // The area is square, so its x extent stands for both sides. A click without movement gives side
  // 0: the mode ends, hasArea is false and the result is still true.
  g.hasArea = g.high.x - g.low.x >= kMinSideM;
  g.status = g.hasArea ? "Area selected. Review the included objects, then run."
                       : "Draw a larger area.";
  return true;
}

}  // namespace

bool guidedAreaGesture(const GuidedFieldState& guidedField) {
  // planStudyArea skips the gesture while the guide is closed, so the two flags can stay set then;
  // testing open keeps them from holding the mouse.
  return guidedField.open && (guidedField.drawing || guidedField.dragging);
}

bool planStudyArea(GuidedFieldState& guidedField, const Project& project,
                   const std::function<std::vector<HybridRegion>()>& preflight,
                   ImDrawList* drawList, const PlanTransform& transform, bool input,
                   PlanPoint cursor) {
  GuidedFieldState& g = guidedField;
  // Having at least one emitter also keeps the upper bound of the clamp below from falling to -1.
  if (!g.open || project.emitterCount() == 0) return false;
  // The gesture runs first so that the drawing below shows this frame's square.
  const bool drawn = areaGesture(g, input, cursor);

  const Source& emitter = project.emitter(std::clamp(g.emitter, 0, project.emitterCount() - 1));
  const glm::vec2 dot = transform.planToScreen(emitter.pos);
  drawList->AddCircleFilled(im(dot), 5.0f, kTransmitterDot);
  drawList->AddText(ImVec2(dot.x + 8.0f, dot.y), kTransmitterName,
                    shownElementName(emitter.name).c_str());
  // The transmitter is marked even without an area. A first drag has no accepted area yet, so
  // dragging alone is enough to go on.
  if (!g.hasArea && !g.dragging) return drawn;

  const glm::vec2 low = transform.planToScreen(g.low), high = transform.planToScreen(g.high);
  // Taking the minimum and maximum after the transform gives ordered corners whichever way the
  // screen axes run.
  drawList->AddRectFilled(im(glm::min(low, high)), im(glm::max(low, high)), kAreaFill);
  drawList->AddRect(im(glm::min(low, high)), im(glm::max(low, high)), kAreaOutline, 0.0f, 0, 2.0f);
  drawTranslatedText(drawList, im(low), kAreaLabel, "Study area");

  std::vector<HybridRegion> regions;
  // After idle the stored regions are shown and preflight is not called. While idle it is called
  // on each frame that gets here, including those of a drag.
  if (g.stage != GuideStage::idle) {
    regions = g.plannedRegions;
  } else {
    try {
      regions = preflight();
    } catch (const std::exception&) {
      regions.clear();  // the guide window shows why
    }
  }
  for (const HybridRegion& r : regions) {
    const glm::vec2 a = transform.planToScreen({float(r.low.x), float(r.low.y)});
    const glm::vec2 b = transform.planToScreen({float(r.high.x), float(r.high.y)});
    drawList->AddRect(im(glm::min(a, b)), im(glm::max(a, b)), kRegionBox, 0.0f, 0, 2.0f);
  }
  for (const FurnitureObject& object : project.furniture) {
    const std::array<PlanPoint, 4> corners = footprint(object);
    ImVec2 points[4];
    for (int i = 0; i < 4; ++i) points[i] = im(transform.planToScreen(corners[i]));
    drawList->AddPolyline(points, 4, listed(regions, object.id, false) ? kIncluded : kExcluded,
                          ImDrawFlags_Closed, 2.0f);
  }
  for (const Wall& wall : project.walls)
    drawList->AddLine(im(transform.planToScreen(wall.a)), im(transform.planToScreen(wall.b)),
                      listed(regions, wall.id, true) ? kIncluded : kExcluded, 3.0f);
  return drawn;
}

}  // namespace pelk
