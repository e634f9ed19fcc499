#include "render/embedded_programs.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gpu_context.hpp"
#include "platform/gl/gl_program_builds.hpp"
#include "render/embedded_shaders.hpp"
#include "render/program_first_draws.hpp"

namespace pelk {
namespace {

class GpuEmbeddedPrograms : public GpuTest {};

// Every program the window links ahead exists in the shader table and links on the worker.
TEST_F(GpuEmbeddedPrograms, LateSceneProgramsLinkAhead) {
  GlContext& context = sharedHeadlessGlContext();
  startLateScenePrograms(context);
  ASSERT_TRUE(glProgramBuildWorkerRunning(context));
  for (const EmbeddedProgram& p : kLateScenePrograms) {
    SCOPED_TRACE(std::string(p.file) + " " + std::string(p.first) + " " + std::string(p.pixel));
    const GlProgram program = takeEmbeddedProgram(&context, p);
    ASSERT_TRUE(program);
    EXPECT_NO_THROW(finishGlProgram(program));
  }
}

// On a software device the worker also draws each program once as its pass does, before the
// frames may take it: that draw runs on the worker, with the program it linked.
TEST_F(GpuEmbeddedPrograms, TheWorkerDrawsAProgramFirstBeforeHandingItOver) {
  GlContext& context = sharedHeadlessGlContext();
  const std::vector<std::uint8_t> code =
      loadEmbeddedShader("shaders/radio_map_view.glsl", "MarchLayer", "cs_5_0");
  const GlShaderCode stages[] = {{GlStage::compute, code}};
  bool drawn = false;
  unsigned drawnName = 0;
  std::thread::id drawnOn;
  startGlProgramBuild(context, "drawn first", stages, [&](const GlProgram& linked) {
    drawn = true;
    drawnName = linked.handle.name;
    drawnOn = std::this_thread::get_id();
  });
  const GlProgram program = takeGlProgram(context, "drawn first", stages);
  ASSERT_TRUE(program);
  EXPECT_TRUE(drawn);
  EXPECT_EQ(drawnName, program.handle.name);
  EXPECT_NE(drawnOn, std::this_thread::get_id());
}

// The programs a software device's passes draw late are drawn first ahead, each binding what its
// program reads and drawing cleanly.
TEST_F(GpuEmbeddedPrograms, TheLateProgramsOfASoftwareDeviceAreDrawnFirstCleanly) {
  GlContext& context = sharedHeadlessGlContext();
  for (const EmbeddedProgram& p : {kRadioMapLayerProgram, kRadioMapUpsampleProgram,
                                   kFieldSurfaceProgram, kFlatFieldSurfaceProgram,
                                   kVolumeSpriteListProgram}) {
    SCOPED_TRACE(std::string(p.file) + " " + std::string(p.first) + " " + std::string(p.pixel));
    ASSERT_TRUE(p.firstDraw);
    const GlProgram program = takeEmbeddedProgram(&context, p);
    ASSERT_TRUE(program);
    takeGlError();
    drawProgramFirst(program, *p.firstDraw);
    EXPECT_EQ(takeGlError(), 0u);
  }
}

// A module the driver refuses gives the same message wherever it was linked.
TEST_F(GpuEmbeddedPrograms, RefusedModuleReportsTheDriversMessage) {
  const std::vector<std::uint8_t> bytes(20, 0x5a);  // not SPIR-V
  const GlShaderCode code[] = {{GlStage::compute, bytes}};
  std::string here;
  try {
    createGlProgram(code);
  } catch (const std::runtime_error& failure) {
    here = failure.what();
  }
  ASSERT_FALSE(here.empty());
  GlContext& context = sharedHeadlessGlContext();
  startGlProgramBuild(context, "refused module", code);
  try {
    takeGlProgram(context, "refused module", code);
    ADD_FAILURE() << "the refused module linked";
  } catch (const std::runtime_error& failure) {
    EXPECT_EQ(std::string(failure.what()), here);
  }
}

// A context that ends while its worker still links ends the worker first.
TEST_F(GpuEmbeddedPrograms, ContextEndsWithBuildsPending) {
  {
    GlContext other = createHeadlessGlContext(64, 64);
    startLateScenePrograms(other);
    EXPECT_TRUE(glProgramBuildWorkerRunning(other));
  }
  makeGlContextCurrent(sharedHeadlessGlContext());
  const GlProgram program = takeEmbeddedProgram(&sharedHeadlessGlContext(), kRadioMapViewProgram);
  EXPECT_TRUE(program);
}

}  // namespace
}  // namespace pelk
