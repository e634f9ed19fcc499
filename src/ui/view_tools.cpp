// The tools that inspect the 3D view beyond orbiting it: the "3D tools" window, the height slice
// with its toolbar controls and the handle in the view, and the section probe.
#include "app/local_volume_state.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_view_state.hpp"
#include "app/wave_field_state.hpp"
#include "field2d/convergence_study.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "ui/view_tools.hpp"

#include <glm/geometric.hpp>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <source_location>
#include <string>

#include "app/combined_field_state.hpp"
#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/error_report.hpp"
#include "app/radio_map_view_state.hpp"
#include "app/video_export_window_state.hpp"
#include "app/view_settings.hpp"
#include "app/view_tools_state.hpp"
#include "app/workspace_state.hpp"
#include "files/workspace_limits.hpp"
#include "i18n/element_name.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "render/architectural_volume.hpp"
#include "render/renderer.hpp"
#include "ui/display_settings.hpp"
#include "ui/radio_map_ui.hpp"
#include "ui/scene_picking.hpp"
#include "ui/view_panels.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

constexpr int kHeightSliceIcon = 16;
constexpr float kToolWidgetWidth = 150.0f;
constexpr float kSliceSliderWidth = 170.0f;
constexpr float kFloorSliceM = 0.1f;
constexpr float kDeskSliceM = 1.2f;
// The square of 15 px, compared with a squared distance so that no root is needed. It reaches a
// little past the ring of radius 13.
constexpr float kHandleGrabSquaredPx = 225.0f;
constexpr float kTourBarHeightPx = 4.0f;
// Plan tools from this index up are dropped when the height slice is turned on.
constexpr int32_t kFirstAnnotationTool = 6;
constexpr ImU32 kSliceGuide = IM_COL32(235, 245, 255, 160);
constexpr ImU32 kSliceHandle = IM_COL32(235, 245, 255, 255);
constexpr ImU32 kSliceRing = IM_COL32(50, 185, 168, 255);
constexpr ImU32 kSectionEdge = IM_COL32(93, 223, 211, 180);
constexpr ImU32 kMeasuredRing = IM_COL32(255, 215, 90, 255);
// The combo box writes its index into `RenderingSettings::section`, so these four entries must
// keep the order of `SceneSection`.
constexpr const char* kSectionItems[] = {"Off", "Horizontal", "Vertical X", "Vertical Y"};
constexpr const char* kFreeSpaceMessage =
    "Choose a point in free space on the section, at least 10 cm above the floor.";
constexpr const char* kNoEmitterMessage = "Add an emitter to measure reception.";

// A projection can yield infinity or NaN; callers test points with this before they draw or
// measure with them.
bool finite(ImVec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

ImVec2 im(glm::vec2 v) { return ImVec2(v.x, v.y); }

// Scene point (x, height, plan y) on the screen of the image as last rendered.
ImVec2 onScreen(const ViewToolsPanelRecords& panel, glm::vec3 p, glm::vec2 min, glm::vec2 size) {
  // The scene's second axis is height, so x and z form the plan point and y is passed separately.
  return worldToScreen(panel.renderer.viewProjection, PlanPoint(p.x, p.z), p.y, im(min), im(size));
}

// Stays on the view's clip rectangle while it lives.
struct ViewportClip {
  ImDrawList* drawList;
  ViewportClip(ImDrawList* list, glm::vec2 min, glm::vec2 size) : drawList(list) {
    drawList->PushClipRect(im(min), im(min + size), true);
  }
  ~ViewportClip() { drawList->PopClipRect(); }
};

// Pairs the push with its pop on every way out of the scope, early returns included.
struct ItemWidth {
  explicit ItemWidth(float width) { ImGui::PushItemWidth(width); }
  ~ItemWidth() { ImGui::PopItemWidth(); }
};

float ceilingOf(const Project& project) { return project.surfaceHeight; }

// Copies the pose only and leaves the rest of the camera as it is. The viewpoint's `zoom` is the
// camera's orbit distance.
void applyViewpoint(const ViewToolsPanelRecords& panel, const Viewpoint& p) {
  OrbitCamera& camera = panel.renderer.camera;
  camera.yaw = p.yaw;
  camera.pitch = p.pitch;
  camera.distance = p.zoom;
  camera.pan = p.pan;
}

// Chooses the section plane and shows what sectionProbe() last measured on it. The two share the
// probe's flag, message, point and level through `viewTools`; with the radio map on, that map's
// own probe controls take their place.
void inspectFieldSection(const ViewToolsPanelRecords& panel) {
  ViewSettings& view = panel.viewSettings;
  RenderingSettings& r = view.rendering;
  const bool fieldShown = panel.liveFieldDisplay.volumetric ||
                          combinedFieldState(panel.localVolume).switchOn || view.field;
  // Lives until the function returns, so the whole section is greyed out while one of the other
  // field displays is on.
  ui::Disabled refused(fieldShown);
  if (workspaceChanged(panel.document, ui::Combo("Section plane", &r.section, kSectionItems, 4))) {
    panel.viewTools.sectionProbeValid = false;
    if (r.section != SceneSection::off) {
      // A section needs a field to cut. The radio map can serve as that field; otherwise the
      // architectural volume is turned on, which sectionProbe() also requires.
      if (!view.radioMap) view.architecturalVolume = true;
      view.heightSlice = false;
      panel.coverage.fieldDirty = true;
    }
  }
  if (r.section != SceneSection::off) {
    float percent = r.sectionPosition * 100.0f;
    if (workspaceChanged(panel.document,
                         ui::SliderFloat("Plane position", &percent, 0.0f, 100.0f, "%.0f %%",
                                         ImGuiSliderFlags_AlwaysClamp))) {
      // The slider works in percent and the setting in fractions: 37 becomes 0.37. A value that is
      // not finite falls back to the middle of the box, since clamping would let NaN through.
      r.sectionPosition = std::isfinite(percent) ? std::clamp(percent / 100.0f, 0.0f, 1.0f) : 0.5f;
      // The measured point lay on the plane's old position, so its reading no longer belongs to
      // the section.
      panel.viewTools.sectionProbeValid = false;
      panel.viewTools.sectionProbeMessage.clear();
    }
  }
  if (view.radioMap) {
    inspectionProbeSwitch(panel.radioMap);
    if (panel.radioMap.radioProbe.placed) explainPointButton(panel.radioMap);
  } else {
    toggleSwitch("Inspect a point", &panel.viewTools.sectionProbeEnabled);
  }
  wrappedText(translate("Click the section to measure reception."));
  if (view.radioMap) return;
  // Without a valid reading the panel shows the reason for the last failed click, if there is one,
  // and no numbers.
  if (!panel.viewTools.sectionProbeValid) {
    if (!panel.viewTools.sectionProbeMessage.empty())
      wrappedText(translate(panel.viewTools.sectionProbeMessage.c_str()));
    return;
  }
  const Project& project = panel.document.project;
  if (project.hasEmitter) wrappedText(shownElementName(project.selectedEmitter().name));
  textTranslated("Signal: %.1f dBm", double(panel.viewTools.sectionProbeDbm));
  // The point is stored as plan x, plan y and height, so the three numbers print in that order.
  const glm::vec3 p = panel.viewTools.sectionProbePoint;
  textTranslated("Position: %.2f / %.2f / %.2f m", double(p.x), double(p.y), double(p.z));
  wrappedText(translate("RF path solver / active transmitter / current receiver antenna"));
}

// The context menu of viewpoint row i; true when the row was deleted.
bool viewpointMenu(const ViewToolsPanelRecords& panel, std::size_t i) {
  if (!ImGui::BeginPopupContextItem("viewpoint_menu")) return false;
  // Closes the popup on each return after this point. It is declared after the check above because
  // EndPopup() may only follow a BeginPopup call that returned true.
  struct EndPopup {
    ~EndPopup() { ImGui::EndPopup(); }
  } end;
  std::vector<Viewpoint>& list = panel.viewTools.tourViewpoints;
  if (ImGui::MenuItem(translate("Replace with current view"))) {
    Viewpoint pose = viewpointOf(panel.renderer.camera);
    // The pose taken from the camera replaces the whole entry, so the row's name is carried over
    // first.
    pose.name = list[i].name;
    list[i] = pose;
    workspaceChanged(panel.document);
  }
  recordItem("Replace with current view", translate("Replace with current view"));
  // The first row has no predecessor to swap with, so the item is disabled at index 0.
  if (ImGui::MenuItem(translate("Move up"), nullptr, false, i > 0)) {
    std::swap(list[i], list[i - 1]);
    // The tour stops because the order of its stops has changed.
    panel.viewTools.tourPlaying = false;
    workspaceChanged(panel.document);
  }
  recordItem("Move up", translate("Move up"));
  // The result is kept so that recordItem() still directly follows its menu item; the erase comes
  // afterwards.
  const bool deleted = ImGui::MenuItem(translate("Delete"));
  recordItem("Delete", translate("Delete"));
  if (deleted) {
    list.erase(list.begin() + std::ptrdiff_t(i));
    panel.viewTools.tourPlaying = false;
    workspaceChanged(panel.document);
    ImGui::CloseCurrentPopup();
  }
  // After a deletion, index `i` names the next row or none, so the caller must stop using it.
  return deleted;
}

void viewpointsSection(const ViewToolsPanelRecords& panel) {
  wrappedText(translate("View name"));
  {
    // In ImGui a tiny negative width stretches the item to the right edge of the window.
    ItemWidth full(-FLT_MIN);
    ui::InputText("##view_name", panel.viewTools.viewNameBuffer.data(),
                  panel.viewTools.viewNameBuffer.size());
  }
  {
    // The list stops growing at `kMaxViewpoints`; the button is greyed out from there on.
    ui::Disabled full(panel.viewTools.tourViewpoints.size() >= kMaxViewpoints);
    if (actionButton("Save viewpoint")) {
      saveViewpoint(panel.viewTools, viewpointOf(panel.renderer.camera));
      workspaceChanged(panel.document);
    }
  }
  for (std::size_t i = 0; i < panel.viewTools.tourViewpoints.size(); ++i) {
    // Viewpoints may share a name, so the row number keeps their ImGui IDs apart, and those of
    // their context menus.
    ui::IdScope row{int(i)};
    const char* name = translateLabel(panel.viewTools.tourViewpoints[i].name.c_str());
    if (ImGui::Selectable(name)) {
      // A running tour also moves the camera, so choosing a row ends it before the pose is
      // applied.
      panel.viewTools.tourPlaying = false;
      applyViewpoint(panel, panel.viewTools.tourViewpoints[i]);
    }
    recordItem(name, name);
    // A deletion shifts the rows and invalidates `name`, so the loop ends and the remaining rows
    // are drawn again next frame.
    if (viewpointMenu(panel, i)) break;
  }
  workspaceChanged(panel.document,
                   ui::SliderFloat("Tour duration / s", &panel.viewTools.tourSeconds, 2.0f, 120.0f,
                                   "%.0f", ImGuiSliderFlags_AlwaysClamp));
  // Must come before the clamp, which would pass NaN on unchanged. The lower limit of 2 s also
  // keeps the progress division below away from zero.
  if (!std::isfinite(panel.viewTools.tourSeconds)) panel.viewTools.tourSeconds = 12.0f;
  panel.viewTools.tourSeconds = std::clamp(panel.viewTools.tourSeconds, 2.0f, 120.0f);
  {
    // Two viewpoints are the least a tour can run between. The greyed-out button also guards the
    // `front()` call below against an empty list.
    ui::Disabled tooFew(panel.viewTools.tourViewpoints.size() < 2);
    if (actionButton(panel.viewTools.tourPlaying ? "Stop tour" : "Play tour")) {
      panel.viewTools.tourPlaying = !panel.viewTools.tourPlaying;
      // Reset on both start and stop, so each tour begins at its first viewpoint with an empty
      // bar.
      panel.viewTools.tourElapsed = 0.0f;
      if (panel.viewTools.tourPlaying)
        applyViewpoint(panel, panel.viewTools.tourViewpoints.front());
    }
  }
  if (panel.viewTools.tourPlaying)
    ImGui::ProgressBar(panel.viewTools.tourElapsed / panel.viewTools.tourSeconds,
                       ImVec2(-FLT_MIN, kTourBarHeightPx), "");
}

}  // namespace

std::vector<int32_t> displayedPaths(const std::vector<RadioPath>& paths, const ViewSettings& view) {
  return strongestPathIndices(paths, view.pathLimit, view.minimumPathDbm);
}

// Returns the index of the scene axis the plane is perpendicular to: 0 for x, 1 for height, 2 for
// plan y. `off` also gives 1, so callers check for it first.
int sectionAxis(SceneSection section) {
  return section == SceneSection::verticalX ? 0 : section == SceneSection::verticalY ? 2 : 1;
}

SectionBox sectionBox(const Project& project, const std::array<float, 4>& bounds) {
  // The architectural field's box, in scene axes.
  const ArchitecturalBox box = architecturalBox(project, bounds);
  // The architectural box is ordered x, plan y, height, so the last two are swapped. A high corner
  // of {12, 8, 3} becomes {12, 3, 8}.
  return {{box.low[0], box.low[2], box.low[1]}, {box.high[0], box.high[2], box.high[1]}};
}

void viewToolsWindow(const ViewToolsPanelRecords& panel) {
  if (!panel.viewTools.viewToolsOpen) return;
  ImGui::SetNextWindowSize(ImVec2(440.0f, 580.0f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSizeConstraints(ImVec2(360.0f, 300.0f), ImVec2(800.0f, 1000.0f));
  ui::Window window("3D tools", &panel.viewTools.viewToolsOpen);
  if (!window) return;
  // Stays in force to the end of the function, so no setting in this window can change while a
  // video is being exported.
  ui::Disabled exporting(panel.video.exportRunning);
  ItemWidth width(kToolWidgetWidth);
  if (ui::CollapsingHeader("Appearance", ImGuiTreeNodeFlags_DefaultOpen))
    workspaceChanged(panel.document, appearanceControls(panel.viewSettings));
  if (ui::CollapsingHeader("Inspect the field")) inspectFieldSection(panel);
  if (ui::CollapsingHeader("Viewpoints and tour")) viewpointsSection(panel);
}

// Turning the slice on clears the displays that would hide it and makes the coverage visible,
// which are the conditions heightSliceHandle() tests. Turning it off restores none of them.
void toggleHeightSlice(const ViewToolsPanelRecords& panel) {
  // Set before the early return, because the field has to be renewed in both directions.
  panel.coverage.fieldDirty = true;
  panel.viewSettings.heightSlice = !panel.viewSettings.heightSlice;
  if (!panel.viewSettings.heightSlice) return;
  panel.viewSettings.architecturalVolume = false;
  panel.liveFieldDisplay.volumetric = false;
  panel.localVolume.playing = false;
  setCombinedFieldActive(panel.localVolume, false);
  panel.viewSettings.field = false;
  panel.plan.showCoverage = true;
  commitEdit(panel.document);
  panel.waveField.fieldPlaying = false;
  panel.waveField.fieldTime = 0.0f;
  panel.coverage.receiverPathsOpen = false;
  if (panel.plan.tool >= kFirstAnnotationTool) panel.plan.tool = 0;
}

void heightSliceControls(const ViewToolsPanelRecords& panel) {
  ImGui::SameLine();
  // Read before the button is drawn, so its colour and underline agree within a frame even when
  // the click changes the setting.
  const bool on = panel.viewSettings.heightSlice;
  const ImGuiStyle& style = ImGui::GetStyle();
  bool clicked;
  {
    ui::StyleColors colour(ImGuiCol_Button,
                           style.Colors[on ? ImGuiCol_HeaderActive : ImGuiCol_Button]);
    clicked = iconButton("Height slice", kHeightSliceIcon);
  }
  if (on) {
    // These calls describe the last item drawn, so they must directly follow the button.
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(min.x + 7.0f, max.y - 3.0f),
                                              ImVec2(max.x - 7.0f, max.y - 1.0f),
                                              ImGui::GetColorU32(ImGuiCol_CheckMark), 1.0f);
  }
  if (clicked) toggleHeightSlice(panel);
  // Reads the setting again instead of using `on`, so the slider appears in the same frame as the
  // click that turned the slice on.
  if (!panel.viewSettings.heightSlice) return;

  const float ceiling = ceilingOf(panel.document.project);
  // The height is kept in metres and only the slider is scaled. In an imperial project 4 ft is
  // divided back to about 1.22 m.
  const float scale = panel.document.project.imperial ? kFeetPerMetre : 1.0f;
  float shown = panel.viewSettings.sliceHeight * scale;
  ImGui::SetNextItemWidth(kSliceSliderWidth);
  if (ui::SliderFloat(panel.document.project.imperial ? "Slice height / ft" : "Slice height / m",
                      &shown, kFloorSliceM * scale, clampSliceHeight(ceiling, ceiling) * scale,
                      "%.2f", ImGuiSliderFlags_AlwaysClamp)) {
    panel.viewSettings.sliceHeight = clampSliceHeight(shown / scale, ceiling);
    panel.coverage.fieldDirty = true;
    workspaceChanged(panel.document);
  }
  // Preset heights are in metres. Under a 2.5 m ceiling "Desk" is 1.2 m; under a 1 m ceiling it
  // drops to 1 m.
  const struct {
    const char* label;
    float height;
  } presets[] = {{"Floor", kFloorSliceM},
                 {"Desk", std::min(ceiling, kDeskSliceM)},
                 {"Ceiling", clampSliceHeight(ceiling - kFloorSliceM, ceiling)}};
  for (const auto& preset : presets) {
    ImGui::SameLine();
    if (smallButton(preset.label)) {
      panel.viewSettings.sliceHeight = preset.height;
      panel.coverage.fieldDirty = true;
      workspaceChanged(panel.document);
    }
  }
}

// Draws the handle on a vertical guide through the middle of the coverage area and turns vertical
// mouse movement into a change of slice height. The drag state lives in `viewTools`, because a
// drag spans many frames.
bool heightSliceHandle(const ViewToolsPanelRecords& panel, glm::vec2 min, glm::vec2 size,
                       bool interactive) {
  const ViewSettings& view = panel.viewSettings;
  if (!view.heightSlice || !panel.plan.showCoverage || panel.liveFieldDisplay.volumetric ||
      combinedFieldState(panel.localVolume).switchOn || view.architecturalVolume || view.field) {
    // Ends a drag whose handle has vanished, so that it does not resume when the slice comes back.
    panel.viewTools.sliceHandleDragging = false;
    return false;
  }
  const std::array<float, 4>& bounds = panel.renderer.coverageBounds;
  const float cx = (bounds[0] + bounds[2]) / 2.0f;
  const float cy = (bounds[1] + bounds[3]) / 2.0f;
  const float ceiling = ceilingOf(panel.document.project);
  const ImVec2 bottom = onScreen(panel, {cx, kFloorSliceM, cy}, min, size);
  const ImVec2 top = onScreen(panel, {cx, ceiling, cy}, min, size);
  const ImVec2 handle = onScreen(panel, {cx, view.sliceHeight, cy}, min, size);
  // Before the first render there is no projection to place the handle with.
  if (!finite(bottom) || !finite(top) || !finite(handle)) {
    panel.viewTools.sliceHandleDragging = false;
    return false;
  }
  {
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    ViewportClip clip(drawList, min, size);
    drawList->AddLine(bottom, top, kSliceGuide, 2.0f);
    drawList->AddCircleFilled(handle, 10.0f, kSliceHandle);
    drawList->AddCircle(handle, 13.0f, kSliceRing, 24, 2.0f);
  }
  const ImGuiIO& io = ImGui::GetIO();
  if (interactive && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    const float dx = io.MousePos.x - handle.x;
    const float dy = io.MousePos.y - handle.y;
    if (dx * dx + dy * dy < kHandleGrabSquaredPx) panel.viewTools.sliceHandleDragging = true;
  }
  // Taken before the release is handled, so the frame in which the button goes up still counts as
  // holding the mouse.
  const bool holding = panel.viewTools.sliceHandleDragging;
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) panel.viewTools.sliceHandleDragging = false;
  if (panel.viewTools.sliceHandleDragging) {
    // Screen pixels per metre of height at the guide, usually negative because screen y grows
    // downwards. With k = -80, moving the mouse up by 16 px gives -16 / -80 = +0.2 m.
    const float k =
        onScreen(panel, {cx, 1.0f, cy}, min, size).y - onScreen(panel, {cx, 0.0f, cy}, min, size).y;
    // Seen from almost straight above, a metre covers hardly any pixels, and dividing by so small
    // a value would make the slice jump. NaN fails this test too.
    if (std::fabs(k) > 1.0f) {
      panel.viewSettings.sliceHeight =
          clampSliceHeight(view.sliceHeight + io.MouseDelta.y / k, ceiling);
      panel.coverage.fieldDirty = true;
      workspaceChanged(panel.document, io.MouseDelta.y != 0.0f);
    }
  }
  return holding;
}

// Outlines the section plane, marks the last measured point and, on a click, follows the cursor's
// ray to the plane and computes the received power there. inspectFieldSection() shows the result.
bool sectionProbe(const ViewToolsPanelRecords& panel, glm::vec2 min, glm::vec2 size,
                  bool interactive) {
  const RenderingSettings& r = panel.viewSettings.rendering;
  if (!panel.viewSettings.architecturalVolume || r.section == SceneSection::off ||
      panel.liveFieldDisplay.volumetric || combinedFieldState(panel.localVolume).switchOn)
    return false;
  const int a = sectionAxis(r.section);
  const SectionBox box = sectionBox(panel.document.project, panel.renderer.coverageBounds);
  // The plane's coordinate along its own axis: in a box from 0 to 3 m, a position of 0.4 puts it
  // at 1.2 m.
  const float c = box.low[a] + (box.high[a] - box.low[a]) * r.sectionPosition;
  // The two axes that span the plane. For a horizontal section a = 1, which gives u = 2 (plan y)
  // and v = 0 (x).
  const int u = (a + 1) % 3;
  const int v = (a + 2) % 3;
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  {
    ViewportClip clip(drawList, min, size);
    std::array<ImVec2, 4> corners;
    // The corners are listed around the rectangle, so joining each to the next draws its edges and
    // not its diagonals.
    const float us[] = {box.low[u], box.high[u], box.high[u], box.low[u]};
    const float vs[] = {box.low[v], box.low[v], box.high[v], box.high[v]};
    for (std::size_t k = 0; k < 4; ++k) {
      glm::vec3 p;
      p[a] = c;
      p[u] = us[k];
      p[v] = vs[k];
      corners[k] = onScreen(panel, p, min, size);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      const ImVec2 from = corners[k];
      const ImVec2 to = corners[(k + 1) % 4];
      if (finite(from) && finite(to)) drawList->AddLine(from, to, kSectionEdge, 1.0f);
    }
    // A reading holds only for the project it was computed from, so an edit that alters the JSON
    // drops it.
    if (panel.viewTools.sectionProbeValid &&
        frameProjectJson(panel.document) != panel.viewTools.sectionProbeJson)
      panel.viewTools.sectionProbeValid = false;
    if (panel.viewTools.sectionProbeValid) {
      const glm::vec3 m = panel.viewTools.sectionProbePoint;
      // The stored point has height last; y and z are swapped back into scene order.
      const ImVec2 at = onScreen(panel, {m.x, m.z, m.y}, min, size);
      if (finite(at)) drawList->AddCircle(at, 7.0f, kMeasuredRing, 24, 2.0f);
    }
  }

  const ImGuiIO& io = ImGui::GetIO();
  if (!panel.viewTools.sectionProbeEnabled || !interactive || io.KeyAlt ||
      panel.video.exportRunning)
    return false;
  const bool held = ImGui::IsMouseDown(ImGuiMouseButton_Left);
  // Only the frame of the press measures. While the button stays down the probe keeps reporting
  // the mouse as used.
  if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return held;
  // Depths 0 and 1 give the ends of the ray that runs under the cursor through the visible range.
  const glm::vec3 nearPoint =
      unprojectCursor(panel.renderer.viewProjection, io.MousePos, im(min), im(size), 0.0f);
  const glm::vec3 farPoint =
      unprojectCursor(panel.renderer.viewProjection, io.MousePos, im(min), im(size), 1.0f);
  // Failure is assumed first: each exit below leaves the reading invalid and the message in place,
  // and only a finite result clears it.
  panel.viewTools.sectionProbeValid = false;
  panel.viewTools.sectionProbeMessage =
      panel.document.project.hasEmitter ? kFreeSpaceMessage : kNoEmitterMessage;
  const float extent = farPoint[a] - nearPoint[a];
  // A ray parallel to the plane has no single crossing. The negated test also catches NaN from a
  // failed unprojection.
  if (!(std::fabs(extent) > 1e-7f)) return held;
  // The share of the ray at which it meets the plane. From 5 down to -5 with c = 1.2, t = -3.8 /
  // -10 = 0.38; values outside 0 to 1 lie beyond the visible range.
  const float t = (c - nearPoint[a]) / extent;
  glm::vec3 p = nearPoint + t * (farPoint - nearPoint);
  // Removes the rounding error of the interpolation, so the point lies exactly on the plane.
  p[a] = c;
  const bool inside = t >= 0.0f && t <= 1.0f && p[u] >= box.low[u] && p[u] <= box.high[u] &&
                      p[v] >= box.low[v] && p[v] <= box.high[v];
  if (!inside || !(p.y >= kFloorSliceM) || !panel.document.project.hasEmitter) return held;
  panel.viewTools.sectionProbePoint = glm::vec3(p.x, p.z, p.y);
  try {
    // The reading covers the active emitter alone, so the solver gets a project reduced to that
    // one.
    const Project single =
        singleEmitterProject(panel.document.project, panel.document.project.activeEmitter);
    if (!single.primarySource.enabled ||
        !panel.document.project.isAccessiblePoint(PlanPoint(p.x, p.z), p.y))
      return true;
    panel.viewTools.sectionProbeDbm = receivedPower(single, PlanPoint(p.x, p.z), p.y);
    panel.viewTools.sectionProbeValid = std::isfinite(panel.viewTools.sectionProbeDbm);
    // Kept with the reading so that later frames can tell whether the project has changed since.
    panel.viewTools.sectionProbeJson = frameProjectJson(panel.document);
    if (panel.viewTools.sectionProbeValid) panel.viewTools.sectionProbeMessage.clear();
  } catch (const std::exception& failure) {
    panel.mainWindow.status = reportError(failure.what(), std::source_location::current());
  }
  return held;
}

}  // namespace pelk
