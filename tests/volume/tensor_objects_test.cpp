/*
 * Checks how tensor objects are written into a volume grid, which layouts are refused and with
 * which sentence. The grid tests build a `Project` and send it through `place`, which rasterises
 * the ordinary structures, copies their cells into the grid and then places the tensor objects;
 * they read single cells or counters of the resulting scene. `refusal` runs the same path for its
 * error message. The last two tests need no grid and call the footprint helpers directly. Object
 * positions are chosen against the 0.05 m cell planes, so changing the grid changes the expected
 * cells.
 */
#include "volume/tensor_objects.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "builders.hpp"
#include "message_of.hpp"
#include "model/picking.hpp"
#include "volume/structure_raster.hpp"

namespace pelk {
namespace {

// 24 cells of 0.05 m from the world origin with a 2-cell absorber: a tensor object must lie within
// [0.4, 0.75] m on every axis.
constexpr int32_t kCells = 24;
constexpr double kCell = 0.05;

// x runs fastest, then y, then z: cell (9, 9, 9) is 9 + 24 * (9 + 24 * 9) = 5409.
size_t cellIndex(int32_t i, int32_t j, int32_t k) {
  return size_t(i) + size_t(kCells) * (size_t(j) + size_t(kCells) * size_t(k));
}

// `pos` is the low corner of the unturned footprint; `yaw` turns it about its centre, as the area
// cases further down show. The three principal values differ, so a mixed-up axis shows in the
// expected numbers.
FurnitureObject tensorObject(std::string id, PlanPoint pos, glm::vec2 size, float elevation,
                             float height, float yaw = 0.0f) {
  FurnitureObject o;
  o.id = std::move(id);
  o.pos = pos;
  o.size = size;
  o.elevation = elevation;
  o.height = height;
  o.yaw = yaw;
  VolumeMaterial m;
  m.epsilon.values = {2.0f, 3.0f, 4.0f};
  m.epsilon.angle = 90.0f;  // about z: 3 along x, 2 along y
  o.volumeMaterial = m;
  return o;
}

// The scene and the structure raster its cells were copied from. `placeTensorObjects` takes both,
// so they must come from the same plan.
struct Placed {
  VolumeScene scene;
  VolumeStructureCells cells;
};

// The structures of `plan` rasterised without its tensor objects, then the objects placed.
Placed place(const Project& plan, bool dielectricContact = true, bool faces = false,
             uint32_t gridTimes = 0) {
  Placed p;
  p.scene.grid = makeVolumeGrid({kCells, kCells, kCells}, {0.05f, 0.05f, 0.05f}, 1.0f, false, 2);
  // Fills the first slots with the times 1, 2, 3 and so on before placement, so a test can choose
  // how many of the eight are already taken.
  p.scene.grid.poles = gridTimes;
  for (uint32_t k = 0; k < gridTimes; ++k) p.scene.grid.tau[k] = float(k + 1);
  // The tensor objects are removed from a copy, because `placeTensorObjects` still needs the full
  // plan.
  Project structures = plan;
  std::erase_if(structures.furniture, isTensorObject);
  p.cells = rasterizeVolumeStructures(structures, p.scene, false, {}, nullptr);
  // The structure cells go in before placement, so that it works on a grid that already holds the
  // structures' material.
  for (size_t i = 0; i < p.cells.cells.size(); ++i) p.scene.grid.cells[i] = p.cells.cells[i];
  placeTensorObjects(p.scene, plan, p.cells, dielectricContact, faces);
  return p;
}

// Runs `place` for its error alone. The tests compare the whole sentence, so a plan refused for a
// different reason fails too.
std::string refusal(const Project& plan, bool dielectricContact = true, uint32_t gridTimes = 0) {
  return messageOf<std::runtime_error>([&] { place(plan, dielectricContact, false, gridTimes); });
}

const std::string kEnclose =
    "Enclose the entire tensor object with six air cells before the absorber; enlarge the local "
    "study";
const std::string kOverlap =
    "Full tensor objects must not overlap; face and edge contact are supported";
const std::string kSolid =
    "Tensor object overlaps a wall or another solid; move it outside the solid volume";
const std::string kShared =
    "Tensor object shares a material cell with metal or a smoothed interface; increase the gap, "
    "refine the grid, or disable interface smoothing for dielectric contact.";

TEST(TensorObjects, WithoutTensorObjectsInTheBoxTheGridIsUnchanged) {
  Project plan;
  // The box is 24 * 0.05 = 1.2 m wide, so this object lies outside it. The disabled one lies
  // inside and is left out for its flag alone.
  FurnitureObject outside = tensorObject("far", {5.0f, 5.0f}, {0.1f, 0.1f}, 0.45f, 0.1f);
  FurnitureObject disabled = tensorObject("off", {0.5f, 0.5f}, {0.1f, 0.1f}, 0.45f, 0.1f);
  disabled.fieldEnabled = false;
  plan.furniture = {outside, disabled};
  const Placed p = place(plan);
  EXPECT_FALSE(p.scene.grid.cpml);
  EXPECT_TRUE(p.scene.grid.tensors.empty());
  EXPECT_EQ(p.scene.tensorObjectCount, 0);
}

TEST(TensorObjects, PlacementRulesRefuseWithTheirSentence) {
  struct Case {
    const char* name;
    std::vector<FurnitureObject> objects;
    std::vector<Wall> walls;
    std::string message;
  };
  // Runs along x = 0.55 m, through the middle of its object, which spans 0.5 to 0.6 m.
  const Wall wall = test::concreteWall("w", {0.55f, -1.0f}, {0.55f, 2.0f}, 2.0f, 0.05f);
  // Two 0.1 m squares turned by 30 degrees, the second shifted by its width along the first's x.
  const PlanPoint turnedPos{0.5f, 0.5f};
  // Both squares turn about their own centres by the same angle, so after this shift two sides
  // meet up to rounding, which the overlap check has to tolerate.
  const PlanPoint shift = rotateVector({0.1f, 0.0f}, 30.0f);
  // The low limit is 2 absorber cells plus 6 of air, 8 * 0.05 = 0.4 m; a start at 0.35 m leaves
  // five. The high side needs seven: an end at 0.75 m is plane 15 and the absorber begins at plane
  // 24 - 2 = 22, while an end at 0.8 m leaves six and is refused.
  const Case cases[] = {
      {"six air cells on the low side",
       {tensorObject("a", {0.4f, 0.4f}, {0.1f, 0.1f}, 0.4f, 0.1f)},
       {},
       ""},
      {"one cell closer",
       {tensorObject("a", {0.35f, 0.4f}, {0.1f, 0.1f}, 0.4f, 0.1f)},
       {},
       kEnclose},
      {"seven air cells on the high side",
       {tensorObject("a", {0.5f, 0.5f}, {0.1f, 0.25f}, 0.4f, 0.35f)},
       {},
       ""},
      {"one cell closer on top",
       {tensorObject("a", {0.5f, 0.5f}, {0.1f, 0.1f}, 0.4f, 0.4f)},
       {},
       kEnclose},
      {"sharing a face",
       {tensorObject("a", {0.45f, 0.45f}, {0.1f, 0.1f}, 0.45f, 0.1f),
        tensorObject("b", {0.55f, 0.45f}, {0.1f, 0.1f}, 0.45f, 0.1f)},
       {},
       ""},
      {"overlapping",
       {tensorObject("a", {0.45f, 0.45f}, {0.1f, 0.1f}, 0.45f, 0.1f),
        tensorObject("b", {0.54f, 0.45f}, {0.1f, 0.1f}, 0.45f, 0.1f)},
       {},
       kOverlap},
      {"turned, sharing an edge",
       {tensorObject("a", turnedPos, {0.1f, 0.1f}, 0.45f, 0.1f, 30.0f),
        tensorObject("b", turnedPos + shift, {0.1f, 0.1f}, 0.45f, 0.1f, 30.0f)},
       {},
       ""},
      {"turned, overlapping",
       {tensorObject("a", turnedPos, {0.1f, 0.1f}, 0.45f, 0.1f, 30.0f),
        tensorObject("b", turnedPos + shift * 0.8f, {0.1f, 0.1f}, 0.45f, 0.1f, 30.0f)},
       {},
       kOverlap},
      {"through a wall",
       {tensorObject("a", {0.5f, 0.5f}, {0.1f, 0.1f}, 0.45f, 0.1f)},
       {wall},
       kSolid},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Project plan;
    plan.furniture = k.objects;
    plan.walls = k.walls;
    EXPECT_EQ(refusal(plan), k.message);
  }
}

TEST(TensorObjects, CoveredCellsAverageTheRotatedTensorAndFacesGetTheLaminate) {
  // Cells 8 and 9 are covered on every axis, cell 10 half along x.
  Project plan;
  plan.furniture = {tensorObject("a", {0.4f, 0.4f}, {0.125f, 0.1f}, 0.4f, 0.1f)};
  for (bool faces : {false, true}) {
    SCOPED_TRACE(faces);
    const Placed p = place(plan, true, faces);
    const VolumeGrid& g = p.scene.grid;
    EXPECT_TRUE(g.cpml);
    EXPECT_EQ(p.scene.tensorObjectCount, 1);
    ASSERT_EQ(g.tensors.size(), size_t(kCells * kCells * kCells));
    const CellTensor full = g.tensors[cellIndex(9, 9, 9)];
    EXPECT_NEAR(full.xx, 3.0, 1e-6);
    EXPECT_NEAR(full.yy, 2.0, 1e-6);
    EXPECT_NEAR(full.zz, 4.0, 1e-6);
    EXPECT_NEAR(full.xy, 0.0, 1e-6);
    // Plain averaging gives xx = 0.5 * 3 + 0.5 * 1 = 2, the laminate 1 / (0.5 / 3 + 0.5) = 1.5.
    // The other two stay averages: 0.5 * 2 + 0.5 = 1.5 and 0.5 * 4 + 0.5 = 2.5.
    const CellTensor half = g.tensors[cellIndex(10, 9, 9)];
    // Along the cut x the two halves add in series, along y and z in parallel.
    EXPECT_NEAR(half.xx, faces ? 1.0 / (0.5 / 3.0 + 0.5) : 2.0, 1e-6);
    EXPECT_NEAR(half.yy, 1.5, 1e-6);
    EXPECT_NEAR(half.zz, 2.5, 1e-6);
    EXPECT_EQ(g.tensors[cellIndex(11, 9, 9)], CellTensor{});
    // The cut cells are (10, 8..9, 8..9), so 2 * 2 = 4, and each meets a single face.
    EXPECT_EQ(p.scene.improvedTensorCells, faces ? 4u : 0u);
    EXPECT_EQ(p.scene.averagedTensorCells, 0u);
  }
}

TEST(TensorObjects, FaceImprovementCountsEdgeCellsAsAveragedOnce) {
  Project plan;
  // x and y faces inside cells 10, z faces on cell planes: per layer 4 single-face cells and one
  // edge cell; two layers.
  plan.furniture = {tensorObject("a", {0.4f, 0.4f}, {0.125f, 0.125f}, 0.4f, 0.1f)};
  const Placed p = place(plan, true, true);
  EXPECT_EQ(p.scene.improvedTensorCells, 8u);
  // Each edge cell is cut by the x and the y face; counted once per face, the two would give 4.
  EXPECT_EQ(p.scene.averagedTensorCells, 2u);
}

TEST(TensorObjects, SharedCellsWithDielectricStructureAddOrAreRefused) {
  Project plan;
  FurnitureObject table;
  table.id = "table";
  table.pos = {0.3f, 0.3f};
  table.size = {0.5f, 0.5f};
  table.elevation = 0.3f;
  table.height = 0.125f;  // top 0.425 m, half into cell layer 8
  table.epsilon = 2.0f;
  table.sigma = 0.0f;
  plan.furniture = {table, tensorObject("a", {0.45f, 0.45f}, {0.1f, 0.1f}, 0.425f, 0.075f)};
  const Placed p = place(plan, true);
  // Half the cell is table (1.5 on average), half the object.
  const CellTensor shared = p.scene.grid.tensors[cellIndex(9, 9, 8)];
  // The object adds its share of the cell times its excess over air to the table's average: xx =
  // 1.5 + 0.5 * 2 = 2.5 and zz = 1.5 + 0.5 * 3 = 3.
  EXPECT_NEAR(shared.xx, 1.5 + 0.5 * (3.0 - 1.0), 1e-5);
  EXPECT_NEAR(shared.zz, 1.5 + 0.5 * (4.0 - 1.0), 1e-5);
  EXPECT_EQ(refusal(plan, false), kShared);
}

TEST(TensorObjects, RelaxationTimesJoinTheGridsUpToEight) {
  struct Case {
    const char* name;
    float tauNs;
    uint32_t gridTimes, polesAfter;
    std::string message;
  };
  const Case cases[] = {
      {"new time", 0.05f, 2, 3, ""},
      {"a time the grid holds", 2.0f, 8, 8, ""},
      {"a ninth time", 0.05f, 8, 8,
       "Walls and tensor objects exceed eight distinct active relaxation times"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project plan;
    FurnitureObject o = tensorObject("a", {0.45f, 0.45f}, {0.1f, 0.1f}, 0.45f, 0.1f);
    o.volumeMaterial->susceptibility.values = {1.0f, 1.0f, 0.5f};
    o.volumeMaterial->tauNs = c.tauNs;
    plan.furniture = {o};
    EXPECT_EQ(refusal(plan, true, c.gridTimes), c.message);
    // A refused case ends here, since calling `place` outside `refusal` would let the error escape
    // the test.
    if (!c.message.empty()) continue;
    const Placed p = place(plan, true, false, c.gridTimes);
    EXPECT_EQ(p.scene.grid.poles, c.polesAfter);
    // Entry k of `debye` belongs to entry k of `tau`, so the slot is looked up by its time first.
    const auto slot = std::find(p.scene.grid.tau.begin(), p.scene.grid.tau.end(), c.tauNs);
    ASSERT_NE(slot, p.scene.grid.tau.end());
    const size_t k = size_t(slot - p.scene.grid.tau.begin());
    EXPECT_NEAR(p.scene.grid.debye[k][cellIndex(9, 9, 9)].zz, 0.5, 1e-6);
  }
}

TEST(TensorObjects, OverlapAreaOfTurnedFootprints) {
  FurnitureObject o;
  // Unturned, the footprint is [1, 3] x [1, 2] with its centre at (2, 1.5); at 90 degrees it
  // covers [1.5, 2.5] x [0.5, 2.5]. At 45 degrees it reaches (1 + 0.5) / sqrt(2) = 1.06 m from the
  // centre on both axes, so the 4 m window holds its full area.
  o.pos = {1.0f, 1.0f};
  o.size = {2.0f, 1.0f};
  struct Case {
    float yaw;
    double x, y, w, h, area;
  };
  const Case cases[] = {
      {0.0f, 0.0, 0.0, 1.5, 1.5, 0.25},  // the corner square [1, 1.5]^2
      {0.0f, 5.0, 5.0, 1.0, 1.0, 0.0},
      {90.0f, 1.5, 0.5, 1.0, 2.0, 2.0},  // turned upright, wholly inside
      {90.0f, 1.5, 0.5, 0.5, 2.0, 1.0},  // the left half of it
      {45.0f, 0.0, 0.0, 4.0, 4.0, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaw);
    o.yaw = c.yaw;
    EXPECT_NEAR(overlapArea(o, c.x, c.y, c.w, c.h), c.area, 1e-6);
  }
}

TEST(TensorObjects, OverlapWithSolidsIsFoundBandByBand) {
  const Wall wall = test::concreteWall("w", {0.0f, 1.0f}, {3.0f, 1.0f}, 1.0f);
  FurnitureObject cabinet;
  cabinet.id = "cab";
  cabinet.pos = {2.0f, 2.0f};
  cabinet.size = {0.5f, 0.5f};
  cabinet.height = 1.0f;
  struct Case {
    const char* name;
    FurnitureObject object;
    bool ceiling;
    bool overlaps;
  };
  const Case cases[] = {
      {"through the wall", tensorObject("t", {1.0f, 0.8f}, {0.4f, 0.4f}, 0.2f, 0.5f), false, true},
      {"above the wall", tensorObject("t", {1.0f, 0.8f}, {0.4f, 0.4f}, 1.2f, 0.5f), false, false},
      {"beside the wall", tensorObject("t", {1.0f, 1.2f}, {0.4f, 0.4f}, 0.2f, 0.5f), false, false},
      // By the wall's end: its bounding box reaches into the wall, its turned footprint does not.
      {"turned by the wall's end", tensorObject("t", {3.0f, 1.1f}, {0.2f, 0.2f}, 0.2f, 0.5f, 45.0f),
       false, false},
      {"turned into the wall's end",
       tensorObject("t", {2.9f, 1.0f}, {0.2f, 0.2f}, 0.2f, 0.5f, 45.0f), false, true},
      {"in the cabinet", tensorObject("t", {2.2f, 2.2f}, {0.1f, 0.1f}, 0.5f, 0.2f), false, true},
      {"through the ceiling", tensorObject("t", {5.0f, 5.0f}, {0.4f, 0.4f}, 2.5f, 0.5f), true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project plan;
    plan.walls = {wall};
    // The object is part of the plan it is checked against, so the check must not count it as a
    // solid; otherwise the cases without overlap would fail.
    plan.furniture = {cabinet, c.object};
    plan.horizontalSurfaces = c.ceiling;
    EXPECT_EQ(tensorObjectOverlapsSolid(plan, c.object), c.overlaps);
  }
}

}  // namespace
}  // namespace pelk
