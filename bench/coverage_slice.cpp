// The coverage slice at n = 256, 512 and 1024 on both compute engines, side by side (or on the
// one PELK_COMPUTE names): the GPU kernels on this machine's GL (llvmpipe where there is no GPU)
// and the CPU ray model on the worker pool, for the apartment sample and a plan of 128 walls with
// reflections. The slice is taken as the interface takes it, frame by frame: the dispatch, then
// one collect per frame until the full resolution is in the textures, then the readback. For
// each: the time to the full-resolution slice, texels per second, the longest interface tick
// (the whole slice for the kernels), the ratio of the times and the largest difference between
// the engines. Argument: the longest a GPU slice may be expected to take before it is skipped (s,
// default 120).
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_setup.hpp"
#include "benchmark_plans.hpp"
#include "files/builtin_projects.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/worker_pool.hpp"
#include "render/renderer.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Run {
  bool done = false;
  double seconds = 0.0;
  double longestTick = 0.0;  // s
  std::vector<float> field;
};

Run slice(pelk::Renderer& renderer, const pelk::Project& project, int n) {
  Run run;
  renderer.createCoverageTextures(n);
  const auto start = Clock::now();
  auto tick = start;
  renderer.dispatchCoverage(project, std::nullopt);
  while (renderer.coverageRefining()) {
    run.longestTick = std::max(run.longestTick, secondsSince(tick));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    tick = Clock::now();
    renderer.collectCoverage();
  }
  run.field = renderer.readCoverage(n);
  run.longestTick = std::max(run.longestTick, secondsSince(tick));
  run.seconds = secondsSince(start);
  run.done = true;
  return run;
}

void compare(pelk::Renderer& renderer, const char* name, const pelk::Project& project,
             double capSeconds, bool withGpu, bool withCpu) {
  fmt::print("\n{}: {} walls, {} openings, {} objects, {} emitters, reflections {}\n", name,
             project.walls.size(), project.openings.size(), project.furniture.size(),
             pelk::transmittingEmitters(project, true).size(), project.reflections ? "on" : "off");
  double first = capSeconds + 1.0;
  if (withGpu) {
    renderer.setComputeEngine(pelk::ComputeEngine::gpu);
    // The first slice builds the kernels; it is not timed with the others.
    const auto compileStart = Clock::now();
    slice(renderer, project, 256);
    first = secondsSince(compileStart);
    fmt::print("GPU kernel build and first 256 x 256 slice: {:.2f} s\n", first);
  }
  fmt::print("{:>5} | {:>9} {:>11} {:>10} | {:>9} {:>11} {:>10} | {:>8} {:>10}\n", "n", "GPU s",
             "texels/s", "tick ms", "CPU s", "texels/s", "tick ms", "GPU/CPU", "max |d| dB");
  double estimate = first;
  for (int n : {256, 512, 1024}) {
    const double texels = double(n) * n;
    Run gpu;
    if (withGpu && estimate <= capSeconds) {
      renderer.setComputeEngine(pelk::ComputeEngine::gpu);
      gpu = slice(renderer, project, n);
    }
    Run cpu;
    if (withCpu) {
      renderer.setComputeEngine(pelk::ComputeEngine::cpu);
      cpu = slice(renderer, project, n);
    }
    std::string gpuColumns = fmt::format("{:>9} {:>11} {:>10}", "skipped", "", "");
    std::string cpuColumns = fmt::format("{:>9} {:>11} {:>10}", "skipped", "", "");
    if (cpu.done) {
      cpuColumns = fmt::format("{:>9.3f} {:>11.0f} {:>10.1f}", cpu.seconds, texels / cpu.seconds,
                               cpu.longestTick * 1000.0);
    }
    std::string ratio = "";
    std::string worst = "";
    if (gpu.done) {
      gpuColumns = fmt::format("{:>9.3f} {:>11.0f} {:>10.1f}", gpu.seconds, texels / gpu.seconds,
                               gpu.longestTick * 1000.0);
      if (cpu.done) {
        ratio = fmt::format("{:.1f}", gpu.seconds / cpu.seconds);
        float d = 0.0f;
        for (std::size_t i = 0; i < cpu.field.size(); ++i) {
          if (cpu.field[i] > -150.0f) d = std::max(d, std::fabs(gpu.field[i] - cpu.field[i]));
        }
        worst = fmt::format("{:.4f}", d);
      }
      estimate = gpu.seconds * 4.0;
    } else {
      estimate *= 4.0;
    }
    fmt::print("{:>5} | {} | {} | {:>8} {:>10}\n", n, gpuColumns, cpuColumns, ratio, worst);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double capSeconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 120.0;
  pelk::GlContext context = pelk::createHeadlessGlContext(64, 64);
  pelk::Renderer renderer;
  renderer.initialize(context);
  pelk::printBenchmarkSetup(renderer);
  const std::vector<pelk::ComputeEngine> engines = pelk::benchmarkEngines(renderer);
  const auto runs = [&](pelk::ComputeEngine e) {
    return std::find(engines.begin(), engines.end(), e) != engines.end();
  };
  const bool gpu = runs(pelk::ComputeEngine::gpu), cpu = runs(pelk::ComputeEngine::cpu);
  compare(renderer, "apartment sample", pelk::apartmentSample(), capSeconds, gpu, cpu);
  compare(renderer, "grid of 8 x 8 rooms", bench::gridOfRooms(), capSeconds, gpu, cpu);
  return 0;
}
