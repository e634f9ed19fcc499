/*
 * Rasterizes small plans into a 16-cell cube and compares single cells with values worked out by
 * hand from the share of the cell that the structure covers. A test builds a plan and a fresh
 * scene, passes both to rasterizeVolumeStructures and looks up the returned per-cell arrays
 * through cellIndex. The call also writes to the scene: the relaxation times it finds end up in
 * scene.grid, so a scene is rebuilt for every plan in a loop. The last two tests provoke the
 * refusals, which arrive as std::runtime_error.
 */
#include "volume/structure_raster.hpp"

#include <gtest/gtest.h>

#include <stop_token>
#include <string>

#include "builders.hpp"
#include "materials/wall_materials.hpp"
#include "volume/scene_fixtures.hpp"

namespace pelk {
namespace {

// A 16-cell cube of 0.125 m cells from (0, 0, -0.25): two cell layers lie below the floor plane.
constexpr int32_t kCells = 16;
// An eighth of a metre is exact in binary, so faces meant to lie on a cell plane do so without
// rounding. The cube reaches 2 m in x and y and 1.75 m in z.
constexpr float kCell = 0.125f;

VolumeScene cubeScene() {
  VolumeScene scene;
  scene.grid = makeVolumeGrid({kCells, kCells, kCells}, {kCell, kCell, kCell}, 1.0f, false, 2);
  scene.origin = {0.0f, 0.0f, -0.25f};
  return scene;
}

// x runs fastest, then y, then z: cell (4, 9, 5) is 4 + 16 x (9 + 16 x 5) = 1428.
size_t cellIndex(int32_t i, int32_t j, int32_t k) {
  return size_t(i) + size_t(kCells) * (size_t(j) + size_t(kCells) * size_t(k));
}

TEST(StructureRaster, LayeredWallFillsTheCellsOfItsBandInLayerOrder) {
  // Three layers of one cell each; the first lies on the wall's right-hand side (low y here).
  const std::array<WallLayer, 3> layers{test::layer(0.125f, 2.5f, 0.015f),
                                        test::layer(0.125f, 5.3f, 0.08f),
                                        test::layer(0.125f, 4.0f, 0.035f)};
  struct Case {
    const char* name;
    float height;
    double topShare;  // of the top wall layer 13, [1.375, 1.5] m
  };
  const Case cases[] = {{"top on a cell plane", 1.5f, 1.0},
                        {"top half a cell lower", 1.4375f, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project plan;
    Wall wall = crossingWall(c.height);
    wall.layers.assign(layers.begin(), layers.end());
    plan.walls = {wall};
    VolumeScene scene = cubeScene();
    // A default stop token can never report a stop, so this raster runs to its end.
    const VolumeStructureCells s = rasterizeVolumeStructures(plan, scene, false, {}, nullptr);
    ASSERT_EQ(s.cells.size(), size_t(kCells * kCells * kCells));
    EXPECT_TRUE(s.fallback.empty());
    for (int32_t k = 0; k < kCells; ++k)
      for (int32_t j = 0; j < kCells; ++j)
        for (int32_t i = 0; i < kCells; ++i) {
          const size_t index = cellIndex(i, j, k);
          // Layers 2 to 13 lie between the floor plane and 1.5 m; rows 8 to 10 in the wall.
          double share = k >= 2 && k <= 12 ? 1.0 : k == 13 ? c.topShare : 0.0;
          if (j < 8 || j > 10) share = 0.0;
          // The clamp only keeps the index valid for rows outside the wall; their share is 0, so
          // the layer picked there has no effect.
          const WallLayer& l = layers[size_t(std::clamp(j - 8, 0, 2))];
          const VolumeCellMaterial& cell = s.cells[index];
          for (int a = 0; a < 3; ++a) {
            // Mixing with air is linear and the same on all three axes: in the half-filled top
            // cell of the first layer epsilon is 1 + 0.5 x (2.5 - 1) = 1.75 and sigma 0.5 x 0.015
            // = 0.0075.
            ASSERT_NEAR(cell.epsilon[a], 1.0 + share * (l.epsilon - 1.0), 1e-5) << i << j << k;
            ASSERT_NEAR(cell.sigma[a], share * l.sigma, 1e-7) << i << j << k;
          }
          ASSERT_EQ(cell.conductor, 0u);
          // The material entry does not follow the share: a half-filled cell carries the same 1 as
          // a full one.
          ASSERT_EQ(s.material[index], share > 0.0 ? 1 : 0) << i << j << k;
          ASSERT_EQ(s.inPlane[index], 0.0);
        }
    // None of these layers is given a relaxation time, so the grid must not gain a pole.
    EXPECT_EQ(scene.grid.poles, 0u);
  }
}

TEST(StructureRaster, OpenDoorLeavesAirAndClosedDoorIsAPanel) {
  struct Case {
    const char* name;
    bool open;
  };
  for (const Case& c : {Case{"open door", true}, Case{"closed door", false}}) {
    SCOPED_TRACE(c.name);
    Project plan;
    plan.walls = {crossingWall(1.5f)};
    // 0.75 m wide around x = 1, 1 m high: columns 5 to 10, layers 2 to 9.
    Opening door;
    door.id = "door";
    door.wall = "w";
    // The centre is a fraction of the wall's length: halfway from x = -1 to x = 3 is x = 1, and
    // the door spans 0.625 to 1.375 m.
    door.center = 0.5f;
    door.width = 0.75f;
    door.bottom = 0.0f;
    door.height = 1.0f;
    door.open = c.open;
    plan.openings = {door};
    VolumeScene scene = cubeScene();
    const VolumeStructureCells s = rasterizeVolumeStructures(plan, scene, false, {}, nullptr);
    // Index 2 is the material crossingWall sets, so the expected values follow the table if its
    // numbers change.
    const float concrete = kWallMaterials[2].epsilon, wood = kWallMaterials[4].epsilon;
    for (int32_t k = 2; k <= 13; ++k)
      for (int32_t i = 0; i < kCells; ++i) {
        const bool doorway = i >= 5 && i <= 10 && k <= 9;
        for (int32_t j = 8; j <= 10; ++j) {
          const size_t index = cellIndex(i, j, k);
          const float epsilon = s.cells[index].epsilon[0];
          if (!doorway) {
            ASSERT_NEAR(epsilon, concrete, 1e-5) << i << j << k;
          } else if (c.open) {
            ASSERT_EQ(s.cells[index], VolumeCellMaterial{}) << i << j << k;
            ASSERT_EQ(s.material[index], 0) << i << j << k;
          } else {
            // Air mixed with wood stays at or below wood, so a higher value would mean that
            // concrete was left in the doorway.
            ASSERT_LE(epsilon, wood + 1e-5f) << i << j << k;
          }
        }
        if (doorway && !c.open) {
          // A thin wooden panel somewhere across the thickness.
          double panel = 0.0;
          // The panel may straddle two rows, so the excess over air is summed across the wall.
          // With linear mixing, a sum below wood - 1 means that the panel is thinner than one
          // 0.125 m cell.
          for (int32_t j = 8; j <= 10; ++j) panel += s.cells[cellIndex(i, j, k)].epsilon[2] - 1.0;
          ASSERT_GT(panel, 0.0) << i << k;
          ASSERT_LT(panel, wood - 1.0) << i << k;
        }
      }
  }
}

TEST(StructureRaster, FloorAndCeilingMixByTheirPlanCoverage) {
  Project plan;
  plan.horizontalSurfaces = true;
  // The footprint ends 0.05 m into column 8: that column is 0.4 covered.
  plan.surfaceMin = {-5.0f, -5.0f};
  plan.surfaceMax = {1.05f, 5.0f};
  // 1.5 m is the lower plane of layer 14, so the ceiling fills that layer from its bottom and only
  // the plan coverage can make a share partial.
  plan.surfaceHeight = 1.5f;
  plan.floorMaterial = kIdealMetalMaterial;
  plan.ceilingMaterial = 0;
  VolumeScene scene = cubeScene();
  const VolumeStructureCells s = rasterizeVolumeStructures(plan, scene, false, {}, nullptr);
  const WallMaterial& board = kWallMaterials[0];
  struct Case {
    int32_t column;
    double cover;
  };
  for (const Case& c : {Case{3, 1.0}, Case{8, 0.4}, Case{12, 0.0}}) {
    SCOPED_TRACE(c.column);
    // Below the floor plane: ideal metal, a perfect conductor where at least half the cell is.
    const size_t below = cellIndex(c.column, 5, 1);
    // Metal is not blended as a dielectric is. Column 8, covered to 0.4, stays below the threshold
    // and keeps conductor 0 and epsilon 1, yet its material entry is still set.
    EXPECT_EQ(s.cells[below].conductor, c.cover >= 0.5 ? 7u : 0u);
    EXPECT_FLOAT_EQ(s.cells[below].epsilon[0], 1.0f);
    EXPECT_EQ(s.material[below], c.cover > 0.0 ? 1 : 0);
    // Above the ceiling: plasterboard in proportion to the coverage.
    const size_t above = cellIndex(c.column, 5, 14);
    EXPECT_NEAR(s.cells[above].epsilon[1], 1.0 + c.cover * (board.epsilon - 1.0), 1e-5);
    EXPECT_NEAR(s.cells[above].sigma[2], c.cover * board.sigma, 1e-7);
    EXPECT_EQ(s.cells[above].conductor, 0u);
    // Between them: air.
    EXPECT_EQ(s.cells[cellIndex(c.column, 5, 7)], VolumeCellMaterial{});
  }
}

TEST(StructureRaster, EqualRelaxationTimesShareOneGridSlot) {
  Project plan;
  Wall a = crossingWall(1.5f), b = crossingWall(1.5f), c = crossingWall(1.5f);
  a.id = "a";
  b.id = "b";
  c.id = "c";
  // Moving both ends keeps the walls parallel to x with air between them: b spans y = 0.3125 to
  // 0.6875, a 1 to 1.375 and c 1.5 to 1.875. Row 9 is therefore wholly in a and row 14 wholly in
  // c.
  b.a.y = b.b.y = 0.5f;
  c.a.y = c.b.y = 1.6875f;
  a.layers = {test::layer(0.375f, 4.0f, 0.0f, 2.0f, 0.02f)};
  b.layers = {test::layer(0.375f, 3.0f, 0.0f, 1.0f, 0.02f)};
  c.layers = {test::layer(0.375f, 3.0f, 0.0f, 1.0f, 0.3f)};
  plan.walls = {a, b, c};
  VolumeScene scene = cubeScene();
  const VolumeStructureCells s = rasterizeVolumeStructures(plan, scene, false, {}, nullptr);
  ASSERT_EQ(scene.grid.poles, 2u);
  const size_t inA = cellIndex(4, 9, 5), inC = cellIndex(4, 14, 5);
  // Which time gets slot 0 is left open; the checks below follow whichever slot holds 0.02.
  const int slotA = scene.grid.tau[0] == 0.02f ? 0 : 1;
  EXPECT_FLOAT_EQ(scene.grid.tau[size_t(1 - slotA)], 0.3f);
  EXPECT_NEAR(s.cells[inA].debye[size_t(slotA)][0], 2.0, 1e-6);
  // A cell has an entry for every slot of the grid, so the slot of a time its own layer lacks must
  // read zero.
  EXPECT_EQ(s.cells[inA].debye[size_t(1 - slotA)][0], 0.0f);
  EXPECT_NEAR(s.cells[inC].debye[size_t(1 - slotA)][2], 1.0, 1e-6);
}

TEST(StructureRaster, NinthRelaxationTimeOfTheVolumeIsRefused) {
  // Five short walls fill the lowest band, four taller ones are open below 1 m: no band holds
  // more than five times, the volume needs nine.
  Project plan;
  for (int n = 0; n < 9; ++n) {
    Wall w = crossingWall(n < 5 ? 0.5f : 1.5f);
    w.id = "w" + std::to_string(n);
    w.a = {0.1f + 0.2f * float(n), 0.2f};
    // At 0.2 m intervals, 0.1 m thick walls never touch, and the ninth, around x = 1.7, still lies
    // inside the cube.
    w.b = {0.1f + 0.2f * float(n), 1.8f};
    w.thickness = 0.1f;
    w.layers = {test::layer(0.1f, 3.0f, 0.0f, 1.0f, 0.01f * float(n + 1))};
    plan.walls.push_back(w);
    if (n < 5) continue;
    Opening gap;
    gap.id = "gap" + std::to_string(n);
    gap.wall = w.id;
    gap.width = 1.6f;
    gap.height = 1.0f;
    plan.openings.push_back(gap);
  }
  struct Case {
    size_t walls;
    const char* sentence;  // empty: the raster succeeds
  };
  for (const Case& c :
       {Case{8, ""},
        Case{9, "Local 3D study supports at most eight distinct Debye relaxation times"}}) {
    SCOPED_TRACE(c.walls);
    Project p = plan;
    p.walls.resize(c.walls);
    // Cutting the list to 8 walls drops w8, so gap8, which names it, has to go too. With 9 walls
    // the name sought is gap9 and nothing is erased.
    std::erase_if(p.openings,
                  [&](const Opening& o) { return o.id == "gap" + std::to_string(c.walls); });
    VolumeScene scene = cubeScene();
    std::string refusal;
    try {
      rasterizeVolumeStructures(p, scene, false, {}, nullptr);
    } catch (const std::runtime_error& e) {
      refusal = e.what();
    }
    EXPECT_EQ(refusal, c.sentence);
    // Eight is the last count accepted, and all eight times must then be in the grid.
    if (refusal.empty()) { EXPECT_EQ(scene.grid.poles, 8u); }
  }
}

TEST(StructureRaster, StopRequestEndsTheRaster) {
  Project plan;
  plan.walls = {crossingWall(1.5f)};
  VolumeScene scene = cubeScene();
  std::stop_source stop;
  // The stop is requested before the call, so the outcome does not depend on timing: the raster
  // has to look at its token at least once.
  stop.request_stop();
  try {
    rasterizeVolumeStructures(plan, scene, false, stop.get_token(), nullptr);
    // FAIL records the failure and returns instead of throwing, so the handler below cannot
    // swallow it.
    FAIL() << "no refusal";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Field construction cancelled.");
  }
}

}  // namespace
}  // namespace pelk
