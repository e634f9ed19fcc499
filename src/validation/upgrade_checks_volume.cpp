// The volume half of the upgrade checks: the GPU volume solver against the CPU reference, the
// library sample's map in two languages and as a camera-tour video, very high detail, a
// background construction, its cancellation and the teardown of an App whose build never ends.
#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "app/app_export.hpp"
#include "app/app_live_field.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_workspace.hpp"
#include "app/coverage_state.hpp"
#include "app/local_volume_state.hpp"
#include "app/new_app.hpp"
#include "app/shell_state.hpp"
#include "app/video_export_window_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "app/view_tools_state.hpp"
#include "app/volume_construction.hpp"
#include "files/project_file.hpp"
#include "i18n/translation.hpp"
#include "render/compute_engine.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "solver/volume_stepper.hpp"
#include "ui/floating_windows.hpp"
#include "validation/radio_map_checks.hpp"
#include "validation/upgrade_checks.hpp"
#include "validation/validation_run.hpp"
#include "volume/volume_study_settings.hpp"
#include "volume_engine/reference_step.hpp"

namespace pelk {
namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kApartment = "examples/showcase/01-apartment.pelk";
constexpr double kMapLimitSeconds = 100.0;
constexpr double kExportLimitSeconds = 90.0;
// One deadline made from this covers both builds in constructions, the completed one and the
// cancelled one.
constexpr double kConstructionLimitSeconds = 60.0;
// A teardown that has not joined its build by then never will.
constexpr double kTeardownLimitSeconds = 20.0;

void waitForMap(App& app) { waitForRadioMap(app, kMapLimitSeconds, "Progressive radio map timed out"); }

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Only the length varies, so the grid is a long thin box: 288 x 18 x 20 is 103,680 cells and 512 x
// 18 x 20 is 184,320.
VolumeGrid parityGrid(int32_t nx) {
  return makeVolumeGrid({nx, 18, 20}, {0.003f, 0.003f, 0.003f}, 1.0f, true, 0);
}

// Fills the A parts with a repeatable pattern and leaves the B parts as the vector initialises
// them. The phase depends on component and cell, so exchanged components or shifted cells give
// different numbers: cell 0, component 0 has electricA 0 and magneticA 0.1.
std::vector<VolumeValue> parityState(std::size_t cells) {
  std::vector<VolumeValue> state(cells);
  for (std::size_t l = 0; l < cells; ++l)
    for (int m = 0; m < 3; ++m) {
      state[l].electricA[m] = float(0.1 * std::sin(m + 0.013 * double(l)));
      state[l].magneticA[m] = float(0.1 * std::cos(m + 0.017 * double(l)));
    }
  return state;
}

// The second argument alone sets the norm, so the order matters: 1.01 against a reference of 1
// gives 0.01. The four fields share one sum and one norm.
double relativeL2(const std::vector<VolumeValue>& candidate,
                  const std::vector<VolumeValue>& reference) {
  // Infinity fails every upper bound the callers test. An all-zero reference with equal values
  // gives 0 / 0, a NaN, which fails them as well because comparing it is false.
  if (candidate.size() != reference.size()) return INFINITY;
  double difference = 0.0, norm = 0.0;
  const auto add = [&](const std::array<float, 3>& a, const std::array<float, 3>& b) {
    for (int m = 0; m < 3; ++m) {
      difference += (double(a[m]) - b[m]) * (double(a[m]) - b[m]);
      norm += double(b[m]) * b[m];
    }
  };
  for (std::size_t n = 0; n < reference.size(); ++n) {
    add(candidate[n].electricA, reference[n].electricA);
    add(candidate[n].electricB, reference[n].electricB);
    add(candidate[n].magneticA, reference[n].magneticA);
    add(candidate[n].magneticB, reference[n].magneticB);
  }
  return std::sqrt(difference / norm);
}

// The stepper belongs to the caller, who can still ask it for its memory use after the run. It is
// attached to an engine first, then given the grid, the starting state and the steps.
std::vector<VolumeValue> solverSteps(App& app, ComputeEngine engine, const VolumeGrid& grid,
                                     const std::vector<VolumeValue>& initial, VolumeStepper& solver) {
  solver.attach(app.renderer.context, engine);
  solver.configure(grid);
  solver.reset(initial, nullptr);
  // Must equal the number of stepVolumeCpu calls in maxwellParity; changing one alone compares
  // states from different times.
  solver.step(4);
  return solver.read();
}

// The GPU kernels against the CPU reference; on a software device the CPU engine is what the
// program really uses, so it is compared with both.
void maxwellParity(App& app, int32_t nx) {
  const VolumeGrid grid = parityGrid(nx);
  const std::vector<VolumeValue> initial = parityState(grid.cells.size());
  std::vector<VolumeValue> reference = initial;
  // Each pass feeds the previous state back in and hands over its step number, 0 to 3, starting
  // from the same initial state the stepper gets.
  for (uint64_t step = 0; step < 4; ++step)
    reference = stepVolumeCpu(grid, reference, step, nullptr, nullptr);
  VolumeStepper gpu;
  const std::vector<VolumeValue> gpuState =
      solverSteps(app, ComputeEngine::gpu, grid, initial, gpu);
  const double l2 = relativeL2(gpuState, reference);
  writeUpgradeLine(fmt::format("{} x 18 x 20 Maxwell CPU/GPU relative L2: {:g}", nx, l2));
  expect(l2 < 5e-5, "Expanded rectangular Maxwell grid lost CPU/GPU parity");

  // Read after the steps, when the stepper holds its resources for this grid. The estimate may be
  // larger than the sum of the three parts but never smaller.
  const VolumeStepperMemory usage = gpu.memoryUsage();
  const uint64_t payload = usage.textures.bytes + usage.tensor.bytes + usage.buffers.bytes;
  expect(volumeStepperNeededBytes(grid) >= payload,
         "GPU memory estimate understates resource payload");

  if (!validationSettings().softwareDevice) return;
  VolumeStepper cpu;
  const std::vector<VolumeValue> cpuState =
      solverSteps(app, ComputeEngine::cpu, grid, initial, cpu);
  const double toReference = relativeL2(cpuState, reference);
  // Here the GPU state acts as the reference and supplies the norm, so the CPU engine is held to
  // the same 5e-5 against both.
  const double toGpu = relativeL2(cpuState, gpuState);
  writeUpgradeLine(fmt::format(
      "{} x 18 x 20 Maxwell CPU engine relative L2: {:g} to the reference, {:g} to the GPU", nx,
      toReference, toGpu));
  expect(toReference < 5e-5 && toGpu < 5e-5,
         "Expanded rectangular Maxwell grid lost CPU engine parity");
}

// Three interface frames without input; the third is saved before it is presented.
void renderUpgradeFrame(App& app, const char* name) {
  // The frame function is a member that can be unset; testing it first turns that case into a
  // named failure.
  expect(bool(app.shell.oneShotInterfaceFrame), "Interface frames are not available");
  for (int i = 0; i < 3; ++i) {
    app.shell.oneShotInterfaceFrame(app, {});
    if (i == 2) captureScreenshot(app.renderer, validationPath(name));
    app.renderer.present();
  }
}

// The language is global and stays at 1 on return, so each call sets both values itself and does
// not depend on what ran before.
void bilingualFrames(App& app, const char* french, const char* english) {
  interfaceLanguage = 0;
  renderUpgradeFrame(app, french);
  interfaceLanguage = 1;
  renderUpgradeFrame(app, english);
}

void sampleMapAndVideo(App& app) {
  resetProject(app, loadProjectFile(kApartment), false);
  app.viewSettings = upgradeViewSettings();
  app.mainWindow.viewMode = ViewMode::split;
  app.coverage.fieldDirty = true;
  app.renderer.camera.yaw = 0.75f;
  app.renderer.camera.pitch = 0.8f;
  app.renderer.camera.distance = 20.0f;
  app.mainWindow.activityChooserOpen = false;
  // The map has to be finished before the project is saved and the frames are taken, otherwise the
  // pictures would show a partial map.
  waitForMap(app);
  app.viewSettings.radioMapSettings.paused = false;
  saveProjectTo(app, validationPath("carte-radio-3d.pelk"));
  bilingualFrames(app, "upgrade12-fr.bmp", "upgrade12-en.bmp");

  app.video.exportView = ViewMode::scene;
  app.video.exportResolution = ExportResolution::hd;
  app.video.exportFrameRate = ExportFrameRate::fps30;
  // One second at 30 frames per second keeps the export to about 30 frames.
  app.video.exportSeconds = 1;
  app.video.exportCameraTour = true;
  // This viewpoint keeps its default angles and the other gets its own yaw and pitch, so the tour
  // has two ends to move between.
  Viewpoint general;
  general.name = "Vue générale";
  Viewpoint other;
  other.name = "Autre angle";
  other.yaw = 2.2f;
  other.pitch = 0.6f;
  app.viewTools.tourViewpoints = {general, other};
  const std::filesystem::path video = validationPath("radio-map.mp4");
  beginExport(app, video);
  const auto start = Clock::now();
  // The export advances only through tickExport on this thread. If the 90 s run out, exportRunning
  // is still true and the check below fails.
  while (app.video.exportRunning && secondsSince(start) < kExportLimitSeconds) {
    tickExport(app.video, app.waveField, app.mainWindow, app.renderer);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::error_code error;
  // With an error code, file_size does not throw for a missing file but returns the largest value
  // of its type. That would pass the 8000 byte test, so the error has to be checked as well.
  const auto bytes = std::filesystem::file_size(video, error);
  expect(!app.video.exportRunning && !error && bytes > 8000, "Radio map video export failed");
  writeUpgradeLine("Completed 3D radio map MP4 export passed.");

  app.viewSettings.radioMapSettings.quality = 3;
  // Discards the quality 0 map, so the time and the cell count reported below belong to quality 3
  // from its first cell.
  app.renderer.resetRadioMap();
  const auto mapStart = Clock::now();
  waitForMap(app);
  const RadioMapReadback cells = app.renderer.readRadioMapVolume(0);
  expect(cells.size() > 100000, "Very high map detail did not expand sampling");
  // Unlike sampleAgainstPointSolver, this visits every cell and skips none on c[2].
  for (const auto& c : cells)
    expect(c[1] == 1.0f && std::isfinite(c[0]), "Very high map has missing or invalid samples");
  writeUpgradeLine(fmt::format("Very high map: {} points in {:.2f} seconds.", cells.size(),
                               secondsSince(mapStart)));
  // Ends the map's part of the run, so the construction frames that follow are drawn with the map
  // switched off.
  app.renderer.resetRadioMap();
  app.viewSettings.radioMap = false;
}

// The build is taken forward by polling from this thread. Reaching the deadline is not an error
// here; the loop just returns, and the caller notices because constructing is still true.
void pollConstruction(App& app, Clock::time_point deadline) {
  while (app.localVolume.constructing && Clock::now() < deadline) {
    pollVolumeConstruction(app);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void constructions(App& app) {
  VolumeStudySettings& s = app.volumeSettings;
  s.resolution = 96;
  s.radius = kConstructionCurrentWidth;
  s.currentMoment = 0.004f;
  // With resolution 96 along the first axis, the halves give 48 cells on each of the other two.
  s.proportions = {1.0f, 0.5f, 0.5f};
  LocalVolumeState& v = app.localVolume;
  // The cast is required because a duration in floating-point seconds does not convert implicitly
  // to the clock's integer ticks.
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(kConstructionLimitSeconds));
  buildLiveField(app);
  pollConstruction(app, deadline);
  expect(v.ready && v.liveFieldActive,
         "Background rectangular construction did not install its live field");
  app.volumetricOpen = true;
  // Playback stops and the field is settled before the fixed 96 steps, so the count does not
  // depend on how long earlier frames took.
  v.playing = false;
  settleLiveField(app.localVolume);
  v.liveStepper.step(96);
  saveProjectTo(app, validationPath("champ-local-rectangulaire.pelk"));
  bilingualFrames(app, "expanded-local-fr.bmp", "expanded-local-en.bmp");

  // Twice the resolution on three axes means eight times the cells: 192 x 96 x 96 is 1,769,472
  // against 221,184.
  s.resolution = 192;
  // Taken before the build starts. Afterwards, constructing being false shows that the build ended
  // within the deadline, and an equal count shows that it installed nothing.
  const uint64_t installs = v.installs;
  buildLiveField(app);
  // Requested only after buildLiveField has returned, so that it reaches the build just started.
  v.constructionStop.request_stop();
  pollConstruction(app, deadline);
  expect(!v.constructing && v.installs == installs, "Cancelled construction installed a field");
}

// A build that only ends when asked to.
VolumeScene blockedConstructionTask(std::stop_token stop) {
  while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return VolumeScene{};
}

// A second App with a build that never ends on its own is destroyed on a watched thread, so that
// a teardown that does not stop the build fails after a bound instead of hanging the run.
void teardownCancelsConstruction() {
  // Shared ownership, because the detached thread may outlive this function when the wait below
  // times out; a reference to a local would then dangle.
  auto token = std::make_shared<std::stop_token>();
  std::promise<void> destroyed;
  std::future<void> done = destroyed.get_future();
  // The promise can only be moved, so it is moved into the closure, and the closure is mutable
  // because set_value changes it.
  std::thread([token, destroyed = std::move(destroyed)]() mutable {
    {
      const std::shared_ptr<App> second = makeApp();
      LocalVolumeState& v = second->localVolume;
      *token = v.constructionStop.get_token();
      // The future comes from std::async, so destroying it waits for the task. The task ends only
      // on a stop request, so a teardown that sends none would block at the end of this scope.
      v.construction->scene = std::async(std::launch::async, blockedConstructionTask, *token);
      v.constructing = true;
    }
    // Reached only after the inner scope has destroyed the App, so a ready future means the
    // teardown is complete.
    destroyed.set_value();
  }).detach();
  const bool joined = done.wait_for(std::chrono::duration<double>(kTeardownLimitSeconds)) ==
                      std::future_status::ready;
  // The token is read only if joined is true. The ready future guarantees that the thread has
  // finished writing it; after a timeout the short circuit leaves it untouched.
  expect(joined && token->stop_requested(),
         "Closing the application did not cancel field reconstruction");
}

}  // namespace

void upgradeVolumeChecks(App& app) {
  for (const int32_t nx : {288, 512}) maxwellParity(app, nx);
  sampleMapAndVideo(app);
  constructions(app);
  teardownCancelsConstruction();
  writeUpgradeLine("Application shutdown cancelled and joined background reconstruction.");
  // Pause and invalidation are checked in upgradeRadioScenarios, so this sentence holds only
  // because runUpgrade12Checks calls that half first.
  writeUpgradeLine(
      "Pause, invalidation, display-cache reuse, asynchronous reconstruction, cancellation and "
      "bilingual rendering passed.");
}

}  // namespace pelk
