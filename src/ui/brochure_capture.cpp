// The brochure capture run: seventeen staged scenes of the interface in French, sixteen frames
// each, and on step 14 of each the window screenshot, a JSON description of the window layout
// and, for the 3D scenes, a large off-screen render, all under the brochure folder.
#include <imgui.h>
#include <imgui_internal.h>

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/edit_commands.hpp"
#include "app/import_commands.hpp"
#include "app/preference_commands.hpp"
#include "app/project_commands.hpp"
#include "app/scene_view.hpp"
#include "app/view_commands.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_file.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/remembered_sections.hpp"
#include "model/identifiers.hpp"
#include "platform/safe_file.hpp"
#include "radio/reception.hpp"
#include "render/frame_pixels.hpp"
#include "render/scene_render.hpp"
#include "ui/display_settings.hpp"
#include "ui/main_views.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/sections.hpp"

namespace pelk {

#ifndef PELK_BROCHURE_FOLDER
#define PELK_BROCHURE_FOLDER "docs/brochure-1.1-fr"
#endif

namespace {

std::filesystem::path brochureFolder(const App& app) {
  const std::filesystem::path& chosen = app.brochure.brochureFolder;
  return chosen.empty() ? std::filesystem::path(PELK_BROCHURE_FOLDER) : chosen;
}

using nlohmann::json;

constexpr int32_t kFramesPerStage = 16;
constexpr int32_t kCaptureStep = 14;
constexpr int32_t kSectionSteps = 5;  // steps 0..4 set the sections of stages 7 and 8
constexpr int32_t kRenderWidth = 1800;
constexpr int32_t kRenderHeight = 1150;
constexpr float kWaveHoldNs = 40.0f;

// The windows the capture places and describes, by English name (the sidecar's keys).
constexpr std::array<const char*, 7> kPlacedWindows = {
    "Scene selector",      "3D tools",    "Explore and improve", "Reception dashboard",
    "Workspace & accessibility", "Undo history", "Trace a floor plan"};

// The window as the interface library holds it, under its translated title.
ImGuiWindow* namedWindow(const char* name) { return ImGui::FindWindowByName(translateLabel(name)); }

void installShowcase(App& app, const char* sample, const char* title) {
  resetProject(app, loadProjectFile(sample), false);
  brochureShowcase(app, title);
}

// Every stage starts from the same interface.
void commonSetUp(App& app) {
  for (WindowFlag& window : windowFlags(app)) window.open = false;
  app.mainWindow.paletteOpen = false;
  app.viewSettings.rendering.section = 0;
  app.viewSettings.architecturalVolume = false;
  app.mainWindow.viewMode = 2;
  app.inspector.inspectorTab = 0;
  app.mainWindow.sidebarWidth = 390.0f;
  app.plan.showCoverage = true;
  app.waveField.fieldTime = 24.0f;
  app.viewSettings.visible = true;
  setWallAppearance(app.viewSettings, kWallsAutomaticCutaway);
  app.renderer.camera.yaw = 0.75f;
  app.renderer.camera.pitch = 0.65f;
  app.renderer.camera.distance = 16.0f;
  app.renderer.camera.pan = {0.0f, 0.0f, 0.0f};
  clearSelection(app.selection, app.selector);
  app.plan.fitPlanRequested = true;
  app.preferences.textScale = 1.1f;
  app.preferences.textScaleChanged = true;
  inlineGuidance = false;
  accordion = true;
  accordionOpenId = 0;
}

void threeDOnly(App& app) {
  app.mainWindow.viewMode = 1;
  app.plan.showCoverage = false;
  app.viewSettings.visible = false;
}

// A placement study of the showcase: the receivers as targets, one of them essential and one
// protected, six marked router locations.
void preparePlacement(App& app) {
  ExplorationState& s = app.exploration;
  Project& p = app.document.project;
  s.targets.clear();
  s.targetReceiverIds = {p.currentReceiver.id};
  if (p.extraReceivers.empty()) {
    beginEdit(app.document);
    Receiver phone = p.currentReceiver;
    phone.id = newUuid();
    phone.name = "T\xC3\xA9l\xC3\xA9phone du s\xC3\xA9jour";
    phone.position.x = 3.0f;
    phone.position.y = 2.0f;
    p.extraReceivers.push_back(phone);
    changed(app);
    commitEdit(app.document);
  }
  s.targetReceiverIds.push_back(p.extraReceivers.front().id);
  s.receiverPriority[p.currentReceiver.id] = 2;  // "Essential"
  s.installationPoints = {{2.0f, 2.0f}, {4.0f, 2.0f}, {6.0f, 2.0f},
                          {6.0f, 5.0f}, {4.0f, 4.0f}, {3.0f, 5.0f}};
  s.limitRoom = false;
  s.threshold = -45.0f;
  s.protectedReceivers = {p.extraReceivers.front().id};
  s.allowedLoss = 1.5f;
  updateField(app);
}

void stageSetUp(App& app, int32_t stage) {
  if (stage == 0) {
    installShowcase(app, "examples/showcase/01-apartment.pelk",
                    "Appartement de d\xC3\xA9monstration");
    app.renderer.createCoverageTextures(1024);
    updateField(app);
  }
  commonSetUp(app);
  switch (stage) {
    case 2:
      app.inspector.inspectorTab = 1;  // "Waves"
      break;
    case 3:
      app.selector.sceneSelectorOpen = true;
      app.selection.multiSelection = {
          {ElementKind::emitter, app.document.project.primarySource.id},
          {ElementKind::receiver, app.document.project.currentReceiver.id}};
      resolveSelection(app.selection, app.plan, app.document.project);
      break;
    case 4:
      threeDOnly(app);
      setWallAppearance(app.viewSettings, kWallsFullHeight);
      break;
    case 5:
      threeDOnly(app);
      break;
    case 6:
      threeDOnly(app);
      app.viewSettings.visible = true;
      app.viewSettings.architecturalVolume = true;
      app.viewSettings.rendering.section = 2;
      app.viewSettings.architecturalDetail = 3;
      app.waveField.fieldTime = 65.0f;
      break;
    case 7: {
      Viewpoint overview = viewpointOf(app.renderer.camera);
      overview.name = "Vue d\xE2\x80\x99" "ensemble";
      Viewpoint living = overview;
      living.name = "Depuis le s\xC3\xA9jour";
      living.yaw += 1.2f;
      app.viewTools.tourViewpoints = {overview, living};
      break;
    }
    case 8:
      showExploration(app.exploration, app.explorationView, ExplorationTab::placement);
      preparePlacement(app);
      break;
    case 9:
      showExploration(app.exploration, app.explorationView, ExplorationTab::placement);
      app.startExploration(ExplorationStudy::routerPlacement);
      break;
    case 10:
      app.reception.receptionOpen = true;
      app.reception.explainReception = true;
      break;
    case 11:
      showExploration(app.exploration, app.explorationView, ExplorationTab::rooms);
      app.startExploration(ExplorationStudy::roomReport);
      break;
    case 12:
      app.mainWindow.workspaceWindowOpen = true;
      (*app.preferences.workspaceLayouts)["Mon espace d\xE2\x80\x99\xC3\xA9tude"] = captureLayout(app);
      break;
    case 13: {
      app.mainWindow.historyWindowOpen = true;
      const std::vector<ElementRef> receiver = {
          {ElementKind::receiver, app.document.project.currentReceiver.id}};
      setElementsLocked(app, receiver, true);
      setElementsLocked(app, receiver, false);
      break;
    }
    case 14:
      importTracing(app.tracing, brochureFolder(app) / "assets" / "plan-reference.png", 1);
      app.mainWindow.viewMode = 0;
      break;
    case 15:
      installShowcase(app, "examples/showcase/34-busy-office.pelk", "Bureaux et espaces de travail");
      threeDOnly(app);
      setWallAppearance(app.viewSettings, kWallsAutomaticCutaway);
      app.renderer.camera.distance = 20.0f;
      break;
    case 16:
      resetProject(app, experimentProject(2), false);
      brochureShowcase(app, "Ondes continues et diffraction");
      app.viewSettings.architecturalVolume = false;
      if (app.viewSettings.heightSlice) {
        app.viewSettings.heightSlice = false;
        app.coverage.fieldDirty = true;
      }
      commitEdit(app.document);
      app.coverage.receiverPathsOpen = false;
      app.waveField.fieldTime = 0.0f;
      if (app.plan.tool > 5) app.plan.tool = 0;
      app.viewSettings.visible = true;
      app.viewSettings.field = true;
      app.renderer.field.reset();
      app.waveField.fieldPlaying = true;
      app.mainWindow.viewMode = 0;
      app.inspector.inspectorTab = 1;
      app.plan.showCoverage = false;
      break;
    default:
      break;
  }
}

void placeWindows(int32_t stage) {
  for (const char* name : kPlacedWindows) {
    ImGuiWindow* window = namedWindow(name);
    if (!window) continue;
    ImVec2 pos(460.0f, 95.0f), size(620.0f, 650.0f);
    if (std::string_view(name) == "Explore and improve") pos = {475.0f, 95.0f}, size = {990.0f, 760.0f};
    if (std::string_view(name) == "Reception dashboard") size = {780.0f, 650.0f};
    if (stage == 14) pos = {930.0f, 100.0f}, size = {530.0f, 525.0f};
    ImGui::SetWindowPos(window, pos, ImGuiCond_Always);
    ImGui::SetWindowSize(window, size, ImGuiCond_Always);
  }
}

void requestSections(int32_t stage, int32_t step) {
  sectionStateRequests.clear();
  if (step >= kSectionSteps) return;
  if (stage == 7) {
    sectionStateRequests[translateLabel("Appearance")] = false;
    sectionStateRequests[translateLabel("Viewpoints and tour")] = true;
  }
  if (stage == 8) sectionStateRequests[translateLabel("Practical constraints")] = true;
}

void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  replaceFileSafely(path, bytes);
}

json rectangle(glm::vec2 pos, glm::vec2 size) { return json::array({pos.x, pos.y, size.x, size.y}); }

json layoutSidecar(const App& app, int32_t stage) {
  json windows = json::object();
  for (const char* name : kPlacedWindows) {
    const ImGuiWindow* window = namedWindow(name);
    if (window && window->Active)
      windows[name] = rectangle({window->Pos.x, window->Pos.y}, {window->Size.x, window->Size.y});
  }
  return {{"stage", stage},
          {"project", app.document.project.name},
          {"windows", windows},
          {"scene", rectangle(app.sceneView.sceneViewportMin, app.sceneView.sceneViewportSize)}};
}

json receiverLevels(const Project& project) {
  json rows = json::array();
  const Project single = singleEmitterProject(project, project.activeEmitter);
  for (const ReceiverSignal& r : receiversReception(single, false))
    rows.push_back({{"name", r.name}, {"dbm", r.powerDbm}, {"valid", r.available}});
  return rows;
}

json placementResults(const ExplorationState& s) {
  const PlanPoint best = s.ranking.front().point;
  return {{"before", receiverLevels(s.studyProject)},
          {"after", receiverLevels(s.placementMap->project)},
          {"position", json::array({best.x, best.y})},
          {"threshold", s.threshold}};
}

// The 3D scene with the current camera and view at the live clock, as a top-down BMP.
std::string sceneRenderBmp(App& app) {
  SceneRenderInputs in;
  in.width = kRenderWidth;
  in.height = kRenderHeight;
  in.showCoverage = app.plan.showCoverage && app.coverage.receptionError.empty();
  in.showFurniture = app.plan.showFurniture;
  in.showWalls = app.plan.showStructure;
  in.pulseTimeNs = app.waveField.fieldTime;
  if (app.coverage.selectedPath >= 0 &&
      std::size_t(app.coverage.selectedPath) < app.coverage.receiverPaths.size())
    in.selectedPath = app.coverage.receiverPaths[std::size_t(app.coverage.selectedPath)];
  in.animateAllPaths = app.waveField.allPathTrails;
  in.view = sceneRenderView(app.viewSettings);
  if (app.viewSettings.field)
    in.field = fieldSurfaceOf(app.renderer, app.viewSettings.fieldSettings);
  in.timelineTime = -1.0;
  app.renderer.renderScene(app.document.project,
                           refreshPlanGeometry(app.document.planGeometry, app.document.project),
                           in);
  const GlTexture& image = app.renderer.sceneTexture;
  if (image.width != kRenderWidth || image.height != kRenderHeight)
    throw std::runtime_error("The brochure render has the wrong size.");
  return encodeScreenshotBmp(kRenderWidth, kRenderHeight, app.renderer.readExportFrame(image));
}

bool rendersScene(int32_t stage) {
  return stage == 0 || stage == 4 || stage == 5 || stage == 6 || stage == 15;
}

}  // namespace

void brochureShowcase(App& app, const std::string& title) {
  brochureFrenchNames = true;
  app.document.project.applyBrochureFrenchNames();
  app.document.project.name = title;
  const PlanGeometry& geometry =
      refreshPlanGeometry(app.document.planGeometry, app.document.project);
  app.document.project.notes.clear();
  for (std::size_t i = 0; i < geometry.rooms.size(); ++i) {
    PlanNote note;
    note.id = newUuid();
    note.text = "Pi\xC3\xA8" "ce " + std::to_string(i + 1);
    note.pos = geometry.rooms[i].label;
    note.room = true;
    app.document.project.notes.push_back(note);
  }
  app.document.project.primarySource.name = "Routeur du s\xC3\xA9jour";
  app.document.project.currentReceiver.name =
      "R\xC3\xA9"
      "cepteur du bureau";
}

void driveBrochureCapture(App& app, int32_t& frame) {
  interfaceLanguage = 0;
  const int32_t stage = frame / kFramesPerStage;
  const int32_t step = frame % kFramesPerStage;
  if (step == 0) stageSetUp(app, stage);
  placeWindows(stage);
  requestSections(stage, step);
  if ((stage == 9 || stage == 11) && step == 10 && !app.exploration.jobs.empty()) --frame;
  if (stage == 14 && step == 8) {
    tickTracing(app);
    app.tracing.tracingLayer.opacity = 0.62f;
    app.tracing.tracingLayer.width = 140.0f / 11.0f;
    app.tracing.tracingLayer.origin = {-10.0f / 11.0f, -10.0f / 11.0f};
    app.plan.fitPlanRequested = false;
    app.plan.planZoom = 55.0f;
    app.plan.planPan = {85.0f, 90.0f};
  }
  if (stage == 16) {
    app.waveField.fieldTime = 42.0f;
    const double ran = double(app.renderer.field.stepCount) * double(app.renderer.field.study.dt);
    // A field that stopped (its switch goes off) holds nothing.
    if (step == 10 && app.viewSettings.field && ran < kWaveHoldNs) --frame;
  }
}

void captureBrochureFrame(App& app, int32_t frame) {
  if (frame % kFramesPerStage != kCaptureStep) return;
  const int32_t stage = frame / kFramesPerStage;
  const std::filesystem::path folder = brochureFolder(app);
  const std::filesystem::path base = folder / "qa" / ("capture-" + std::to_string(stage));
  std::filesystem::create_directories(base.parent_path());
  app.renderer.captureScreenshot(base.string() + ".bmp");
  writeBytes(base.string() + ".json", layoutSidecar(app, stage).dump(2));
  if (stage == 9 && app.exploration.placementMap && !app.exploration.ranking.empty())
    writeBytes(folder / "assets" / "placement-results.json",
               placementResults(app.exploration).dump(2));
  if (rendersScene(stage)) writeBytes(base.string() + "-render.bmp", sceneRenderBmp(app));
}

}  // namespace pelk
