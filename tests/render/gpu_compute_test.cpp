/*
 * Runs a small compute kernel on the GPU and compares its output, value by value, with the same
 * formula on the CPU. The program is linked either directly on the calling thread or ahead of time
 * on the context's build worker, and both must give the same numbers. The constants, inputs and
 * outputs travel through one uniform and two storage buffers. A second test checks that the
 * context meets the minimum limits.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "gpu_context.hpp"
#include "platform/gl/gl_objects.hpp"
#include "platform/gl/gl_program_builds.hpp"
#include "render/embedded_programs.hpp"
#include "render/embedded_shaders.hpp"

namespace pelk {
namespace {

// Twin of CheckConstants in shaders/gpu_check.glsl.
struct CheckConstants {
  // Four 4-byte members fill one 16-byte uniform slot. The order must match the shader's block,
  // since the struct is uploaded as raw bytes.
  float scale = 0;
  float offset = 0;
  std::uint32_t count = 0;
  std::uint32_t padding = 0;
};
static_assert(sizeof(CheckConstants) == 16);

// Keeps the operations in separate steps and in this order, because the test asks for exact
// equality and another grouping could round differently. For x = -91.25, scale 1.75 and offset
// -3.5, the steps give -159.6875, -163.1875 and 14890.859375.
float checkFormula(float scale, float offset, float x) {
  const float scaled = scale * x;
  const float shifted = scaled + offset;
  return shifted * x;
}

class GpuCompute : public GpuTest {};

constexpr EmbeddedProgram kCheckProgram{"shaders/gpu_check.glsl", "Check", ""};

// The program linked on the calling thread, or ahead on the context's build worker.
GlProgram checkProgram(bool ahead) {
  if (!ahead) {
    const std::vector<std::uint8_t> spirv = loadEmbeddedShader("shaders/gpu_check.glsl", "Check",
                                                               "cs_5_0");
    const GlShaderCode code[] = {{GlStage::compute, spirv}};
    return createGlProgram(code);
  }
  // The take call must name the same context and program as the start call, as that is how it
  // finds the build.
  GlContext& context = sharedHeadlessGlContext();
  startEmbeddedProgramBuild(context, kCheckProgram);
  EXPECT_TRUE(glProgramBuildWorkerRunning(context));
  return takeEmbeddedProgram(&context, kCheckProgram);
}

TEST_F(GpuCompute, TableKernelMatchesCpuFormulaLinkedHereOrAhead) {
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "linked ahead on the build worker" : "linked on the calling thread");
    const GlProgram program = checkProgram(ahead);
    ASSERT_TRUE(program);

    // Not a multiple of the group size, so the bounds test matters; y past count stays zero.
    constexpr std::uint32_t kCount = 1000;
    constexpr std::uint32_t kAllocated = 1024;
    std::vector<float> x(kAllocated);
    for (std::uint32_t i = 0; i < kAllocated; ++i) x[i] = 0.37f * float(i) - 91.25f;
    const CheckConstants constants{1.75f, -3.5f, kCount, 0};

    const GlBuffer uniforms = createGlBuffer(sizeof constants, &constants);
    const GlBuffer inputs = createGlBuffer(x.size() * sizeof(float), x.data());
    const GlBuffer outputs = createGlBuffer(x.size() * sizeof(float));
    useGlProgram(program);
    bindGlUniformBuffer(0, uniforms);
    bindGlStorageBuffer(0, inputs);
    bindGlStorageBuffer(1, outputs);
    // Rounds up to whole groups of 64: 1063 / 64 gives 16 groups, or 1024 invocations, of which
    // the last 24 lie past count.
    dispatchGlCompute((kCount + 63) / 64, 1, 1);
    // Makes the shader's writes visible to the buffer read that follows.
    glBarrier(gl_barrier::kBufferUpdate);
    // Filled with -1 so that a read that delivers nothing cannot pass for the expected zeros.
    std::vector<float> y(kAllocated, -1.0f);
    readGlBuffer(outputs, 0, y.size() * sizeof(float), y.data());
    EXPECT_EQ(takeGlError(), 0u);

    for (std::uint32_t i = 0; i < kAllocated; ++i) {
      SCOPED_TRACE(i);
      const float expected = i < kCount ? checkFormula(constants.scale, constants.offset, x[i]) : 0.0f;
      ASSERT_EQ(y[i], expected);
    }
  }
}

TEST_F(GpuCompute, ContextOffersWhatTheKernelsNeed) {
  const GlContextInfo& info = sharedHeadlessGlContext().info;
  EXPECT_FALSE(info.renderer.empty());
  EXPECT_GE(info.imageUnits, kMinImageUnits);
  EXPECT_GE(info.computeStorageBlocks, kMinComputeStorageBlocks);
  EXPECT_GE(info.max3dTextureSize, kMin3dTextureSize);
}

}  // namespace
}  // namespace pelk
