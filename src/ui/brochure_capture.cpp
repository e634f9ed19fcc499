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

#include "app/app_tracing.hpp"
#include "app/brochure_capture_state.hpp"
#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/exploration_state.hpp"
#include "app/exploration_view_state.hpp"
#include "app/inspector_state.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_view_state.hpp"
#include "app/preferences_state.hpp"
#include "app/reception_state.hpp"
#include "app/scene_selector_state.hpp"
#include "app/scene_view.hpp"
#include "app/scene_view_state.hpp"
#include "app/selection_state.hpp"
#include "app/tracing_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "app/view_tools_state.hpp"
#include "app/wave_field_state.hpp"
#include "field2d/convergence_study.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_file.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/remembered_sections.hpp"
#include "model/elements.hpp"
#include "model/identifiers.hpp"
#include "model/project.hpp"
#include "platform/gl/gl_objects.hpp"
#include "platform/safe_file.hpp"
#include "radio/reception.hpp"
#include "render/frame_pixels.hpp"
#include "render/renderer.hpp"
#include "render/scene_render.hpp"
#include "render/screenshot.hpp"
#include "ui/brochure_capture.hpp"
#include "ui/display_settings.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/sections.hpp"

namespace pelk {

#ifndef PELK_BROCHURE_FOLDER
// Taken only when the build has not defined the macro itself. The path is relative, so it is
// looked up from the working directory of the run.
#define PELK_BROCHURE_FOLDER "docs/brochure-1.1-fr"
#endif

namespace {

// The folder chosen in the capture state wins, and an empty path falls back to the built-in one.
// Both the files written and the tracing image read go through this choice.
std::filesystem::path brochureFolder(const BrochureCaptureRecords& r) {
  const std::filesystem::path& chosen = r.brochure.brochureFolder;
  return chosen.empty() ? std::filesystem::path(PELK_BROCHURE_FOLDER) : chosen;
}

using nlohmann::json;

// The scenes, in the order they are captured; the capture files carry the number.
enum class BrochureScene : int32_t {
  // Must stay first: its set-up loads the showcase project that the scenes up to tracing go on
  // using.
  apartment = 0,
  mainWindow = 1,
  waveInspector = 2,
  sceneSelector = 3,
  fullHeightWalls = 4,
  sceneView = 5,
  architecturalField = 6,
  viewpoints = 7,
  placementConstraints = 8,
  placementSearch = 9,
  receptionExplained = 10,
  roomReport = 11,
  workspaceLayout = 12,
  history = 13,
  tracing = 14,
  // From here on the showcase apartment is gone, as this scene and the next each install a project
  // of their own.
  busyOffice = 15,
  // With 17 scenes of 16 frames, this last one covers frames 256 to 271.
  waveDiffraction = 16,
};

// Divides the frame counter into scene and step. Frame 46 gives 46 / 16 = 2, the wave inspector,
// and 46 % 16 = 14, its capture step.
constexpr int32_t kFramesPerStage = 16;
// Has to be below kFramesPerStage and above every step that prepares or holds a scene (0, 8 and
// 10), or a scene would be captured half prepared or not at all.
constexpr int32_t kCaptureStep = 14;
constexpr int32_t kSectionSteps = 5;  // the first steps set the sections of two scenes
constexpr int32_t kRenderWidth = 1800;
constexpr int32_t kRenderHeight = 1150;
// Simulated time the wave field must have covered before its scene moves on, just under the 42
// that driveBrochureCapture sets as field time.
constexpr float kWaveHoldNs = 40.0f;

// The windows the capture places and describes, by English name (the sidecar's keys).
constexpr std::array<const char*, 7> kPlacedWindows = {
    "Scene selector",      "3D tools",    "Explore and improve", "Reception dashboard",
    "Workspace & accessibility", "Undo history", "Trace a floor plan"};

// The window as the interface library holds it, under its translated title.
ImGuiWindow* namedWindow(const char* name) { return ImGui::FindWindowByName(translateLabel(name)); }

void installShowcase(const BrochureCaptureRecords& r, const char* sample, const char* title) {
  // The project is replaced first, since the French names, title and room notes are then written
  // into the new one.
  r.commands.replaceProject(loadProjectFile(sample));
  brochureShowcase(r.document, r.brochure, title);
}

// Every scene starts from the same interface.
void commonSetUp(const BrochureCaptureRecords& r) {
  // Windows are closed before the scene's own case runs, so that only what that case opens is on
  // show. State not set in this function, such as the project and the exploration settings,
  // carries over from scene to scene.
  r.commands.closeWindows();
  r.mainWindow.paletteOpen = false;
  r.viewSettings.rendering.section = SceneSection::off;
  r.viewSettings.architecturalVolume = false;
  r.mainWindow.viewMode = ViewMode::split;
  r.inspector.inspectorTab = 0;
  r.mainWindow.sidebarWidth = 390.0f;
  r.plan.showCoverage = true;
  r.waveField.fieldTime = 24.0f;
  r.viewSettings.visible = true;
  setWallAppearance(r.viewSettings, WallAppearance::automaticCutaway);
  // The camera is put back to one fixed pose, so a scene that moves it, as the busy office does
  // with its distance, does not shift the next.
  r.renderer.camera.yaw = 0.75f;
  r.renderer.camera.pitch = 0.65f;
  r.renderer.camera.distance = 16.0f;
  r.renderer.camera.pan = {0.0f, 0.0f, 0.0f};
  clearSelection(r.selection, r.selector);
  r.plan.fitPlanRequested = true;
  r.preferences.textScale = 1.1f;
  // The new scale is announced through this flag as well as stored.
  r.preferences.textScaleChanged = true;
  inlineGuidance = false;
  accordion = true;
  // No accordion section is remembered as open from the scene before. requestSections then opens
  // the ones a scene needs.
  accordionOpenId = 0;
}

// Turns off what commonSetUp has just turned on, so it has to be called after it. A scene that
// still wants the field visible, like the architectural one, sets that again afterwards.
void threeDOnly(const BrochureCaptureRecords& r) {
  r.mainWindow.viewMode = ViewMode::scene;
  r.plan.showCoverage = false;
  r.viewSettings.visible = false;
}

// A placement study of the showcase: the receivers as targets, one of them essential and one
// protected, six marked router locations.
void preparePlacement(const BrochureCaptureRecords& r) {
  ExplorationState& s = r.exploration;
  Project& p = r.document.project;
  s.targets.clear();
  s.targetReceiverIds = {p.currentReceiver.id};
  // A second receiver is added only when the project has none. This also guarantees that the two
  // uses of front() below have an element to return.
  if (p.extraReceivers.empty()) {
    // The addition is bracketed by beginEdit and commitEdit, with the change reported in between,
    // so it goes through the document's edit handling like a single edit.
    beginEdit(r.document);
    Receiver phone = p.currentReceiver;
    // The copy still carries the identifier of the current receiver. It needs its own, because
    // targets, priorities and protection below refer to receivers by id.
    phone.id = newUuid();
    phone.name = "T\xC3\xA9l\xC3\xA9phone du s\xC3\xA9jour";
    phone.position.x = 3.0f;
    phone.position.y = 2.0f;
    p.extraReceivers.push_back(phone);
    r.commands.changed();
    commitEdit(r.document);
  }
  s.targetReceiverIds.push_back(p.extraReceivers.front().id);
  s.receiverPriority[p.currentReceiver.id] = ReceiverPriority::essential;
  // Plan positions in the showcase apartment, so they suit that project and would have to be
  // chosen again for another.
  s.installationPoints = {{2.0f, 2.0f}, {4.0f, 2.0f}, {6.0f, 2.0f},
                          {6.0f, 5.0f}, {4.0f, 4.0f}, {3.0f, 5.0f}};
  s.limitRoom = false;
  s.threshold = -45.0f;
  s.protectedReceivers = {p.extraReceivers.front().id};
  s.allowedLoss = 1.5f;
  r.commands.updateField();
}

// Runs once per scene, on step 0. The order is project, common state, then the scene's own
// changes, except that the last two scenes replace the project inside their case.
void sceneSetUp(const BrochureCaptureRecords& r, BrochureScene scene) {
  if (scene == BrochureScene::apartment) {
    installShowcase(r, "examples/showcase/01-apartment.pelk",
                    "Appartement de d\xC3\xA9monstration");
    r.renderer.createCoverageTextures(1024);
    r.commands.updateField();
  }
  // Comes before the switch because the cases override it: the architectural field, for instance,
  // replaces the field time of 24 set here by 65.
  commonSetUp(r);
  switch (scene) {
    case BrochureScene::waveInspector:
      r.inspector.inspectorTab = 1;  // "Waves"
      break;
    case BrochureScene::sceneSelector:
      r.selector.sceneSelectorOpen = true;
      r.selection.multiSelection = {{ElementKind::emitter, r.document.project.primarySource.id},
                                    {ElementKind::receiver, r.document.project.currentReceiver.id}};
      // The list was written directly, so the rest of the selection state has to be brought in
      // line with it.
      resolveSelection(r.selection, r.plan, r.document.project);
      break;
    case BrochureScene::fullHeightWalls:
      threeDOnly(r);
      setWallAppearance(r.viewSettings, WallAppearance::fullHeight);
      break;
    case BrochureScene::sceneView:
      threeDOnly(r);
      break;
    case BrochureScene::architecturalField:
      threeDOnly(r);
      // threeDOnly has just switched this off, and the architectural volume is the subject of this
      // scene.
      r.viewSettings.visible = true;
      r.viewSettings.architecturalVolume = true;
      r.viewSettings.rendering.section = SceneSection::verticalX;
      r.viewSettings.architecturalDetail = 3;
      r.waveField.fieldTime = 65.0f;
      break;
    case BrochureScene::viewpoints: {
      // Starts from the camera pose commonSetUp has just set, so the viewpoint is the same on
      // every run.
      Viewpoint overview = viewpointOf(r.renderer.camera);
      // The literal is split because a hex escape takes in every hex digit that follows, and the e
      // of "ensemble" is one. Joined, it would no longer be the UTF-8 apostrophe.
      overview.name = "Vue d\xE2\x80\x99" "ensemble";
      Viewpoint living = overview;
      living.name = "Depuis le s\xC3\xA9jour";
      // The second viewpoint is a copy of the first, differing only in its name and in being
      // turned by 1.2.
      living.yaw += 1.2f;
      r.viewTools.tourViewpoints = {overview, living};
      break;
    }
    case BrochureScene::placementConstraints:
      showExploration(r.exploration, r.explorationView, ExplorationTab::placement);
      preparePlacement(r);
      break;
    case BrochureScene::placementSearch:
      showExploration(r.exploration, r.explorationView, ExplorationTab::placement);
      // No placement settings are made here: the targets, locations and threshold left by the
      // scene before are the ones studied. The study takes several frames, and
      // driveBrochureCapture holds step 10 until its jobs are gone.
      r.commands.startExploration(ExplorationStudy::routerPlacement);
      break;
    case BrochureScene::receptionExplained:
      r.reception.receptionOpen = true;
      r.reception.explainReception = true;
      break;
    case BrochureScene::roomReport:
      showExploration(r.exploration, r.explorationView, ExplorationTab::rooms);
      r.commands.startExploration(ExplorationStudy::roomReport);
      break;
    case BrochureScene::workspaceLayout:
      // Opened before the layout is captured on the next statement, which stores it under the
      // French name and replaces any layout already held there.
      r.mainWindow.workspaceWindowOpen = true;
      (*r.preferences.workspaceLayouts)["Mon espace d\xE2\x80\x99\xC3\xA9tude"] =
          r.commands.captureLayout();
      break;
    case BrochureScene::history: {
      r.mainWindow.historyWindowOpen = true;
      const std::vector<ElementRef> receiver = {
          {ElementKind::receiver, r.document.project.currentReceiver.id}};
      // Locked and then unlocked again, so the receiver ends unlocked and two opposite changes
      // have gone through the command.
      r.commands.setElementsLocked(receiver, true);
      r.commands.setElementsLocked(receiver, false);
      break;
    }
    case BrochureScene::tracing:
      // Only the import is asked for here. The layer's opacity, width and origin are set on step
      // 8, after tickTracing has been called.
      importTracing(r.tracing, brochureFolder(r) / "assets" / "plan-reference.png", 1);
      r.mainWindow.viewMode = ViewMode::plan;
      break;
    case BrochureScene::busyOffice:
      installShowcase(r, "examples/showcase/34-busy-office.pelk", "Bureaux et espaces de travail");
      // The project was replaced after commonSetUp, so the view choices this scene depends on are
      // made once more, with the camera further back for the larger plan.
      threeDOnly(r);
      setWallAppearance(r.viewSettings, WallAppearance::automaticCutaway);
      r.renderer.camera.distance = 20.0f;
      break;
    case BrochureScene::waveDiffraction:
      r.commands.replaceProject(experimentProject(2));
      brochureShowcase(r.document, r.brochure, "Ondes continues et diffraction");
      r.viewSettings.architecturalVolume = false;
      // The field is marked for recomputing only if the height slice was really on, so an
      // unchanged setting costs nothing.
      if (r.viewSettings.heightSlice) {
        r.viewSettings.heightSlice = false;
        r.coverage.fieldDirty = true;
      }
      commitEdit(r.document);
      r.coverage.receiverPathsOpen = false;
      // Holds only until driveBrochureCapture, later in the same call, sets the time to 42.
      r.waveField.fieldTime = 0.0f;
      if (r.plan.tool > 5) r.plan.tool = 0;
      r.viewSettings.visible = true;
      r.viewSettings.field = true;
      // The field starts from nothing, so the step count that driveBrochureCapture waits on
      // belongs to this project and not to an earlier one.
      r.renderer.field.reset();
      r.waveField.fieldPlaying = true;
      r.mainWindow.viewMode = ViewMode::plan;
      r.inspector.inspectorTab = 1;
      r.plan.showCoverage = false;
      break;
    default:
      break;
  }
}

// Called on every frame with ImGuiCond_Always, so the fixed places win over remembered or dragged
// ones.
void placeWindows(BrochureScene scene) {
  for (const char* name : kPlacedWindows) {
    ImGuiWindow* window = namedWindow(name);
    // A window the interface library has not yet seen has no record to place. One opened on step 0
    // is found on a later step, well before the capture.
    if (!window) continue;
    ImVec2 pos(460.0f, 95.0f), size(620.0f, 650.0f);
    if (std::string_view(name) == "Explore and improve") pos = {475.0f, 95.0f}, size = {990.0f, 760.0f};
    if (std::string_view(name) == "Reception dashboard") size = {780.0f, 650.0f};
    // Tested last because it overrides the sizes above for whichever windows are found.
    if (scene == BrochureScene::tracing) pos = {930.0f, 100.0f}, size = {530.0f, 525.0f};
    ImGui::SetWindowPos(window, pos, ImGuiCond_Always);
    ImGui::SetWindowSize(window, size, ImGuiCond_Always);
  }
}

void requestSections(BrochureScene scene, int32_t step) {
  // Cleared on each frame, so no request outlives steps 0 to 4 or leaks into the next scene. From
  // step 5 on the sections are left as they then stand.
  sectionStateRequests.clear();
  if (step >= kSectionSteps) return;
  if (scene == BrochureScene::viewpoints) {
    sectionStateRequests[translateLabel("Appearance")] = false;
    sectionStateRequests[translateLabel("Viewpoints and tour")] = true;
  }
  if (scene == BrochureScene::placementConstraints)
    sectionStateRequests[translateLabel("Practical constraints")] = true;
}

void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
  // The folder is made first, as a fresh brochure folder has neither "qa" nor "assets". A failure
  // here throws.
  std::filesystem::create_directories(path.parent_path());
  replaceFileSafely(path, bytes);
}

// Order of the four numbers in the sidecar: left, top, width, height.
json rectangle(glm::vec2 pos, glm::vec2 size) { return json::array({pos.x, pos.y, size.x, size.y}); }

json layoutSidecar(const BrochureCaptureRecords& r, BrochureScene scene) {
  json windows = json::object();
  for (const char* name : kPlacedWindows) {
    const ImGuiWindow* window = namedWindow(name);
    // The library keeps records of windows that are no longer drawn, so only those active in this
    // frame are listed. The keys stay in English whatever the interface language.
    if (window && window->Active)
      windows[name] = rectangle({window->Pos.x, window->Pos.y}, {window->Size.x, window->Size.y});
  }
  return {{"stage", int32_t(scene)},
          {"project", r.document.project.name},
          {"windows", windows},
          {"scene", rectangle(r.sceneView.sceneViewportMin, r.sceneView.sceneViewportSize)}};
}

json receiverLevels(const Project& project) {
  json rows = json::array();
  // Levels are worked out with the active emitter alone, so the before and after tables compare
  // like with like.
  const Project single = singleEmitterProject(project, project.activeEmitter);
  // A receiver without a usable signal still gets its row, marked by "valid": false, so both
  // tables keep the same rows.
  for (const ReceiverSignal& signal : receiversReception(single, false))
    rows.push_back({{"name", signal.name}, {"dbm", signal.powerDbm}, {"valid", signal.available}});
  return rows;
}

json placementResults(const ExplorationState& s, const Project& studied) {
  // Needs a ranking with at least one entry and a placement map. captureBrochureFrame checks both
  // before calling.
  const PlanPoint best = s.ranking.front().point;
  return {{"before", receiverLevels(studied)},
          {"after", receiverLevels(s.placementMap->project)},
          {"position", json::array({best.x, best.y})},
          {"threshold", s.threshold}};
}

// The 3D scene with the current camera and view at the live clock, as a top-down BMP.
std::string sceneRenderBmp(const BrochureCaptureRecords& r) {
  // The size is fixed by the two constants and does not depend on the window, while the rest of
  // the inputs follow the live view.
  SceneRenderInputs in;
  in.width = kRenderWidth;
  in.height = kRenderHeight;
  in.showCoverage = r.plan.showCoverage && r.coverage.receptionError.empty();
  in.showFurniture = r.plan.showFurniture;
  in.showWalls = r.plan.showStructure;
  in.pulseTimeNs = r.waveField.fieldTime;
  // The selected index may be negative or past the end of the paths now held. In either case no
  // path is handed over.
  if (r.coverage.selectedPath >= 0 &&
      std::size_t(r.coverage.selectedPath) < r.coverage.receiverPaths.size())
    in.selectedPath = r.coverage.receiverPaths[std::size_t(r.coverage.selectedPath)];
  in.animateAllPaths = r.waveField.allPathTrails;
  in.view = sceneRenderView(r.viewSettings);
  if (r.viewSettings.field) in.field = fieldSurfaceOf(r.renderer, r.viewSettings.fieldSettings);
  in.timelineTime = -1.0;
  r.renderer.renderScene(r.document.project,
                         refreshPlanGeometry(r.document.planGeometry, r.document.project), in);
  const GlTexture& image = r.renderer.sceneTexture;
  // The encoder below is told the constant size, so an image of other dimensions would have its
  // rows misread. The run stops instead.
  if (image.width != kRenderWidth || image.height != kRenderHeight)
    throw std::runtime_error("The brochure render has the wrong size.");
  return encodeScreenshotBmp(kRenderWidth, kRenderHeight, r.renderer.readExportFrame(image));
}

// The five scenes that also get the large render. A new 3D scene has to be added here to have one.
bool rendersScene(BrochureScene scene) {
  return scene == BrochureScene::apartment || scene == BrochureScene::fullHeightWalls ||
         scene == BrochureScene::sceneView || scene == BrochureScene::architecturalField ||
         scene == BrochureScene::busyOffice;
}

}  // namespace

void brochureShowcase(DocumentState& document, BrochureCaptureState& brochure,
                      const std::string& title) {
  // Kept in the capture state as well as applied to the project on the next line.
  brochure.frenchNames = true;
  document.project.applyBrochureFrenchNames(brochure.frenchNames);
  document.project.name = title;
  const PlanGeometry& geometry = refreshPlanGeometry(document.planGeometry, document.project);
  // The project's own notes are dropped, and one numbered note per detected room takes their
  // place.
  document.project.notes.clear();
  for (std::size_t i = 0; i < geometry.rooms.size(); ++i) {
    PlanNote note;
    note.id = newUuid();
    // Numbers start at 1, so the first room reads "Pièce 1". The literal is split because the c
    // after the escape is itself a hex digit.
    note.text = "Pi\xC3\xA8" "ce " + std::to_string(i + 1);
    note.pos = geometry.rooms[i].label;
    note.room = true;
    document.project.notes.push_back(note);
  }
  document.project.primarySource.name = "Routeur du s\xC3\xA9jour";
  document.project.currentReceiver.name =
      "R\xC3\xA9"
      "cepteur du bureau";
}

void driveBrochureCapture(const BrochureCaptureRecords& r, int32_t& frame) {
  // Set before anything else, because windows and sections are looked up by their translated
  // titles.
  interfaceLanguage = 0;
  // A scene is found from the frame number alone, so the caller must stop after frame 271, the
  // last with a scene behind it.
  const auto scene = BrochureScene(frame / kFramesPerStage);
  const int32_t step = frame % kFramesPerStage;
  if (step == 0) sceneSetUp(r, scene);
  placeWindows(scene);
  requestSections(scene, step);
  if ((scene == BrochureScene::placementSearch || scene == BrochureScene::roomReport) &&
      step == 10 && !r.explorationView.jobs.empty())
    --frame;
  // Late enough for the import begun on step 0, and six steps before the capture, which leaves
  // frames for the new view to be drawn.
  if (scene == BrochureScene::tracing && step == 8) {
    r.commands.tickTracing();
    r.tracing.tracingLayer.opacity = 0.62f;
    // About 12.73 wide, with the origin at about -0.91 on both axes. Multiplied by the zoom of 55
    // these give 700 and -50, both whole numbers.
    r.tracing.tracingLayer.width = 140.0f / 11.0f;
    r.tracing.tracingLayer.origin = {-10.0f / 11.0f, -10.0f / 11.0f};
    // Withdraws the fit asked for by commonSetUp, which would compete with the zoom and pan set
    // next.
    r.plan.fitPlanRequested = false;
    r.plan.planZoom = 55.0f;
    r.plan.planPan = {85.0f, 90.0f};
  }
  if (scene == BrochureScene::waveDiffraction) {
    // Set again on every step, so the playing clock cannot carry the time past the one wanted for
    // the picture.
    r.waveField.fieldTime = 42.0f;
    // Simulated time is steps times step length: with a dt of 0.02, step 10 is repeated until 2000
    // steps have run.
    const double ran = double(r.renderer.field.stepCount) * double(r.renderer.field.study.dt);
    // A field that stopped (its switch goes off) holds nothing.
    if (step == 10 && r.viewSettings.field && ran < kWaveHoldNs) --frame;
  }
}

void captureBrochureFrame(const BrochureCaptureRecords& r, int32_t frame) {
  // Holds happen on step 10 only, so step 14 is reached once per scene and each file is written
  // once per run.
  if (frame % kFramesPerStage != kCaptureStep) return;
  const auto scene = BrochureScene(frame / kFramesPerStage);
  const std::filesystem::path folder = brochureFolder(r);
  // Scene 2 gives "capture-2", completed by ".bmp", ".json" and, for some scenes, "-render.bmp".
  const std::filesystem::path base = folder / "qa" / ("capture-" + std::to_string(int32_t(scene)));
  std::filesystem::create_directories(base.parent_path());
  captureScreenshot(r.renderer, base.string() + ".bmp");
  writeBytes(base.string() + ".json", layoutSidecar(r, scene).dump(2));
  // Without a finished search there is nothing to report, and the results file is left as it was.
  if (scene == BrochureScene::placementSearch && r.exploration.placementMap &&
      !r.exploration.ranking.empty())
    writeBytes(folder / "assets" / "placement-results.json",
               placementResults(r.exploration, r.explorationView.studyProject).dump(2));
  // Comes last because it draws into the renderer's scene texture at the brochure size, after the
  // window has been captured and described.
  if (rendersScene(scene)) writeBytes(base.string() + "-render.bmp", sceneRenderBmp(r));
}

}  // namespace pelk
