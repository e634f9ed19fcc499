// The main window's frames while work starts, through the program's own main loop on the
// apartment sample (a real window when a display is set, else the headless back buffer). The
// starts, one after the other: the 2D field, the first radio-map display, a quality-3 radio
// map's build, the live local field's build and install. For each: the slowest frame from the
// request until the work shows and settles, the frame it fell on and how many took over 50 ms;
// the same for the interface thread's own processor time, the software rasterizer's threads'
// processor time in the busiest frame; the longest radio-map tick; the
// slowest frame's timed parts by profile category. Arguments: "cold": the driver's shader cache
// is an empty folder made for the run, as on a first start (else the user's cache, warm after
// one run); "synchronous": the late programs are not linked ahead at start-up but when first
// drawn. A cold run also counts the programs the driver compiled during each start.
#include <fmt/format.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app_live_field.hpp"
#include "app/app_wave_field.hpp"
#include "bench_timing.hpp"
#include "window_session.hpp"

#include "app/app.hpp"
#include "profiling/profile_counters.hpp"
#include "ui/view_panels.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWarmupFrames = 30;
constexpr int kSettleFrames = 30;  // frames timed after the work shows
constexpr double kStallMs = 50.0;
constexpr double kLimitSeconds = 300.0;  // a start that never shows ends the run

// Processor time of the calling thread, ms: the interface thread's own work in a frame, which
// other programs on a loaded machine do not stretch as they stretch its wall time.
double threadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return 1e3 * double(t.tv_sec) + 1e-6 * double(t.tv_nsec);
}

double secondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// One start: what it asks of the App, and when what it started shows.
struct Start {
  const char* name;
  std::function<void(pelk::App&)> begin;
  std::function<bool(const pelk::App&)> shown;
  std::function<void(pelk::App&)> end;
};

// Files in the driver's shader cache under `folder`: each program variant the driver compiled
// and kept (empty folder name: not counted).
int cacheEntries(const std::string& folder) {
  if (folder.empty()) return -1;
  int files = 0;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    files += it->is_regular_file() ? 1 : 0;
  }
  return files;
}

struct Driver {
  std::string cacheFolder;
  int cacheFiles = 0;  // at the last report
  std::vector<Start> starts;
  size_t current = 0;
  int warmup = 0;
  int settle = -1;  // frames since the work showed, -1 before
  int shownFrame = -1;
  Clock::time_point frameStart, startTime;
  double frameThreadStart = 0.0;
  std::vector<double> frames;  // ms, from the request
  std::vector<double> work;    // ms of the interface thread's processor time, the same frames
  std::vector<double> raster;  // ms of the rasterizer's threads' processor time, the same frames
  double rasterStart = 0.0;
  double slowestParts[pelk::kProfileCategoryCount]{};  // ms of each timed part, slowest frame
  double longestSubmission = 0.0;  // ms, the radio map's work of one frame (a tick)

  void before(pelk::App& app) {
    frameStart = Clock::now();
    frameThreadStart = threadMs();
    rasterStart = pelk::threadTimes().rasterizer;
    pelk::resetProfileCounters();
    if (warmup < kWarmupFrames && ++warmup == kWarmupFrames) begin(app);
  }

  void begin(pelk::App& app) {
    if (current == 0 && !cacheFolder.empty()) {
      cacheFiles = cacheEntries(cacheFolder);
      fmt::print("programs the driver compiled and cached by the first start: {}\n", cacheFiles);
    }
    frames.clear();
    work.clear();
    raster.clear();
    longestSubmission = 0.0;
    settle = shownFrame = -1;
    startTime = Clock::now();
    pelk::profileCounters().enabled = true;
    starts[current].begin(app);
  }

  void after(pelk::App& app) {
    if (warmup < kWarmupFrames || current == starts.size()) return;
    frames.push_back(1000.0 * secondsSince(frameStart));
    work.push_back(threadMs() - frameThreadStart);
    raster.push_back(1e3 * (pelk::threadTimes().rasterizer - rasterStart));
    longestSubmission = std::max(
        longestSubmission, pelk::profileCounters().categories[pelk::kProfileMapSubmission].cpuMs);
    if (frames.back() >= *std::max_element(frames.begin(), frames.end())) {
      for (int k = 0; k < pelk::kProfileCategoryCount; ++k)
        slowestParts[k] = pelk::profileCounters().categories[k].cpuMs;
    }
    const Start& s = starts[current];
    if (settle < 0 && s.shown(app)) {
      settle = 0;
      shownFrame = int(frames.size());
    }
    const bool timedOut = secondsSince(startTime) > kLimitSeconds;
    if ((settle >= 0 && ++settle < kSettleFrames) || (settle < 0 && !timedOut)) return;
    report(s.name, timedOut && settle < 0);
    if (s.end) s.end(app);
    if (++current == starts.size()) {
      app.shell.loopQuitRequested = true;
      return;
    }
    begin(app);
  }

  void report(const char* name, bool timedOut) {
    const auto slowest = std::max_element(frames.begin(), frames.end());
    const auto busiest = std::max_element(work.begin(), work.end());
    const auto stalls =
        std::count_if(frames.begin(), frames.end(), [](double f) { return f > kStallMs; });
    fmt::print("{}: slowest frame {:.1f} ms (frame {} of {}), shown on frame {}{} after {:.1f} s, "
               "median {:.1f} ms, {} frames over {:.0f} ms (load {})\n",
               name, *slowest, slowest - frames.begin() + 1, frames.size(), shownFrame,
               timedOut ? " (NOT shown)" : "", secondsSince(startTime), pelk::median(frames),
               stalls, kStallMs, pelk::loadAverage());
    fmt::print("  the interface thread's processor time: most {:.1f} ms (frame {}), median {:.1f} ms, "
               "{} frames over {:.0f} ms\n",
               *busiest, busiest - work.begin() + 1, pelk::median(work),
               std::count_if(work.begin(), work.end(), [](double f) { return f > kStallMs; }),
               kStallMs);
    const auto drawn = std::max_element(raster.begin(), raster.end());
    fmt::print("  the rasterizer's threads' processor time: most {:.1f} ms (frame {}), median {:.1f} "
               "ms\n",
               *drawn, drawn - raster.begin() + 1, pelk::median(raster));
    if (longestSubmission > 0.0)
      fmt::print("  the longest radio-map tick: {:.1f} ms\n", longestSubmission);
    if (!cacheFolder.empty()) {
      const int files = cacheEntries(cacheFolder);
      fmt::print("  programs the driver compiled and cached meanwhile: {}\n", files - cacheFiles);
    }
    std::string parts = "  the slowest frame's timed parts, ms:";
    for (int k = 0; k < pelk::kProfileCategoryCount; ++k) {
      if (k != pelk::kProfileFrame && slowestParts[k] >= 1.0)
        parts += fmt::format(" [{}] {:.1f}", k, slowestParts[k]);
    }
    fmt::print("{}\n", parts);
    cacheFiles = cacheEntries(cacheFolder);
  }
};

std::vector<Start> starts() {
  using pelk::App;
  return {
      {"2D field start", [](App& app) { setContinuousField(app, true); },
       [](const App& app) { return app.renderer.field.stepCount > 0; },
       [](App& app) {
         setContinuousField(app, false);
         app.waveField.fieldPlaying = false;
       }},
      {"first radio-map display", [](App& app) { pelk::toggleRadioMap(pelk::fieldViewSwitchRecords(app)); },
       [](const App& app) { return app.renderer.radioMap.complete; }, nullptr},
      {"quality-3 radio map", [](App& app) { app.viewSettings.radioMapSettings.quality = 3; },
       [](const App& app) { return app.renderer.radioMap.complete; },
       [](App& app) { pelk::toggleRadioMap(pelk::fieldViewSwitchRecords(app)); }},
      {"live local field install", [](App& app) { buildLiveField(app); },
       [](const App& app) { return app.localVolume.liveFieldActive; }, nullptr},
  };
}

}  // namespace

int main(int argc, char** argv) {
  const auto has = [&](const char* word) {
    for (int i = 1; i < argc; ++i)
      if (std::string(argv[i]) == word) return true;
    return false;
  };
  const bool cold = has("cold");
  const bool synchronous = has("synchronous");  // as before: each program linked when first drawn
  std::string cacheFolder;
  if (cold) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelk-shader-cache-XXXXXX");
    if (!mkdtemp(pattern.data())) return 1;
    cacheFolder = pattern;
    setenv("MESA_SHADER_CACHE_DIR", cacheFolder.c_str(), 1);
  }
  fmt::print("load average at start: {}, {} shader cache, late programs {}\n", pelk::loadAverage(),
             cold ? "an empty" : "the user's",
             synchronous ? "linked when first drawn" : "linked ahead on a worker");
  Driver driver;
  driver.cacheFolder = cacheFolder;
  driver.starts = starts();

  pelk::WindowBenchHooks hooks{[&](pelk::App& app) { driver.before(app); },
                               [&](pelk::App& app) { driver.after(app); }, !synchronous};
  pelk::runApartmentWindow(pelk::ViewMode::split, "split", hooks);
  if (!cacheFolder.empty()) std::filesystem::remove_all(cacheFolder);
  return 0;
}
