/*
 * Checks how the renderer sizes and refills its GPU buffers. A capacity rule is first tried on
 * plain numbers, then the reserve calls run against a real GL context on a renderer that the
 * fixture has initialized. The tests read capacities, creation counters and GL names to tell a
 * kept buffer from a new one. A request that fits changes nothing, a larger one makes a new
 * buffer, and one past the limit throws and leaves the old capacity in place.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "gpu_context.hpp"
#include "render/renderer.hpp"

namespace pelk {
namespace {

TEST(GrowGpuCapacity, DoublesFrom256AndClampsToTheLimit) {
  struct Case {
    std::uint64_t needed;
    std::uint32_t limit;
    std::uint32_t capacity;
  };
  // Zero still gives the 256 minimum. For 300000, doubling passes 262144 and reaches 524288, which
  // is over the limit, so the result is 500000. 131072 is 256 doubled nine times and meets its
  // limit exactly.
  const Case cases[] = {
      {0, 500000, 256},      {1, 500000, 256},         {256, 500000, 256},
      {257, 500000, 512},    {300000, 500000, 500000}, {500000, 500000, 500000},
      {600000, 655360, 655360}, {589824, 589824, 589824}, {131072, 131072, 131072},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.needed);
    EXPECT_EQ(growGpuCapacity(c.needed, c.limit), c.capacity);
  }
  // One element past the limit must throw, because a clamped result would be too small for the
  // request.
  try {
    growGpuCapacity(500001, 500000);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Scene geometry budget exceeded.");
  }
}

class GpuBudgets : public GpuTest {
 protected:
  // The base SetUp makes the shared context current, which has to come before the renderer creates
  // GL objects.
  void SetUp() override {
    GpuTest::SetUp();
    renderer.initialize(sharedHeadlessGlContext());
  }
  Renderer renderer;
};

TEST_F(GpuBudgets, AdaptiveParticleStorageGrowsToTheLimitThatFits) {
  EXPECT_EQ(renderer.particleCapacity, 0u);  // initialize reserves 0: nothing with adaptive budgets
  renderer.reserveParticleStorage(589824);
  EXPECT_EQ(renderer.particleCapacity, 589824u);
  // 600000 no longer fits 589824, so the larger limit of 655360 applies. Doubling alone would have
  // gone from 524288 to 1048576.
  renderer.reserveParticleStorage(600000);
  EXPECT_EQ(renderer.particleCapacity, 655360u);
  EXPECT_EQ(renderer.particleStorage.bytes, 655360u * 48u);
  EXPECT_EQ(renderer.particleBufferCreations, 2u);
  EXPECT_THROW(renderer.reserveParticleStorage(655361), std::runtime_error);
  EXPECT_EQ(renderer.particleCapacity, 655360u);
}

TEST_F(GpuBudgets, ReservesNeverShrinkAndGrowByDoubling) {
  renderer.reserveSceneVertices(1000);
  EXPECT_EQ(renderer.vertexCapacity, 1024u);
  // An unchanged GL name shows that smaller or equal requests keep the same buffer.
  const unsigned name = renderer.sceneVertices.handle.name;
  renderer.reserveSceneVertices(10);
  renderer.reserveSceneVertices(1024);
  EXPECT_EQ(renderer.sceneVertices.handle.name, name);
  EXPECT_EQ(renderer.vertexBufferCreations, 1u);
  EXPECT_THROW(renderer.reserveSceneVertices(500001), std::runtime_error);
  EXPECT_EQ(renderer.vertexCapacity, 1024u);

  // Marked valid beforehand to show that growing clears the flags, since the new buffer does not
  // hold the old entries.
  renderer.architecturalCacheValid.fill(true);
  renderer.reserveArchitecturalCache(300);
  EXPECT_EQ(renderer.architecturalCapacity, 512u);
  EXPECT_EQ(renderer.architecturalCache.bytes, 512u * 80u);
  EXPECT_EQ(renderer.architecturalCacheValid, (std::array<bool, 8>{}));
  EXPECT_THROW(renderer.reserveArchitecturalCache(131073), std::runtime_error);
}

TEST_F(GpuBudgets, WithoutAdaptiveBudgetsBuffersAreFullSizeOnce) {
  Renderer fixed;
  // Has to be cleared before initialize, which then reserves the full sizes at once.
  fixed.renderStages[1] = false;
  fixed.initialize(sharedHeadlessGlContext());
  EXPECT_EQ(fixed.vertexCapacity, 500000u);
  EXPECT_EQ(fixed.particleCapacity, 589824u);
  fixed.reserveSceneVertices(12);
  fixed.reserveSceneVertices(500000);
  EXPECT_EQ(fixed.vertexBufferCreations, 1u);
  // Without adaptive budgets the storage grows to the exact request, not to 655360.
  fixed.reserveParticleStorage(600000);
  EXPECT_EQ(fixed.particleCapacity, 600000u);

  // Project resources survive a reset without adaptive budgets...
  fixed.resetProjectResources();
  EXPECT_EQ(fixed.vertexCapacity, 500000u);
  EXPECT_TRUE(fixed.sceneVertices);
  // ...and are dropped with them, so the next reserve starts at 256 again.
  renderer.reserveSceneVertices(5000);
  renderer.staticVertexCache.resize(3);
  renderer.resetProjectResources();
  EXPECT_EQ(renderer.vertexCapacity, 0u);
  EXPECT_FALSE(renderer.sceneVertices);
  EXPECT_TRUE(renderer.staticVertexCache.empty());
  renderer.reserveSceneVertices(1);
  EXPECT_EQ(renderer.vertexCapacity, 256u);
}

TEST_F(GpuBudgets, StaticVerticesUploadTheCache) {
  renderer.uploadStaticVertices();
  EXPECT_FALSE(renderer.staticVertices);
  EXPECT_EQ(renderer.uploadedStaticBytes, 0u);

  renderer.staticVertexCache.resize(300);
  for (std::size_t i = 0; i < 300; ++i) renderer.staticVertexCache[i].position = {float(i), 1, 2};
  renderer.uploadStaticVertices();
  EXPECT_EQ(renderer.staticVertexCapacity, 512u);
  // The upload counts the 300 vertices in use, 14400 bytes, not the 512 that the buffer has room
  // for.
  EXPECT_EQ(renderer.uploadedStaticBytes, 300u * 48u);
  std::vector<SceneVertex> back(300);
  readGlBuffer(renderer.staticVertices, 0, 300 * sizeof(SceneVertex), back.data());
  EXPECT_EQ(back[299].position, (std::array<float, 3>{299, 1, 2}));

  renderer.staticVertexCache.resize(500001);
  EXPECT_THROW(renderer.uploadStaticVertices(), std::runtime_error);
  EXPECT_EQ(renderer.staticVertexCapacity, 512u);
}

}  // namespace
}  // namespace pelk
