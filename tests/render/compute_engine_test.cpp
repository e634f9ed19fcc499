/*
 * Feeds tables of renderer strings and optional override settings to chooseComputeEngine and
 * chooseScenePasses, and checks both the choice and the text that explains it. Without a
 * recognised setting the renderer string decides: software rasterizers get the cpu engine and
 * reduced passes, other devices the gpu engine and full passes. Both the renderer string and the
 * setting are passed in as arguments, so the cases need neither a GL context nor a changed
 * environment.
 */
#include "render/compute_engine.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pelk {
namespace {

TEST(ComputeEngine, SoftwareDevicesComputeOnTheCpuUnlessPelkComputeSaysOtherwise) {
  struct Case {
    const char* name;
    const char* renderer;
    // nullopt stands for a variable that is not set, which differs from an empty one: the empty
    // string is reported as neither gpu nor cpu, while nullopt gives the plain device reason.
    std::optional<std::string> setting;
    ComputeEngine engine;
    const char* reasonHolds;
  };
  // The renderer is recognised whatever its letter case ("Mesa SWRast" counts as swrast), but the
  // setting must match exactly: "GPU" on llvmpipe is ignored and the device still gives cpu.
  const Case cases[] = {
      {"llvmpipe", "llvmpipe (LLVM 15.0.6, 256 bits)", std::nullopt, ComputeEngine::cpu,
       "software"},
      {"softpipe", "softpipe", std::nullopt, ComputeEngine::cpu, "software"},
      {"swrast, another case", "Mesa SWRast", std::nullopt, ComputeEngine::cpu, "software"},
      {"lavapipe", "zink (lavapipe)", std::nullopt, ComputeEngine::cpu, "software"},
      {"a hardware device", "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", std::nullopt,
       ComputeEngine::gpu, "hardware"},
      {"an empty renderer string", "", std::nullopt, ComputeEngine::gpu, "hardware"},
      {"gpu forced on llvmpipe", "llvmpipe (LLVM 15.0.6, 256 bits)", "gpu", ComputeEngine::gpu,
       "PELK_COMPUTE=gpu"},
      {"cpu forced on hardware", "NVIDIA GeForce RTX 3060/PCIe/SSE2", "cpu", ComputeEngine::cpu,
       "PELK_COMPUTE=cpu"},
      {"an unknown setting is ignored", "llvmpipe", "GPU", ComputeEngine::cpu,
       "PELK_COMPUTE=GPU is neither gpu nor cpu"},
      {"an empty setting is ignored", "Intel(R) UHD Graphics 620 (KBL GT2)", "",
       ComputeEngine::gpu, "is neither gpu nor cpu"},
  };
  // The reason is searched for a fragment, so its other wording may change without breaking a
  // case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ComputeEngineChoice choice = chooseComputeEngine(c.renderer, c.setting);
    EXPECT_EQ(choice.engine, c.engine);
    EXPECT_NE(choice.reason.find(c.reasonHolds), std::string::npos) << choice.reason;
  }
}

TEST(ComputeEngine, SoftwareDevicesReduceTheScenePassesUnlessPelkRenderSaysOtherwise) {
  struct Case {
    const char* name;
    const char* renderer;
    std::optional<std::string> setting;
    ScenePasses passes;
    const char* reportHolds;
  };
  // An ignored setting must still show up in the report: "FULL" on softpipe leaves the passes
  // reduced and is quoted as ignored.
  const Case cases[] = {
      {"llvmpipe", "llvmpipe (LLVM 15.0.6, 256 bits)", std::nullopt, ScenePasses::reduced,
       "Scene passes: reduced (the OpenGL device is a software rasterizer; ambient shading from 8"},
      {"a hardware device", "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", std::nullopt,
       ScenePasses::full, "Scene passes: full (the OpenGL device is a hardware GPU)"},
      {"full kept on llvmpipe", "llvmpipe", "full", ScenePasses::full,
       "Scene passes: full (PELK_RENDER=full)"},
      {"reduced asked on hardware", "NVIDIA GeForce RTX 3060/PCIe/SSE2", "reduced",
       ScenePasses::reduced, "(PELK_RENDER=reduced;"},
      {"an unknown setting is ignored", "softpipe", "FULL", ScenePasses::reduced,
       "PELK_RENDER=FULL is neither full nor reduced and was ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScenePassChoice choice = chooseScenePasses(c.renderer, c.setting);
    EXPECT_EQ(choice.passes, c.passes);
    const std::string report = scenePassReport(choice);
    EXPECT_NE(report.find(c.reportHolds), std::string::npos) << report;
    // The report is a whole line and brings its own line end, so whoever prints it need not add
    // one.
    EXPECT_EQ(report.back(), '\n');
  }
}

}  // namespace
}  // namespace pelk
