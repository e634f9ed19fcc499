/*
 * Holds the planning steps of a radio map build to fixed expectations: the fine and coarse grids,
 * the ordered list of work items, the tile size that follows measured GPU time, the choice of
 * kernel, and the bounding boxes for walls and objects. The cases work on plain Project values and
 * compare returned data, so no GPU context is set up here. Many cases sit right at a limit, such
 * as 15 against 16 walls, so moving a limit makes one of them fail.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "builders.hpp"
#include "render/radio_map_build.hpp"

namespace pelk {
namespace {

Wall wallAt(float ax, float ay, float bx, float by, bool screen = false) {
  return test::wall("", {ax, ay}, {bx, by}, {.thickness = 0.2f, .screen = screen});
}

TEST(RadioMapBuildGrids, VerticalSamplesFixTheLayersOfBothPasses) {
  struct Case {
    const char* name;
    bool adaptive;
    int32_t vertical;
    uint32_t fineZ, coarseZ;
  };
  // With adaptive on, the coarse pass takes half the layers but keeps at least 8 here: 40 gives
  // 20, while 10 gives 8 instead of 5. With it off, both passes use the requested number.
  const Case cases[] = {{"adaptive 10", true, 10, 10, 8},
                        {"adaptive 40", true, 40, 40, 20},
                        {"fixed 40", false, 40, 40, 40}};
  Project project;
  project.walls.push_back(wallAt(0, 0, 6, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RadioMapSettings settings;
    settings.adaptive = c.adaptive;
    settings.verticalSamples = c.vertical;
    const RadioMapGrids grids = radioMapBuildGrids(project, settings);
    EXPECT_EQ(grids.fine.cellsZ, c.fineZ);
    EXPECT_EQ(grids.coarse.cellsZ, c.coarseZ);
  }
}

TEST(RadioMapBuildGrids, AdaptiveDoublesTheQualityGridAndFixedStartsFromThePreview) {
  Project project;
  project.walls.push_back(wallAt(0, 0, 30, 0));
  RadioMapSettings settings;
  settings.quality = 3;
  const RadioMapGrid quality = radioMapBounds(project, 3, false);
  const RadioMapGrids adaptive = radioMapBuildGrids(project, settings);
  EXPECT_EQ(adaptive.coarse.cellsX, quality.cellsX);
  // The doubled grid is capped at 384 cells along x and 128 layers, so a large project need not
  // get twice the quality grid. The coarse pass is the quality grid itself.
  EXPECT_EQ(adaptive.fine.cellsX, std::min(2 * quality.cellsX, 384u));
  EXPECT_EQ(adaptive.fine.cellsZ, std::min(2 * quality.cellsZ, 128u));
  settings.adaptive = false;
  const RadioMapGrids fixed = radioMapBuildGrids(project, settings);
  EXPECT_EQ(fixed.fine.cellsX, quality.cellsX);
  EXPECT_EQ(fixed.coarse.cellsX, radioMapBounds(project, 3, true).cellsX);
}

TEST(RadioMapWorkList, ScreensGetTheirEdgeItemAndCoherentPathsTheirFold) {
  Project project;
  project.walls = {wallAt(0, 0, 4, 0), wallAt(4, 0, 4, 3, true)};
  project.horizontalSurfaces = true;
  using Item = RadioMapWorkItem;
  // An item is its kind, the emitter index and the surface index. Walls 0 and 1 come first, and
  // horizontal surfaces add indices 2 and 3 after them. The edge item of screen wall 1 directly
  // follows that wall's reflection. The emitters 0 and 2 are worked through one after the other,
  // between the shared opening and closing items.
  const std::vector<Item> expected = {
      {kMapItemClassify, 0, 0},   {kMapItemArguments, 0, 0},  {kMapItemDirect, 0, 0},
      {kMapItemReflection, 0, 0}, {kMapItemReflection, 0, 1}, {kMapItemScreenEdge, 0, 1},
      {kMapItemReflection, 0, 2}, {kMapItemReflection, 0, 3}, {kMapItemDirect, 2, 0},
      {kMapItemReflection, 2, 0}, {kMapItemReflection, 2, 1}, {kMapItemScreenEdge, 2, 1},
      {kMapItemReflection, 2, 2}, {kMapItemReflection, 2, 3}, {kMapItemFinish, 0, 0}};
  EXPECT_EQ(radioMapWorkList(project, {0, 2}), expected);

  project.reflections = false;
  project.coherentPaths = project.polarizedAntennas = true;
  const std::vector<Item> coherent = {{kMapItemClassify, 0, 0},
                                      {kMapItemArguments, 0, 0},
                                      {kMapItemDirect, 1, 0},
                                      {kMapItemCoherent, 1, 0},
                                      {kMapItemFinish, 0, 0}};
  EXPECT_EQ(radioMapWorkList(project, {1}), coherent);
  project.rfClutter = true;  // clutter adds paths as powers
  // Classify, arguments, direct and finish remain; the coherent item is gone.
  EXPECT_EQ(radioMapWorkList(project, {1}).size(), 4u);
}

TEST(RadioMapTile, FollowsTheGpuTimeWithinItsBounds) {
  struct Case {
    const char* name;
    uint32_t tile;
    double gpuMs;
    MapWorkMode workMode;
    int32_t stage;
    uint32_t next;
  };
  constexpr MapWorkMode working = MapWorkMode::workingTiles;
  // Far too slow halves the tile, slightly slow takes three quarters (12 to 9), and fast doubles
  // it. The limits apply afterwards: 5 would halve to 2 but stops at 4 with small tiles, 1500
  // would double to 3000 but stops at 2048, and 100 at stage 0 stops at 128.
  const Case cases[] = {
      {"12 ms halves", 12, 12.0, working, 4, 6},
      {"1 ms doubles", 12, 1.0, working, 4, 24},
      {"3 ms keeps", 12, 3.0, working, 4, 12},
      {"4 ms shrinks", 12, 4.0, working, 4, 9},
      {"floor 1", 1, 50.0, working, 4, 1},
      {"floor 1 when compacted", 1, 50.0, MapWorkMode::compacted, 4, 1},
      {"floor 4 with small tiles", 5, 50.0, MapWorkMode::smallTiles, 4, 4},
      {"ceiling 2048", 1500, 0.1, working, 4, 2048},
      {"ceiling 128 at stage 0", 100, 0.1, working, 0, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nextRadioMapTile(c.tile, c.gpuMs, c.workMode, c.stage), c.next);
  }
}

TEST(RadioMapKernelChoice, ManyWallsClutterOrReflectionsUseTheCulledKernel) {
  Project fifteen;
  for (int i = 0; i < 15; ++i) fifteen.walls.push_back(wallAt(float(i), 0, float(i), 2));
  Project sixteen = fifteen;
  // Reflections are switched off here so that the wall count alone decides; fifteen keeps them on
  // and needs stage 4 to qualify.
  sixteen.walls.push_back(wallAt(20, 0, 20, 2));
  sixteen.reflections = false;
  Project plain = fifteen;
  plain.reflections = false;
  Project clutter = plain;
  clutter.rfClutter = true;
  clutter.furniture.resize(16);
  struct Case {
    const char* name;
    const Project* project;
    int32_t stage;
    bool build;
  };
  const Case cases[] = {{"16 walls", &sixteen, 4, true},
                        {"15 walls, reflections", &fifteen, 4, true},
                        {"15 walls, reflections, stage 3", &fifteen, 3, false},
                        {"15 walls, nothing else", &plain, 4, false},
                        {"16 clutter objects", &clutter, 3, true},
                        {"16 walls at stage 2", &sixteen, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(useBuildRadioMapKernel(*c.project, c.stage), c.build);
  }
}

TEST(RadioMapGeometryBounds, ElementsGrowSlightlyAndGroupsHoldTheirMembers) {
  Project project;
  for (int i = 0; i < 9; ++i) project.walls.push_back(wallAt(float(i), 1, float(i) + 0.5f, 3));
  FurnitureObject turned;
  turned.pos = {1, 1};
  turned.size = {2, 1};
  turned.yaw = 90.0f;
  project.furniture.push_back(turned);
  const std::vector<RadioMapBoundsRecord> r = radioMapGeometryBounds(project);
  ASSERT_EQ(r.size(), kBoundsRecordCount);
  // Wall 3 runs from (3, 1) to (3.5, 3) and is 0.2 thick. Its box grows by the full half thickness
  // on both axes although the wall is slanted, which gives 2.9 to 3.6 in x and 3.1 as the highest
  // y. The margin is then about 0.001007.
  const float margin = 3.6f * 2e-6f + 0.001f;  // scale = largest coordinate of wall 3
  EXPECT_FLOAT_EQ(r[3].minX, 2.9f - margin);
  EXPECT_FLOAT_EQ(r[3].maxY, 3.1f + margin);
  // A turned object's box swaps its extents about the footprint centre (2, 1.5).
  EXPECT_NEAR(r[kBoundsFirstObject].minX, 1.5f - 0.001f, 1e-4f);
  EXPECT_NEAR(r[kBoundsFirstObject].maxY, 2.5f + 0.001f, 1e-4f);
  // Walls 0..7 in group 0, wall 8 alone in group 1, absent walls zero, empty groups inverted.
  EXPECT_FLOAT_EQ(r[kBoundsFirstWallGroup].minX, r[0].minX);
  EXPECT_FLOAT_EQ(r[kBoundsFirstWallGroup].maxX, r[7].maxX);
  EXPECT_FLOAT_EQ(r[kBoundsFirstWallGroup + 1].maxX, r[8].maxX);
  EXPECT_EQ(r[9].maxX, 0.0f);
  // The largest float as a minimum lets the first member replace it, and a group without members
  // overlaps nothing.
  EXPECT_EQ(r[kBoundsFirstWallGroup + 2].minX, std::numeric_limits<float>::max());
  EXPECT_FLOAT_EQ(r[kBoundsFirstObjectGroup].minY, r[kBoundsFirstObject].minY);
}

}  // namespace
}  // namespace pelk
