#pragma once
// The coupled regions and the guided field as the App's frames drive them on the CPU engine: the
// frame's own updates and every study's tick once a frame at 60 frames per second, the region
// solves stepping on the exchange's worker. Their cell updates are counted where the solves
// step; the engine's figure is taken on each region's grid as its last solve stepped it, and
// the share compares the time the engine alone would take for the same cell updates with the
// study's wall time. Each frame's time goes to what the study was doing when it began.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "app/app_exchange_slice.hpp"
#include "app/app_guided_field.hpp"
#include "app/app_volume_exchange.hpp"
#include "app/study_table.hpp"
#include "solver/radiation_results.hpp"
#include "studies/full_field_exchange.hpp"

#include "bench_timing.hpp"

namespace pelk {

// The cell updates and the time of the exchange's region solves, written by the thread that
// steps them and read once the exchange has joined it.
struct RegionSolveCount {
  std::array<std::atomic<uint64_t>, 4> cellSteps{};
  std::atomic<double> beginSeconds{0.0}, tickSeconds{0.0};
  std::array<std::optional<VolumeGrid>, 4> grids;  // of each region's last solve
};

inline double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The App's region solves on the CPU engine (one shared measurement, begun and stepped on the
// exchange's worker), counted. Set after the exchange began and before its first region starts.
inline void countRegionSolves(FullFieldExchange& x, std::shared_ptr<RegionSolveCount> count) {
  auto m = std::make_shared<RadiationMeasurement>();
  x.makeSolve = [&x, m, count](const CurvedIllumination&) {
    const uint32_t r = x.region;
    HarmonicSolve solve = harmonicSolveOn(m, nullptr, ComputeEngine::cpu);
    solve.anyThread = true;
    solve.begin = [begin = solve.begin, count, r](VolumeGrid grid, const RadiationSettings& settings,
                                                   const std::vector<std::array<float, 3>>& probes,
                                                   std::stop_token stop) {
      count->grids[r] = grid;
      const auto start = std::chrono::steady_clock::now();
      begin(std::move(grid), settings, probes, stop);
      count->beginSeconds.fetch_add(secondsSince(start));
    };
    solve.tick = [m, count, r](uint32_t steps) {
      const uint64_t before = m->step;
      const auto start = std::chrono::steady_clock::now();
      m->tick(steps);
      count->tickSeconds.fetch_add(secondsSince(start));
      count->cellSteps[r].fetch_add((m->step - before) * count->grids[r]->cells.size());
    };
    return solve;
  };
}

// The engine's Mcell/s on a grid in calls of `callSteps` steps.
using EngineRate = std::function<double(const VolumeGrid& grid, uint32_t callSteps)>;

// What a frame found the study doing.
enum CoupledPart : int {
  kBuildingObjects,
  kTransmitterFits,
  kIncomingFits,
  kRegionSetUp,
  kRegionSteps,
  kFrameWork,  // a result taken or a solve started on the frame, the captures compared
  kSampling,
  kCoupledParts
};
constexpr const char* kCoupledPartNames[kCoupledParts] = {
    "building objects", "transmitter fits", "incoming fits", "region set-ups",
    "region steps",     "on the frame",     "sampling"};

inline CoupledPart exchangePart(const FullFieldExchange& x) {
  const auto ready = [](const auto& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  };
  if (x.pendingStart.valid() && !ready(x.pendingStart)) return kTransmitterFits;
  if (x.pendingFit.valid() && !ready(x.pendingFit)) return kIncomingFits;
  if (x.pendingRegion.valid() && !ready(x.pendingRegion))
    return x.regionStepping.load() ? kRegionSteps : kRegionSetUp;
  return kFrameWork;
}

inline CoupledPart guidePart(const App& app) {
  switch (app.guidedField.stage) {
    case GuideStage::preparingObjects:
      return kBuildingObjects;
    case GuideStage::sampling:
      return kSampling;
    default: return exchangePart(*app.localVolume.exchangeStudy.exchange);
  }
}

struct CoupledRun {
  double wall = 0.0;  // s
  std::array<double, kCoupledParts> parts{};  // s
  uint64_t frames = 0;
  double slowestTick = 0.0;  // s, of the interface thread in one frame
  double processor = 0.0;    // s, the interface thread's processor time in all ticks
  // The tick that took the most processor time, which a loaded machine cannot stretch.
  double busiestTick = 0.0;  // s
  CoupledPart busiestAt = kFrameWork;
  std::string busiestStatus;  // the study's status after that frame
};

// Frames while `running` says the study runs; `afterTick` sees the App after each frame's ticks.
inline CoupledRun runCoupledFrames(App& app, const std::function<bool()>& running,
                                   const std::function<CoupledPart()>& part,
                                   const std::function<std::string()>& status,
                                   const std::function<void()>& afterTick) {
  using Clock = std::chrono::steady_clock;
  constexpr double kFrameSeconds = 1.0 / 60.0;
  CoupledRun run;
  const auto start = Clock::now();
  while (running()) {
    const auto frame = Clock::now();
    const CoupledPart at = part();
    const double processor = threadSeconds();
    tickExchangeSlice(app);
    tickStudies(app);
    const double busy = threadSeconds() - processor;
    run.slowestTick = std::max(run.slowestTick, secondsSince(frame));
    run.processor += busy;
    if (busy > run.busiestTick) {
      run.busiestTick = busy;
      run.busiestAt = at;
      run.busiestStatus = status();
    }
    afterTick();
    ++run.frames;
    // The rest of the frame goes to drawing.
    const double spent = secondsSince(frame);
    if (spent < kFrameSeconds)
      std::this_thread::sleep_for(std::chrono::duration<double>(kFrameSeconds - spent));
    run.parts[at] += secondsSince(frame);
  }
  run.wall = secondsSince(start);
  return run;
}

// The study's line against the engine on the regions' grids, and where its wall time went.
inline void reportCoupled(const std::string& name, const CoupledRun& run,
                          const RegionSolveCount& count,
                          const EngineRate& engineRate,
                          const std::string& outcome) {
  uint64_t cellSteps = 0;
  double engineSeconds = 0.0, sampledSeconds = 0.0;
  std::string grids;
  for (std::size_t r = 0; r < count.grids.size(); ++r) {
    if (!count.grids[r]) continue;
    const uint64_t steps = count.cellSteps[r].load();
    const double rate = engineRate(*count.grids[r], 16);
    // Past its warm-up a settling solve steps three at a time between two samples.
    const double sampled = engineRate(*count.grids[r], 3);
    cellSteps += steps;
    engineSeconds += double(steps) / (rate * 1e6);
    sampledSeconds += double(steps) / (sampled * 1e6);
    grids += fmt::format("{}region {} {} cells, engine {:.1f} Mcell/s ({:.1f} in calls of 3 steps)",
                         grids.empty() ? "" : "; ", r + 1, count.grids[r]->cells.size(), rate,
                         sampled);
  }
  const double rate = double(cellSteps) / run.wall * 1e-6;
  const double engine = engineSeconds > 0.0 ? double(cellSteps) / engineSeconds * 1e-6 : 0.0;
  fmt::print("{}: {}\n", name, grids.empty() ? "no region solve stepped" : grids);
  fmt::print("{}: as the frames drive it {:.1f} Mcell/s ({:.0f} % of the engine's {:.1f} Mcell/s "
             "on its grids), {:.1f} s wall, {} frames: {}\n",
             name, rate, engine > 0.0 ? 100.0 * rate / engine : 0.0, engine, run.wall, run.frames,
             outcome);
  fmt::print("{}: the interface thread's ticks took {:.2f} ms of processor a frame, the busiest "
             "{:.1f} ms ({}, then \"{}\"); the slowest tick {:.1f} ms on the clock\n",
             name, run.frames > 0 ? run.processor / double(run.frames) * 1e3 : 0.0,
             run.busiestTick * 1e3, kCoupledPartNames[run.busiestAt], run.busiestStatus,
             run.slowestTick * 1e3);
  std::string parts;
  for (int p = 0; p < kCoupledParts; ++p)
    if (run.parts[size_t(p)] > 0.0)
      parts += fmt::format(", {} {:.2f} s", kCoupledPartNames[p], run.parts[size_t(p)]);
  fmt::print("{}: wall time{}; solve set-ups {:.2f} s and ticks {:.2f} s on the worker, the "
             "engine alone {:.2f} s ({:.2f} s in calls of 3 steps)\n",
             name, parts, count.beginSeconds.load(), count.tickSeconds.load(), engineSeconds,
             sampledSeconds);
}

// The interface thread's share of an iteration's end: a region's capture copied, as the tick
// that ends its solve and the one that starts the next region's fit do, and compared with the
// previous iteration's, as the iteration's end does for each region.
inline void reportCaptureWork(const std::vector<VolumeExchangeCapture>& captures) {
  uint64_t samples = 0;
  for (const auto& surface : captures.front().fields.channel0) samples += surface.size();
  const double start = threadSeconds();
  const VolumeExchangeCapture copy = captures.front();
  const double copied = threadSeconds();
  const double change = captureChange(copy, captures.front());
  fmt::print("a region's capture: {} samples a channel, copied in {:.1f} ms, compared in {:.1f} ms "
             "(processor; change {})\n",
             samples, (copied - start) * 1e3, (threadSeconds() - copied) * 1e3, change);
}

// The guide (its area and detail set by `setUp`) to its end, then the coupled regions it left
// solved again on their own. With `iterations` (0: none) each is cancelled once its exchange
// completed that many iterations; the figures are those of the part it ran.
inline void reportGuidedAndCoupled(App& app, const std::function<void(GuidedFieldState&)>& setUp,
                                   const EngineRate& engineRate, uint32_t iterations) {
  openGuide(app);
  setUp(app.guidedField);
  LocalVolumeState& v = app.localVolume;
  const auto within = [&] {
    return iterations == 0 || v.exchangeStudy.exchange->iteration < iterations;
  };
  const auto outcome = [&](const std::string& status, bool running) {
    return fmt::format("{} ({} exchange iterations{})", status, v.exchangeStudy.exchange->iteration,
                       running ? ", then cancelled" : "");
  };
  {
    auto count = std::make_shared<RegionSolveCount>();
    bool counted = false;
    startGuidedField(app);
    const CoupledRun run = runCoupledFrames(
        app, [&] { return app.guidedField.stage != GuideStage::idle && within(); },
        [&] { return guidePart(app); }, [&] { return app.guidedField.status; },
        [&] {
          if (!counted && v.exchangeStudy.exchange->active()) {
            countRegionSolves(*v.exchangeStudy.exchange, count);
            counted = true;
          }
        });
    const bool running = app.guidedField.stage != GuideStage::idle;
    const std::string said = outcome(app.guidedField.status, running);
    if (running) cancelGuidedField(app);
    reportCoupled("guided field", run, *count, engineRate, said);
  }
  if (v.exchangeStudy.regions.size() < 2) return;
  {
    auto count = std::make_shared<RegionSolveCount>();
    app.local3DOpen = true;
    beginVolumeExchange(app);
    if (!v.exchangeStudy.exchange->active()) {
      fmt::print("coupled regions refused: {}\n", v.exchangeStudy.status);
      return;
    }
    countRegionSolves(*v.exchangeStudy.exchange, count);
    const CoupledRun run = runCoupledFrames(
        app, [&] { return v.exchangeStudy.exchange->active() && within(); },
        [&] { return exchangePart(*v.exchangeStudy.exchange); },
        [&] { return v.exchangeStudy.status; }, [] {});
    const bool running = v.exchangeStudy.exchange->active();
    const std::string said = outcome(v.exchangeStudy.status, running);
    if (!v.exchangeStudy.exchange->previousCaptures.empty())
      reportCaptureWork(v.exchangeStudy.exchange->previousCaptures);
    if (running) cancelExchangeStudies(app);
    reportCoupled("coupled regions", run, *count, engineRate, said);
  }
}

}  // namespace pelk
