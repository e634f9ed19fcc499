/*
 * Draws the 2D plan panel for one frame and turns the mouse over it into zooming, panning and
 * edits. planView sizes the canvas, settles fit, zoom and pan, and only then draws from bottom to
 * top: base image, tracing image, combined field, plan layers, labels, handles, overlays and
 * tools. The hover is handed down this chain as `interactive`, and an overlay that reports using
 * the mouse clears it for those that follow. Labels are gathered while the layers are drawn and
 * painted afterwards in one pass. The field section ends the frame early, without plan layers or
 * tools.
 */
#include <glm/common.hpp>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <optional>

#include "app/app_selection.hpp"
#include "app/combined_field_state.hpp"
#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/guided_field_state.hpp"
#include "app/lessons_state.hpp"
#include "app/local_volume_state.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_editing.hpp"
#include "app/plan_picking.hpp"
#include "app/plan_transform.hpp"
#include "app/preferences_state.hpp"
#include "app/radio_map_view_state.hpp"
#include "app/reception_state.hpp"
#include "app/selection_state.hpp"
#include "app/video_export_window_state.hpp"
#include "app/view_commands.hpp"
#include "app/view_settings.hpp"
#include "app/workspace_state.hpp"
#include "i18n/translation.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "render/coverage_slice.hpp"
#include "render/renderer.hpp"
#include "ui/combined_field_drawing.hpp"
#include "ui/main_views.hpp"
#include "ui/plan_editing.hpp"
#include "ui/plan_exploration_marks.hpp"
#include "ui/plan_layers.hpp"
#include "ui/plan_radio_map_area.hpp"
#include "ui/plan_radio_overlay.hpp"
#include "ui/plan_study_area.hpp"
#include "ui/reception_overlays.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/label_layer.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// Compared with middleCaptureOwner, where a negative number means that no canvas holds the middle
// button.
constexpr int32_t kPlanCanvas = 0;  // the plan's number for the middle-button capture
constexpr ImU32 kCanvasBackground = IM_COL32(19, 25, 34, 255);
constexpr ImU32 kSectionCaption = IM_COL32(220, 235, 245, 255);
constexpr ImU32 kNoticeFill = IM_COL32(25, 30, 38, 235);
constexpr ImU32 kNoticeTitle = IM_COL32(255, 199, 104, 255);
constexpr ImU32 kNoticeText = IM_COL32(232, 240, 248, 255);

// Pops the canvas's clip rectangle however the canvas ends.
class CanvasClip {
 public:
  // The third argument of PushClipRect intersects the rectangle with the clip already in force, so
  // the canvas cannot draw outside its child window.
  CanvasClip(ImDrawList* drawList, glm::vec2 min, glm::vec2 max) : drawList_(drawList) {
    drawList_->PushClipRect(toImVec2(min), toImVec2(max), true);
  }
  ~CanvasClip() { drawList_->PopClipRect(); }
  // A copy would pop the same rectangle a second time and unbalance the draw list's clip stack.
  CanvasClip(const CanvasClip&) = delete;
  CanvasClip& operator=(const CanvasClip&) = delete;

 private:
  // Borrowed from the window, which must outlive the clip.
  ImDrawList* drawList_;
};

// A screen point dx and dy pixels right of and below the canvas corner.
ImVec2 at(glm::vec2 origin, float dx, float dy) { return ImVec2(origin.x + dx, origin.y + dy); }

// The horizontal extent of the built live local field while the finite-wall experiment runs.
std::optional<PlanRect> finiteWallFieldExtent(const PlanViewRecords& r) {
  const LocalVolumeState& v = r.localVolume;
  if (r.lessons.activeExperiment != kFiniteWallExperiment || !v.ready) return std::nullopt;
  const VolumeGrid& grid = v.scene.grid;
  const std::array<float, 3>& origin = v.scene.origin;
  // Samples sit on both ends of each axis, so n samples span n - 1 spacings: 5 samples 0.5 m apart
  // from x = 1 reach x = 3.
  return PlanRect{origin[0], origin[1], origin[0] + float(grid.size[0] - 1) * grid.spacing[0],
                  origin[1] + float(grid.size[1] - 1) * grid.spacing[1]};
}

// The rectangle a fit frames: each rule that applies replaces the ones before it.
PlanRect fitRectangle(const PlanViewRecords& r, const PlanCombinedField& combined,
                      const PlanFieldProducts& field) {
  // The fallback, used when none of the rules below applies.
  const std::array<float, 4> coverage = coverageBounds(r.document.project, std::nullopt);
  PlanRect rect{coverage[0], coverage[1], coverage[2], coverage[3]};
  const FieldSettings& settings = r.viewSettings.fieldSettings;
  // The 2D field's region counts only while the field is shown at a physical frequency or as a
  // local study, and only when its grid has cells.
  if (r.viewSettings.field && (settings.physicalFrequency || settings.localStudy) &&
      field.grid.cells > 0) {
    rect = {field.grid.regionMin.x, field.grid.regionMin.y, field.grid.regionMax.x,
            field.grid.regionMax.y};
  }
  // Comes after the 2D field, so the finite-wall experiment's local field wins over it.
  if (const std::optional<PlanRect> local = finiteWallFieldExtent(r)) rect = *local;
  if (!r.guidedField.open && combined.view.visible && combined.view.held)
    rect = combined.sliceExtent;
  // A box asked for explicitly beats everything else and is used once: reading it here clears the
  // flag, so calling this function changes the plan state.
  if (r.plan.planFitBoxPending) {
    rect = r.plan.planFitBox;
    r.plan.planFitBoxPending = false;
  }
  return rect;
}

// The right edge follows narrow canvases: at 400 px wide the box ends at 390, and from 570 px on
// it stays at 560.
void combinedFieldNotice(ImDrawList* drawList, glm::vec2 origin, glm::vec2 canvas) {
  drawList->AddRectFilled(at(origin, 10.0f, 10.0f),
                          at(origin, std::min(560.0f, canvas.x - 10.0f), 62.0f), kNoticeFill, 4.0f);
  drawTranslatedText(drawList, at(origin, 18.0f, 16.0f), kNoticeTitle,
                     "Combined field unavailable");
  drawTranslatedText(drawList, at(origin, 18.0f, 39.0f), kNoticeText,
                     "Open field controls to build or update the sampled result.");
}

}  // namespace

// Runs once per frame. The order of the steps matters, because the view must be final before
// anything is placed with it, and each overlay needs the hover left by the one before.
void planView(const PlanViewRecords& r, glm::vec2 size) {
  // Done before the child window can return early, so the geometry follows the project even while
  // the panel's contents are skipped. Wall junctions and room labels are drawn from it.
  refreshPlanGeometry(r.document.planGeometry, r.document.project);
  const PlanCombinedField combined = planCombinedField(r.localVolume);
  // Chosen before the switch below is handled, so toggling the combined field changes the caption
  // and the drawing branch from the next frame on.
  const PlanPresentation presentation = planPresentation(r.guidedField.open, combined.view);

  ui::Child child("Plan", toImVec2(size), true,
                  ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  if (!child) return;
  wrappedText(
      translate(presentation == PlanPresentation::fieldSection ? "FIELD SECTION" : "FLOOR PLAN"));
  ImGui::SameLine();
  // Only records the request; the fit needs the canvas size, which is not known until the toolbar
  // has been laid out.
  if (smallButton("Fit")) r.plan.fitPlanRequested = true;
  if (combined.view.held || combined.view.active) {
    ImGui::SameLine();
    // The switch writes to this copy, and the real state changes only through
    // setCombinedFieldActive.
    bool active = combined.view.active;
    if (toggleSwitch("Combined field", &active)) setCombinedFieldActive(r.localVolume, active);
    ImGui::SameLine();
    if (smallButton("Field controls")) openFieldControls(r.waveField);
  }

  const glm::vec2 origin = toVec2(ImGui::GetCursorScreenPos());
  glm::vec2 canvas = toVec2(ImGui::GetContentRegionAvail());
  // The position and size stored for other users are those of the free space, before the minimum
  // below is applied.
  r.plan.planCanvasPos = origin;
  r.plan.planCanvasSize = canvas;
  r.video.exportPlanViewSize = canvas;
  if (r.plan.planRefitPending) {
    fitPlanToSelection(r.plan, r.sceneView, canvas);
    r.plan.planRefitPending = false;
  }
  // Dear ImGui does not accept an invisible button of zero size, which a collapsed panel would
  // otherwise ask for.
  canvas = glm::max(canvas, glm::vec2(kPlanMinCanvasPx));
  ImGui::InvisibleButton("plan_canvas", toImVec2(canvas),
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                             ImGuiButtonFlags_MouseButtonMiddle);
  recordItem("plan_canvas", "");
  // IsItemHovered refers to the last submitted item, so no other widget may come between the
  // button and this line. An export makes the canvas count as not hovered, which stops wheel,
  // right-drag and clicks.
  const bool hovered = !r.video.exportRunning && ImGui::IsItemHovered();
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  // Must be a named variable: it lives to the end of the function, so the early return for the
  // field section pops the clip as well.
  const CanvasClip clip(drawList, origin, origin + canvas);
  drawList->AddRectFilled(toImVec2(origin), toImVec2(origin + canvas), kCanvasBackground);
  const PlanTransform transform{origin, r.plan};
  const PlanLayerRecords layerRecords = planLayerRecords(r);
  PlanLayerInputs layers;
  layers.canvasSize = canvas;
  layers.field = planFieldProducts(r.waveField, r.renderer.field);
  // Coverage, the 2D field image and the legend give way while the guided field, the combined
  // field or the volumetric display is on.
  layers.radioProducts =
      !r.guidedField.open && !combined.view.active && !r.liveFieldDisplay.volumetric;

  if (r.plan.fitPlanRequested) {
    const PlanFit fit = fitPlanView(fitRectangle(r, combined, layers.field), canvas);
    if (fit.valid) applyPlanView(r.plan, fit.view);
    // Cleared even if no valid fit was found; the view then stays as it was and the fit is not
    // tried again each frame.
    r.plan.fitPlanRequested = false;
  }

  const ImGuiIO& io = ImGui::GetIO();
  const float middleDrag =
      canvasMiddleDrag(r.mainWindow, r.input, r.video.exportRunning, kPlanCanvas, hovered);
  // True while any canvas holds the middle button, not just this one, so a drag begun elsewhere
  // does not wheel-zoom, pan or edit here.
  const bool captured = r.mainWindow.middleCaptureOwner >= 0;
  const float wheel = hovered && !captured ? io.MouseWheel : 0.0f;
  // The plan's scale and pan are saved with the project: zooming and panning change them, as a
  // fit to what is shown does not.
  const PlanView before = planViewOf(r.plan);
  if (wheel != 0.0f || middleDrag != 0.0f) {
    // During a middle drag the zoom stays centred on the point where the button went down, since
    // the moving mouse would shift the centre every frame. The wheel zooms about the mouse.
    const glm::vec2 anchor = r.mainWindow.middleCaptureOwner == kPlanCanvas
                                 ? r.mainWindow.middleCapturePress
                                 : toVec2(io.MousePos);
    const float limit = planZoomLimit(combined.view.visible, r.liveFieldDisplay.volumetric);
    applyPlanView(r.plan, zoomPlanView(before, anchor - origin, middleDrag, wheel,
                                       r.preferences.smoothZoomSensitivity, limit));
  }
  // Starts from the current zoom and pan rather than from `before`, so a wheel step in the same
  // frame is kept.
  if (hovered && !captured && ImGui::IsMouseDragging(ImGuiMouseButton_Right))
    applyPlanView(r.plan, {r.plan.planZoom, r.plan.planPan + toVec2(io.MouseDelta)});
  // Compares the view itself, so input that leaves zoom and pan unchanged does not count as a
  // change.
  workspaceChanged(r.document, planViewOf(r.plan) != before);

  // From here on this says whether the mouse is still free for the next overlay.
  bool interactive = hovered && !captured;
  const PlanPoint cursor = transform.screenToPlan(toVec2(io.MousePos));
  // The floor plan being traced lies over the coverage, which stays on after an import.
  drawPlanBaseImage(layerRecords, drawList, transform, layers);
  if (drawTracingImage(r.tracing, r.plan, r.document, drawList, transform, cursor, interactive))
    interactive = false;

  if (!r.guidedField.open) {
    r.commands.tickExchangeSlice();
    // The tick may have dropped the slice this frame.
    if (combined.view.visible && combined.view.held && r.localVolume.slice)
      drawPlanCombinedField(drawList, *r.localVolume.slice, r.localVolume.sliceSettings, transform,
                            &r.localVolume.planSliceColours,
                            combinedFieldPictureKey(*r.localVolume.slice,
                                                    r.localVolume.sliceRevision,
                                                    r.localVolume.sliceSettings));
    // A vertical section has no floor plan under it, so the layers, marks and tools below are all
    // skipped.
    if (presentation == PlanPresentation::fieldSection) {
      drawTranslatedText(drawList, at(origin, 12.0f, 12.0f), kSectionCaption,
                         "VERTICAL INSPECTION | height upward | metres | amber hatching: "
                         "unavailable");
      return;
    }
    // The plan is still drawn after the notice and remains usable.
    if (presentation == PlanPresentation::combinedUnavailable)
      combinedFieldNotice(drawList, origin, canvas);
  }

  LabelLayer labels;
  labels.viewMin = toImVec2(origin);
  labels.viewMax = toImVec2(origin + canvas);
  drawPlanLayers(layerRecords, drawList, transform, labels, layers);
  // Refreshed before the radio overlay, which is handed these view settings.
  r.viewSettings.selectedId = selectedElementId(r.selection, r.document.project);

  if (layers.radioProducts)
    drawPlanRadioOverlay(r.document.project, r.viewSettings, r.coverage, r.waveField,
                         r.renderer.coverageBounds, drawList, transform, &labels);
  // Waits for both the layers and the radio overlay, as each adds labels that have to be arranged
  // together.
  labels.draw(drawList);
  // The legend keeps a 12 px margin on both sides, so an 800 px canvas gives it 776 px.
  if (layers.radioProducts && r.viewSettings.legend && !r.viewSettings.field)
    drawWaveLegend(drawList, at(origin, 12.0f, 12.0f), canvas.x - 24.0f, &r.document.project);
  drawFurnitureHandles(layerRecords, drawList, transform);

  // The last argument is true only for the wall tool. Annotations and tools receive both points,
  // the raw cursor and the snapped one.
  const PlanPoint snapped = snapPoint(r.plan, r.selection, r.document.project, r.input, cursor,
                                      r.plan.tool == kToolWalls);
  if (planRadioMapArea(r.viewSettings, r.radioMap, r.document, drawList, transform, cursor,
                       interactive))
    interactive = false;
  planLocalVolumeRegion({.liveFieldDisplay = r.liveFieldDisplay,
                         .localVolume = r.localVolume,
                         .document = r.document,
                         .volumeSettings = r.volumeSettings,
                         .video = r.video,
                         .commands = r.commands.localRegion},
                        drawList, transform, cursor, interactive);
  planAnnotations({.document = r.document,
                   .selection = r.selection,
                   .plan = r.plan,
                   .mainWindow = r.mainWindow,
                   .coverage = r.coverage,
                   .viewSettings = r.viewSettings},
                  drawList, transform, cursor, snapped, interactive);
  planExplorationMarks(r.exploration, r.explorationView, r.document, r.lessons, drawList, transform,
                       cursor, interactive && !r.video.exportRunning);
  planObstructionHighlights(r.reception, r.document, drawList, transform);
  // The study area starts from the same hover as the tools. planTools takes its flag by value and
  // returns nothing, so what it does with the mouse is not passed on.
  const bool studyAreaInteractive = interactive;
  planTools({.document = r.document,
             .selection = r.selection,
             .plan = r.plan,
             .mainWindow = r.mainWindow,
             .viewSettings = r.viewSettings,
             .coverage = r.coverage,
             .waveField = r.waveField,
             .inspector = r.inspector,
             .selector = r.selector,
             .renderer = r.renderer,
             .input = r.input,
             .exploration = r.exploration,
             .lessons = r.lessons,
             .guidedField = r.guidedField,
             .commands = r.commands.edit},
            drawList, transform, cursor, snapped, interactive);

  // planStudyArea runs first, as an argument, and its result decides whether the workspace is
  // marked as changed.
  workspaceChanged(r.document,
                   planStudyArea(r.guidedField, r.document.project, r.commands.studyAreaPreflight,
                                 drawList, transform, studyAreaInteractive, cursor));
  drawViewportCaption(drawList, toImVec2(origin), toImVec2(canvas),
                      r.document.project.imperial ? "Wheel / Middle: zoom | Right: pan | Feet"
                                                  : "Wheel / Middle: zoom | Right: pan | Metres");
}

}  // namespace pelk
