#pragma once
// Which engine computes the coverage slice and the 3D radio map: the GPU kernels, or the CPU ray
// model on the worker pool. On a software GL device the kernels run on the CPU anyway, an order
// of magnitude slower than the ray model itself.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/worker_pool_handle.hpp"

namespace pelk {

enum class ComputeEngine { gpu, cpu };

struct ComputeEngineChoice {
  ComputeEngine engine = ComputeEngine::gpu;
  std::string reason;  // English, for the diagnostics
};

// "llvmpipe", "softpipe", "swrast" and "lavapipe" name software rasterizers.
bool isSoftwareRasterizer(std::string_view renderer);

// A software rasterizer selects the CPU, any other device the GPU; `setting` is the value of
// PELK_COMPUTE when it is set, "gpu" or "cpu" overriding the choice (any other value is ignored,
// and the reason says so).
ComputeEngineChoice chooseComputeEngine(std::string_view renderer,
                                        const std::optional<std::string>& setting);

// "GPU" or "CPU".
const char* computeEngineName(ComputeEngine engine);
// Of a text naming the GPU engine and its twin naming the CPU engine, the one naming `engine`.
const char* computeEngineText(ComputeEngine engine, const char* gpuText, const char* cpuText);

// The engine computes without the GL context, so its work may run on a worker off the interface
// frame (the CPU engine); the GPU engine's work runs on the frame, whose thread holds the
// context.
bool computesOffFrame(ComputeEngine engine);

// "Adapter: <adapter>", "Compute engine: CPU (<reason>)" and "CPU threads: <n> (<reason>)" on
// three lines, where the adapter is named (the benchmarks, the diagnostics).
std::string computeEngineReport(std::string_view adapter, ComputeEngine engine,
                                std::string_view reason, const WorkerPoolSize& threads);

// The fixed full-screen passes of the 3D scene (ambient shading and antialiasing): in full, or
// reduced where a software rasterizer runs them on the CPU.
enum class ScenePasses { full, reduced };

struct ScenePassChoice {
  ScenePasses passes = ScenePasses::full;
  std::string reason;  // English, for the diagnostics
};

// Reduced on a software rasterizer, full on any other device; `setting` is the value of
// PELK_RENDER when it is set, "full" or "reduced" overriding the choice (any other value is
// ignored, and the reason says so).
ScenePassChoice chooseScenePasses(std::string_view renderer,
                                  const std::optional<std::string>& setting);

// The most sprites per axis of the local field's image: fewer under reduced passes.
int32_t volumeLatticeCap(ScenePasses passes);

// "Scene passes: reduced (<reason>; ...what they do...)" on one line.
std::string scenePassReport(const ScenePassChoice& choice);

// The generation of one kind of CPU work in the worker pool. Work remembers the generation it was
// started with and stops at its next check once the counter has moved on; its results are then
// dropped. Destroying the owner moves it on too, so no work outlives its renderer for long.
struct CpuWorkGeneration {
  std::shared_ptr<std::atomic<std::uint64_t>> counter =
      std::make_shared<std::atomic<std::uint64_t>>(0);

  CpuWorkGeneration() = default;
  CpuWorkGeneration(const CpuWorkGeneration&) = delete;
  CpuWorkGeneration& operator=(const CpuWorkGeneration&) = delete;
  CpuWorkGeneration(CpuWorkGeneration&&) noexcept = default;
  CpuWorkGeneration& operator=(CpuWorkGeneration&&) noexcept = default;
  ~CpuWorkGeneration() {
    if (counter) counter->fetch_add(1);
  }
  std::uint64_t advance() { return counter->fetch_add(1) + 1; }
  std::uint64_t current() const { return counter->load(); }
};

}  // namespace pelk
