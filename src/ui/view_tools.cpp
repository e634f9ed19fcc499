// The tools that inspect the 3D view beyond orbiting it: the "3D tools" window, the height slice
// with its toolbar controls and the handle in the view, and the section probe.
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

#include "app/app.hpp"
#include "app/combined_field_state.hpp"
#include "app/error_report.hpp"
#include "files/workspace_limits.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "render/architectural_volume.hpp"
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
constexpr float kHandleGrabSquaredPx = 225.0f;
constexpr float kTourBarHeightPx = 4.0f;
constexpr int32_t kFirstAnnotationTool = 6;
constexpr ImU32 kSliceGuide = IM_COL32(235, 245, 255, 160);
constexpr ImU32 kSliceHandle = IM_COL32(235, 245, 255, 255);
constexpr ImU32 kSliceRing = IM_COL32(50, 185, 168, 255);
constexpr ImU32 kSectionEdge = IM_COL32(93, 223, 211, 180);
constexpr ImU32 kMeasuredRing = IM_COL32(255, 215, 90, 255);
constexpr const char* kSectionItems[] = {"Off", "Horizontal", "Vertical X", "Vertical Y"};
constexpr const char* kFreeSpaceMessage =
    "Choose a point in free space on the section, at least 10 cm above the floor.";
constexpr const char* kNoEmitterMessage = "Add an emitter to measure reception.";

bool finite(ImVec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

ImVec2 im(glm::vec2 v) { return ImVec2(v.x, v.y); }

// Scene point (x, height, plan y) on the screen of the image as last rendered.
ImVec2 onScreen(const App& app, glm::vec3 p, glm::vec2 min, glm::vec2 size) {
  return worldToScreen(app.renderer.viewProjection, PlanPoint(p.x, p.z), p.y, im(min), im(size));
}

// Stays on the view's clip rectangle while it lives.
struct ViewportClip {
  ImDrawList* drawList;
  ViewportClip(ImDrawList* list, glm::vec2 min, glm::vec2 size) : drawList(list) {
    drawList->PushClipRect(im(min), im(min + size), true);
  }
  ~ViewportClip() { drawList->PopClipRect(); }
};

struct ItemWidth {
  explicit ItemWidth(float width) { ImGui::PushItemWidth(width); }
  ~ItemWidth() { ImGui::PopItemWidth(); }
};

float ceilingOf(const Project& project) { return project.surfaceHeight; }

void applyViewpoint(App& app, const Viewpoint& p) {
  OrbitCamera& camera = app.renderer.camera;
  camera.yaw = p.yaw;
  camera.pitch = p.pitch;
  camera.distance = p.zoom;
  camera.pan = p.pan;
}

void inspectFieldSection(App& app) {
  ViewSettings& view = app.viewSettings;
  RenderingSettings& r = view.rendering;
  const bool fieldShown = app.liveFieldDisplay.volumetric || combinedFieldState(app).switchOn ||
                          view.field;
  ui::Disabled refused(fieldShown);
  int section = r.section;
  if (ui::Combo("Section plane", &section, kSectionItems, 4)) {
    r.section = std::clamp(section, 0, 3);
    app.viewTools.sectionProbeValid = false;
    if (r.section != 0) {
      if (!view.radioMap) view.architecturalVolume = true;
      view.heightSlice = false;
      app.coverage.fieldDirty = true;
    }
  }
  if (r.section != 0) {
    float percent = r.sectionPosition * 100.0f;
    if (ui::SliderFloat("Plane position", &percent, 0.0f, 100.0f, "%.0f %%",
                        ImGuiSliderFlags_AlwaysClamp)) {
      r.sectionPosition = std::isfinite(percent) ? std::clamp(percent / 100.0f, 0.0f, 1.0f) : 0.5f;
      app.viewTools.sectionProbeValid = false;
      app.viewTools.sectionProbeMessage.clear();
    }
  }
  if (view.radioMap) {
    inspectionProbeSwitch(app);
    if (app.radioMap.radioProbe.placed) explainPointButton(app);
  } else {
    toggleSwitch("Inspect a point", &app.viewTools.sectionProbeEnabled);
  }
  wrappedText(translate("Click the section to measure reception."));
  if (view.radioMap) return;
  if (!app.viewTools.sectionProbeValid) {
    if (!app.viewTools.sectionProbeMessage.empty())
      wrappedText(translate(app.viewTools.sectionProbeMessage.c_str()));
    return;
  }
  const Project& project = app.document.project;
  if (project.hasEmitter) wrappedText(project.selectedEmitter().name);
  textTranslated("Signal: %.1f dBm", double(app.viewTools.sectionProbeDbm));
  const glm::vec3 p = app.viewTools.sectionProbePoint;
  textTranslated("Position: %.2f / %.2f / %.2f m", double(p.x), double(p.y), double(p.z));
  wrappedText(translate("RF path solver / active transmitter / current receiver antenna"));
}

// The context menu of viewpoint row i; true when the row was deleted.
bool viewpointMenu(App& app, std::size_t i) {
  if (!ImGui::BeginPopupContextItem("viewpoint_menu")) return false;
  struct EndPopup {
    ~EndPopup() { ImGui::EndPopup(); }
  } end;
  std::vector<Viewpoint>& list = app.viewTools.tourViewpoints;
  if (ImGui::MenuItem(translate("Replace with current view"))) {
    Viewpoint pose = viewpointOf(app.renderer.camera);
    pose.name = list[i].name;
    list[i] = pose;
  }
  recordItem("Replace with current view", translate("Replace with current view"));
  if (ImGui::MenuItem(translate("Move up"), nullptr, false, i > 0)) {
    std::swap(list[i], list[i - 1]);
    app.viewTools.tourPlaying = false;
  }
  recordItem("Move up", translate("Move up"));
  const bool deleted = ImGui::MenuItem(translate("Delete"));
  recordItem("Delete", translate("Delete"));
  if (deleted) {
    list.erase(list.begin() + std::ptrdiff_t(i));
    app.viewTools.tourPlaying = false;
    ImGui::CloseCurrentPopup();
  }
  return deleted;
}

void viewpointsSection(App& app) {
  wrappedText(translate("View name"));
  {
    ItemWidth full(-FLT_MIN);
    ui::InputText("##view_name", app.viewTools.viewNameBuffer.data(),
                  app.viewTools.viewNameBuffer.size());
  }
  {
    ui::Disabled full(app.viewTools.tourViewpoints.size() >= kMaxViewpoints);
    if (actionButton("Save viewpoint"))
      saveViewpoint(app.viewTools, viewpointOf(app.renderer.camera));
  }
  for (std::size_t i = 0; i < app.viewTools.tourViewpoints.size(); ++i) {
    ui::IdScope row{int(i)};
    const char* name = translateLabel(app.viewTools.tourViewpoints[i].name.c_str());
    if (ImGui::Selectable(name)) {
      app.viewTools.tourPlaying = false;
      applyViewpoint(app, app.viewTools.tourViewpoints[i]);
    }
    recordItem(name, name);
    if (viewpointMenu(app, i)) break;
  }
  ui::SliderFloat("Tour duration / s", &app.viewTools.tourSeconds, 2.0f, 120.0f, "%.0f",
                  ImGuiSliderFlags_AlwaysClamp);
  if (!std::isfinite(app.viewTools.tourSeconds)) app.viewTools.tourSeconds = 12.0f;
  app.viewTools.tourSeconds = std::clamp(app.viewTools.tourSeconds, 2.0f, 120.0f);
  {
    ui::Disabled tooFew(app.viewTools.tourViewpoints.size() < 2);
    if (actionButton(app.viewTools.tourPlaying ? "Stop tour" : "Play tour")) {
      app.viewTools.tourPlaying = !app.viewTools.tourPlaying;
      app.viewTools.tourElapsed = 0.0f;
      if (app.viewTools.tourPlaying) applyViewpoint(app, app.viewTools.tourViewpoints.front());
    }
  }
  if (app.viewTools.tourPlaying)
    ImGui::ProgressBar(app.viewTools.tourElapsed / app.viewTools.tourSeconds,
                       ImVec2(-FLT_MIN, kTourBarHeightPx), "");
}

}  // namespace

std::vector<int32_t> displayedPaths(const std::vector<RadioPath>& paths, const ViewSettings& view) {
  return strongestPathIndices(paths, view.pathLimit, view.minimumPathDbm);
}

int sectionAxis(int32_t section) { return section == 2 ? 0 : section == 3 ? 2 : 1; }

SectionBox sectionBox(const Project& project, const std::array<float, 4>& bounds) {
  // The architectural field's box, in scene axes.
  const ArchitecturalBox box = architecturalBox(project, bounds);
  return {{box.low[0], box.low[2], box.low[1]}, {box.high[0], box.high[2], box.high[1]}};
}

void viewToolsWindow(App& app) {
  if (!app.viewTools.viewToolsOpen) return;
  ImGui::SetNextWindowSize(ImVec2(440.0f, 580.0f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSizeConstraints(ImVec2(360.0f, 300.0f), ImVec2(800.0f, 1000.0f));
  ui::Window window("3D tools", &app.viewTools.viewToolsOpen);
  if (!window) return;
  ui::Disabled exporting(app.video.exportRunning);
  ItemWidth width(kToolWidgetWidth);
  if (ui::CollapsingHeader("Appearance", ImGuiTreeNodeFlags_DefaultOpen))
    appearanceControls(app.viewSettings);
  if (ui::CollapsingHeader("Inspect the field")) inspectFieldSection(app);
  if (ui::CollapsingHeader("Viewpoints and tour")) viewpointsSection(app);
}

void toggleHeightSlice(App& app) {
  app.coverage.fieldDirty = true;
  app.viewSettings.heightSlice = !app.viewSettings.heightSlice;
  if (!app.viewSettings.heightSlice) return;
  app.viewSettings.architecturalVolume = false;
  app.liveFieldDisplay.volumetric = false;
  app.localVolume.playing = false;
  setCombinedFieldActive(app, false);
  app.viewSettings.field = false;
  app.plan.showCoverage = true;
  commitEdit(app.document);
  app.waveField.fieldPlaying = false;
  app.waveField.fieldTime = 0.0f;
  app.coverage.receiverPathsOpen = false;
  if (app.plan.tool >= kFirstAnnotationTool) app.plan.tool = 0;
}

void heightSliceControls(App& app) {
  ImGui::SameLine();
  const bool on = app.viewSettings.heightSlice;
  const ImGuiStyle& style = ImGui::GetStyle();
  bool clicked;
  {
    ui::StyleColors colour(ImGuiCol_Button,
                           style.Colors[on ? ImGuiCol_HeaderActive : ImGuiCol_Button]);
    clicked = iconButton("Height slice", kHeightSliceIcon);
  }
  if (on) {
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(min.x + 7.0f, max.y - 3.0f),
                                              ImVec2(max.x - 7.0f, max.y - 1.0f),
                                              ImGui::GetColorU32(ImGuiCol_CheckMark), 1.0f);
  }
  if (clicked) toggleHeightSlice(app);
  if (!app.viewSettings.heightSlice) return;

  const float ceiling = ceilingOf(app.document.project);
  const float scale = app.document.project.imperial ? kFeetPerMetre : 1.0f;
  float shown = app.viewSettings.sliceHeight * scale;
  ImGui::SetNextItemWidth(kSliceSliderWidth);
  if (ui::SliderFloat(app.document.project.imperial ? "Slice height / ft" : "Slice height / m",
                      &shown, kFloorSliceM * scale, clampSliceHeight(ceiling, ceiling) * scale,
                      "%.2f", ImGuiSliderFlags_AlwaysClamp)) {
    app.viewSettings.sliceHeight = clampSliceHeight(shown / scale, ceiling);
    app.coverage.fieldDirty = true;
  }
  const struct {
    const char* label;
    float height;
  } presets[] = {{"Floor", kFloorSliceM},
                 {"Desk", std::min(ceiling, kDeskSliceM)},
                 {"Ceiling", clampSliceHeight(ceiling - kFloorSliceM, ceiling)}};
  for (const auto& preset : presets) {
    ImGui::SameLine();
    if (smallButton(preset.label)) {
      app.viewSettings.sliceHeight = preset.height;
      app.coverage.fieldDirty = true;
    }
  }
}

bool heightSliceHandle(App& app, glm::vec2 min, glm::vec2 size, bool interactive) {
  const ViewSettings& view = app.viewSettings;
  if (!view.heightSlice || !app.plan.showCoverage || app.liveFieldDisplay.volumetric ||
      combinedFieldState(app).switchOn || view.architecturalVolume || view.field) {
    app.viewTools.sliceHandleDragging = false;
    return false;
  }
  const std::array<float, 4>& bounds = app.renderer.coverageBounds;
  const float cx = (bounds[0] + bounds[2]) / 2.0f;
  const float cy = (bounds[1] + bounds[3]) / 2.0f;
  const float ceiling = ceilingOf(app.document.project);
  const ImVec2 bottom = onScreen(app, {cx, kFloorSliceM, cy}, min, size);
  const ImVec2 top = onScreen(app, {cx, ceiling, cy}, min, size);
  const ImVec2 handle = onScreen(app, {cx, view.sliceHeight, cy}, min, size);
  // Before the first render there is no projection to place the handle with.
  if (!finite(bottom) || !finite(top) || !finite(handle)) {
    app.viewTools.sliceHandleDragging = false;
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
    if (dx * dx + dy * dy < kHandleGrabSquaredPx) app.viewTools.sliceHandleDragging = true;
  }
  const bool holding = app.viewTools.sliceHandleDragging;
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) app.viewTools.sliceHandleDragging = false;
  if (app.viewTools.sliceHandleDragging) {
    const float k =
        onScreen(app, {cx, 1.0f, cy}, min, size).y - onScreen(app, {cx, 0.0f, cy}, min, size).y;
    if (std::fabs(k) > 1.0f) {
      app.viewSettings.sliceHeight =
          clampSliceHeight(view.sliceHeight + io.MouseDelta.y / k, ceiling);
      app.coverage.fieldDirty = true;
    }
  }
  return holding;
}

bool sectionProbe(App& app, glm::vec2 min, glm::vec2 size, bool interactive) {
  const RenderingSettings& r = app.viewSettings.rendering;
  if (!app.viewSettings.architecturalVolume || r.section == 0 || app.liveFieldDisplay.volumetric ||
      combinedFieldState(app).switchOn)
    return false;
  const int a = sectionAxis(r.section);
  const SectionBox box = sectionBox(app.document.project, app.renderer.coverageBounds);
  const float c = box.low[a] + (box.high[a] - box.low[a]) * r.sectionPosition;
  const int u = (a + 1) % 3;
  const int v = (a + 2) % 3;
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  {
    ViewportClip clip(drawList, min, size);
    std::array<ImVec2, 4> corners;
    const float us[] = {box.low[u], box.high[u], box.high[u], box.low[u]};
    const float vs[] = {box.low[v], box.low[v], box.high[v], box.high[v]};
    for (std::size_t k = 0; k < 4; ++k) {
      glm::vec3 p;
      p[a] = c;
      p[u] = us[k];
      p[v] = vs[k];
      corners[k] = onScreen(app, p, min, size);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      const ImVec2 from = corners[k];
      const ImVec2 to = corners[(k + 1) % 4];
      if (finite(from) && finite(to)) drawList->AddLine(from, to, kSectionEdge, 1.0f);
    }
    if (app.viewTools.sectionProbeValid &&
        frameProjectJson(app.document) != app.viewTools.sectionProbeJson)
      app.viewTools.sectionProbeValid = false;
    if (app.viewTools.sectionProbeValid) {
      const glm::vec3 m = app.viewTools.sectionProbePoint;
      const ImVec2 at = onScreen(app, {m.x, m.z, m.y}, min, size);
      if (finite(at)) drawList->AddCircle(at, 7.0f, kMeasuredRing, 24, 2.0f);
    }
  }

  const ImGuiIO& io = ImGui::GetIO();
  if (!app.viewTools.sectionProbeEnabled || !interactive || io.KeyAlt || app.video.exportRunning)
    return false;
  const bool held = ImGui::IsMouseDown(ImGuiMouseButton_Left);
  if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return held;
  const glm::vec3 nearPoint =
      unprojectCursor(app.renderer.viewProjection, io.MousePos, im(min), im(size), 0.0f);
  const glm::vec3 farPoint =
      unprojectCursor(app.renderer.viewProjection, io.MousePos, im(min), im(size), 1.0f);
  app.viewTools.sectionProbeValid = false;
  app.viewTools.sectionProbeMessage =
      app.document.project.hasEmitter ? kFreeSpaceMessage : kNoEmitterMessage;
  const float extent = farPoint[a] - nearPoint[a];
  if (!(std::fabs(extent) > 1e-7f)) return held;
  const float t = (c - nearPoint[a]) / extent;
  glm::vec3 p = nearPoint + t * (farPoint - nearPoint);
  p[a] = c;
  const bool inside = t >= 0.0f && t <= 1.0f && p[u] >= box.low[u] && p[u] <= box.high[u] &&
                      p[v] >= box.low[v] && p[v] <= box.high[v];
  if (!inside || !(p.y >= kFloorSliceM) || !app.document.project.hasEmitter) return held;
  app.viewTools.sectionProbePoint = glm::vec3(p.x, p.z, p.y);
  try {
    const Project single =
        singleEmitterProject(app.document.project, app.document.project.activeEmitter);
    if (!single.primarySource.enabled ||
        !app.document.project.isAccessiblePoint(PlanPoint(p.x, p.z), p.y))
      return true;
    app.viewTools.sectionProbeDbm = receivedPower(single, PlanPoint(p.x, p.z), p.y);
    app.viewTools.sectionProbeValid = std::isfinite(app.viewTools.sectionProbeDbm);
    app.viewTools.sectionProbeJson = frameProjectJson(app.document);
    if (app.viewTools.sectionProbeValid) app.viewTools.sectionProbeMessage.clear();
  } catch (const std::exception& failure) {
    app.mainWindow.status = reportError(failure.what(), std::source_location::current());
  }
  return held;
}

}  // namespace pelk
