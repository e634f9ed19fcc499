#include "render/compute_engine.hpp"

#include <array>
#include <cctype>

namespace pelk {

bool isSoftwareRasterizer(std::string_view renderer) {
  std::string lower(renderer);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  constexpr std::array<std::string_view, 4> kSoftware = {"llvmpipe", "softpipe", "swrast",
                                                         "lavapipe"};
  for (std::string_view name : kSoftware) {
    if (lower.find(name) != std::string::npos) return true;
  }
  return false;
}

ComputeEngineChoice chooseComputeEngine(std::string_view renderer,
                                        const std::optional<std::string>& setting) {
  ComputeEngineChoice choice;
  const bool software = isSoftwareRasterizer(renderer);
  choice.engine = software ? ComputeEngine::cpu : ComputeEngine::gpu;
  choice.reason = software ? "the OpenGL device is a software rasterizer"
                           : "the OpenGL device is a hardware GPU";
  if (setting && (*setting == "gpu" || *setting == "cpu")) {
    choice.engine = *setting == "gpu" ? ComputeEngine::gpu : ComputeEngine::cpu;
    choice.reason = "PELK_COMPUTE=" + *setting;
  } else if (setting) {
    choice.reason += "; PELK_COMPUTE=" + *setting + " is neither gpu nor cpu and was ignored";
  }
  return choice;
}

ScenePassChoice chooseScenePasses(std::string_view renderer,
                                  const std::optional<std::string>& setting) {
  ScenePassChoice choice;
  const bool software = isSoftwareRasterizer(renderer);
  choice.passes = software ? ScenePasses::reduced : ScenePasses::full;
  choice.reason = software ? "the OpenGL device is a software rasterizer"
                           : "the OpenGL device is a hardware GPU";
  if (setting && (*setting == "full" || *setting == "reduced")) {
    choice.passes = *setting == "full" ? ScenePasses::full : ScenePasses::reduced;
    choice.reason = "PELK_RENDER=" + *setting;
  } else if (setting) {
    choice.reason += "; PELK_RENDER=" + *setting + " is neither full nor reduced and was ignored";
  }
  return choice;
}

std::string scenePassReport(const ScenePassChoice& choice) {
  if (choice.passes == ScenePasses::full) {
    return "Scene passes: full (" + choice.reason + ")\n";
  }
  return "Scene passes: reduced (" + choice.reason +
         "; ambient shading from 8 depth samples per pixel instead of 32)\n";
}

const char* computeEngineName(ComputeEngine engine) {
  return engine == ComputeEngine::gpu ? "GPU" : "CPU";
}

std::string computeEngineReport(std::string_view adapter, ComputeEngine engine,
                                std::string_view reason, const WorkerPoolSize& threads) {
  return "Adapter: " + std::string(adapter) + "\nCompute engine: " + computeEngineName(engine) +
         " (" + std::string(reason) + ")\nCPU threads: " + std::to_string(threads.threads) +
         " (" + threads.reason + ")\n";
}

}  // namespace pelk
