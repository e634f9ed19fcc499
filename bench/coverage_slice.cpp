// The coverage slice of the apartment sample at n = 256, 512 and 1024: the GPU kernel on this
// machine's GL (llvmpipe where there is no GPU), the same texels from the CPU ray model on all
// cores, and their ratio.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "files/builtin_projects.hpp"
#include "platform/gl/gl_context.hpp"
#include "radio/ray_paths.hpp"
#include "render/renderer.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<float> cpuSlice(const pelk::Project& project, const std::array<float, 4>& b, int n) {
  std::vector<float> out(std::size_t(n) * std::size_t(n));
  const std::vector<int32_t> emitters = pelk::transmittingEmitters(project, true);
  std::vector<pelk::Project> singles;
  for (int32_t e : emitters) singles.push_back(pelk::singleEmitterProject(project, e));
  const float height = project.currentReceiver.position.z;
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int r = int(t); r < n; r += int(threads)) {
        for (int c = 0; c < n; ++c) {
          const pelk::PlanPoint p{b[0] + (float(c) + 0.5f) * (b[2] - b[0]) / float(n),
                                  b[1] + (float(r) + 0.5f) * (b[3] - b[1]) / float(n)};
          double sum = 0.0;
          for (const pelk::Project& single : singles) {
            sum += std::pow(10.0, pelk::receivedPower(single, p, height) / 10.0);
          }
          out[std::size_t(r) * n + std::size_t(c)] = float(10.0 * std::log10(std::max(sum, 1e-30)));
        }
      }
    });
  }
  for (std::thread& w : workers) w.join();
  return out;
}

}  // namespace

int main() {
  pelk::GlContext context = pelk::createHeadlessGlContext(64, 64);
  pelk::Renderer renderer;
  renderer.initialize(context);
  const pelk::Project project = pelk::apartmentSample();
  fmt::print("apartment sample: {} walls, {} openings, {} objects, {} emitters; GL: {}\n",
             project.walls.size(), project.openings.size(), project.furniture.size(),
             pelk::transmittingEmitters(project, true).size(), context.info.renderer);

  // The first slice compiles the kernels; it is not timed.
  renderer.createCoverageTextures(256);
  const auto compileStart = Clock::now();
  renderer.dispatchCoverage(project, std::nullopt);
  renderer.readCoverage(256);
  fmt::print("kernel compilation and first slice: {:.2f} s\n", secondsSince(compileStart));

  fmt::print("{:>6} {:>12} {:>12} {:>8} {:>12}\n", "n", "GPU s", "CPU s", "CPU/GPU", "max |d| dB");
  for (int n : {256, 512, 1024}) {
    renderer.createCoverageTextures(n);
    const auto gpuStart = Clock::now();
    renderer.dispatchCoverage(project, std::nullopt);
    const std::vector<float> gpu = renderer.readCoverage(n);
    const double gpuSeconds = secondsSince(gpuStart);
    const auto cpuStart = Clock::now();
    const std::vector<float> cpu = cpuSlice(project, renderer.coverageBounds, n);
    const double cpuSeconds = secondsSince(cpuStart);
    float worst = 0.0f;
    for (std::size_t i = 0; i < cpu.size(); ++i) {
      if (cpu[i] > -150.0f) worst = std::max(worst, std::fabs(gpu[i] - cpu[i]));
    }
    fmt::print("{:>6} {:>12.3f} {:>12.3f} {:>8.2f} {:>12.4f}\n", n, gpuSeconds, cpuSeconds,
               cpuSeconds / gpuSeconds, worst);
  }
  fmt::print("CPU threads: {}\n", std::max(1u, std::thread::hardware_concurrency()));
  return 0;
}
