/*
 * Checks that both ways of dropping a grid's per-cell lists, a bare copy and a release in place,
 * keep its scalar settings.
 */
#include "volume/volume_grid_lists.hpp"

#include <gtest/gtest.h>

#include "volume/volume_fixtures.hpp"

namespace pelk {
namespace {

TEST(VolumeGridLists, TheSettingsStayAndEveryCellListGoes) {
  VolumeGrid g = dispersiveTensorGrid();
  ASSERT_EQ(g.debye[1].size(), g.cells.size());
  const VolumeGrid bare = volumeGridWithoutCellLists(g);
  EXPECT_EQ(bare.poles, g.poles);
  EXPECT_EQ(bare.tau, g.tau);
  EXPECT_EQ(bare.size, g.size);
  EXPECT_EQ(bare.dt, g.dt);
  EXPECT_TRUE(bare.cells.empty() && bare.tensors.empty());
  for (const auto& list : bare.debye) EXPECT_TRUE(list.empty());

  releaseVolumeCellLists(g);
  EXPECT_TRUE(g.cells.empty() && g.tensors.empty() && g.conductivity.empty());
  // Emptiness alone would not show that memory was returned, since a cleared vector keeps its
  // capacity.
  for (const auto& list : g.debye) EXPECT_TRUE(list.empty() && list.capacity() == 0);
  EXPECT_EQ(g.poles, 2u);
}

}  // namespace
}  // namespace pelk
