// "--ui-test-volume-viewport", frames 2600 to 2640: the live local field of the 3D view on a
// small region beside the emitter: its build, time advance and appearance, staleness after an
// emitter or obstacle edit, the region moved, resized and restored with the mouse on the plan,
// the refused source-free and under-resolved regions, and its settings kept by the workspace.
#include <fmt/format.h>

#include <cmath>
#include <string>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_live_field.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_workspace.hpp"
#include "app/edit_commands.hpp"
#include "app/local_volume_state.hpp"
#include "app/view_mode.hpp"
#include "app/workspace_state.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "validation/failure_capture.hpp"
#include "validation/multi_selection_run.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"
#include "validation/volume_chapter_steps.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

constexpr double kBuildLimitSeconds = 120.0;
// Region edge used at the start and again after the refused regions; the mouse resize has to end
// above it.
constexpr float kSpan = 0.18f;

bool fieldCurrent(App& app) { return app.localVolume.liveFieldActive; }

// The build runs on the local volume's task: the run waits for it (bounded) and takes the scene
// in as the frame's poll would, so the checks after it read the outcome of this build.
void buildAndWait(App& app) {
  buildLiveField(app);
  LocalVolumeState& v = app.localVolume;
  // Nothing is under way, so there is no install to wait for; callers judge the outcome through
  // fieldCurrent.
  if (!v.constructing) return;
  waitForVolumeInstall(app, kBuildLimitSeconds, "The live local field build");
}

// For builds that must succeed: a field that is not current fails the run with the display's own
// status as the message. Regions that should be refused go through buildAndWait instead.
void build(App& app, std::int32_t frame) {
  buildAndWait(app);
  dumpUiFailure(app, frame, fieldCurrent(app), app.liveFieldDisplay.status);
}

void setCentre(App& app, glm::vec3 centre) {
  app.volumeSettings.customCenter = true;
  app.volumeSettings.center = centre;
  // Comes after both writes, so the region is reported changed with its new centre already in
  // place.
  regionChanged(app);
}

// Handle 0 moves the region and handle 1 resizes it, as the mouse frames in step use them. The
// point is read afresh at each call, in the coordinates of the simulated cursor.
glm::vec2 handle(App& app, int index) {
  const auto& p = app.localVolume.regionHandlePoints[std::size_t(index)];
  return {p[0], p[1]};
}

void start(App& app, std::int32_t frame) {
  resetProject(app, blankProject(), false);
  Project& p = app.document.project;
  p.hasEmitter = true;
  p.primarySource.enabled = p.primarySource.visible = true;
  p.primarySource.pos = {2.0f, 2.0f};
  p.primarySource.height = 1.0f;
  p.primarySource.frequency = 2.4f;
  app.volumeSettings = VolumeStudySettings{};
  app.volumeSettings.resolution = 64;
  app.volumeSettings.span = kSpan;
  app.volumeSettings.radius = 0.005f;
  app.volumeSettings.customCenter = true;
  // Set 0.01 off the emitter in x, so that a region centred on the emitter by mistake can be told
  // from the custom one.
  app.volumeSettings.center = {2.01f, 2.0f, 1.0f};
  app.liveFieldDisplay.volumetric = true;
  app.volumetricOpen = false;
  app.mainWindow.viewMode = ViewMode::scene;
  changed(app);
  build(app, frame);
  // The origin is the centre less half the span: 2.01 - 0.09 = 1.92. Centring on the emitter would
  // give 1.91 and fail the tolerance.
  dumpUiFailure(app, frame, std::fabs(app.localVolume.scene.origin[0] - 1.92f) < 1e-5f,
                "Custom region origin not applied");
}

void reopenKeepsSettings(App& app, std::int32_t frame) {
  const std::filesystem::path file = validationPath("volume-viewport.pelk");
  saveProjectTo(app, file);
  openWorkspace(app, file);
  const VolumeFieldDisplay& d = app.liveFieldDisplay;
  // Quality 2 and component 3 are what frame 2607 set just before, and 2.01 is the centre from
  // start. The field itself must not be current after opening: only its settings come back.
  dumpUiFailure(app, frame,
                d.volumetric && !fieldCurrent(app) && d.quality == 2 && d.component == 3 &&
                    app.volumeSettings.customCenter &&
                    std::fabs(app.volumeSettings.center.x - 2.01f) < 1e-5f,
                "Volume workspace restore failed");
}

void refusedRegions(App& app, std::int32_t frame) {
  // Frames 2618 to 2621 drag the region and press Escape, so the centre has to be back where that
  // drag began.
  dumpUiFailure(
      app, frame,
      std::fabs(app.volumeSettings.center.x - app.localVolume.regionDragStart.center.x) < 1e-6f,
      "Region Escape failed");
  // 18 m from the emitter along both x and y, so the small region holds no source.
  setCentre(app, {20.0f, 20.0f, 1.0f});
  buildAndWait(app);
  dumpUiFailure(app, frame, !fieldCurrent(app), "Source-free crop was accepted");
  // Back on the emitter, so a missing source cannot be what refuses the next build. A span of 5
  // over a resolution of 64 is about 0.078 a cell, under two cells for the 0.125 m wavelength at
  // 2.4 GHz.
  setCentre(app, {2.0f, 2.0f, 1.0f});
  app.volumeSettings.span = 5.0f;
  buildAndWait(app);
  dumpUiFailure(app, frame, !fieldCurrent(app), "Under-resolved whole-room region accepted");
  // Leaves a current field behind; without it the stale check after the obstacle edit would pass
  // for nothing.
  app.volumeSettings.span = kSpan;
  build(app, frame);
  app.mainWindow.viewMode = ViewMode::scene;
  app.localVolume.regionEditInPlan = false;
}

void resolutionsKept(App& app, std::int32_t frame) {
  const std::filesystem::path file = validationPath("volume-grid-slider.pelk");
  // 137 is odd and lies between the two powers of two, so rounding to a convenient grid size would
  // show.
  for (const int32_t n : {64, 137, 256}) {
    app.volumeSettings.resolution = n;
    saveProjectTo(app, file);
    // 96 is none of the tested sizes, so the check passes only if opening the file brings the
    // saved value back.
    app.volumeSettings.resolution = 96;
    openWorkspace(app, file);
    dumpUiFailure(app, frame, app.volumeSettings.resolution == n,
                  "Volume slider resolution not preserved");
  }
  app.volumetricOpen = true;
  writeSummaryFile("volume-viewport.txt",
                   "PASS: live embedded GPU volume, custom crop origin, source and obstacle "
                   "invalidation, region mouse move/resize/Escape, persistence, missing-source "
                   "and sampling guards.\n");
}

// Placed within the region that refusedRegions leaves, which runs from 1.91 to 2.09 in x and y, so
// that adding it concerns the field being shown.
FurnitureObject smallObstacle() {
  FurnitureObject o;
  o.id = "volume-obstacle";
  o.name = "Obstacle";
  o.pos = {2.03f, 1.96f};
  o.size = {0.05f, 0.08f};
  o.height = 1.1f;
  o.epsilon = 2.0f;
  o.sigma = 0.008f;
  o.fieldEnabled = true;
  return o;
}

// Each case belongs to one frame. A change and the check or image that depends on it sit in
// different frames where the App has to draw or react in between.
void step(App& app, std::int32_t frame) {
  LocalVolumeState& v = app.localVolume;
  VolumeFieldDisplay& d = app.liveFieldDisplay;
  switch (frame) {
    case 2600: start(app, frame); break;
    case 2603:
      // Nothing here steps the field, so a time above zero shows that the App's own frames
      // advanced it since frame 2600.
      dumpUiFailure(app, frame, volumeTime(v.liveStepper.stepCount, v.liveStepper.grid.dt) > 0.0,
                    "Embedded volume did not advance");
      // Stopped so that the transparent and opaque images show the same moment of the field.
      v.playing = false;
      d.opacity = 0.0f;
      break;
    case 2604:
      captureValidationImage(app, "volume-viewport-transparent.bmp");
      d.opacity = 0.9f;
      d.intensity = 1000.0f;
      break;
    case 2606:
      captureValidationImage(app, "volume-viewport-live.bmp");
      app.document.project.primarySource.power += 1.0f;
      changed(app);
      break;
    case 2607:
      dumpUiFailure(app, frame, !fieldCurrent(app) && !v.playing,
                    "Emitter edit retained stale volume");
      build(app, frame);
      v.playing = false;
      d.quality = 2;
      d.component = 3;
      reopenKeepsSettings(app, frame);
      app.mainWindow.viewMode = ViewMode::plan;
      v.regionEditInPlan = true;
      // A 0.4 wide view around the emitter makes the 0.18 region fill nearly half of it, which
      // leaves its handles far enough apart for the mouse.
      app.plan.planFitBox = {.minX = 1.8f, .minY = 1.8f, .maxX = 2.2f, .maxY = 2.2f};
      app.plan.planFitBoxPending = true;
      app.plan.fitPlanRequested = true;
      break;
    // Press, move and release take a frame each, so the drag is seen in progress before it ends.
    case 2610: pressMouseAt(app, handle(app, 0)); break;
    case 2611: simulatedCursor = handle(app, 0) + glm::vec2(30.0f, 0.0f); break;
    case 2612: releaseMouse(app); break;
    case 2613:
      // The drag began with the centre at 2.01, so 30 pixels to the right must add more than 0.01.
      dumpUiFailure(app, frame, app.volumeSettings.center.x > 2.02f, "Mouse region move failed");
      captureValidationImage(app, "volume-viewport-plan.bmp");
      break;
    case 2614: pressMouseAt(app, handle(app, 1)); break;
    case 2615: simulatedCursor = handle(app, 1) + glm::vec2(30.0f, 30.0f); break;
    case 2616: releaseMouse(app); break;
    case 2617:
      dumpUiFailure(app, frame, app.volumeSettings.span > kSpan, "Mouse region resize failed");
      break;
    case 2618: pressMouseAt(app, handle(app, 0)); break;
    case 2619: simulatedCursor = handle(app, 0) + glm::vec2(20.0f, 0.0f); break;
    // Escape arrives while the button is still down; the release follows a frame later, when it
    // must not commit the cancelled move. refusedRegions checks the result.
    case 2620: setKey(app.input, kScancodeEscape, true); break;
    case 2621:
      setKey(app.input, kScancodeEscape, false);
      releaseMouse(app);
      break;
    case 2622: refusedRegions(app, frame); break;
    case 2625:
      app.document.project.furniture.push_back(smallObstacle());
      changed(app);
      break;
    case 2626:
      dumpUiFailure(app, frame, !fieldCurrent(app), "Obstacle edit retained stale volume");
      captureValidationImage(app, "volume-viewport-stale.bmp");
      // Building again shows that the region is still accepted with the obstacle in it.
      build(app, frame);
      break;
    case 2635: resolutionsKept(app, frame); break;
    case 2637: captureValidationImage(app, "volume-viewport-controls.bmp"); break;
    default: break;
  }
}

}  // namespace

void volumeViewportStep(App& app, const StartupOptions&, std::int32_t& frame) {
  // Simulated keys and mouse are set between the begin and end calls. `frame` is passed on by
  // value, so this topic never holds or skips a frame.
  beginInputStep(app);
  step(app, frame);
  endInputStep(app);
}


}  // namespace pelk
