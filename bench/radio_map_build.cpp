// The progressive 3D radio map of the apartment sample at each quality on both compute engines,
// side by side (or on the one PELK_COMPUTE names): the GPU kernels on this machine's GL (llvmpipe where there is none) and the CPU
// ray model on the worker pool. The build is stepped as a 60 Hz interface steps it, one call every
// 16.7 ms; for each: the time to finish, cells per second, the longest interface tick, the first
// tick (which sets the build up), the longest batch of the map's own timing, how many later ticks
// took over 20 ms, and the ratio of the rates; under each build, what its slow ticks did (the
// volume preparation's steps, three per volume: release, make, clear; and the cells uploaded).
// A build that does not finish within the time limit reports its rate so far.
// Argument: the time limit per quality and engine (s, default 300).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "bench_setup.hpp"
#include "files/builtin_projects.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/worker_pool.hpp"
#include "render/renderer.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFrame = std::chrono::microseconds(16667);
constexpr double kSlowTickMs = 20.0;

struct Build {
  std::string status;
  bool complete = false;
  int cells = 0;
  int total = 0;
  double seconds = 0.0;
  int frames = 0;
  double firstTickMs = 0.0;
  double longestTickMs = 0.0;
  double longestBatchMs = 0.0;
  int slowTicks = 0;  // after the setup, over 20 ms
  std::vector<std::string> slowLog;  // what the slow ticks did
  double rate() const { return seconds > 0.0 ? cells / seconds : 0.0; }
};

Build build(pelk::Renderer& renderer, const pelk::Project& project, int quality,
            double limitSeconds) {
  pelk::RadioMapSettings settings;
  settings.quality = quality;
  renderer.resetRadioMap();
  renderer.radioMap.statistics = {};
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration<double>(limitSeconds);
  auto frame = start;
  Build b;
  const pelk::RadioMapState& m = renderer.radioMap;
  do {
    const auto tick = Clock::now();
    const int preparedBefore = m.volumesPrepared;
    const int cellsBefore = m.cellsDone;
    renderer.updateRadioMap(project, settings);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - tick).count();
    if (ms > kSlowTickMs && b.slowLog.size() < 12)
      b.slowLog.push_back(fmt::format("tick {} {:.1f} ms: volume steps {} -> {}, cells {} -> {}",
                                      b.frames, ms, preparedBefore, m.volumesPrepared,
                                      cellsBefore, m.cellsDone));
    if (b.frames == 0 || m.preparing) {
      b.firstTickMs = std::max(b.firstTickMs, ms);
    } else {
      b.longestTickMs = std::max(b.longestTickMs, ms);
      b.slowTicks += ms > kSlowTickMs;
    }
    ++b.frames;
    frame += kFrame;
    std::this_thread::sleep_until(frame);
  } while (!m.complete && (m.status.empty() || m.preparing) && Clock::now() < deadline);
  b.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  b.status = m.status;
  b.complete = m.complete;
  b.cells = m.cellsDone;
  b.total = m.cellsTotal;
  b.longestBatchMs = m.statistics.longestCpuMs;
  return b;
}

std::string columns(const Build& b) {
  if (!b.status.empty() && b.status != pelk::kRadioMapPreparingStatus) {
    return fmt::format("stopped: {}", b.status);
  }
  return fmt::format("{:>8} {:>9.2f} {:>10.0f} {:>8.1f} {:>8.1f} {:>8.2f} {:>4} of {}",
                     b.complete ? "complete" : "limit", b.seconds, b.rate(),
                     std::max(b.firstTickMs, b.longestTickMs), b.firstTickMs, b.longestBatchMs,
                     b.slowTicks, b.frames);
}

}  // namespace

int main(int argc, char** argv) {
  double limitSeconds = 300.0;
  if (argc > 1) limitSeconds = std::max(1.0, std::atof(argv[1]));
  pelk::GlContext context = pelk::createHeadlessGlContext(64, 64);
  pelk::Renderer renderer;
  renderer.initialize(context);
  const pelk::Project project = pelk::apartmentSample();
  pelk::printBenchmarkSetup(renderer);
  fmt::print("radio map build, apartment sample, {} walls, {} objects, {:.0f} s limit\n",
             project.walls.size(), project.furniture.size(), limitSeconds);
  fmt::print("columns per engine: state, s, cells/s, longest tick ms, first tick ms, longest "
             "batch ms, ticks over 20 ms of all\n");
  for (int quality = 0; quality <= 3; ++quality) {
    Build runs[2];
    int total = 0;
    pelk::RadioMapGrid grid;
    for (pelk::ComputeEngine engine : pelk::benchmarkEngines(renderer)) {
      renderer.setComputeEngine(engine);
      Build& b = runs[engine == pelk::ComputeEngine::gpu ? 0 : 1];
      b = build(renderer, project, quality, limitSeconds);
      total = b.total;
      grid = renderer.radioMap.fineGrid;
    }
    fmt::print("quality {} ({} cells, fine {} x {} x {}):\n", quality, total, grid.cellsX,
               grid.cellsY, grid.cellsZ);
    for (pelk::ComputeEngine engine : pelk::benchmarkEngines(renderer)) {
      const Build& b = runs[engine == pelk::ComputeEngine::gpu ? 0 : 1];
      fmt::print("  {} {}  ({} cells done)\n", pelk::computeEngineName(engine), columns(b),
                 b.cells);
      for (const std::string& line : b.slowLog) fmt::print("      {}\n", line);
    }
    if (runs[0].rate() > 0.0 && runs[1].rate() > 0.0)
      fmt::print("  CPU/GPU cells/s {:.1f}\n", runs[1].rate() / runs[0].rate());
  }
  return 0;
}
