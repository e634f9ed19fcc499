#pragma once
// What every benchmark prints first, and the engines it runs: the one PELK_COMPUTE names, or both
// side by side when it names none.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "bench_timing.hpp"
#include "platform/sysinfo.hpp"
#include "platform/worker_pool.hpp"
#include "render/renderer.hpp"

namespace pelk {

inline std::vector<ComputeEngine> benchmarkEngines(const Renderer& renderer) {
  const auto setting = environmentValue("PELK_COMPUTE");
  if (setting && (*setting == "gpu" || *setting == "cpu")) return {renderer.computeEngine};
  return {ComputeEngine::gpu, ComputeEngine::cpu};
}

// The device, the engine the renderer chose, the pool's threads and the load.
inline void printBenchmarkSetup(const Renderer& renderer) {
  fmt::print("{}load average: {}\n", renderer.deviceReport(), loadAverage());
}

}  // namespace pelk
