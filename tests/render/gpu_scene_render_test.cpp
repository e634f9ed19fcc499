#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <string>
#include <vector>

#include "files/builtin_projects.hpp"
#include "profiling/profile_counters.hpp"
#include "render/scene_overlays.hpp"
#include "scene_fixture.hpp"

namespace pelk {
namespace {

class GpuSceneRender : public SceneFixture {
 protected:
  // The scene point seen at the pixel of `point`: unprojected from the depth buffer.
  glm::vec3 seenAt(glm::vec3 point) const {
    const glm::vec3 s = projectToScreen(renderer.viewProjection, point, renderer.sceneTargetWidth,
                                        renderer.sceneTargetHeight);
    const int x = int(s.x);
    const int y = int(s.y);
    return unprojectFromScreen(renderer.viewProjection,
                               {float(x) + 0.5f, float(y) + 0.5f, pixel(x, y).depth},
                               renderer.sceneTargetWidth, renderer.sceneTargetHeight);
  }
  // How much farther from the eye than `point` the surface seen at its pixel lies (m).
  float behind(glm::vec3 point) const {
    return glm::dot(point - seenAt(point), cameraDirection(renderer.camera.yaw,
                                                           renderer.camera.pitch));
  }
};

// Restores the calling thread's profiling flag.
struct ProfilingOn {
  ProfilingOn() { profileCounters().enabled = true; }
  ~ProfilingOn() { profileCounters().enabled = false; }
};

TEST_F(GpuSceneRender, ApartmentSurfacesLieWhereTheCameraProjectsThem) {
  const Project project = apartmentSample();
  renderer.camera.distance = 14.0f;
  render(project, inputs());
  saveSceneScreenshot(renderer, "scene-apartment");
  ASSERT_EQ(renderer.sceneTargetWidth, 320);

  // Scene points are (plan x, height, plan y).
  struct Case {
    const char* name;
    glm::vec3 point;
  };
  const Case surfaces[] = {
      {"inner face of the west wall", {0.09f, 1.5f, 6.0f}},
      {"east face of the partition", {6.09f, 1.0f, 6.0f}},
      {"top of the east wall", {10.0f, 2.7f, 4.0f}},
      {"table top", {2.9f, 0.7f, 4.0f}},
      {"sofa cushion", {2.4f, 0.456f, 6.0f}},
      {"emitter marker", {2.0f, 1.27f, 2.0f}},
      {"receiver marker", {7.0f, 1.32f, 5.0f}},
  };
  for (const Case& c : surfaces) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(glm::length(seenAt(c.point) - c.point), 0.15f);
  }
  // Through the open door and the window's glass the view reaches what lies behind them.
  const Case openings[] = {
      {"door of the partition", {6.0f, 1.0f, 2.4f}},
      {"window pane of the north wall", {2.5f, 1.55f, 0.0f}},
  };
  for (const Case& c : openings) {
    SCOPED_TRACE(c.name);
    EXPECT_GT(behind(c.point), 0.5f);
  }
  // Markers are drawn unlit in their own colours: green for the emitter, orange for the receiver.
  const glm::vec3 emitter = pixelAt({2.0f, 1.27f, 2.0f}).colour;
  EXPECT_GT(emitter.g, emitter.r + 0.2f);
  const glm::vec3 receiver = pixelAt({7.0f, 1.32f, 5.0f}).colour;
  EXPECT_GT(receiver.r, receiver.b + 0.3f);

  // Revealing the interior fades the walls between the camera and the middle of the plan: the
  // east and south walls and the long partition, not the west wall behind.
  SceneRenderInputs fading = inputs();
  fading.view.mesh.revealInterior = true;
  fading.timelineTime = 0.0;
  render(project, fading);
  saveSceneScreenshot(renderer, "scene-apartment-fade");
  EXPECT_FLOAT_EQ(renderer.wallFadeLevel(project.walls[1].id, true), 1.0f);
  EXPECT_FLOAT_EQ(renderer.wallFadeLevel(project.walls[2].id, true), 1.0f);
  EXPECT_FLOAT_EQ(renderer.wallFadeLevel(project.walls[4].id, true), 1.0f);
  EXPECT_FLOAT_EQ(renderer.wallFadeLevel(project.walls[3].id, true), 0.0f);
  EXPECT_LT(glm::length(seenAt({0.09f, 1.5f, 6.0f}) - glm::vec3(0.09f, 1.5f, 6.0f)), 0.15f);
  EXPECT_GT(behind({10.0f, 2.7f, 2.0f}), 0.5f);
  EXPECT_EQ(takeGlError(), 0u);
}

TEST_F(GpuSceneRender, StaticGeometryIsRebuiltAndUploadedOnlyWhenItsInputsChange) {
  Project project = apartmentSample();
  const SceneRenderInputs in = inputs();
  render(project, in);
  const std::uint64_t staticBytes = renderer.uploadedStaticBytes;
  EXPECT_EQ(renderer.sceneStatistics.rebuilds, 1u);
  EXPECT_EQ(staticBytes, renderer.staticVertexCache.size() * sizeof(SceneVertex));

  render(project, in);
  EXPECT_EQ(renderer.sceneStatistics.rebuilds, 1u);
  EXPECT_EQ(renderer.uploadedStaticBytes, staticBytes);
  // Nothing but the static geometry is drawn, so no frame list went up either.
  EXPECT_EQ(renderer.uploadedVertexBytes, 0u);

  // A camera turn changes nothing while walls keep their full height.
  renderer.camera.yaw += 0.4f;
  render(project, in);
  EXPECT_EQ(renderer.sceneStatistics.rebuilds, 1u);

  project.walls[1].b.y = 7.0f;
  render(project, in);
  EXPECT_EQ(renderer.sceneStatistics.rebuilds, 2u);
  EXPECT_GT(renderer.uploadedStaticBytes, staticBytes);

  project.openings[0].open = false;
  render(project, in);
  EXPECT_EQ(renderer.sceneStatistics.rebuilds, 3u);

  // The surface outline is per-frame geometry: uploaded with the frame, drawn as lines.
  project.horizontalSurfaces = true;
  project.surfaceMin = {-0.8f, -0.8f};
  project.surfaceMax = {10.8f, 8.8f};
  render(project, in);
  EXPECT_EQ(renderer.sceneStatistics.rebuilds, 3u);
  EXPECT_EQ(renderer.uploadedVertexBytes, 16 * sizeof(SceneVertex));
  saveSceneScreenshot(renderer, "scene-outline");
  // A one-pixel line passes through the pixel of its point or a neighbour, in its teal colour.
  const glm::vec3 s = projectToScreen(renderer.viewProjection, {5.0f, 0.025f, 8.8f}, 320, 200);
  float teal = 0.0f;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const glm::vec3 c = pixel(int(s.x) + dx, int(s.y) + dy).colour;
      teal = std::max(teal, c.g - c.r);
    }
  EXPECT_GT(teal, 0.1f);
}

TEST_F(GpuSceneRender, AFailedRebuildKeepsThePreviousGeometryAndTriesAgain) {
  Project project = apartmentSample();
  const SceneRenderInputs in = inputs();
  render(project, in);
  const std::vector<SceneVertex> before = renderer.staticVertexCache;
  const std::uint64_t hash = renderer.geometryHash;
  // Enough furniture to need a larger static buffer, whose creation fails.
  for (int i = 0; i < 12; ++i) {
    FurnitureObject object = project.furniture[2];
    object.id = "bed" + std::to_string(i);
    object.pos.x = 0.5f + 0.7f * float(i);
    project.furniture.push_back(object);
  }
  renderer.testFailureLabel = "Create buffer";
  EXPECT_THROW(render(project, in), std::runtime_error);
  EXPECT_EQ(renderer.geometryHash, hash);
  EXPECT_EQ(renderer.staticVertexCache.size(), before.size());
  EXPECT_EQ(renderer.sceneStatistics.rebuilds, 1u);
  render(project, in);
  EXPECT_EQ(renderer.sceneStatistics.rebuilds, 2u);
  EXPECT_GT(renderer.staticVertexCache.size(), before.size());
  EXPECT_EQ(renderer.uploadedStaticBytes,
            (before.size() + renderer.staticVertexCache.size()) * sizeof(SceneVertex));
}

TEST_F(GpuSceneRender, LoweredFrontWallsFollowTheCameraByTheirDecisionsOrByEveryTurn) {
  const Project project = apartmentSample();
  SceneRenderInputs in = inputs();
  in.view.mesh.revealInterior = true;
  in.view.mesh.lowerFrontWalls = true;
  render(project, in);
  ASSERT_EQ(renderer.sceneStatistics.rebuilds, 1u);
  // A small turn keeps every wall's lowering decision.
  renderer.camera.yaw += 0.01f;
  render(project, in);
  EXPECT_EQ(renderer.sceneStatistics.rebuilds, 1u);
  // Half a turn lowers the other side's walls.
  renderer.camera.yaw += 3.14f;
  render(project, in);
  EXPECT_EQ(renderer.sceneStatistics.rebuilds, 2u);

  // Without the static buffer every turn rebuilds.
  renderer.setRenderStage(4);
  render(project, in);
  EXPECT_EQ(renderer.sceneStatistics.rebuilds, 3u);
  renderer.camera.yaw += 0.01f;
  render(project, in);
  EXPECT_EQ(renderer.sceneStatistics.rebuilds, 4u);
}

TEST_F(GpuSceneRender, RenderStagesReleaseWhatTheirSwitchesInvalidate) {
  const Project project = apartmentSample();
  SceneRenderInputs in = inputs();
  render(project, in);
  const std::array<std::uint64_t, 4> before = renderer.bufferMemory();
  EXPECT_EQ(before[3], std::uint64_t(renderer.staticVertexCapacity) * sizeof(SceneVertex));
  EXPECT_GE(before[3], renderer.staticVertexCache.size() * sizeof(SceneVertex));
  // The storage holds the front particles of one emitter at one age (density 2), grown from 256.
  const int32_t reflectors = reflectorCount(project);
  const int32_t particles = 1800 + std::max(12, 3600 / reflectors) * reflectors;
  EXPECT_EQ(before[1], std::uint64_t(growGpuCapacity(std::uint64_t(particles), kMaxParticles)) *
                           kParticleRecordBytes);
  const std::uint64_t resets = renderer.radioMap.resetCount;

  // The current stage only resets the radio map build.
  renderer.setRenderStage(5);
  EXPECT_EQ(renderer.radioMap.resetCount, resets + 1);
  EXPECT_EQ(renderer.bufferMemory(), before);
  render(project, in);
  EXPECT_EQ(renderer.sceneStatistics.rebuilds, 1u);

  // Without the static buffer the static geometry is rebuilt into the frame's list.
  renderer.setRenderStage(4);
  EXPECT_EQ(renderer.bufferMemory()[3], 0u);
  EXPECT_EQ(renderer.geometryHash, 0u);
  render(project, in);
  EXPECT_EQ(renderer.sceneStatistics.rebuilds, 2u);
  EXPECT_EQ(renderer.bufferMemory()[3], 0u);
  EXPECT_GE(renderer.bufferMemory()[0], renderer.staticVertexCache.size() * sizeof(SceneVertex));
  EXPECT_EQ(renderer.uploadedVertexBytes, renderer.staticVertexCache.size() * sizeof(SceneVertex));

  // Without adaptive budgets the buffers are made at their full size.
  renderer.setRenderStage(1);
  EXPECT_EQ(renderer.bufferMemory()[0], std::uint64_t(kMaxSceneVertices) * sizeof(SceneVertex));
  EXPECT_EQ(renderer.bufferMemory()[1], std::uint64_t(kMaxParticles) * kParticleRecordBytes);
  render(project, in);
  EXPECT_EQ(takeGlError(), 0u);
}

TEST_F(GpuSceneRender, ProfilerTimesTheFrameAndEveryPassThatRan) {
  const Project project = apartmentSample();
  const SceneRenderInputs in = inputs();
  renderer.keepStillArchitecture = false;  // the same frame again draws every pass again
  render(project, in);
  // Dormant without the thread's profiling record.
  EXPECT_FALSE(renderer.profiler.slots[0].frameBegin);
  EXPECT_TRUE(renderer.profiler.frameSamples.empty());

  ProfilingOn profiling;
  for (int off = -1; off < kProfiledPasses; ++off) {
    SCOPED_TRACE(off < 0 ? "every pass" : kScenePassNames[off]);
    renderer.profiler.clearSamples();
    renderer.scenePasses.fill(true);
    if (off >= 0) renderer.scenePasses[off] = false;
    render(project, in);
    finishGl();
    collectTimestampQueries(renderer.profiler);
    ASSERT_EQ(renderer.profiler.frameSamples.size(), 1u);
    EXPECT_GE(renderer.profiler.frameSamples[0], 0.0);
    for (int pass = 0; pass < kProfiledPasses; ++pass) {
      SCOPED_TRACE(kScenePassNames[pass]);
      EXPECT_EQ(renderer.profiler.passSamples[pass].size(), pass == off ? 0u : 1u);
    }
    EXPECT_EQ(renderer.profiler.currentSlot, -1);
  }
  EXPECT_EQ(renderer.profiler.droppedFrames, 0);
  EXPECT_EQ(takeGlError(), 0u);
}

// While a frame would draw the architecture as the frames before drew it, it is kept: bit for bit
// the same picture without the opaque and ambient passes, until the camera moves, the walls fade,
// or something else draws with the scene's depth (as the live local field does).
TEST_F(GpuSceneRender, AStillArchitectureIsKeptUntilItsInputsOrItsTexturesChange) {
  const Project project = apartmentSample();
  const SceneRenderInputs in = inputs();
  ProfilingOn profiling;
  // Whether the frame drew the opaque architecture, and the picture equals `expected`.
  const auto drew = [&](const std::vector<std::uint8_t>& expected) {
    renderer.profiler.clearSamples();
    render(project, in);
    finishGl();
    collectTimestampQueries(renderer.profiler);
    EXPECT_EQ(colour, expected);
    return !renderer.profiler.passSamples[kOpaqueArchitecturePass].empty();
  };
  render(project, in);
  const std::vector<std::uint8_t> still = colour;
  EXPECT_TRUE(drew(still));  // the second time, kept for the frames after
  EXPECT_FALSE(drew(still));
  EXPECT_FALSE(drew(still));

  renderer.camera.yaw += 0.2f;
  render(project, in);
  const std::vector<std::uint8_t> turned = colour;
  EXPECT_NE(turned, still);
  EXPECT_TRUE(drew(turned));
  EXPECT_FALSE(drew(turned));

  bindGlFramebuffer(renderer.sceneTarget);
  clearGlDepth(1.0f);
  unbindGlFramebuffer();
  EXPECT_TRUE(drew(turned));  // the depth it reads is drawn again first

  renderer.keepStillArchitecture = false;
  EXPECT_TRUE(drew(turned));
  EXPECT_TRUE(drew(turned));
  EXPECT_EQ(takeGlError(), 0u);
}

TEST_F(GpuSceneRender, PassesSwitchedOffLeaveTheirWorkUndone) {
  const Project project = apartmentSample();
  const SceneRenderInputs in = inputs();
  render(project, in);
  const std::vector<std::uint8_t> full = colour;
  const glm::vec3 wall{0.09f, 1.5f, 6.0f};
  const ScenePixel lit = pixelAt(wall);

  // Without the opaque pass nothing is drawn: the depth stays clear and the ambient pass paints
  // the background gradient everywhere.
  renderer.scenePasses[kOpaqueArchitecturePass] = false;
  render(project, in);
  EXPECT_EQ(pixelAt(wall).depth, 1.0f);
  const ScenePixel top = pixel(160, 0);
  const ScenePixel bottom = pixel(160, 199);
  EXPECT_LT(top.colour.b, bottom.colour.b);
  renderer.scenePasses.fill(true);

  // Without the ambient pass the base target's clear colour shows around the building.
  renderer.scenePasses[kAmbientShadingPass] = false;
  render(project, in);
  EXPECT_NEAR(pixel(0, 0).colour.b, 0.12f, 1.0f / 255.0f);
  EXPECT_EQ(pixelAt(wall).depth, lit.depth);
  renderer.scenePasses.fill(true);

  // Without the antialias pass only edge pixels change.
  renderer.scenePasses[kAntialiasingPass] = false;
  render(project, in);
  int changed = 0;
  for (std::size_t i = 0; i < full.size(); ++i) changed += full[i] != colour[i];
  EXPECT_GT(changed, 0);
  EXPECT_LT(changed, int(full.size() / 10));
  EXPECT_EQ(pixelAt(wall).colour, lit.colour);
}

TEST_F(GpuSceneRender, SliceFramesOrbitTheSliceAndDrawItsSectionInItsColours) {
  const Project project = apartmentSample();
  std::vector<std::uint8_t> available(64, 1);
  available[0] = 0;
  SceneSlice slice;
  slice.section.low = {2.0, 2.0, 0.5};
  slice.section.high = {6.0, 6.0, 1.5};
  slice.section.samplesPerSide = 8;
  slice.section.available = available;
  slice.colour = [](int64_t, double, double) { return std::array<float, 3>{0.9f, 0.1f, 0.2f}; };
  SceneRenderInputs in = inputs();
  in.slice = &slice;
  int fieldDraws = 0;
  in.field = [&](const GlBuffer&, const GlSampler&, float) { ++fieldDraws; };
  in.view.mesh.field = true;
  render(project, in);
  saveSceneScreenshot(renderer, "scene-slice");
  // The section lies at the middle of its single layer, at the screen centre.
  const glm::vec3 centre{4.0f, 1.0f, 4.0f};
  const glm::vec3 screen = projectToScreen(renderer.viewProjection, centre, 320, 200);
  EXPECT_NEAR(screen.x, 160.0f, 0.01f);
  EXPECT_NEAR(screen.y, 100.0f, 0.01f);
  // Drawn unlit over the building, without depth.
  const ScenePixel quad = pixelAt({4.5f, 1.0f, 3.5f});
  EXPECT_GT(quad.colour.r, 0.6f);
  EXPECT_LT(quad.colour.g, 0.2f);
  EXPECT_GT(behind({4.5f, 1.0f, 3.5f}), 0.5f);
  // The slice hides the markers and the field surface.
  EXPECT_GT(behind({2.0f, 1.27f, 2.0f}), 0.5f);
  EXPECT_EQ(fieldDraws, 0);

  in.slice = nullptr;
  render(project, in);
  EXPECT_EQ(fieldDraws, 1);
  EXPECT_EQ(takeGlError(), 0u);
}

TEST_F(GpuSceneRender, VideoMemoryIsReportedOnlyWhereTheDriverKnowsIt) {
  EXPECT_FALSE(queryVideoMemory(nullptr).valid);
  const VideoMemoryInfo memory = queryVideoMemory(&sharedHeadlessGlContext());
  EXPECT_EQ(memory.valid, queryGlVideoMemory().valid);
  if (memory.valid) {
    EXPECT_GE(memory.local.budget, memory.local.currentUsage);
  } else {
    EXPECT_EQ(memory.local.budget, 0u);
    EXPECT_FALSE(memory.nonLocalPresent);
  }
}

}  // namespace
}  // namespace pelk
