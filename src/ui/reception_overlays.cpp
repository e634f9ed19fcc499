// The obstructions of the explained direct path, outlined on the plan and over the 3D view.
#include "ui/reception_overlays.hpp"

#include <imgui.h>

#include <array>
#include <cfloat>
#include <vector>

#include "app/plan_transform.hpp"
#include "app/reception_state.hpp"
#include "app/view_settings.hpp"
#include "model/furniture_geometry.hpp"
#include "ui/scene_outlines.hpp"

namespace pelk {
namespace {

// Turns the obstacles found for the explanation into outlines, on the plan through the plan
// transform and in 3D through the scene image. Both entry points take their obstacles from
// outlinedObstructions, so the two views mark the same elements. Geometry is read from the
// explanation's snapshot, to which the obstacles' indices belong.
constexpr ImU32 kObstructionColour = IM_COL32(246, 144, 85, 255);
constexpr float kPlanWallPx = 4.0f;
constexpr float kPlanObjectPx = 3.0f;
constexpr float kCutawayWallTopM = 0.65f;

ImVec2 im(glm::vec2 v) { return ImVec2(v.x, v.y); }

// The obstructions to outline: none unless the open dashboard explains the project as it is,
// only the picked one when the user picked one.
std::vector<const ReceiverObstacle*> outlinedObstructions(const ReceptionState& reception,
                                                          DocumentState& document) {
  // Holds pointers into explanationObstacles, so the result may be used only while that list stays
  // unchanged; both callers use it up within one call.
  std::vector<const ReceiverObstacle*> outlined;
  if (!reception.receptionOpen || !reception.explainReception ||
      !explanationCurrent(reception, document))
    return outlined;
  for (const ReceiverObstacle& o : reception.explanationObstacles)
    if (reception.highlightedObstacle.empty() || reception.highlightedObstacle == o.elementId)
      outlined.push_back(&o);
  return outlined;
}

}  // namespace

void planObstructionHighlights(const ReceptionState& reception, DocumentState& document,
                               ImDrawList* drawList, const PlanTransform& transform) {
  const Project& e = reception.explanationProject;
  for (const ReceiverObstacle* o : outlinedObstructions(reception, document)) {
    const auto at = std::size_t(o->element);
    if (o->furniture) {
      // An index outside the snapshot is skipped, here for furniture and below for walls; a
      // negative one becomes huge as size_t and is skipped too.
      if (at >= e.furniture.size()) continue;
      std::array<ImVec2, 4> outline;
      const std::array<PlanPoint, 4> corners = footprint(e.furniture[at]);
      // The four corners of the footprint are converted one by one, and the closed flag draws the
      // edge from the last back to the first.
      for (std::size_t k = 0; k < 4; ++k) outline[k] = im(transform.planToScreen(corners[k]));
      drawList->AddPolyline(outline.data(), 4, kObstructionColour, ImDrawFlags_Closed,
                            kPlanObjectPx);
    } else if (at < e.walls.size()) {
      drawList->AddLine(im(transform.planToScreen(e.walls[at].a)),
                        im(transform.planToScreen(e.walls[at].b)), kObstructionColour, kPlanWallPx);
    }
  }
}

void receptionObstructionOverlay(const ReceptionState& reception, DocumentState& document,
                                 const ViewSettings& view, bool volumetric,
                                 const SceneImage& image) {
  if (volumetric) return;
  const std::vector<const ReceiverObstacle*> outlined = outlinedObstructions(reception, document);
  if (outlined.empty()) return;
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  // Clips the outlines to the scene image, within the clip already in force. Both early returns
  // come before the push, so each push meets its pop.
  drawList->PushClipRect(im(image.min), im(image.min + image.size), true);
  // In the cutaway view walls are outlined up to 0.65 m; otherwise FLT_MAX sets no limit.
  const float wallTop = view.cutaway ? kCutawayWallTopM : FLT_MAX;
  for (const ReceiverObstacle* o : outlined)
    outlineSceneElement(drawList, image, reception.explanationProject, o->furniture, o->element,
                        kObstructionColour, wallTop);
  drawList->PopClipRect();
}

}  // namespace pelk
