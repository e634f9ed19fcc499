// The main window showing the 2D wave field of the apartment sample, frame by frame through the
// program's own main loop (a real window when a display is set, else the headless back buffer):
// the frames the field start holds up, the frames per second while the field plays with the time
// of each part of a frame (field steps, colour pass, 3D scene, interface drawing and the rest of
// the interface), then what a paused field costs at rest. Arguments: [view: split (default),
// plan or 3d] [seconds per measurement, 5].
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_wave_field.hpp"
#include "bench_timing.hpp"
#include "window_session.hpp"

#include "render/gpu_profiler.hpp"
#include "profiling/profile_counters.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWarmupFrames = 30;
constexpr double kSettleSeconds = 2.0;
constexpr double kStallMs = 50.0;

double secondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

enum class Phase { warmup, starting, settling, playing, split, resting, done };

struct Interval {
  Clock::time_point start;
  double processor = 0.0;
  int32_t frames = 0;
  uint64_t steps = 0;
};

struct Driver {
  double seconds = 5.0;
  Phase phase = Phase::warmup;
  Interval interval;
  int32_t frames = 0;
  Clock::time_point frameStart;
  Clock::time_point phaseStart;
  std::vector<double> startFrames;  // ms, the frames from the field's start

  void begin(pelk::App& app) {
    interval = {Clock::now(), pelk::processorSeconds(), 0, app.renderer.field.stepCount};
    phaseStart = interval.start;
    pelk::resetProfileCounters();
  }

  // Frames, frames per second, cores and field steps per second since begin.
  void report(const pelk::App& app, const char* name) const {
    const double s = secondsSince(interval.start);
    fmt::print("{}: {} frames in {:.1f} s, {:.1f} frames/s, {:.2f} cores, {:.0f} steps/s\n", name,
               interval.frames, s, double(interval.frames) / s,
               (pelk::processorSeconds() - interval.processor) / s,
               double(app.renderer.field.stepCount - interval.steps) / s);
  }

  void split(int32_t frameCount) const {
    const pelk::ProfileCounters& c = pelk::profileCounters();
    const double frames = std::max(frameCount, 1);
    const double total = 1000.0 * secondsSince(interval.start) / frames;
    const auto ms = [&](pelk::ProfileCategory k) { return c.categories[k].cpuMs / frames; };
    const double field = ms(pelk::kProfileFieldSteps), colour = ms(pelk::kProfileFieldColour),
                 scene = ms(pelk::kProfileSceneRender), draw = ms(pelk::kProfileInterfaceDraw),
                 present = ms(pelk::kProfilePresent);
    fmt::print(
        "  ms a frame: {:.1f} in all = field steps {:.1f} + colour pass {:.1f} + 3D scene {:.1f} "
        "({} renders) + interface drawing {:.1f} + present {:.1f} + the rest of the interface "
        "{:.1f}\n",
        total, field, colour, scene, c.categories[pelk::kProfileSceneRender].calls, draw, present,
        total - field - colour - scene - draw - present);
  }

  void before(pelk::App& app) {
    frameStart = Clock::now();
    switch (phase) {
      case Phase::warmup:
        if (++frames == kWarmupFrames) {
          // The start's own frame is timed by part.
          pelk::profileCounters().enabled = true;
          pelk::resetProfileCounters();
          setContinuousField(app, true);
          phase = Phase::starting;
          frames = 0;
        }
        break;
      default: break;
    }
  }

  void after(pelk::App& app) {
    const double ms = 1000.0 * secondsSince(frameStart);
    ++interval.frames;
    switch (phase) {
      case Phase::warmup: break;
      case Phase::starting:
        startFrames.push_back(ms);
        if (startFrames.size() == 1) {
          const pelk::ProfileCounters& c = pelk::profileCounters();
          const auto part = [&](pelk::ProfileCategory k) { return c.categories[k].cpuMs; };
          fmt::print(
              "start frame, ms: {:.1f} in all = field configuration {:.1f} + steps {:.1f} + "
              "colour pass {:.1f} + 3D scene {:.1f} + interface drawing {:.1f} + the rest\n",
              ms, part(pelk::kProfileFieldConfigure), part(pelk::kProfileFieldSteps),
              part(pelk::kProfileFieldColour), part(pelk::kProfileSceneRender),
              part(pelk::kProfileInterfaceDraw));
          pelk::profileCounters().enabled = false;
        }
        if (startFrames.size() == 60) {
          const double slowest = *std::max_element(startFrames.begin(), startFrames.end());
          const auto stalls = std::count_if(startFrames.begin(), startFrames.end(),
                                            [](double f) { return f > kStallMs; });
          fmt::print(
              "start: the first frame {:.1f} ms, the median of the first 60 {:.1f} ms, the "
              "slowest {:.1f} ms, {} over {:.0f} ms\n",
              startFrames.front(), pelk::median(startFrames), slowest, stalls, kStallMs);
          phase = Phase::settling;
          begin(app);
        }
        break;
      case Phase::settling:
        if (secondsSince(phaseStart) >= kSettleSeconds) {
          phase = Phase::playing;
          begin(app);
        }
        break;
      case Phase::playing:
        if (secondsSince(phaseStart) >= seconds) {
          report(app, "playing");
          // The split waits for the device after each part, so it has a run of its own.
          pelk::profileCounters().enabled = true;
          pelk::createTimestampQueries(app.renderer.profiler);
          app.renderer.profiler.clearSamples();
          phase = Phase::split;
          begin(app);
        }
        break;
      case Phase::split:
        if (secondsSince(phaseStart) >= seconds) {
          report(app, "playing, timed by part");
          split(interval.frames);
          pelk::printScenePassMedians(app);
          app.waveField.fieldPlaying = false;
          phase = Phase::resting;
          frames = 0;
          begin(app);
        }
        break;
      case Phase::resting:
        // A second to come to rest, then the measurement.
        if (frames == 0 && secondsSince(phaseStart) >= 1.0) {
          frames = 1;
          begin(app);
        } else if (frames == 1 && secondsSince(phaseStart) >= seconds) {
          report(app, "paused");
          const pelk::ProfileCounters& c = pelk::profileCounters();
          fmt::print("  3D scene renders {}, interface draws {}, presents {}\n",
                     c.categories[pelk::kProfileSceneRender].calls,
                     c.categories[pelk::kProfileInterfaceDraw].calls,
                     c.categories[pelk::kProfilePresent].calls);
          phase = Phase::done;
          app.shell.loopQuitRequested = true;
        }
        break;
      case Phase::done: break;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string view = argc > 1 ? argv[1] : "split";
  Driver driver;
  if (argc > 2) driver.seconds = std::max(1.0, std::atof(argv[2]));
  fmt::print("load average at start: {}\n", pelk::loadAverage());

  pelk::runApartmentWindow(
      view == "plan" ? pelk::ViewMode::plan
      : view == "3d" ? pelk::ViewMode::scene
                     : pelk::ViewMode::split,
      view.c_str(),
      {[&](pelk::App& app) { driver.before(app); }, [&](pelk::App& app) { driver.after(app); }});
  return 0;
}
