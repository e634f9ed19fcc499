/*
 * Checks how six boundary faces are counted into a summary, how a cell list is packed into runs of
 * equal records and unpacked again, and how a scene swaps its grid's cell list for such runs. The
 * cell tests compare lists by their bytes through sameBits, so a changed sign of zero counts as a
 * loss. The scene test is one sequence: its steps build on the state that the step before left
 * behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "volume/volume_scene.hpp"

namespace pelk {
namespace {

TEST(BoundaryFaceSummary, CountsOnlyAbsorbingFaces) {
  const VolumeBoundaryFace plain{1, 0, 0, 0, 0, 0};
  const VolumeBoundaryFace uniformMaterial{1, 1, 0, 0, 0, 0};
  // The mixed case has two of these, one lossyCrystal, one plain and two periodic faces: 4
  // absorbing, 2 changing, 1 directional, 1 dispersive and 2 metal.
  const VolumeBoundaryFace changingMetal{1, 1, 1, 0, 0, 1};
  const VolumeBoundaryFace lossyCrystal{1, 1, 0, 1, 1, 0};
  const VolumeBoundaryFace periodic{0, 1, 1, 1, 1, 1};  // not absorbing: never counted
  struct Case {
    const char* name;
    std::array<VolumeBoundaryFace, 6> faces;
    BoundaryFaceSummary summary;
    // Stays false for six absorbing faces whose other counts are zero: absorbing alone is no
    // feature.
    bool hasFeatures;
  };
  const Case cases[] = {
      {"no absorber", {}, {0, 0, 0, 0, 0}, false},
      {"air on every face", {plain, plain, plain, plain, plain, plain}, {6, 0, 0, 0, 0}, false},
      {"uniform material through a face",
       {plain, uniformMaterial, plain, plain, plain, plain},
       {6, 0, 0, 0, 0},
       false},
      {"mixed faces",
       {changingMetal, lossyCrystal, periodic, periodic, changingMetal, plain},
       {4, 2, 1, 1, 2},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BoundaryFaceSummary s = summarizeBoundaryFaces(c.faces);
    EXPECT_EQ(s.absorbing, c.summary.absorbing);
    EXPECT_EQ(s.changing, c.summary.changing);
    EXPECT_EQ(s.directional, c.summary.directional);
    EXPECT_EQ(s.dispersive, c.summary.dispersive);
    EXPECT_EQ(s.metal, c.summary.metal);
    EXPECT_EQ(s.hasFeatures(), c.hasFeatures);
  }
}

bool sameBits(const std::vector<VolumeCellMaterial>& a, const std::vector<VolumeCellMaterial>& b) {
  // The sizes are compared first, so memcmp reads past the end of neither list. Bytes tell 0.0f
  // from -0.0f, which == would call equal.
  return a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof(VolumeCellMaterial)) == 0;
}

// The runs give back every record bit for bit: a zero of either sign, a record that differs in
// one susceptibility alone, one that returns after another run, whole rows, rows where every cell
// differs; each distinct record is kept once.
TEST(VolumeCellRuns, PackedCellsComeBackBitForBit) {
  VolumeCellMaterial wall;
  wall.epsilon = {4.0f, 4.0f, 4.5f};
  wall.sigma = {0.02f, 0.02f, 0.0f};
  VolumeCellMaterial negativeZero;
  negativeZero.sigma[1] = -0.0f;
  VolumeCellMaterial dispersive = wall;
  dispersive.debye[7][2] = 1e-30f;
  VolumeCellMaterial metal;
  metal.conductor = 5;
  struct Case {
    const char* name;
    int32_t rowCells;
    std::function<std::vector<VolumeCellMaterial>()> cells;
    size_t records;
    // A run ends with its row even if the next row starts with the same record: 12 equal cells in
    // rows of 4 make 3 runs of one record.
    size_t runs;
  };
  const Case cases[] = {
      {"air", 4, [] { return std::vector<VolumeCellMaterial>(12); }, 1, 3},
      {"records alike but for their bits",
       4,
       [&] {
         // The first row of four splits into runs of 1, 2 and 1 cells and the second into 1, 1 and
         // 2, six in all; the two records that return are not stored again, which leaves four.
         return std::vector<VolumeCellMaterial>{{}, negativeZero, negativeZero, {},
                                                wall, dispersive, wall, wall};
       },
       4, 6},
      {"every cell its own record",
       3,
       [&] {
         std::vector<VolumeCellMaterial> cells(9);
         for (size_t i = 0; i < cells.size(); ++i) cells[i].epsilon[0] = 1.0f + float(i);
         cells[4] = metal;
         return cells;
       },
       9, 9},
      {"a record that ends one row starts the next", 2,
       [&] { return std::vector<VolumeCellMaterial>{{}, wall, wall, wall}; }, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<VolumeCellMaterial> cells = c.cells();
    const VolumeCellRuns runs = packVolumeCellRuns(cells, c.rowCells);
    EXPECT_EQ(runs.records.size(), c.records);
    EXPECT_EQ(runs.begins.size(), c.runs);
    EXPECT_EQ(runs.cellCount(), cells.size());
    EXPECT_TRUE(sameBits(unpackVolumeCellRuns(runs), cells));
  }
  EXPECT_THROW(packVolumeCellRuns(std::vector<VolumeCellMaterial>(7), 2), std::invalid_argument);
}

// A packed scene gives its grid whole again; one whose grid holds its list (or was given a new
// grid since) gives that list; runs of another grid are refused and leave the scene as it was.
TEST(VolumeSceneCells, APackedSceneGivesItsGridWhole) {
  VolumeScene scene;
  scene.grid = makeVolumeGrid({6, 5, 4}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 0);
  // A step of 7 against rows of 6 shifts the marked cell from row to row, so the runs break at
  // different places.
  for (size_t i = 0; i < scene.grid.cells.size(); i += 7) scene.grid.cells[i].epsilon = {2.0f, 3.0f, 4.0f};
  const std::vector<VolumeCellMaterial> built = scene.grid.cells;
  // The 120 cells divide evenly by 4, so it is the keeping that throws, not the packing: this
  // grid's rows have 6 cells.
  EXPECT_THROW((void)keepVolumeSceneCellRuns(scene, packVolumeCellRuns(built, 4)),
               std::invalid_argument);
  EXPECT_TRUE(sameBits(scene.grid.cells, built));
  // Hands back the full list and leaves the grid's own list empty, with the runs now in
  // scene.cellRuns.
  EXPECT_TRUE(sameBits(packVolumeSceneCells(scene), built));
  EXPECT_TRUE(scene.grid.cells.empty());
  EXPECT_LT(volumeCellRunsBytes(scene.cellRuns), built.size() * sizeof(VolumeCellMaterial));
  const VolumeGrid whole = volumeSceneGrid(scene);
  EXPECT_TRUE(sameBits(whole.cells, built));
  EXPECT_EQ(whole.size, scene.grid.size);
  EXPECT_NO_THROW(validateVolumeGrid(whole));
  // The runs of the 120-cell grid are not cleared here; the new grid's own 64 records take
  // precedence over them.
  scene.grid = makeVolumeGrid({4, 4, 4}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 0);
  EXPECT_TRUE(sameBits(volumeSceneGrid(scene).cells, scene.grid.cells));
}

}  // namespace
}  // namespace pelk
