#pragma once
// A renderer drawing scene frames on the shared headless context, with readbacks of the scene
// colour and depth.
#include <gtest/gtest.h>

#include <glm/vec3.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gpu_context.hpp"
#include "model/plan_analysis.hpp"
#include "platform/image_codec.hpp"
#include "render/coverage_slice.hpp"
#include "render/renderer.hpp"

namespace pelk {

// Writes the scene texture as a PNG into the folder $PELK_TEST_SCREENSHOTS when it is set.
inline void saveSceneScreenshot(const Renderer& renderer, const std::string& name) {
  const char* folder = std::getenv("PELK_TEST_SCREENSHOTS");
  if (!folder || !*folder) return;
  std::vector<std::uint8_t> rgba = readGlTexture(renderer.sceneTexture);
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  const std::vector<std::uint8_t> png =
      encodePng(rgba, std::uint32_t(renderer.sceneTexture.width),
                std::uint32_t(renderer.sceneTexture.height));
  std::filesystem::create_directories(folder);
  std::ofstream(std::filesystem::path(folder) / (name + ".png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// Colour of one pixel in 0..1 and its depth, read from the finished frame.
struct ScenePixel {
  glm::vec3 colour{0.0f};
  float depth = 1.0f;
};

class SceneFixture : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    renderer.initialize(sharedHeadlessGlContext());
  }

  SceneRenderInputs inputs(int width = 320, int height = 200) const {
    SceneRenderInputs in;
    in.width = width;
    in.height = height;
    return in;
  }

  // The coverage bounds come from the project, as after a coverage dispatch.
  void render(const Project& project, const SceneRenderInputs& in) {
    renderer.coverageBounds = coverageBounds(project, std::nullopt);
    renderer.renderScene(project, analyzePlan(project), in);
    colour = readGlTexture(renderer.sceneTexture);
    const std::vector<std::uint8_t> bytes = readGlTexture(renderer.sceneDepth);
    depth.resize(bytes.size() / 4);
    std::memcpy(depth.data(), bytes.data(), bytes.size());
  }

  ScenePixel pixel(int x, int y) const {
    const int w = renderer.sceneTargetWidth;
    if (x < 0 || y < 0 || x >= w || y >= renderer.sceneTargetHeight) {
      ADD_FAILURE() << "pixel (" << x << ", " << y << ") outside the target";
      return {};
    }
    const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
    return {glm::vec3(colour[4 * i], colour[4 * i + 1], colour[4 * i + 2]) / 255.0f, depth[i]};
  }

  // The pixel under a scene point (x, height, plan y) and the point's own depth.
  ScenePixel pixelAt(glm::vec3 point, float* pointDepth = nullptr) const {
    const glm::vec3 s = projectToScreen(renderer.viewProjection, point, renderer.sceneTargetWidth,
                                        renderer.sceneTargetHeight);
    if (pointDepth) *pointDepth = s.z;
    return pixel(int(s.x), int(s.y));
  }

  Renderer renderer;
  std::vector<std::uint8_t> colour;
  std::vector<float> depth;
};

}  // namespace pelk
