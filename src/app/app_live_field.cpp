// The live local field of the 3D view: its build, its per-frame step batch with the staleness
// test, the region centre and the region edits that make it out of date.
#include "app/app_live_field.hpp"

#include <imgui.h>

#include <chrono>
#include <exception>
#include <source_location>
#include <utility>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_local_volume.hpp"
#include "app/combined_field_state.hpp"
#include "app/document_state.hpp"
#include "app/error_report.hpp"
#include "app/live_field_batch.hpp"
#include "app/live_field_pace.hpp"
#include "app/live_field_sprites.hpp"
#include "app/local_volume_state.hpp"
#include "app/study_batch.hpp"
#include "app/view_commands.hpp"
#include "files/project_json.hpp"
#include "files/settings_json.hpp"

namespace pelk {
namespace {

constexpr const char* kLiveFieldShown = "Live local field";
constexpr uint32_t kLiveFieldStepLimit = 8;
// What one frame may spend on the shown field's steps where they run on the interface thread.
constexpr double kLiveFieldBudgetSeconds = 0.012;
constexpr int32_t kFirstAnnotationTool = 6;

int32_t interfaceFrame() { return ImGui::GetCurrentContext() ? ImGui::GetFrameCount() : -1; }

}  // namespace

std::string liveFieldSnapshotText(const DocumentState& document,
                                  const VolumeStudySettings& volumeSettings) {
  return projectToJson(document.project) +
         volumeStudySettingsToJson(volumeSettings)
             .dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

glm::vec3 localVolumeCenter(const DocumentState& document,
                            const VolumeStudySettings& volumeSettings) {
  if (volumeSettings.customCenter) return volumeSettings.center;
  const Source& emitter = document.project.emitter(document.project.activeEmitter);
  return {emitter.pos.x, emitter.pos.y, emitter.height};
}

void App::activateLiveField() {
  LocalVolumeState& v = localVolume;
  liveFieldDisplay.staleCheck = liveFieldSnapshotText(document, volumeSettings);
  v.liveFieldActive = true;
  liveFieldDisplay.status = kLiveFieldShown;
  commitEdit(document);
  viewSettings.field = false;
  waveField.fieldTime = 0.0f;
  waveField.fieldPlaying = false;
  coverage.receiverPathsOpen = false;
  if (plan.tool >= kFirstAnnotationTool) plan.tool = 0;
  focusLocalVolume(renderer, volumeSettings, document);
}

void buildLiveField(App& app) {
  LocalVolumeState& v = app.localVolume;
  app.liveFieldDisplay.volumetric = true;
  v.liveFieldActive = false;
  if (app.document.project.emitterCount() == 0) {
    app.liveFieldDisplay.status = "Place an emitter inside the region.";
    return;
  }
  if (localVolumeStudyRunning(app)) {
    app.liveFieldDisplay.status = "Finish the running study before rebuilding.";
    return;
  }
  beginVolumeStudy(app);
  app.liveFieldDisplay.volumetric = true;
  app.local3DOpen = false;
  // The build runs on its task; the poll activates the field when the scene arrives.
  app.liveFieldDisplay.status = v.status;
}

void regionChanged(App& app) {
  LocalVolumeState& v = app.localVolume;
  v.liveFieldActive = false;
  v.playing = false;
  v.constructionStop.request_stop();
  app.liveFieldDisplay.status = "Region changed. Rebuild the field.";
  workspaceChanged(app.document);
}

bool localFieldOutOfDate(const App& app) {
  const LocalVolumeState& v = app.localVolume;
  if (!v.ready) return false;
  if (projectToJson(v.sceneProject) != projectToJson(app.document.project)) return true;
  return volumeStudySettingsToJson(app.volumeSettings) !=
         volumeStudySettingsToJson(v.builtSettings);
}

void settleLiveField(LocalVolumeState& localVolume) {
  // A study's batch steps the study's own fields, but the users of the live field also reset,
  // replace or read the studies.
  settleStudyBatch(*localVolume.studyBatch);
  // A set-up on the runner never touches the live field.
  if (!localVolume.preparingLiveField)
    settleLiveFieldBatch(*localVolume.liveBatch, localVolume.liveStepper);
}

void advanceLocalField(App& app) {
  LocalVolumeState& v = app.localVolume;
  const int32_t frame = interfaceFrame();
  if (frame == v.liveFieldFrame && frame >= 0) return;
  v.liveFieldFrame = frame;
  if (v.preparingLiveField) return;
  // A finished batch is collected whether or not the field still plays; one that goes on hands
  // over its rounds.
  takeLiveFieldRound(*v.liveBatch, v.liveStepper, v.pacer);
  collectLiveFieldBatch(*v.liveBatch, v.liveStepper, v.pacer);
  // One owner: the Local 3D window while it is open, else the live view of the 3D scene.
  const bool shown = app.local3DOpen || (app.liveFieldDisplay.volumetric && v.liveFieldActive);
  if (!shown || !v.ready || !v.playing || v.exporting || app.video.exportRunning) return;
  // The window plays the incoming-wave view's own field instead of the live one.
  ReceivingState& r = v.receiving;
  const bool composite =
      app.local3DOpen && v.receiving.incomingWaveView && v.receiving.receiveComposite;
  const bool receivePreview =
      app.local3DOpen && v.receiving.incomingWaveView && !composite && r.receive.previewAvailable();
  VolumeStepper& stepped = composite        ? r.receiveStepper
                           : receivePreview ? r.receive.stepper
                                            : v.liveStepper;
  if (!stepped.configured()) return;
  if (&stepped == &v.liveStepper && steppedByBatches(v.liveStepper)) {
    // The window draws its image from the field itself: it starts a batch after drawing.
    if (app.local3DOpen) {
      if (!v.liveBatch->runner.busy()) v.liveBatchAfterImage = true;
      return;
    }
    // The scene's batch goes on in rounds, each colouring the sprites the scene draws next.
    const LiveSpriteRequest sprites =
        liveSpriteRequest(app.liveFieldDisplay, app.renderer.context != nullptr);
    if (v.liveBatch->runner.busy()) {
      continueLiveFieldBatch(*v.liveBatch, sprites);
      return;
    }
    // Drawn until the first round: sprites coloured here, before the batch changes the field.
    if (sprites.wanted) prepareLiveFieldSprites(v.liveStepper, app.liveFieldDisplay);
    launchLiveFieldBatch(*v.liveBatch, v.liveStepper, v.pacer, kLiveRoundSeconds, &sprites);
    return;
  }
  // The GL engine steps on the context's thread, within the frame's budget.
  const uint32_t steps = pacedSteps(v.pacer, volumeCellCount(v.scene.grid), kLiveFieldStepLimit,
                                    kLiveFieldBudgetSeconds);
  if (steps == 0) return;
  const auto start = std::chrono::steady_clock::now();
  if (receivePreview)
    r.receive.stepPreview(steps);
  else
    stepped.step(steps);
  recordStepBatch(v.pacer, steps,
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void launchLiveFieldAfterImage(App& app) {
  LocalVolumeState& v = app.localVolume;
  if (!std::exchange(v.liveBatchAfterImage, false)) return;
  if (v.preparingLiveField || v.liveBatch->runner.busy() || !steppedByBatches(v.liveStepper))
    return;
  // The 3D scene may show the field beside the window.
  if (app.renderer.context && app.liveFieldDisplay.volumetric && v.liveFieldActive)
    prepareLiveFieldSprites(v.liveStepper, app.liveFieldDisplay);
  launchLiveFieldBatch(*v.liveBatch, v.liveStepper, v.pacer, kLiveBatchSeconds);
}

void tickLocalVolume(App& app) {
  LocalVolumeState& v = app.localVolume;
  pollVolumeConstruction(app);
  if (!app.liveFieldDisplay.volumetric) return;
  if (combinedFieldState(app.localVolume).switchOn) {
    app.liveFieldDisplay.volumetric = false;
    v.playing = false;
    return;
  }
  if (v.liveFieldActive && (!v.ready || liveFieldSnapshotText(app.document, app.volumeSettings) !=
                                            app.liveFieldDisplay.staleCheck)) {
    v.liveFieldActive = false;
    v.playing = false;
    v.constructionStop.request_stop();
    app.liveFieldDisplay.status = "Plan or region changed. Rebuild the field.";
  }
  if (app.local3DOpen) return;  // the window steps the field it shows
  try {
    advanceLocalField(app);
  } catch (const std::exception& failure) {
    v.ready = false;
    invalidateLiveField(app, reportError(failure.what(), std::source_location::current()));
  }
}

}  // namespace pelk
