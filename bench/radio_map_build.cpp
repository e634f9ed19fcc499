// The progressive 3D radio map of the apartment sample at each quality on both compute engines,
// side by side: the GPU kernels on this machine's GL (llvmpipe where there is none) and the CPU
// ray model on the worker pool. The build is stepped as a 60 Hz interface steps it, one call every
// 16.7 ms; for each: the time to finish, cells per second, the longest interface tick after the
// first (which sets the build up) and the longest batch of the map's own timing, and the ratio of
// the rates. A build that does not finish within the time limit reports its rate so far.
// Argument: the time limit per quality and engine (s, default 300).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <fmt/core.h>

#include "files/builtin_projects.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/worker_pool.hpp"
#include "render/renderer.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFrame = std::chrono::microseconds(16667);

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
    renderer.updateRadioMap(project, settings);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - tick).count();
    if (b.frames == 0 || m.preparing) {
      b.firstTickMs = std::max(b.firstTickMs, ms);
    } else {
      b.longestTickMs = std::max(b.longestTickMs, ms);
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
  return fmt::format("{:>8} {:>9.2f} {:>10.0f} {:>8.1f} {:>8.1f} {:>8.2f}",
                     b.complete ? "complete" : "limit", b.seconds, b.rate(), b.firstTickMs,
                     b.longestTickMs, b.longestBatchMs);
}

}  // namespace

int main(int argc, char** argv) {
  double limitSeconds = 300.0;
  if (argc > 1) limitSeconds = std::max(1.0, std::atof(argv[1]));
  pelk::GlContext context = pelk::createHeadlessGlContext(64, 64);
  pelk::Renderer renderer;
  renderer.initialize(context);
  const pelk::Project project = pelk::apartmentSample();
  fmt::print("{}CPU threads: {}\n",
             pelk::computeEngineReport(renderer.adapterName, renderer.computeEngine,
                                       renderer.computeEngineReason),
             pelk::sharedWorkerPool().concurrency());
  fmt::print("radio map build, apartment sample, {} walls, {} objects, {:.0f} s limit\n",
             project.walls.size(), project.furniture.size(), limitSeconds);
  fmt::print("columns per engine: state, s, cells/s, first tick ms, longest later tick ms, longest "
             "batch ms\n");
  for (int quality = 0; quality <= 3; ++quality) {
    renderer.setComputeEngine(pelk::ComputeEngine::gpu);
    const Build gpu = build(renderer, project, quality, limitSeconds);
    const pelk::RadioMapGrid grid = renderer.radioMap.fineGrid;
    renderer.setComputeEngine(pelk::ComputeEngine::cpu);
    const Build cpu = build(renderer, project, quality, limitSeconds);
    fmt::print("quality {} ({} cells, fine {} x {} x {}):\n  GPU {}  ({} cells done)\n  CPU {}  "
               "({} cells done)\n  CPU/GPU cells/s {:.1f}\n",
               quality, cpu.total, grid.cellsX, grid.cellsY, grid.cellsZ, columns(gpu), gpu.cells,
               columns(cpu), cpu.cells, gpu.rate() > 0.0 ? cpu.rate() / gpu.rate() : 0.0);
  }
  return 0;
}
