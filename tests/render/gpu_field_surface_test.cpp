#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "field2d/field_readout.hpp"
#include "field_fixture.hpp"
#include "gpu_context.hpp"
#include "render/field_stepper.hpp"

namespace pelk {
namespace {

constexpr int kTarget = 64;

class GpuFieldSurface : public GpuTest {};

// Seen from above through a camera that maps the study region onto the whole target, each pixel
// shows the field's colour with the surface's alpha, and nothing over the wall, the post and the
// cells next to them; flat or raised (which the camera does not see from straight above).
TEST_F(GpuFieldSurface, ColourAndAlphaOverAirAndCutAwayNearWalls) {
  for (ComputeEngine engine : {ComputeEngine::gpu, ComputeEngine::cpu}) {
    SCOPED_TRACE(computeEngineName(engine));
    FieldSettings settings;
    settings.resolution = 48;
    settings.electromagnetic = true;
    FieldStepper field;
    field.attach(&sharedHeadlessGlContext(), engine);
    field.configure(fieldProject(FieldWall::plain), kFieldPlanMin, kFieldPlanMax, settings);
    const FieldStudy& s = field.study;
    ASSERT_TRUE(field.advance(60.25 * double(s.dt), settings, 128));

    const glm::vec2 size = s.regionMax - s.regionMin;
    // Rows of the view-projection for (plan x, height, plan y, 1): plan y grows down the target.
    std::array<float, 32> camera{};
    camera[0] = 2.0f / size.x;
    camera[9] = -2.0f / size.y;
    camera[12] = -1.0f - 2.0f * s.regionMin.x / size.x;
    camera[13] = 1.0f + 2.0f * s.regionMin.y / size.y;
    camera[14] = 0.5f;
    camera[15] = 1.0f;
    const GlBuffer cameraBuffer = createGlBuffer(sizeof camera, camera.data());
    const GlSampler sampler = createGlLinearClampSampler();
    const GlTexture target = createGlTexture2d(kTarget, kTarget, GlFormat::rgba8);
    const GlFramebuffer framebuffer = createGlFramebuffer(&target, nullptr);

    field.uploadScalarField();  // what the draw samples on the CPU engine
    const std::vector<glm::vec2> coefficients = texelsOf<glm::vec2>(field.scalarCoefficients);
    const std::vector<glm::vec2> scalar = texelsOf<glm::vec2>(field.scalarField[size_t(field.scalarIndex)]);
    const std::vector<glm::vec4> colours = colourTexelsOf(field.colour);
    struct Look {
      float opacity;
      bool raised;
    };
    for (const Look look : {Look{0.7f, false}, Look{0.0f, false}, Look{0.7f, true}}) {
      SCOPED_TRACE(look.raised ? "raised" : "flat");
      SCOPED_TRACE(look.opacity);
      const float opacity = look.opacity;
      settings.opacity = opacity;
      settings.raised = look.raised;
      bindGlFramebuffer(framebuffer);
      clearGlColour(0.0f, 0.0f, 0.0f, 0.0f);
      applyGlDepth({});
      applyGlRaster({});
      field.drawSurface(cameraBuffer, sampler, settings, 1.2f);
      const std::vector<std::uint8_t> pixels = readGlTexture(target);
      unbindGlFramebuffer();
      ASSERT_EQ(takeGlError(), 0u);

      int air = 0, cut = 0;
      const float texel = 1.0f / float(s.cells);
      for (int row = 0; row < kTarget; ++row) {
        for (int col = 0; col < kTarget; ++col) {
          const glm::vec2 uv{(float(col) + 0.5f) / kTarget, (float(row) + 0.5f) / kTarget};
          float m = 1.0f;
          for (int y = -1; y <= 1; ++y) {
            for (int x = -1; x <= 1; ++x) {
              m = std::min(m, sampleTexture(coefficients, s.cells, uv + glm::vec2(x, y) * texel).x);
            }
          }
          const std::uint8_t* p = &pixels[4 * (size_t(row) * kTarget + size_t(col))];
          const float keep = fieldSurfaceKeep(m);
          // Pixels right at the cut-off are left to the filtering's rounding.
          if (std::fabs(keep - kSurfaceCut) < 0.005f) continue;
          if (keep < kSurfaceCut) {
            EXPECT_EQ(p[3], 0) << col << ", " << row;
            EXPECT_EQ(p[0] + p[1] + p[2], 0) << col << ", " << row;
            ++cut;
            continue;
          }
          const float v = sampleTexture(scalar, s.cells, uv).x;
          const float alpha = fieldSurfaceAlpha(keep, v, settings.contrast, opacity);
          const glm::vec4 c = sampleTexture(colours, s.cells, uv);
          EXPECT_NEAR(p[3] / 255.0f, alpha, 2.5f / 255.0f) << col << ", " << row;
          for (int ch = 0; ch < 3; ++ch) {
            EXPECT_NEAR(p[ch] / 255.0f, c[ch] * alpha, 2.5f / 255.0f) << col << ", " << row;
          }
          if (keep == 1.0f) ++air;
        }
      }
      // Most of the region is air; the wall across it and the post are cut away.
      EXPECT_GT(air, kTarget * kTarget / 2);
      EXPECT_GT(cut, kTarget);
    }
  }
}

}  // namespace
}  // namespace pelk
