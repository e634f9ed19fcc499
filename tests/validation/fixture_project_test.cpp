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

TEST(ValidationFixture, CubicCellIndexUses64BitArithmetic) {
  EXPECT_EQ(cubicCellIndex(1, 2, 3, 4), 1 + 4 * (2 + 4 * 3));
  // 2048 points per side: the last cell lies beyond 32-bit range.
  EXPECT_EQ(cubicCellIndex(2047, 2047, 2047, 2048), 2048ll * 2048 * 2048 - 1);
}

}  // namespace
}  // namespace pelk
