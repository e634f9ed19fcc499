// The apartment's live local field as a user sees it: the program's own main loop in its 1500 x
// 940 window (a real window when a display is set, else the headless back buffer), the
// apartment's architecture in the 3D view, the local field switched on and built from the view's
// toolbar at the default study settings, the camera where the install turns it. Printed: the
// build's frames, the engine alone on the installed field (before and after the live runs, to
// bracket the machine's load), then the live view: frames per second, frames over 50 ms, steps
// per second and cell updates per second against the engine, then the same timed by part (the
// 3D scene with the field's sprites, the interface drawing, the present, the rest) with the
// number of scene renders and sprite draws. Arguments: [view: split (default, as the window
// opens), 3d] [seconds per measurement, 8] [a folder: there the window's picture of the field
// after a fixed number of steps from a cleared field, live-field-window.bmp].
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_live_field.hpp"
#include "bench_timing.hpp"
#include "window_session.hpp"

#include "app/live_field_batch.hpp"
#include "app/local_volume_state.hpp"
#include "profiling/profile_counters.hpp"
#include "render/gpu_profiler.hpp"
#include "render/screenshot.hpp"
#include "platform/gl/gl_objects.hpp"
#include "solver/volume_cpu_stepper.hpp"
#include "solver/volume_engine.hpp"
#include "solver/volume_stepper.hpp"
#include "ui/main_views.hpp"
#include "ui/view_panels.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWarmupFrames = 30;
constexpr double kSettleSeconds = 2.0;
constexpr double kEngineSeconds = 2.0;
constexpr double kStallMs = 50.0;
constexpr double kBuildLimitSeconds = 300.0;
constexpr uint32_t kPictureSteps = 240;  // from a cleared field, for the picture
constexpr int kPictureFrames = 3;        // frames drawn after the picture's steps

double secondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

double mcells(uint64_t steps, uint64_t cells, double seconds) {
  return double(steps) * double(cells) / seconds * 1e-6;
}

enum class Phase { warmup, building, engine, settling, playing, split, engineAgain, picture, done };

struct Driver {
  double seconds = 8.0;
  std::filesystem::path pictureFolder;
  Phase phase = Phase::warmup;
  int32_t frames = 0;
  Clock::time_point frameStart, phaseStart;
  double processorStart = 0.0;
  pelk::ThreadTimes threadsStart;
  uint64_t stepsStart = 0;
  uint64_t backBufferShown = 0;
  int32_t pictures = 0;  // frames that drew a new picture
  uint64_t cells = 0;
  double engineRate = 0.0;
  std::vector<double> frameMs;

  pelk::LocalVolumeState& volume(pelk::App& app) const { return app.localVolume; }

  void begin(pelk::App& app, Phase next) {
    phase = next;
    frames = 0;
    frameMs.clear();
    phaseStart = Clock::now();
    processorStart = pelk::processorSeconds();
    threadsStart = pelk::threadTimes();
    pictures = 0;
    stepsStart = volume(app).liveStepper.stepCount;
    pelk::resetProfileCounters();
  }

  // The engine alone on the installed field, in calls of 16 steps on the interface thread.
  double engineAlone(pelk::App& app) const {
    pelk::LocalVolumeState& v = volume(app);
    pelk::settleLiveField(v);
    uint64_t steps = 0;
    const auto start = Clock::now();
    while (secondsSince(start) < kEngineSeconds) {
      v.liveStepper.step(16);
      steps += 16;
    }
    const double rate = mcells(steps, cells, secondsSince(start));
    fmt::print("engine alone: {:.1f} Mcell/s ({:.2f} ms a step, load {})\n", rate,
               secondsSince(start) / double(steps) * 1e3, pelk::loadAverage());
    return rate;
  }

  void report(pelk::App& app, const char* name) const {
    const double s = secondsSince(phaseStart);
    const uint64_t steps = volume(app).liveStepper.stepCount - stepsStart;
    const double rate = mcells(steps, cells, s);
    const auto stalls =
        std::count_if(frameMs.begin(), frameMs.end(), [](double f) { return f > kStallMs; });
    const pelk::ThreadTimes t = pelk::threadTimes();
    fmt::print("{}: {:.1f} pictures/s ({} of {} frames in {:.1f} s drew a new one), median frame "
               "{:.1f} ms, slowest {:.1f} ms, {} over {:.0f} ms; {:.0f} steps/s, {:.1f} Mcell/s = "
               "{:.0f} % of the engine; {:.2f} cores, the rasterizer's threads {:.1f} ms of "
               "processor a picture (load {})\n",
               name, double(pictures) / s, pictures, frames, s, pelk::median(frameMs),
               frameMs.empty() ? 0.0 : *std::max_element(frameMs.begin(), frameMs.end()), stalls,
               kStallMs, double(steps) / s, rate, 100.0 * rate / engineRate,
               (pelk::processorSeconds() - processorStart) / s,
               1e3 * (t.rasterizer - threadsStart.rasterizer) / std::max(pictures, 1),
               pelk::loadAverage());
    fmt::print("  a step of the live batches {:.2f} ms as last measured (the engine alone {:.2f} "
               "ms)\n",
               1e3 * volume(app).pacer.secondsPerStep, 1e3 * double(cells) / engineRate * 1e-6);
  }

  void split() const {
    const pelk::ProfileCounters& c = pelk::profileCounters();
    const double n = std::max(frames, 1);
    const double total = 1000.0 * secondsSince(phaseStart) / n;
    const auto ms = [&](pelk::ProfileCategory k) { return c.categories[k].cpuMs / n; };
    const double scene = ms(pelk::kProfileSceneRender), draw = ms(pelk::kProfileInterfaceDraw),
                 present = ms(pelk::kProfilePresent);
    const uint64_t renders = c.categories[pelk::kProfileSceneRender].calls;
    fmt::print("  ms a frame: {:.1f} in all = 3D scene with the field {:.1f} ({} renders, {:.1f} "
               "ms each) + interface drawing {:.1f} + present {:.1f} + the rest {:.1f}\n",
               total, scene, renders, renders ? c.categories[pelk::kProfileSceneRender].cpuMs /
                                                    double(renders)
                                              : 0.0,
               draw, present, total - scene - draw - present);
  }

  // The field's sprite pass alone over the scene as the view last drew it, for each lattice the
  // display may ask for (the device's cap lifted): ms a pass and per sprite drawn.
  void spritePass(pelk::App& app) const {
    const pelk::LocalVolumeViewRecords field = pelk::localVolumeViewRecords(app);
    pelk::LocalVolumeState& v = app.localVolume;
    pelk::settleLiveField(v);
    const int32_t cap = v.liveStepper.latticeCap, quality = app.liveFieldDisplay.quality;
    std::string line = "the sprite pass alone (paused field), ms:";
    for (const int32_t detail : {0, 1, 2}) {
      app.liveFieldDisplay.quality = detail;
      v.liveStepper.latticeCap = 48;
      pelk::renderLocalVolume(field);
      pelk::finishGl();
      int calls = 0;
      const auto start = Clock::now();
      while (secondsSince(start) < 1.0 || calls < 3) {
        pelk::renderLocalVolume(field);
        pelk::finishGl();
        ++calls;
      }
      const double ms = 1e3 * secondsSince(start) / calls;
      const pelk::VolumeCpuStepper* cpu = pelk::volumeCpuStepper(v.liveStepper);
      const uint32_t drawn = cpu ? cpu->spriteListCount : 0;
      line += fmt::format(" {} per axis {:.1f} ({} sprites, {:.2f} us each);",
                          cpu ? cpu->spriteListKey.lattice : 0, ms, drawn,
                          drawn ? 1e3 * ms / drawn : 0.0);
    }
    fmt::print("{} (load {})\n", line, pelk::loadAverage());
    // The processor time of the rasterizer's threads, the calling thread's and the wall time of
    // one call of each part of a picture, alone.
    app.liveFieldDisplay.quality = quality;
    v.liveStepper.latticeCap = cap;
    const auto alone = [&](const char* name, const std::function<void()>& part) {
      part();
      pelk::finishGl();
      const pelk::ThreadTimes before = pelk::threadTimes();
      const double thread = pelk::threadSeconds();
      int calls = 0;
      const auto start = Clock::now();
      while (secondsSince(start) < 1.0 || calls < 3) {
        part();
        pelk::finishGl();
        ++calls;
      }
      const pelk::ThreadTimes after = pelk::threadTimes();
      fmt::print("  {} alone: {:.1f} ms a call, the rasterizer's threads {:.1f} ms, the calling "
                 "thread {:.1f} ms\n",
                 name, 1e3 * secondsSince(start) / calls,
                 1e3 * (after.rasterizer - before.rasterizer) / calls,
                 1e3 * (pelk::threadSeconds() - thread) / calls);
    };
    alone("the field's sprites", [&] { pelk::renderLocalVolume(field); });
    alone("the present", [&] { app.renderer.present(); });
    v.liveStepper.latticeCap = cap;
    app.liveFieldDisplay.quality = quality;
    app.sceneView.sceneImageKeyShown = 0;  // the image holds the passes drawn here
  }

  void before(pelk::App& app) {
    frameStart = Clock::now();
    pelk::LocalVolumeState& v = volume(app);
    switch (phase) {
      case Phase::warmup:
        if (frames == kWarmupFrames) {
          // As the user does: "Local field" in the 3D view's toolbar, then "Build field".
          pelk::toggleLocalField(pelk::fieldViewSwitchRecords(app));
          pelk::buildLiveField(app);
          begin(app, Phase::building);
        }
        break;
      case Phase::engine:
        engineRate = engineAlone(app);
        begin(app, Phase::settling);
        break;
      case Phase::engineAgain: {
        const double again = engineAlone(app);
        engineRate = 0.5 * (engineRate + again);
        fmt::print("engine, the mean of the two: {:.1f} Mcell/s\n", engineRate);
        spritePass(app);
        if (pictureFolder.empty()) {
          phase = Phase::done;
          app.shell.loopQuitRequested = true;
          break;
        }
        // The same field whichever build draws it: cleared, then a fixed number of steps.
        v.playing = false;
        v.liveStepper.clear();
        for (uint32_t done = 0; done < kPictureSteps; done += 16) v.liveStepper.step(16);
        begin(app, Phase::picture);
        break;
      }
      default: break;
    }
  }

  void after(pelk::App& app) {
    const double ms = 1000.0 * secondsSince(frameStart);
    frameMs.push_back(ms);
    ++frames;
    const uint64_t backBuffer = pelk::glTextureContentVersion(app.renderer.backBuffer.handle.name);
    pictures += backBuffer != backBufferShown;
    backBufferShown = backBuffer;
    pelk::LocalVolumeState& v = volume(app);
    switch (phase) {
      case Phase::building:
        if (v.liveFieldActive && v.playing && !v.preparingLiveField) {
          cells = v.liveStepper.grid.cells.size();
          if (cells == 0) {
            const auto& n = v.liveStepper.grid.size;
            cells = uint64_t(n[0]) * uint64_t(n[1]) * uint64_t(n[2]);
          }
          const auto stalls =
              std::count_if(frameMs.begin(), frameMs.end(), [](double f) { return f > kStallMs; });
          const auto& n = v.liveStepper.grid.size;
          fmt::print("build and install: {:.1f} s, {} frames, slowest {:.1f} ms, {} over {:.0f} ms; "
                     "grid {} x {} x {} ({} cells), scene {} x {}\n",
                     secondsSince(phaseStart), frames,
                     *std::max_element(frameMs.begin(), frameMs.end()), stalls, kStallMs, n[0],
                     n[1], n[2], cells, app.renderer.sceneTargetWidth,
                     app.renderer.sceneTargetHeight);
          begin(app, Phase::engine);
        } else if (frames % 120 == 0) {
          fmt::print("  building: {} (constructing {}, ready {}, active {}, playing {})\n",
                     app.liveFieldDisplay.status, v.constructing, v.ready,
                     v.liveFieldActive, v.playing);
        }
        if (phase == Phase::building && secondsSince(phaseStart) > kBuildLimitSeconds) {
          fmt::print("the live field did not start: {}\n", app.liveFieldDisplay.status);
          phase = Phase::done;
          app.shell.loopQuitRequested = true;
        }
        break;
      case Phase::settling:
        if (secondsSince(phaseStart) >= kSettleSeconds) begin(app, Phase::playing);
        break;
      case Phase::playing:
        if (secondsSince(phaseStart) >= seconds) {
          report(app, "live view");
          begin(app, Phase::split);
          // The split waits for the device after each part, so it has a run of its own.
          pelk::profileCounters().enabled = true;
          pelk::createTimestampQueries(app.renderer.profiler);
          app.renderer.profiler.clearSamples();
        }
        break;
      case Phase::split:
        if (secondsSince(phaseStart) >= seconds) {
          report(app, "live view, timed by part");
          split();
          pelk::printScenePassMedians(app);
          pelk::profileCounters().enabled = false;
          phase = Phase::engineAgain;
        }
        break;
      case Phase::picture:
        if (frames == kPictureFrames) {
          const std::filesystem::path file = pictureFolder / "live-field-window.bmp";
          pelk::captureScreenshot(app.renderer, file);
          fmt::print("wrote {} (step {})\n", file.string(), v.liveStepper.stepCount);
          phase = Phase::done;
          app.shell.loopQuitRequested = true;
        }
        break;
      default: break;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string view = argc > 1 ? argv[1] : "split";
  Driver driver;
  if (argc > 2) driver.seconds = std::max(1.0, std::atof(argv[2]));
  if (argc > 3) driver.pictureFolder = argv[3];
  fmt::print("load average at start: {}\n", pelk::loadAverage());
  pelk::runApartmentWindow(view == "3d" ? pelk::ViewMode::scene : pelk::ViewMode::split, view.c_str(),
                           {[&](pelk::App& app) { driver.before(app); },
                            [&](pelk::App& app) { driver.after(app); }});
  return 0;
}
