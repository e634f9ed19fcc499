// Frames 2170 to 2197 of "--ui-test-interface": the visible-wave pulse train in 2D and 3D and
// its saved settings, deterministic export frames and which settings may change which pixels,
// renaming an obstacle by mouse and keyboard, picking a door in a glass wall, the 3D render's
// time and cache invalidation, its aspect ratio and the one-element scene selection.
#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cmath>

#include "app/app.hpp"
#include "app/app_coverage.hpp"
#include "app/app_edit.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_selection.hpp"
#include "app/app_undo.hpp"
#include "app/app_workspace.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/furniture_editing_state.hpp"
#include "app/scene_selector_state.hpp"
#include "app/scene_view.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "field2d/convergence_study.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_file.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "model/identifiers.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "platform/safe_file.hpp"
#include "render/frame_pixels.hpp"
#include "render/renderer.hpp"
#include "validation/export_frame_checks.hpp"
#include "validation/failure_capture.hpp"
#include "validation/interface_chapters.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr const char* kGlassOffice = "examples/showcase/04-glass-office.pelk";
constexpr int32_t kGlassMaterial = 3;  // in the wall-material catalogue
constexpr int kStressWidth = 960;
constexpr int kStressHeight = 640;

void pulseTrains(App& app, std::int32_t frame) {
  ViewSettings& view = app.viewSettings;
  if (frame == 2170) {
    resetProject(app, apartmentSample(), false);
    app.mainWindow.viewMode = ViewMode::plan;
    app.plan.fitPlanRequested = true;
    app.waveField.fieldPlaying = true;
    view.visible = view.bands = view.clean = true;
    view.pulseIntervalNs = 8.0f;
    view.verticalSpacing = 0.12f;
    app.waveField.fieldTime = 25.0f;
    changed(app);
  }
  if (frame == 2172) {
    const std::filesystem::path saved = validationPath("pulse-train.pelk");
    saveProjectTo(app, saved);
    openWorkspace(app, saved);
    dumpUiFailure(app, frame, app.viewSettings.pulseIntervalNs == 8.0f,
                  "Pulse interval not restored");
    dumpUiFailure(app, frame, app.viewSettings.verticalSpacing == 0.12f,
                  "Vertical spacing not restored");
    app.waveField.fieldTime = 25.0f;
    app.mainWindow.viewMode = ViewMode::scene;
  }
  if (frame == 2175) {
    view.bands = false;
    view.density = ParticleDensity::high;
    view.pulseIntervalNs = 1.0f;
    app.waveField.fieldTime = 60.0f;
    app.mainWindow.viewMode = ViewMode::plan;
  }
  if (frame == 2177) app.mainWindow.viewMode = ViewMode::scene;
  if (frame == 2179)
    writeSummaryFile("pulse-train.txt",
                     "PASS: 2D bands and dots, 3D pulse train, eight-front budget, saved "
                     "interval.\n");
}

// A 3D-only setting: changing `set` from its first to its second value changes more than 100
// counted pixels of the 3D export and none of the 2D one.
template <typename Set>
void checkThreeDOnly(App& app, std::int32_t frame, VideoExportJob& job, Set set,
                     std::string_view message) {
  for (const bool threeD : {false, true}) {
    job.threeD = threeD;
    set(job, false);
    const std::vector<std::uint8_t> a = renderCheckFrame(app, job);
    set(job, true);
    const std::uint32_t n = changedCheckPixels(a, renderCheckFrame(app, job));
    dumpUiFailure(app, frame, threeD ? n > 100 : n == 0, message);
  }
}

void exportDeterminism(App& app, std::int32_t frame) {
  VideoExportJob job = checkFrameJob(app, false);
  job.view.pulseIntervalNs = 8.0f;
  job.startNs = 25.0f;
  job.endNs = 26.0f;
  std::array<std::uint32_t, 2> counts{};
  for (const bool threeD : {false, true}) {
    job.threeD = threeD;
    const std::vector<std::uint8_t> a = renderCheckFrame(app, job);
    dumpUiFailure(app, frame, renderCheckFrame(app, job) == a, "Pulse export is not deterministic");
    job.view.pulseIntervalNs = 0.0f;
    const std::vector<std::uint8_t> c = renderCheckFrame(app, job);
    const std::size_t bytes = std::size_t(kCheckFrameWidth) * kCheckFrameHeight * 4;
    dumpUiFailure(app, frame, a.size() == bytes && c.size() == bytes, "Pulse export dimensions");
    counts[threeD ? 1 : 0] = changedCheckPixels(a, c);
    dumpUiFailure(app, frame, counts[threeD ? 1 : 0] > 100, "Pulse train absent from export");
    job.view.pulseIntervalNs = 8.0f;
  }

  job.view.visible = job.view.bands = job.view.direct = true;
  job.view.pulseIntervalNs = 0.0f;
  job.startNs = 12.0f;
  job.endNs = 13.0f;
  for (const bool threeD : {false, true}) {
    job.threeD = threeD;
    job.view.verticalSpacing = 0.75f;
    const std::vector<std::uint8_t> a = renderCheckFrame(app, job);
    job.view.verticalSpacing = 0.15f;
    const std::vector<std::uint8_t> b = renderCheckFrame(app, job);
    dumpUiFailure(app, frame, renderCheckFrame(app, job) == b,
                  "Vertical spacing export is not deterministic");
    const std::uint32_t n = changedCheckPixels(a, b);
    dumpUiFailure(app, frame, threeD ? n > 100 : n == 0,
                  "Vertical spacing must affect 3D fronts only");
  }
  for (const bool bands : {false, true}) {
    job.view.bands = bands;
    checkThreeDOnly(
        app, frame, job,
        [](VideoExportJob& j, bool second) { j.view.particleSize = second ? 2.0f : 0.5f; },
        "Particle size must affect 3D dots and bands only");
  }
  writeSummaryFile("particle-size.txt", "PASS: 3D dots and bands change size; 2D unaffected.\n");
  writeSummaryFile("vertical-spacing.txt",
                   "PASS: saved spacing; deterministic 3D export changes with spacing; 2D "
                   "unchanged.\n");
  writeSummaryFile("pulse-train-export.txt",
                   fmt::format("PASS: deterministic 2D and 3D export; changed pixels {}, {}.\n",
                               counts[0], counts[1]));
}

FurnitureObject obstacleAt(PlanPoint corner) {
  FurnitureObject object;
  object.id = newUuid();
  object.name = "Obstacle";
  object.pos = corner;
  object.size = {1.0f, 1.0f};
  object.height = 1.0f;
  object.epsilon = 2.0f;
  object.sigma = 0.008f;
  object.fieldEnabled = true;
  return object;
}

const std::string& objectName(App& app, std::size_t i) {
  static const std::string none = "(no object)";
  return i < app.document.project.furniture.size() ? app.document.project.furniture[i].name : none;
}

void obstacleRenaming(App& app, std::int32_t frame) {
  switch (frame) {
    case 2185:
      resetProject(app, blankProject(), false);
      app.mainWindow.viewMode = ViewMode::plan;
      app.viewSettings = ViewSettings{};
      app.waveField.fieldPlaying = true;
      beginEdit(app.document);
      app.document.project.furniture = {obstacleAt({3.0f, 3.0f}), obstacleAt({5.0f, 3.0f})};
      changed(app);
      commitEdit(app.document);
      select(app, ElementKind::furniture, 0, app.document.project.furniture[0].id);
      app.document.undoStack.clear();
      app.document.redoStack.clear();
      break;
    case 2187: pressMouseAt(app, app.furnitureEditing.furnitureNameFieldPos); break;
    case 2188:
      releaseMouse(app);
      break;
    case 2189: app.input.text = "Living "; break;
    case 2190:
      dumpUiFailure(app, frame, objectName(app, 0) == "Living ", "Obstacle name input failed");
      app.input.text = "room cabinet";
      break;
    case 2191:
      dumpUiFailure(app, frame, objectName(app, 0) == "Living room cabinet",
                    "Rename lost keyboard focus when tree label changed");
      setKey(app.input, kScancodeReturn, true);
      break;
    case 2192: setKey(app.input, kScancodeReturn, false); break;
    case 2193: {
      dumpUiFailure(app, frame, app.document.undoStack.size() == 1,
                    "Obstacle rename should be one undo action");
      dumpUiFailure(app, frame, objectName(app, 1) == "Obstacle",
                    "Renaming changed a different obstacle");
      undo(app);
      dumpUiFailure(app, frame, objectName(app, 0) == "Obstacle", "Obstacle rename undo failed");
      redo(app);
      dumpUiFailure(app, frame, objectName(app, 0) == "Living room cabinet",
                    "Obstacle rename redo failed");
      app.viewSettings.particleSize = 1.75f;
      const std::filesystem::path saved = validationPath("obstacle-renamed.pelk");
      saveProjectTo(app, saved);
      app.document.project.furniture[0].name = "temporary";
      openWorkspace(app, saved);
      dumpUiFailure(app, frame, objectName(app, 0) == "Living room cabinet",
                    "Obstacle name was not saved");
      dumpUiFailure(app, frame, app.viewSettings.particleSize == 1.75f,
                    "Particle size was not saved");
      select(app, ElementKind::furniture, 0, app.document.project.furniture[0].id);
      writeSummaryFile("obstacle-rename.txt",
                       "PASS: mouse/keyboard rename, stable tree ID and focus, duplicate initial "
                       "labels, single undo/redo, project save/load.\n");
      break;
    }
    default:
      break;
  }
}

void openGlassOffice(App& app) { resetProject(app, loadProjectFile(kGlassOffice), false); }

// The render gallery: a wall with a window and a door, six objects of kinds 1 to 6.
void addRenderGallery(Project& p) {
  Wall wall;
  wall.id = newUuid();
  wall.a = {0.0f, 5.0f};
  wall.b = {10.0f, 5.0f};
  wall.thickness = 0.18f;
  wall.height = 2.5f;
  p.walls = {wall};
  Opening window;
  window.id = newUuid();
  window.wall = wall.id;
  window.center = 0.25f;
  window.width = 2.4f;
  window.bottom = 1.0f;
  window.height = 1.2f;
  window.window = true;
  window.open = false;
  Opening door;
  door.id = newUuid();
  door.wall = wall.id;
  door.center = 0.8f;
  door.width = 1.0f;
  door.bottom = 0.0f;
  door.height = 2.1f;
  door.open = false;
  p.openings = {window, door};
  p.furniture.clear();
  for (int k = 1; k <= 6; ++k) {
    FurnitureObject object;
    object.id = newUuid();
    object.name = "Visual fixture";
    object.pos = {float((k - 1) % 3) * 3.0f, float((k - 1) / 3) * 2.3f};
    object.size = {2.0f, 1.5f};
    object.height = k < 5 ? 0.85f : 1.8f;
    object.epsilon = 2.0f;
    object.sigma = 0.008f;
    object.fieldEnabled = true;
    object.appearance = k;
    p.furniture.push_back(object);
  }
}

std::vector<std::uint8_t> renderStressFrame(App& app, const ViewSettings& view, bool waves) {
  SceneRenderInputs inputs;
  inputs.width = kStressWidth;
  inputs.height = kStressHeight;
  inputs.waveVisualsAllowed = waves;
  inputs.view = sceneRenderView(view);
  app.renderer.renderScene(app.document.project, analyzePlan(app.document.project), inputs);
  return app.renderer.readExportFrame(app.renderer.sceneTexture);
}

constexpr std::array<const char*, 4> kQualityImages = {
    "render-quality-architecture.bmp", "render-quality-waves.bmp", "render-detail-gallery.bmp",
    "render-detail-open-door.bmp"};

void renderQuality(App& app, std::int32_t frame) {
  resetProject(app, apartmentSample(), false);
  refreshPlanGeometry(app.document.planGeometry, app.document.project);
  updateField(app);
  OrbitCamera& camera = app.renderer.camera;
  camera.yaw = 0.75f;
  camera.pitch = 0.8f;
  camera.distance = 14.0f;
  camera.pan = {0.0f, 0.0f, 0.0f};
  ViewSettings v;
  v.cutaway = true;
  writeResultFile("render-quality.txt", "");
  std::vector<std::uint8_t> gallery;
  for (int pass = 0; pass < 4; ++pass) {
    const bool waves = pass == 1;
    if (pass == 2) {
      app.document.project.walls.clear();
      app.document.project.openings.clear();
      addRenderGallery(app.document.project);
      refreshPlanGeometry(app.document.planGeometry, app.document.project);
      updateField(app);
      v.cutaway = false;
      camera.yaw = -1.0f;
    }
    if (pass == 3) {
      app.document.project.openings[1].open = true;
      app.document.project.openings[1].flip = true;
    }
    std::vector<std::uint8_t> image = renderStressFrame(app, v, waves);
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 8; ++i) image = renderStressFrame(app, v, waves);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count() /
        8.0;
    appendResultLine("render-quality.txt",
                     fmt::format("{} render + readback ms {:g}\n",
                                 waves ? "waves" : "architecture", ms));
    if (pass == 2) gallery = image;
    if (pass == 3)
      dumpUiFailure(app, frame, image != gallery,
                    "Door changes must invalidate cached 3D geometry");
    replaceFileSafely(validationPath(kQualityImages[std::size_t(pass)]),
                      encodeScreenshotBmp(kStressWidth, kStressHeight, image));
  }
  for (const std::array<int, 2> size : {std::array<int, 2>{3100, 1100}, {900, 1800}}) {
    SceneRenderInputs inputs;
    inputs.width = size[0];
    inputs.height = size[1];
    inputs.view = sceneRenderView(v);
    app.renderer.renderScene(app.document.project, analyzePlan(app.document.project), inputs);
    const GlTexture& target = app.renderer.sceneTexture;
    const float ratio = float(target.width) / float(target.height);
    dumpUiFailure(app, frame, std::fabs(ratio - float(size[0]) / float(size[1])) < 0.002f,
                  "3D target must preserve viewport aspect ratio");
  }
}

void sceneSelection(App& app, std::int32_t frame) {
  select(app, ElementKind::wall, 0, app.document.project.walls[0].id);
  select(app, ElementKind::furniture, 0, app.document.project.furniture[0].id);
  dumpUiFailure(app, frame,
                app.selection.selectedWall == -1 && app.selection.selectedOpening == -1 &&
                    app.selection.selectedFurniture == 0,
                "Scene selector permits only one selection");
  openGlassOffice(app);
  refreshPlanGeometry(app.document.planGeometry, app.document.project);
  select(app, ElementKind::opening, 0, app.document.project.openings[0].id);
  dumpUiFailure(app, frame,
                app.selection.selectedOpening == 0 && app.selection.selectedFurniture == -1 &&
                    app.selection.selectedWall == -1,
                "Scene selection clears previous furniture selection");
  app.selector.sceneSelectorOpen = true;
  app.mainWindow.activityChooserOpen = false;
}

// The first door in a glass wall of the sample, and the centre of its aperture.
int32_t glassDoor(App& app) {
  const Project& p = app.document.project;
  for (std::size_t i = 0; i < p.openings.size(); ++i) {
    const Opening& o = p.openings[i];
    for (const Wall& w : p.walls)
      if (w.id == o.wall && w.material == kGlassMaterial && !o.window) return int32_t(i);
  }
  return -1;
}

PlanPoint glassDoorCentre(App& app) {
  const int32_t door = glassDoor(app);
  if (door < 0) return {-100.0f, -100.0f};
  const Opening& o = app.document.project.openings[std::size_t(door)];
  for (const Wall& w : app.document.project.walls)
    if (w.id == o.wall) return w.a + o.center * (w.b - w.a);
  return {-100.0f, -100.0f};
}

void glassOffice(App& app, std::int32_t frame) {
  if (frame == 2194) {
    openGlassOffice(app);
    app.mainWindow.viewMode = ViewMode::plan;
    app.viewSettings.clean = false;
    app.plan.tool = 0;
    app.selection.selectedWall = 4;
    app.mainWindow.activityChooserOpen = false;
  }
  if (frame == 2195) pressMouseAt(app, planToScreen(app, glassDoorCentre(app)));
  if (frame == 2196) {
    releaseMouse(app);
    dumpUiFailure(app, frame,
                  app.selection.selectedOpening == glassDoor(app) && app.selection.selectedWall == -1,
                  "Glass office aperture click selected wall instead of door");
    renderQuality(app, frame);
    sceneSelection(app, frame);
  }
}

}  // namespace

void driveInterfaceRendering(App& app, std::int32_t frame) {
  if (frame < 2180)
    pulseTrains(app, frame);
  else if (frame == 2180)
    exportDeterminism(app, frame);
  else if (frame < 2185)
    driveArchitecturalChapter(app, frame);
  else if (frame < 2194)
    obstacleRenaming(app, frame);
  else
    glassOffice(app, frame);
}

}  // namespace pelk
