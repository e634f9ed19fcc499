// "--ui-test-session-reliability": a failure phase (GPU creations that fail once, the emergency
// save in its three forms), then a soak over the showcase scenes that watches the process for
// growth (session_soak.cpp).
#include "app/app_coverage.hpp"
#include "app/app_export.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_recovery.hpp"
#include "app/app_workspace.hpp"
#include "app/view_mode.hpp"
#include "validation/session_reliability.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/recovery_state.hpp"
#include "app/scene_view_state.hpp"
#include "app/shell_state.hpp"
#include "app/video_export_window_state.hpp"
#include "app/view_settings.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_file.hpp"
#include "files/project_json.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "platform/folders.hpp"
#include "platform/gl/gl_objects.hpp"
#include "platform/sysinfo.hpp"
#include "render/compute_engine.hpp"
#include "render/gpu_profiler.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/one_shot_runs.hpp"
#include "validation/radio_map_checks.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

using Clock = std::chrono::steady_clock;
// These limits, in seconds, bound waits that poll for work done elsewhere, so that work which
// never ends turns into a failed check instead of a hang.
constexpr double kMapLimitSeconds = 60.0;
constexpr double kConstructionLimitSeconds = 30.0;
constexpr double kCoverageLimitSeconds = 60.0;
constexpr auto kMapFrameInterval = std::chrono::milliseconds(16);
// A software device takes a good part of a second for a 3D frame with the map, and the map's
// CPU workers share its cores: frames more often than this would only slow the build they show.
constexpr auto kSoftwareMapFrameInterval = std::chrono::milliseconds(250);

// Loads the saved file and serialises it again, so callers compare two texts made by the same
// function and differences in the file's layout don't count.
std::string projectJsonOf(const std::filesystem::path& path) {
  return projectToJson(loadProjectFile(path));
}

// Takes a good baseline, makes one GPU creation fail, then checks in turn the project, a save, an
// export and a retry. It leaves the sample project loaded with a valid reception, which the later
// failure checks build on.
void failedReception(SessionRun& run) {
  App& app = run.app;
  interfaceLanguage = 0;
  registerImGuiLocalization();
  resetProject(app, apartmentSample(), false);
  Project& project = app.document.project;
  project.name = "Appartement";
  project.primarySource.name = "Box";
  // The accented name takes non-ASCII text through the saves and reloads compared below.
  project.currentReceiver.name = "Récepteur";
  app.renderer.createCoverageTextures(256);

  expect(calculateReception(app), "Baseline reception failed");
  // Both baselines are copies, because the calculations below write to the same project and
  // coverage state.
  const std::string before = projectToJson(project);
  const std::vector<float> values = app.coverage.coveragePowers;

  // The next calculation must make the preview again, and that creation fails.
  app.coverage.coveragePreview = {};
  // The failure is chosen by the label of the creation and strikes once: nothing here clears it,
  // yet the retry further down must succeed.
  app.renderer.testFailureLabel = "Create coverage view";
  // A false return isn't enough: the error text must be set for the user and the preview must stay
  // empty, or an old result could pass for the new one.
  expect(
      !calculateReception(app) && !app.coverage.receptionError.empty() && !app.coverage.coveragePreview,
      "Failed reception remained visible");
  expect(projectToJson(project) == before, "Failed reception edited project");

  // Saved while the reception error is still set, since a failed calculation must not keep the
  // user from saving.
  saveProjectTo(app, run.file("after-failure.pelk"));
  expect(projectJsonOf(run.file("after-failure.pelk")) == before,
         "Failed calculation prevented saving");

  // The refusal comes as an exception. The flag is tested with it, because a throw after the
  // export had started would leave a running export behind.
  bool refused = false;
  try {
    beginExport(app, run.file("must-not-export.mp4"));
  } catch (const std::exception&) {
    refused = true;
  }
  expect(refused && !app.video.exportRunning, "Failed reception was exported");

  // The powers are compared exactly, with no tolerance: the same project must give the same floats
  // after a failure as before it.
  expect(calculateReception(app) && app.coverage.coveragePowers == values,
         "Reception retry changed numerical results");
  expect(app.coverage.receptionError.empty() && app.mainWindow.status == "Ready",
         "Successful retry retained failure status");
}

// The depth texture is the scene target's depth view on GL: its creation fails on the first 3D
// frame, and the view waits for the user's retry.
void failedSceneTarget(SessionRun& run) {
  App& app = run.app;
  app.mainWindow.viewMode = ViewMode::scene;
  app.renderer.testFailureLabel = "Create scene depth";
  run.renderFrame(run.file("retry-3d-fr.bmp"));
  // A width of 0 shows that the size of the failed target was not kept as if the target existed.
  expect(!app.sceneView.sceneRenderError.empty() && app.renderer.sceneTargetWidth == 0,
         "Partial render target was committed");
  // The armed failure is used up by now, so a new attempt would succeed and clear the error. The
  // error still being there shows that the view did not try again by itself.
  run.renderFrame();
  expect(!app.sceneView.sceneRenderError.empty(), "Failed render retried without user action");
  saveProjectTo(app, run.file("after-render-failure.pelk"));
  app.sceneView.sceneRenderError.clear();  // what "Retry 3D view" does
  run.renderFrame();
  expect(app.sceneView.sceneRenderError.empty() && app.renderer.sceneTargetWidth >= 1,
         "Same-size render retry failed");
}

// The map's first GPU creation fails: its working view on the GPU engine, its first volume's
// view on the CPU engine, which has no working tile.
void failedMapSetup(SessionRun& run) {
  App& app = run.app;
  app.viewSettings.radioMap = true;
  RadioMapSettings& settings = app.viewSettings.radioMapSettings;
  settings.quality = 0;
  settings.adaptive = false;
  app.renderer.testFailureLabel = computeEngineText(
      app.renderer.computeEngine, "Radio map working view", "Radio map volume view");
  // The map makes its volumes on ticks of their own: tick until the failing view is reached.
  for (int tick = 0; tick < 8 && app.renderer.radioMap.status.empty(); ++tick)
    app.renderer.updateRadioMap(app.document.project, settings);
  // The loop also ends after eight ticks without a failure; the status is then empty and this
  // check fails. The other two conditions make sure a half-made map is neither reported as cached
  // nor readable.
  expect(!app.renderer.radioMap.status.empty() &&
             !app.renderer.hasCachedRadioMap(app.document.project, settings) &&
             app.renderer.readRadioMapVolume(0).empty(),
         "Failed map remained available");
  // Drops the failed map, so the wait below builds a new one from the start.
  app.renderer.resetRadioMap();
  run.waitForMap();
  expect(app.renderer.radioMap.complete, "Partial map initialization did not recover");
  run.renderFrame(run.file("map-ready-fr.bmp"));
}

// Makes three copies: of the live project, of the state before a pending edit, and of the project
// when no recovery store exists. The last case destroys the store, so it has to come after the
// other two.
void emergencySaves(SessionRun& run) {
  App& app = run.app;
  DocumentState& document = app.document;
  // Puts the store inside the run's folder, so the first two copies stay among the run's own
  // outputs.
  setRecoveryDirectory(app.recovery, run.file("Recovery"));
  document.modified = true;
  const std::filesystem::path first = emergencyRecoverySave(app);
  expect(projectJsonOf(first) == projectToJson(document.project), "Emergency save changed project");

  // An edit that broke the project: the copy is the state before it.
  document.editBefore = document.project;
  document.editPending = true;
  // The live project and editBefore now differ in the receiver's height, so the copy can match
  // only one of them.
  document.project.currentReceiver.position.z = -1.0f;
  const std::filesystem::path second = emergencyRecoverySave(app);
  expect(projectJsonOf(second) == projectToJson(document.editBefore),
         "Emergency save lost last valid edit state");

  // Without a store of its own the copy goes to the per-user emergency folder.
  document.project = document.editBefore;
  // With no edit pending the live project is the one to save again. editBefore is emptied too, so
  // a copy wrongly taken from it would not match.
  document.editPending = false;
  document.editBefore = Project{};
  // The marker is removed through the store, so this must come before the reset that destroys it.
  app.recovery.recoveryStore->removeMarker();
  app.recovery.recoveryStore.reset();
  const std::filesystem::path third = emergencyRecoverySave(app);
  expect(third.parent_path() == emergencyRecoveryFolder() &&
             projectJsonOf(third) == projectToJson(document.project),
         "Fallback recovery did not preserve project");
  // Others may create a fixed name in the shared temporary folder before us.
  expect(third.parent_path() != temporaryFolder() / "PELK-1.2-Recovery",
         "Fallback recovery used the shared temporary folder");
  requirePrivateFolder(third.parent_path(), "Fallback recovery folder is not private to this user");
  // The folder is the user's own and stays; this run's copy and marker do not.
  std::error_code ignored;
  // The error_code overloads report a failed removal without throwing, so leftovers can't fail a
  // run whose checks have passed.
  std::filesystem::remove(third, ignored);
  // The marker's name is built from the owner part of this copy's own name, which leaves the
  // markers of other running processes in the folder alone.
  std::filesystem::remove(third.parent_path() / (recoveryCopyOwner(third) + ".active"), ignored);
}

}  // namespace

// Uses the steady clock, so a change of the system time can neither trip nor stretch a limit.
double runSecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void sleepMilliseconds(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Fails at once if updateField fails; otherwise it collects until the renderer has stopped
// refining. On an engine that has nothing left to refine, the loop body never runs.
bool calculateReception(App& app) {
  if (!updateField(app)) return false;
  const auto start = Clock::now();
  while (app.renderer.coverageRefining()) {
    collectCoverage(app.coverage, app.viewSettings, app.renderer, app.mainWindow);
    expect(runSecondsSince(start) < kCoverageLimitSeconds, "Reception did not finish");
    sleepMilliseconds(1);
  }
  // The refinement can end between a collection and the next loop test, so one more collection
  // picks up the last results. An error met while collecting shows in receptionError, not in the
  // value of updateField.
  collectCoverage(app.coverage, app.viewSettings, app.renderer, app.mainWindow);
  return app.coverage.receptionError.empty();
}

// Without the heap, the result keeps the heap figure of `a`, so the order of arguments matters:
// the running maximum goes first and the new measurement second.
ProcessFootprint footprintMax(const ProcessFootprint& a, const ProcessFootprint& b,
                              bool withHeap) {
  return {std::max(a.privateBytes, b.privateBytes), std::max(a.localGpuUsage, b.localGpuUsage),
          std::max(a.handles, b.handles),
          withHeap ? std::max(a.liveHeapBytes, b.liveHeapBytes) : a.liveHeapBytes};
}

// Each member is taken by itself, so the result can join the lowest heap of one cycle with the
// lowest handle count of another.
ProcessFootprint footprintMin(const ProcessFootprint& a, const ProcessFootprint& b) {
  return {std::min(a.privateBytes, b.privateBytes), std::min(a.localGpuUsage, b.localGpuUsage),
          std::min(a.handles, b.handles), std::min(a.liveHeapBytes, b.liveHeapBytes)};
}

nlohmann::json footprintJson(const ProcessFootprint& f, bool withHeap) {
  nlohmann::json out = {{"private_bytes", f.privateBytes},
                        {"local_gpu_usage", f.localGpuUsage},
                        {"handles", f.handles}};
  // The key is left out rather than written as 0, which would read as a measured value.
  if (withHeap) out["live_heap_bytes"] = f.liveHeapBytes;
  return out;
}

void FrameStatistics::add(double ms, bool warm) {
  maximumMs = std::max(maximumMs, ms);
  if (warm) maximumWarmMs = std::max(maximumWarmMs, ms);
  // Rounding up makes bin b hold times above b - 1 and up to b ms: 16.2 ms counts in bin 17.
  // Negative times go to bin 0, and the top is compared before the cast, so a huge time lands in
  // the last bin and never indexes past the end.
  const double bin = std::ceil(std::max(ms, 0.0));
  ++histogram[bin > kFrameHistogramTopMs ? kFrameHistogramTopMs : std::size_t(bin)];
  ++frames;
}

std::uint32_t FrameStatistics::p95UpperMs() const {
  // With 20 frames 19 are needed: if 18 lie below bin 17, one in it and one at 400 ms, the result
  // is 17. As times are rounded up into bins, it is an upper bound, not an exact time.
  const double needed = 0.95 * double(frames);
  std::uint64_t counted = 0;
  for (std::uint32_t b = 0; b < histogram.size(); ++b) {
    counted += histogram[b];
    if (double(counted) >= needed) return b;
  }
  return kFrameHistogramTopMs;
}

// Rewrites the whole file each time. The soak calls it after every cycle, so a run that is cut
// short leaves the figures of its last full cycle.
void SessionRun::writeResults() const {
  writeResultFile((std::filesystem::path("session-reliability") / "results.json").string(),
                  results.dump(2) + "\n");
}

void SessionRun::renderFrame(const std::filesystem::path& screenshot) {
  expect(bool(app.shell.oneShotInterfaceFrame), "Interface frames are not available");
  const auto start = Clock::now();
  app.shell.oneShotInterfaceFrame(app, {});
  // The capture reads the back buffer, whose contents can't be relied on once it has been
  // presented.
  if (!screenshot.empty()) captureScreenshot(app.renderer, screenshot);
  app.renderer.present();
  app.renderer.check(glResetStatus(), "Session graphics health");
  // The time covers the interface, a screenshot if there is one, presenting and the health check.
  // Cycles 0 to 59 show each scene for the first time and count as cold, as do the frames of the
  // failure phase, where cycle is still 0.
  frames.add(std::chrono::duration<double, std::milli>(Clock::now() - start).count(), cycle >= 60);
}

void SessionRun::waitForMap() {
  // The first callback draws at once. The next time is set after the frame is done, so the
  // interval is a gap between frames: a 40 ms frame with a 250 ms gap gives one about every 290
  // ms.
  auto nextFrame = Clock::now();
  waitForRadioMap(app, kMapLimitSeconds, "Map completion timed out", [&] {
    if (Clock::now() < nextFrame) return;
    renderFrame();
    nextFrame = Clock::now() + (validationSettings().softwareDevice ? kSoftwareMapFrameInterval
                                                                    : kMapFrameInterval);
  });
}

// Returns at once if nothing is being built. It ends the same way for a build that was installed,
// dropped or cancelled, so callers must check `ready` and `liveFieldActive` themselves.
void SessionRun::waitForConstruction() {
  const auto start = Clock::now();
  while (app.localVolume.constructing) {
    pollVolumeConstruction(app);
    expect(runSecondsSince(start) < kConstructionLimitSeconds, "Construction cancellation timed out");
    sleepMilliseconds(1);
  }
}

ProcessFootprint SessionRun::measure() const {
  ProcessFootprint f;
  f.privateBytes = processPrivateBytes();
  f.handles = processOpenDescriptors();
  const VideoMemoryInfo video = queryVideoMemory(app.renderer.context);
  // Without a valid query the figure stays 0 in every measurement, so the GPU budget and growth
  // gates hold without saying anything about GPU memory.
  f.localGpuUsage = video.valid ? video.local.currentUsage : 0;
  f.liveHeapBytes = processLiveHeapBytes();
  return f;
}

// The order counts: failedReception loads the project the others use, and emergencySaves comes
// last because it takes the recovery store away. The result text is set only once all four have
// returned.
void sessionFailurePhase(SessionRun& run) {
  failedReception(run);
  failedSceneTarget(run);
  failedMapSetup(run);
  emergencySaves(run);
  run.results["failure_checks"] =
      "Reception allocation, failed export refusal, same-size render retry, partial map setup "
      "and emergency save passed";
}

void runSessionReliability(App& app, const StartupOptions& options) {
  // The soak lasts 90 seconds unless told otherwise, and may be set from 1 second to 14400, which
  // is four hours.
  const std::int32_t seconds =
      stepOption(options, "--soak-seconds=", 90, 1, 14400, "Invalid soak duration");
  // Set before the first phase, because waitForMap reads it to choose how often to draw.
  validationSettings().softwareDevice = isSoftwareRasterizer(app.renderer.adapterName);
  SessionRun run(app, validationPath("session-reliability"));
  std::filesystem::create_directories(run.folder);
  const bool diagnostic = options.has("--diagnose-memory");
  run.results["adapter"] = app.renderer.adapterName;
  run.results["requested_seconds"] = seconds;
  run.results["diagnostic_only"] = diagnostic;
  // This build keeps no allocation counters of its own.
  expect(!diagnostic, "Memory diagnosis requires PELK_PROFILE_ALLOCATIONS=ON");
  sessionFailurePhase(run);
  sessionSoak(run, seconds);
  // Both figures are stored by the soak at the end of each cycle, so they can be read here only
  // after sessionSoak has returned.
  printSummaryLine(fmt::format("PASS: session reliability, {} cycles in {:.1f} s",
                               run.results["cycles"].get<std::uint64_t>(),
                               run.results["elapsed_seconds"].get<double>()));
}

}  // namespace pelk
