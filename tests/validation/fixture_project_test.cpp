#include "validation/fixture_project.hpp"

#include <gtest/gtest.h>

#include "files/builtin_projects.hpp"
#include "materials/layer_stack.hpp"

namespace pelk {
namespace {

TEST(ValidationFixture, AddsItsElementsAfterTheSamplesOwn) {
  const Project sample = apartmentSample();
  const Project p = validationFixtureProject();
  // The sample has furniture and openings of its own: they stay, and no test ones are added.
  ASSERT_FALSE(sample.furniture.empty());
  ASSERT_FALSE(sample.openings.empty());
  EXPECT_EQ(p.furniture.size(), sample.furniture.size());
  EXPECT_EQ(p.openings.size(), sample.openings.size());

  const Wall& first = p.walls.at(0);
  ASSERT_EQ(first.layers.size(), 2u);
  EXPECT_EQ(first.layers[0].thickness, 0.05f);
  EXPECT_EQ(first.layers[0].thickness + first.layers[1].thickness, first.thickness);
  // The split wall stays a passive one that the radio models accept.
  EXPECT_NO_THROW(layerStackTransmission(first.layers, 2.4f, 0.7f, false));

  // The primary emitter and receiver keep index 0; the copies come after them.
  ASSERT_EQ(p.emitterCount(), sample.emitterCount() + 1);
  EXPECT_EQ(p.emitter(0).id, sample.emitter(0).id);
  const Source& source = p.emitter(p.emitterCount() - 1);
  EXPECT_EQ(source.id, "test-source");
  EXPECT_EQ(source.pos, PlanPoint(8.0f, 2.0f));
  EXPECT_EQ(source.name, sample.primarySource.name);
  ASSERT_EQ(p.receiverCount(), sample.receiverCount() + 1);
  EXPECT_EQ(p.receiver(0).id, sample.receiver(0).id);
  const Receiver& receiver = p.receiver(p.receiverCount() - 1);
  EXPECT_EQ(receiver.id, "test-receiver");
  EXPECT_EQ(receiver.position, glm::vec3(8.0f, 4.0f, sample.currentReceiver.position.z));
}

// The test assembly fills each wall's own thickness, in eight layers only at exactly 6 GHz, and
// stays a passive wall the radio models accept.
TEST(ValidationFixture, TestLayersFillTheWallThickness) {
  struct Case {
    float frequency;
    std::size_t layers;
  };
  for (const Case c : {Case{5.999f, 3}, Case{6.0f, 8}, Case{2.4f, 3}}) {
    SCOPED_TRACE(c.frequency);
    Project p = apartmentSample();
    p.primarySource.frequency = c.frequency;
    p.walls.at(1).thickness = 0.3f;
    layerWallsForTest(p);
    for (const Wall& wall : p.walls) {
      ASSERT_EQ(wall.layers.size(), c.layers);
      float sum = 0.0f;
      for (const WallLayer& layer : wall.layers) sum += layer.thickness;
      EXPECT_NEAR(sum, wall.thickness, 1e-6f);
      EXPECT_NO_THROW(layerStackTransmission(wall.layers, c.frequency, 0.7f, false));
    }
    EXPECT_EQ(p.walls[0].layers[0].debyeDelta, c.layers == 3 ? 1.0f : 0.0f);
  }
}

TEST(ValidationFixture, CubicCellIndexUses64BitArithmetic) {
  EXPECT_EQ(cubicCellIndex(1, 2, 3, 4), 1 + 4 * (2 + 4 * 3));
  // 2048 points per side: the last cell lies beyond 32-bit range.
  EXPECT_EQ(cubicCellIndex(2047, 2047, 2047, 2048), 2048ll * 2048 * 2048 - 1);
}

}  // namespace
}  // namespace pelk
