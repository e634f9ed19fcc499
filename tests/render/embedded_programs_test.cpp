#include "render/embedded_programs.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "gpu_context.hpp"
#include "platform/gl/gl_program_builds.hpp"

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
