// The App around the local volume's build: start, poll, install, the rebuild variants, and the
// reset of every study that a new build or a replaced workspace makes obsolete.
#include "app/app_local_volume.hpp"

#include <exception>
#include <memory>
#include <source_location>
#include <utility>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_live_field.hpp"
#include "app/error_report.hpp"
#include "app/live_field_batch.hpp"
#include "app/local_volume_state.hpp"
#include "app/plan_editing.hpp"
#include "app/study_batch.hpp"
#include "app/study_table.hpp"
#include "app/volume_construction.hpp"
#include "app/volume_movie_job.hpp"
#include "files/project_json.hpp"
#include "files/settings_json.hpp"
#include "studies/exchange_jobs.hpp"
#include "studies/full_field_exchange.hpp"
#include "studies/scattering_study.hpp"
#include "volume/structural_sampling.hpp"
#include "volume/volume_build_task.hpp"
#include "volume/volume_grid_advice.hpp"
#include "volume_engine/cpu_engine.hpp"

namespace pelk {
namespace {

constexpr const char* kBuildRunning = "Field construction is already running.";
constexpr const char* kRebuildRefused =
    "Finish the current export or field measurement before rebuilding the volume.";
constexpr const char* kStaleBuild = "Region or plan changed. Rebuild the field.";
constexpr const char* kBuildCancelled = "Field construction cancelled.";
constexpr const char* kEnlargeRefused =
    "Finish the current export or measurement before enlarging the study.";
constexpr const char* kThickenRefused =
    "Finish the current export or measurement before thickening the absorber.";
constexpr const char* kEnlarged =
    "Boundary clearance increased at the same cell spacing and absorber thickness. Clearance can "
    "delay reflections without eliminating them; compare over your full observation time. The "
    "enlarged crop may include additional structures or sources; inspect its sampling and "
    "material audit.";
constexpr const char* kThickened =
    "Absorber thickened by 8 cells per face at unchanged cell spacing, interior boundary and "
    "profile. Compare over the full observation time; thicker layers do not guarantee better "
    "absorption. Inspect newly included structures in the material audit.";

}  // namespace

// Both kinds of worker end before anything they use is replaced: first the study batch, then the
// live field's set-up and its running batch. Only then are the steppers and the scene swapped for
// empty ones. The order matters because those threads work on these members directly.
void resetVolumeStudies(LocalVolumeState& localVolume) {
  LocalVolumeState& v = localVolume;
  // A study's batch steps the records dropped here.
  settleStudyBatch(*v.studyBatch);
  resetStudiesWithBuild(localVolume);
  // The set-up thread holds references to v.scene.grid, v.preparedStepper and v.preparedCellRuns,
  // so it has to be joined before v.scene is assigned below.
  stopLiveFieldPreparation(localVolume);
  settleLiveField(localVolume);
  v.liveStepper = VolumeStepper{};
  v.exportStepper = VolumeStepper{};
  v.scene = VolumeScene{};
  v.farField = FarFieldTransform{};
  v.pacer = StepPacer{};
}

// Covers both phases of a build: the volume build behind v.construction->scene and the engine
// set-up that may follow it on the live batch. `constructing` is true in either phase.
void stopVolumeConstruction(LocalVolumeState& localVolume) {
  LocalVolumeState& v = localVolume;
  v.constructionStop.request_stop();
  stopLiveFieldPreparation(localVolume);
  // The build polls its stop token, so this wait is short.
  if (v.construction->scene.valid()) v.construction->scene.wait();
  // Whatever the build produced is dropped with the handle. With `constructing` false as well,
  // pollVolumeConstruction finds nothing to collect.
  v.construction->scene = {};
  v.constructing = false;
}

void resetLocalVolume(LocalVolumeState& localVolume) {
  stopVolumeConstruction(localVolume);
  LocalVolumeState& v = localVolume;
  // A movie of the volume that goes away ends first; the encoder keeps the former file.
  if (v.exporting) {
    // Cancel comes before join, so the wait is for an abandoned movie and not for a complete one.
    v.movie->video.cancel();
    v.movie->video.join();
    v.exporting = false;
  }
  resetVolumeStudies(localVolume);
  // Their threads are joined before the records they read are replaced.
  v.exchangeStudy.exchange->reset();
  v.exchangeStudy.audit->cancel();
  v.scatteringStudy.objects.clear();
  v.ready = v.playing = false;
  v.liveFieldActive = false;
  v.regionEditInPlan = false;
  v.regionDragMode = RegionDrag::none;
  v.sceneProject = Project{};
  v.status.clear();
}

// Runs only up to the launch; pollVolumeConstruction takes the result on a later frame. A call
// during a build changes nothing but the status. The display switches below are turned off even
// when the missing emitter or a running study then ends the call.
void beginVolumeStudy(App& app) {
  LocalVolumeState& v = app.localVolume;
  if (v.constructing) {
    v.status = kBuildRunning;
    return;
  }
  app.viewSettings.radioMap = false;
  app.liveFieldDisplay.volumetric = false;
  v.liveFieldActive = false;
  if (app.document.project.emitterCount() == 0) {
    app.mainWindow.status = "Place an emitter first.";
    app.plan.tool = kToolEmitter;
    return;
  }
  app.local3DOpen = true;
  // Refused before any reset, so the volume that the running export or measurement works on stays
  // in place.
  if (localVolumeStudyRunning(app)) {
    v.status = kRebuildRefused;
    return;
  }
  // From here on the former field is gone. If the planning or the launch throws, v.ready stays
  // false and the status carries the error.
  v.ready = v.playing = false;
  v.readyStatus.clear();
  resetVolumeStudies(app.localVolume);
  try {
    // Size and memory are checked before the launch. A throw here reaches the catch while
    // `constructing` is still false, so no poll waits for a build that never began.
    const VolumeGridPlan plan = planVolumeGrid(app.volumeSettings);
    checkVolumeBuildMemory(plan, v.availableMemory ? v.availableMemory() : 0,
                           v.videoMemory ? v.videoMemory(app.renderer.context) : VideoMemoryInfo{});
    // The project and settings are kept as they were at the launch. The build works from them, and
    // volumeBuildStale compares them with the current ones to notice an edit made in the meantime.
    v.sceneProject = app.document.project;
    v.builtSettings = app.volumeSettings;
    // Every build runs on the task, small ones too: the interface never waits for a build.
    v.constructionStop = std::stop_source{};
    VolumeBuildOptions options;
    options.availableMemory = v.availableMemory;
    // The token belongs to a stop source made for this build. A stop request cannot be withdrawn,
    // so a source already stopped by invalidateLiveField would end the new build too.
    v.construction->scene =
        launchVolumeBuild(v.sceneProject, v.builtSettings, v.constructionStop.get_token(), options);
    v.constructing = true;
    v.status = "Preparing the local field...";
  } catch (const std::exception& failure) {
    v.status = reportError(failure.what(), std::source_location::current());
  }
}

// Drives both phases once per call. The set-up is tested first because `constructing` is true
// during it as well, while the build's result has already been taken by then.
void pollVolumeConstruction(App& app) {
  LocalVolumeState& v = app.localVolume;
  if (v.preparingLiveField) {
    if (v.liveBatch->runner.finished()) app.finishLiveFieldPreparation();
    return;
  }
  if (!v.constructing || !volumeBuildFinished(v.construction->scene)) return;
  // Cleared before get(), so a build that throws is not left marked as running. installVolumeScene
  // sets it again when the engine's set-up goes on off the frame.
  v.constructing = false;
  // Taken out first and put back only for a build that is still current: a stale or failed one
  // must not leave its success message for the next.
  const std::string readyStatus = std::exchange(v.readyStatus, {});
  try {
    VolumeScene scene = v.construction->scene.get();
    if (app.volumeBuildStale()) {
      v.status = kStaleBuild;
      return;
    }
    v.readyStatus = readyStatus;
    app.installVolumeScene(std::move(scene));
    // When a set-up has just started, this step waits for finishLiveFieldPreparation, which calls
    // it once the stepper is in place.
    if (!v.preparingLiveField) app.liveFieldInstalled();
  } catch (const std::exception& failure) {
    app.liveFieldInstallFailed(failure);
  }
}

// Compares JSON text, so an edit that was undone before the build ended does not count: an emitter
// moved away and back gives the same text. A requested stop makes the build stale whatever the
// texts say.
bool App::volumeBuildStale() const {
  const LocalVolumeState& v = localVolume;
  return v.constructionStop.stop_requested() ||
         projectToJson(v.sceneProject) != projectToJson(document.project) ||
         volumeStudySettingsToJson(volumeSettings) != volumeStudySettingsToJson(v.builtSettings);
}

// v.ready is false here when the grid was too coarse to run. v.status then holds the grid advice,
// which is passed on to the live field display.
void App::liveFieldInstalled() {
  LocalVolumeState& v = localVolume;
  v.readyStatus.clear();
  if (!liveFieldDisplay.volumetric) return;
  if (v.ready)
    activateLiveField();
  else
    liveFieldDisplay.status = v.status;
}

void App::liveFieldInstallFailed(const std::exception& failure) {
  LocalVolumeState& v = localVolume;
  v.readyStatus.clear();
  v.status = reportError(failure.what(), std::source_location::current());
  v.ready = v.playing = false;
  v.liveFieldActive = false;
  if (liveFieldDisplay.volumetric) liveFieldDisplay.status = v.status;
}

// Ends in one of three ways. An unresolved scene is kept with advice and no stepper; the CPU
// engine starts a set-up that finishLiveFieldPreparation completes; otherwise the stepper is
// configured within this call and the field is ready on return.
void App::installVolumeScene(VolumeScene scene) {
  LocalVolumeState& v = localVolume;
  v.scene = std::move(scene);
  // Once its field is set up, the scene keeps its cell records as runs: the live field runs on
  // its engine's own copy, and the studies, saving and drawing take the grid whole when they
  // begin (volumeSceneGrid).
  if (!v.scene.wavelengthResolved || !v.scene.emitterResolved) {
    v.status = volumeGridAdvice(v.builtSettings, v.scene);
    packSceneCells(v.scene);
    return;
  }
  // The set-up below runs on the same runner as the live field's steps, and both paths replace
  // liveStepper, so a running batch has to end first.
  settleLiveField(localVolume);
  if (computesOffFrame(renderer.computeEngine)) {
    // The CPU engine's set-up needs no GL: it runs off the frame, the build counting as running
    // until it is done. The former engine is freed there too.
    VolumeCpuEngine* live = volumeCpuEngine(v.liveStepper);
    auto former = std::make_shared<VolumeCpuEngine>(live ? std::move(*live) : VolumeCpuEngine{});
    v.liveStepper = VolumeStepper{};
    v.preparedStepper = VolumeStepper{};
    // Attached without a GL context, since the thread must not use one. finishLiveFieldPreparation
    // fills in the device and the lattice cap.
    v.preparedStepper.attach(nullptr, renderer.computeEngine);
    v.preparingLiveField = true;
    v.constructing = true;
    // The thread works through these references. Until the runner is cancelled or collected,
    // nothing else may replace the scene, the prepared stepper or the runs.
    VolumeStepper& prepared = v.preparedStepper;
    VolumeCellRuns& runs = v.preparedCellRuns;
    const VolumeGrid& grid = v.scene.grid;
    v.liveBatch->runner.start([&prepared, &runs, &grid, former = std::move(former),
                              build = v.constructionStop.get_token()](std::stop_token stop) mutable {
      former.reset();
      // configure takes one token, but a stop can come from the runner or from constructionStop,
      // so `either` forwards both. A stop_callback made on a token that is already stopped runs at
      // once, so an early request is not lost.
      std::stop_source either;
      const std::stop_callback cancelled(stop, [&] { either.request_stop(); });
      const std::stop_callback stopped(build, [&] { either.request_stop(); });
      prepared.configure(grid, either.get_token());
      runs = packVolumeCellRuns(grid.cells, grid.size[0]);
    });
    return;
  }
  v.liveStepper.attach(renderer.context, renderer.computeEngine);
  v.liveStepper.latticeCap = volumeLatticeCap(renderer.scenePassChoice.passes);
  v.liveStepper.configure(v.scene.grid);
  // Packing follows configure, which needs the cells whole.
  packSceneCells(v.scene);
  liveFieldReady();
}

// Called once the runner has finished. The plan may have been edited during the set-up, so
// staleness is tested a second time. The flags are cleared first, so no way out leaves a build
// marked as running.
void App::finishLiveFieldPreparation() {
  LocalVolumeState& v = localVolume;
  v.preparingLiveField = false;
  v.constructing = false;
  if (volumeBuildStale()) {
    v.liveBatch->runner.cancel();  // finished: joins it and drops a cancelled set-up's error
    v.preparedStepper = VolumeStepper{};
    v.preparedCellRuns = {};
    // Unlike in pollVolumeConstruction, the stale scene is already installed here and has to be
    // removed.
    v.scene = VolumeScene{};
    v.readyStatus.clear();
    v.status = v.constructionStop.stop_requested() ? kBuildCancelled : kStaleBuild;
    if (liveFieldDisplay.volumetric) liveFieldDisplay.status = v.status;
    return;
  }
  try {
    // Collected before liveStepper is touched: an error thrown here skips the move, and the catch
    // drops the prepared parts.
    v.liveBatch->runner.collect();
    v.liveStepper = std::move(v.preparedStepper);
    v.preparedStepper = VolumeStepper{};
    packSceneCells(v.scene, std::exchange(v.preparedCellRuns, {}));
    v.liveStepper.device = renderer.context;
    v.liveStepper.latticeCap = volumeLatticeCap(renderer.scenePassChoice.passes);
    liveFieldReady();
    liveFieldInstalled();
  } catch (const std::exception& failure) {
    v.preparedStepper = VolumeStepper{};
    v.preparedCellRuns = {};
    liveFieldInstallFailed(failure);
  }
}

// Returns at once when no set-up runs, which also leaves `constructing` alone while the volume
// build itself is still going.
void stopLiveFieldPreparation(LocalVolumeState& localVolume) {
  LocalVolumeState& v = localVolume;
  if (!v.preparingLiveField) return;
  v.liveBatch->runner.cancel();
  v.preparedStepper = VolumeStepper{};
  v.preparedCellRuns = {};
  v.preparingLiveField = false;
  v.constructing = false;
}

void App::liveFieldReady() {
  LocalVolumeState& v = localVolume;
  ++v.installs;
  v.pacer = StepPacer{};
  v.ready = v.playing = true;
  waveField.fieldPlaying = false;
  // Read before liveFieldInstalled clears it, so the message of an enlarged or thickened study
  // shows with its own field.
  v.status = v.readyStatus.empty() ? "Local field ready." : v.readyStatus;
}

// Only asks for the stop and does not wait. A running build is dropped when a later poll finds it
// stale.
void invalidateLiveField(App& app, const std::string& message) {
  LocalVolumeState& v = app.localVolume;
  v.liveFieldActive = false;
  v.playing = false;
  v.constructionStop.request_stop();
  app.liveFieldDisplay.status = message;
}

// A null `refused` skips the busy test here, the scroll to the top and the closing message. A
// refusal returns before the settings change.
void App::rebuildVolumeStudy(VolumeStudySettings changed, const char* refused, const char* done) {
  LocalVolumeState& v = localVolume;
  if (refused && localVolumeStudyRunning(*this)) {
    v.status = refused;
    return;
  }
  volumeSettings = changed;
  workspaceChanged(document);
  beginVolumeStudy(*this);
  if (!refused) return;
  v.scrollToTop = true;
  // The build delivers on a later frame; its install shows what changed.
  if (v.constructing) v.readyStatus = done;
}

// The new settings are computed before rebuildVolumeStudy is entered, so a throw from that
// computation leaves the settings and the present volume unchanged.
void enlargeVolumeStudyBoundary(App& app) {
  try {
    app.rebuildVolumeStudy(enlargeVolumeBoundary(app.volumeSettings), kEnlargeRefused, kEnlarged);
  } catch (const std::exception& failure) {
    app.localVolume.status = reportError(failure.what(), std::source_location::current());
  }
}

void thickenVolumeStudyAbsorber(App& app) {
  try {
    app.rebuildVolumeStudy(thickenVolumeAbsorber(app.volumeSettings), kThickenRefused, kThickened);
  } catch (const std::exception& failure) {
    app.localVolume.status = reportError(failure.what(), std::source_location::current());
  }
}

void refineVolumeStudyStructures(App& app) {
  try {
    app.rebuildVolumeStudy(refineVolumeStudySettings(app.document.project, app.volumeSettings),
                           nullptr, nullptr);
  } catch (const std::exception& failure) {
    app.localVolume.status = reportError(failure.what(), std::source_location::current());
  }
}

}  // namespace pelk
