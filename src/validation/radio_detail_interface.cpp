// The interface steps of the radio-detail run: whole interface frames drawn by the shell with
// simulated mouse and keys, screenshots of the window, the map's controls in both languages,
// the probe handle and camera in 3D, the study-area drawing in the plan and probe placement on
// the section planes.
#include <fmt/format.h>
#include <imgui.h>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <cmath>
#include <stdexcept>
#include <string>

#include "app/app.hpp"
#include "app/coverage_state.hpp"
#include "app/inspector_state.hpp"
#include "app/radio_map_view_state.hpp"
#include "app/scene_view_state.hpp"
#include "app/shell_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "files/project_json.hpp"
#include "i18n/translation.hpp"
#include "i18n/translation_table.hpp"
#include "interface/input_frame.hpp"
#include "interface/remembered_sections.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "ui/view_panels.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "validation/radio_detail.hpp"
#include "validation/simulated_input.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr glm::vec2 kParked{1.0f, 1.0f};

void write(std::string_view line) { writeRadioDetailLine(line); }

// The map's controls drawn once more in a window of their own, labels stacked above widgets.
bool extraWindow = false;

// One interface frame with the mouse at `mouse`, the left button as given, optionally saved as
// a window capture, then presented.
void detailFrame(App& app, glm::vec2 mouse, bool down, const char* screenshot = nullptr) {
  if (!app.shell.oneShotInterfaceFrame)
    throw std::runtime_error("Interface frames are not available");
  beginInputStep(app);
  simulatedCursor = mouse;
  setMouseButton(app.input, MouseButton::left, down);
  endInputStep(app);
  app.shell.oneShotInterfaceFrame(app, [&app] {
    if (!extraWindow) return;
    ImGui::SetNextWindowPos({20.0f, 80.0f});
    ImGui::SetNextWindowSize({500.0f, 810.0f});
    if (ImGui::Begin("3D radio map##detail-review")) {
      const bool kept = stackedLabels;
      stackedLabels = true;
      radioMapControls(radioMapPanelRecords(app));
      stackedLabels = kept;
    }
    ImGui::End();
  });
  // Two controls the library cannot tell apart answer the same clicks.
  expect(recordedIdConflicts() == 0, "ImGui conflict in new map controls");
  if (screenshot)
    captureScreenshot(app.renderer, validationPath(fmt::format("radio-detail/{}.bmp", screenshot)));
  app.renderer.present();
}

void frames(App& app, int count, glm::vec2 mouse = kParked) {
  for (int i = 0; i < count; ++i) detailFrame(app, mouse, false);
}

// Press at `from`, move to `to` with the button held, release there.
void drag(App& app, glm::vec2 from, glm::vec2 to) {
  detailFrame(app, from, true);
  detailFrame(app, to, true);
  detailFrame(app, to, false);
}

void mapControlsInTwoLanguages(App& app) {
  app.mainWindow.viewMode = ViewMode::split;
  app.inspector.inspectorTab = 1;
  app.coverage.fieldDirty = true;
  app.radioMap.radioPointOpen = true;
  app.mainWindow.activityChooserOpen = false;
  app.waveField.fieldPlaying = false;
  app.viewSettings.legend = false;
  for (const auto& [language, suffix] : {std::pair{0, "fr"}, std::pair{1, "en"}}) {
    interfaceLanguage = language;
    labelAuditActive = true;
    labelAuditChecked = labelAuditClipped = 0;
    frames(app, 4);
    detailFrame(app, kParked, false, fmt::format("controls-{}", suffix).c_str());
    expect(labelAuditChecked > 0 && labelAuditClipped == 0,
           "New map button is narrower than its caption");
    extraWindow = sectionsForcedOpen = true;
    frames(app, 2);
    detailFrame(app, kParked, false, fmt::format("expanded-{}", suffix).c_str());
    extraWindow = sectionsForcedOpen = false;
    labelAuditActive = false;
    expect(labelAuditClipped == 0, "Expanded map controls clip a caption");
  }
  for (const char* label : {"Map view", "Full map", "Weak areas", "Coverage boundary",
                            "Adaptive detail", "Height samples", "Inspection probe",
                            "Explain point", "Map point details"})
    expect(translationTable().count(label) > 0, std::string("Missing French label: ") + label);
}

glm::vec2 probeOnScreen(App& app) {
  const RadioProbeState& p = app.radioMap.radioProbe;
  return worldToScreen(app, {p.x, p.y}, p.height);
}

void probeHandleIn3d(App& app) {
  app.radioMap.radioPointOpen = false;
  app.mainWindow.viewMode = ViewMode::scene;
  frames(app, 3);
  RadioProbeState& p = app.radioMap.radioProbe;
  const glm::vec2 s = probeOnScreen(app);
  const glm::vec2 origin = app.sceneView.sceneViewportMin;
  const glm::vec2 size = app.sceneView.sceneViewportSize;
  write(fmt::format("Pointer start={:g},{:g} origin={:g},{:g} size={:g},{:g}", s.x, s.y, origin.x,
                    origin.y, size.x, size.y));
  const std::string json = projectToJson(app.document.project);
  const float yaw = app.renderer.camera.yaw;
  const PlanPoint before{p.x, p.y};
  detailFrame(app, s, true, "probe-down");
  const ImGuiIO& io = ImGui::GetIO();
  write(fmt::format("After down: {} IO={:g},{:g} clicked={}", int32_t(p.drag), io.MousePos.x,
                    io.MousePos.y, int(io.MouseClicked[0])));
  detailFrame(app, s + glm::vec2(30.0f, 0.0f), true, "probe-drag");
  write(fmt::format("After drag: {} point={:g},{:g}", int32_t(p.drag), p.x, p.y));
  detailFrame(app, s + glm::vec2(30.0f, 0.0f), false);
  expect(std::hypot(p.x - before.x, p.y - before.y) > 0.05f, "Probe cannot be dragged in 3D");
  expect(std::fabs(app.renderer.camera.yaw - yaw) < 1e-5f, "Dragging the probe orbited the camera");
  expect(projectToJson(app.document.project) == json, "Dragging the probe changed project objects");

  frames(app, 1);
  const float height = p.height;
  const glm::vec2 handle = p.handlePoint;
  drag(app, handle, handle + glm::vec2(0.0f, -15.0f));
  expect(std::fabs(p.height - height) > 0.01f, "Vertical probe handle cannot change height");

  app.sceneView.moveObjectsMode = false;
  frames(app, 1);
  const glm::vec2 empty = app.sceneView.sceneViewportMin + glm::vec2(20.0f, 200.0f);
  const float orbitYaw = app.renderer.camera.yaw;
  drag(app, empty, empty + glm::vec2(40.0f, 0.0f));
  expect(std::fabs(app.renderer.camera.yaw - orbitYaw) > 0.01f,
         "Enabled probe prevented orbit in empty space");

  const glm::vec3 target = app.renderer.camera.pan;
  beginInputStep(app);
  simulatedCursor = empty;
  setMouseButton(app.input, MouseButton::right, true);
  endInputStep(app);
  frames(app, 1, empty);
  beginInputStep(app);
  simulatedCursor = empty + glm::vec2(45.0f, 10.0f);
  endInputStep(app);
  frames(app, 1, empty + glm::vec2(45.0f, 10.0f));
  setMouseButton(app.input, MouseButton::right, false);
  frames(app, 1, empty + glm::vec2(45.0f, 10.0f));
  if (app.renderer.camera.pan == target)
    throw std::runtime_error("Enabled probe prevented right-button camera pan");
  if (projectToJson(app.document.project) != json)
    throw std::runtime_error("Camera controls modified scene while probe enabled");
}

void studyAreaDrawing(App& app) {
  RadioMapSettings& s = app.viewSettings.radioMapSettings;
  app.mainWindow.viewMode = ViewMode::split;
  app.radioMap.radioAreaDrawing = true;
  s.focusRegion = false;
  frames(app, 3);
  const std::string json = projectToJson(app.document.project);
  const glm::vec2 from = planToScreen(app, {3.0f, 2.0f});
  const glm::vec2 to = planToScreen(app, {6.0f, 5.0f});
  detailFrame(app, from, true);
  detailFrame(app, (from + to) * 0.5f, true);
  detailFrame(app, to, true);
  detailFrame(app, to, false);
  if (!s.focusRegion || app.radioMap.radioAreaDrawing)
    throw std::runtime_error("2D study-area dragging failed");
  if (glm::distance(s.focusLow, glm::vec2(3.0f, 2.0f)) > 0.08f ||
      glm::distance(s.focusHigh, glm::vec2(6.0f, 5.0f)) > 0.08f)
    throw std::runtime_error("Drawn study area has incorrect world coordinates");
  if (projectToJson(app.document.project) != json)
    throw std::runtime_error("Drawing study area changed scene geometry");
  app.radioMap.radioAreaDrawing = true;
  setKey(app.input, kScancodeEscape, true);
  frames(app, 1);
  setKey(app.input, kScancodeEscape, false);
  frames(app, 1);
  if (app.radioMap.radioAreaDrawing) throw std::runtime_error("Esc did not cancel area drawing");
  write("Study rectangle uses plan coordinates, preserves scene geometry and cancels with Esc.");
}

}  // namespace

void radioDetailInterfaceChecks(App& app) {
  mapControlsInTwoLanguages(app);
  probeHandleIn3d(app);
  studyAreaDrawing(app);
  app.viewSettings.radioMapSettings.focusRegion = false;
}

void radioDetailObstacleCaptures(App& app) {
  app.radioMap.radioPointOpen = sectionsForcedOpen = true;
  for (const auto& [language, suffix] : {std::pair{0, "fr"}, std::pair{1, "en"}}) {
    interfaceLanguage = language;
    frames(app, 3);
    detailFrame(app, kParked, false, fmt::format("obstacles-{}", suffix).c_str());
  }
  app.radioMap.radioPointOpen = sectionsForcedOpen = false;
}

void radioDetailSectionPlacement(App& app) {
  const RadioMapGrid& g = app.renderer.radioMap.fineGrid;
  RenderingSettings& r = app.viewSettings.rendering;
  app.mainWindow.viewMode = ViewMode::scene;
  app.radioMap.radioPointOpen = false;
  const glm::vec2 targets[3] = {{8.0f, 5.0f}, {6.0f, 4.0f}, {8.0f, 4.0f}};
  const SceneSection sections[3] = {SceneSection::horizontal, SceneSection::verticalX,
                                     SceneSection::verticalY};
  for (int i = 0; i < 3; ++i) {
    r.section = sections[i];
    r.sectionPosition =
        r.section == SceneSection::horizontal ? (1.2f - g.lowZ) / (g.highZ - g.lowZ) : 0.5f;
    app.radioMap.radioProbe.placing = true;
    frames(app, 3);
    const glm::vec2 target = targets[i];
    // The interface library floors the mouse position: aim at the nearest whole pixel.
    const glm::vec2 s = glm::round(worldToScreen(app, {target.x, target.y}, 1.2f));
    detailFrame(app, s, true);
    detailFrame(app, s, false);
    const RadioProbeState& p = app.radioMap.radioProbe;
    if (std::hypot(p.x - target.x, p.y - target.y) > 0.08f || std::fabs(p.height - 1.2f) > 0.08f)
      throw std::runtime_error("Probe cannot be placed on selected section plane");
  }
  r.section = SceneSection::off;
}

}  // namespace pelk
