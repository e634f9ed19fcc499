// The live local field's region on the plan: its box and, while the region is edited, the
// centre and size handles that move and resize it.
#include <imgui.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <exception>

#include "app/app_live_field.hpp"
#include "app/document_state.hpp"
#include "app/local_volume_state.hpp"
#include "app/plan_transform.hpp"
#include "app/video_export_window_state.hpp"
#include "app/view_settings.hpp"
#include "app/workspace_state.hpp"
#include "interface/input_frame.hpp"
#include "ui/main_views.hpp"
#include "ui/widgets/labels.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

// The fill is almost transparent so that the plan stays readable under the box, while the two
// outline colours tell an active live field from an inactive one.
constexpr ImU32 kRegionFill = IM_COL32(68, 165, 156, 25);
constexpr ImU32 kRegionCurrent = IM_COL32(92, 222, 197, 240);
constexpr ImU32 kRegionStale = IM_COL32(255, 189, 99, 240);
constexpr float kOutlinePx = 2.0f;
constexpr float kHandlePx = 5.0f;
// Measured in screen pixels and wider than the drawn handle, so a press just beside a handle still
// takes it at any zoom.
constexpr float kGrabPx = 10.0f;
constexpr float kLabelRisePx = 19.0f;
constexpr float kMinSpanM = 0.05f;
constexpr float kMaxDragSpanM = 5.0f;

ImVec2 im(glm::vec2 v) { return ImVec2(v.x, v.y); }

float roundCentimetre(float value) { return std::round(value * 100.0f) / 100.0f; }

}  // namespace

// Works in a fixed order: tick, box, handles, grab, drag. `input` must be true for a new grab and
// is cleared once the handles are shown; an early return leaves it as it came, so the canvas keeps
// the mouse.
void planLocalVolumeRegion(const PlanLocalRegionRecords& r, ImDrawList* drawList,
                           const PlanTransform& transform, PlanPoint cursor, bool& input) {
  if (!r.liveFieldDisplay.volumetric) return;
  r.commands.tickLocalVolume();
  LocalVolumeState& v = r.localVolume;
  glm::vec3 centre;
  glm::vec2 half;
  // Centre and extents are both worked out before anything is drawn, so settings that throw leave
  // no half-drawn box.
  try {
    centre = localVolumeCenter(r.document, r.volumeSettings);
    const VolumeGridPlan plan = planVolumeGrid(r.volumeSettings);
    half = {plan.extents[0] * 0.5f, plan.extents[1] * 0.5f};
  } catch (const std::exception&) {
    return;  // the settings' message is in the field window
  }
  const glm::vec2 c{centre.x, centre.y};
  const glm::vec2 low = transform.planToScreen(c - half);
  const glm::vec2 high = transform.planToScreen(c + half);
  const ImU32 colour = v.liveFieldActive ? kRegionCurrent : kRegionStale;
  drawList->AddRectFilled(im(low), im(high), kRegionFill);
  drawList->AddRect(im(low), im(high), colour, 0.0f, 0, kOutlinePx);
  drawTranslatedText(drawList, ImVec2(low.x, low.y - kLabelRisePx), colour, "Local volume");
  // Ending the edit or starting an export drops a running drag but keeps the values it had
  // reached; only Escape restores the start.
  if (!v.regionEditInPlan || r.video.exportRunning) {
    v.regionDragMode = RegionDrag::none;
    return;
  }
  const glm::vec2 centreHandle = transform.planToScreen(c);
  const glm::vec2 cornerHandle = high;
  drawList->AddCircleFilled(im(centreHandle), kHandlePx, colour);
  drawList->AddRectFilled(im(cornerHandle - kHandlePx), im(cornerHandle + kHandlePx), colour, 1.0f);
  v.regionHandlePoints = {{{centreHandle.x, centreHandle.y}, {cornerHandle.x, cornerHandle.y}}};

  const glm::vec2 mouse = transform.planToScreen(cursor);
  if (input && v.regionDragMode == RegionDrag::none) {
    RegionDrag grab = RegionDrag::none;
    // The size handle is tested first, so it wins when a small region brings both handles within
    // reach.
    if (glm::distance(mouse, cornerHandle) <= kGrabPx)
      grab = RegionDrag::size;
    else if (glm::distance(mouse, centreHandle) <= kGrabPx)
      grab = RegionDrag::centre;
    if (grab != RegionDrag::none) {
      ImGui::SetMouseCursor(grab == RegionDrag::size ? ImGuiMouseCursor_ResizeNWSE
                                              : ImGuiMouseCursor_ResizeAll);
      if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        v.regionDragMode = grab;
        // The copy must be taken before the centre is written: Escape puts it back whole,
        // including the state without a custom centre.
        v.regionDragStart = r.volumeSettings;
        v.regionDragAnchor = {cursor.x, cursor.y};
        r.volumeSettings.center = centre;
        // The flag has to be read before the next line sets it, or the argument would be false for
        // every grab.
        workspaceChanged(r.document, !r.volumeSettings.customCenter);
        r.volumeSettings.customCenter = true;
      }
    }
  }
  if (v.regionDragMode != RegionDrag::none) {
    if (ImGui::IsKeyPressed(kScancodeEscape, true)) {
      r.volumeSettings = v.regionDragStart;
      v.regionDragMode = RegionDrag::none;
    } else if (ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
      v.regionDragMode = RegionDrag::none;
    } else if (ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f)) {
      // The offset runs from the press and is applied to the start values, so centimetre rounding
      // does not add up over the frames.
      const glm::vec2 d = glm::vec2(cursor) - glm::vec2(v.regionDragAnchor[0], v.regionDragAnchor[1]);
      const VolumeStudySettings& start = v.regionDragStart;
      const bool exact = ImGui::GetIO().KeyAlt;
      if (v.regionDragMode == RegionDrag::centre) {
        // Without a custom centre at the press, the drag counts from the active emitter's
        // position. Only x and y move.
        const glm::vec3 base =
            start.customCenter
                ? start.center
                : glm::vec3(r.document.project.emitter(r.document.project.activeEmitter).pos.x,
                            r.document.project.emitter(r.document.project.activeEmitter).pos.y,
                            r.document.project.emitter(r.document.project.activeEmitter).height);
        glm::vec2 moved = glm::vec2(base.x, base.y) + d;
        if (!exact) moved = {roundCentimetre(moved.x), roundCentimetre(moved.y)};
        r.volumeSettings.center.x = moved.x;
        r.volumeSettings.center.y = moved.y;
      } else {
        // The box grows about its centre, so a corner moved by 0.30 m adds 0.60 m: a start span of
        // 1.00 m with an offset of (0.30, 0.10) gives 1.60 m. The larger offset decides.
        float span = 2.0f * std::max(d.x, d.y) + start.span;
        if (!exact) span = roundCentimetre(span);
        r.volumeSettings.span = std::clamp(span, kMinSpanM, kMaxDragSpanM);
      }
      r.commands.regionChanged();
    }
  }
  input = false;  // the canvas neither selects nor edits while the handles are shown
}

}  // namespace pelk
