/*
 * Decides from the OpenGL renderer string, and from an optional setting for each choice, whether
 * radio work runs on the GPU or the CPU and whether the scene passes are full or reduced. Both
 * choices go through softwareOption, so they follow the same override rule and word their reasons
 * alike. The report functions then turn a finished choice into text. Nothing here keeps state or
 * calls OpenGL.
 */
#include "render/compute_engine.hpp"

#include <array>
#include <cctype>

#include "platform/worker_pool.hpp"

namespace pelk {

// Searches a lower-case copy for the names anywhere in the string, so "Mesa LLVMpipe" matches as
// well.
bool isSoftwareRasterizer(std::string_view renderer) {
  std::string lower(renderer);
  // The cast matters: std::tolower is undefined for negative values, which a plain char can hold.
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  constexpr std::array<std::string_view, 4> kSoftware = {"llvmpipe", "softpipe", "swrast",
                                                         "lavapipe"};
  for (std::string_view name : kSoftware) {
    if (lower.find(name) != std::string::npos) return true;
  }
  return false;
}

namespace {

// Whether the software device's option applies: `options` is {hardware's, software's}; a
// `setting` (the value of `variable`) naming one of them overrides the device.
bool softwareOption(std::string_view renderer, std::string_view variable,
                    const std::optional<std::string>& setting,
                    std::array<std::string_view, 2> options, std::string& reason) {
  bool software = isSoftwareRasterizer(renderer);
  reason = software ? "the OpenGL device is a software rasterizer"
                    : "the OpenGL device is a hardware GPU";
  // The match is exact and case-sensitive: for PELK_COMPUTE, "cpu" overrides the device, while
  // "CPU" only adds a note to the reason.
  if (setting && (*setting == options[0] || *setting == options[1])) {
    software = *setting == options[1];
    reason = std::string(variable) + "=" + *setting;
  } else if (setting) {
    reason += "; " + std::string(variable) + "=" + *setting + " is neither " +
              std::string(options[0]) + " nor " + std::string(options[1]) + " and was ignored";
  }
  return software;
}

}  // namespace

ComputeEngineChoice chooseComputeEngine(std::string_view renderer,
                                        const std::optional<std::string>& setting) {
  ComputeEngineChoice choice;
  // The order of the pair carries the meaning: the second option is the one a software rasterizer
  // gets.
  const bool cpu = softwareOption(renderer, "PELK_COMPUTE", setting, {"gpu", "cpu"}, choice.reason);
  choice.engine = cpu ? ComputeEngine::cpu : ComputeEngine::gpu;
  return choice;
}

ScenePassChoice chooseScenePasses(std::string_view renderer,
                                  const std::optional<std::string>& setting) {
  ScenePassChoice choice;
  const bool reduced =
      softwareOption(renderer, "PELK_RENDER", setting, {"full", "reduced"}, choice.reason);
  choice.passes = reduced ? ScenePasses::reduced : ScenePasses::full;
  return choice;
}

std::string scenePassReport(const ScenePassChoice& choice) {
  if (choice.passes == ScenePasses::full) {
    return "Scene passes: full (" + choice.reason + ")\n";
  }
  return "Scene passes: reduced (" + choice.reason +
         "; ambient shading from 8 depth samples per pixel instead of 32, the local field "
         "from at most 24 sprites per axis)\n";
}

// The reduced cap of 24 is also spelled out in scenePassReport, so the two must change together.
int32_t volumeLatticeCap(ScenePasses passes) { return passes == ScenePasses::reduced ? 24 : 48; }

const char* computeEngineName(ComputeEngine engine) {
  return computeEngineText(engine, "GPU", "CPU");
}

const char* computeEngineText(ComputeEngine engine, const char* gpuText, const char* cpuText) {
  return engine == ComputeEngine::gpu ? gpuText : cpuText;
}

bool computesOffFrame(ComputeEngine engine) { return engine == ComputeEngine::cpu; }

std::string computeEngineReport(std::string_view adapter, ComputeEngine engine,
                                std::string_view reason, const WorkerPoolSize& threads) {
  return "Adapter: " + std::string(adapter) + "\nCompute engine: " + computeEngineName(engine) +
         " (" + std::string(reason) + ")\nCPU threads: " + std::to_string(threads.threads) +
         " (" + threads.reason + ")\n";
}

}  // namespace pelk
