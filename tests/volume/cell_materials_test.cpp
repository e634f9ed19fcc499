/*
 * Checks when two cells count as the same material and how a cell's own relaxation terms are
 * looked up. The comparison cases start from a fresh grid whose cells 0 and 1 are equal, apply a
 * change and compare in both directions, since the answer must not depend on the order. Besides
 * the per-cell records, the comparison covers the optional tensor list and the sparse list of own
 * terms.
 */
#include <gtest/gtest.h>

#include <functional>

#include "volume/volume_grid.hpp"

namespace pelk {
namespace {

// A small grid with one relaxation time, CPML, and cells 0 and 1 both plain glass-like records.
VolumeGrid pairGrid() {
  VolumeGrid g = makeVolumeGrid({4, 4, 4}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 0);
  // One active time makes debye[0] the only slot that counts, so a change to debye[3] must go
  // unnoticed.
  g.poles = 1;
  g.tau[0] = 0.05f;
  for (size_t i : {0u, 1u}) {
    g.cells[i].epsilon = {6.3f, 6.3f, 6.3f};
    g.cells[i].sigma = {0.012f, 0.012f, 0.012f};
    g.cells[i].debye[0] = {0.5f, 0.5f, 0.5f};
  }
  return g;
}

TEST(SameCellMaterial, ComparesEveryConstitutiveTermWithinOnePartInAMillion) {
  struct Case {
    const char* name;
    std::function<void(VolumeGrid&)> change;  // applied to cell 1
    bool same;
  };
  // A step of 5e-7 at 0.012 is about 4e-5 of the value but under 1e-6 of 1, so it passes. For 6.3
  // the allowance grows to about 6.3e-6, which a relative change of 1e-5, or 6.3e-5, exceeds.
  const Case cases[] = {
      {"identical", [](VolumeGrid&) {}, true},
      {"permittivity off by 5e-7 relative",
       [](VolumeGrid& g) { g.cells[1].epsilon[2] *= 1.0000005f; }, true},
      {"permittivity off by 1e-5 relative",
       [](VolumeGrid& g) { g.cells[1].epsilon[2] *= 1.00001f; }, false},
      {"conductivity differs", [](VolumeGrid& g) { g.cells[1].sigma[0] = 0.013f; }, false},
      {"small conductivity differences count against 1",
       [](VolumeGrid& g) { g.cells[1].sigma[0] = 0.0120005f; }, true},
      {"susceptibility differs", [](VolumeGrid& g) { g.cells[1].debye[0][1] = 0.6f; }, false},
      {"an inactive slot is ignored", [](VolumeGrid& g) { g.cells[1].debye[3][1] = 0.6f; }, true},
      {"conductor mask differs", [](VolumeGrid& g) { g.cells[1].conductor = 4; }, false},
      {"tensor list off-diagonal differs",
       [](VolumeGrid& g) {
         g.tensors.assign(g.cells.size(), CellTensor{});
         g.tensors[0] = g.tensors[1] = {6.3, 6.3, 6.3, 0.0, 0.0, 0.0};
         g.tensors[1].xy = 0.1;
       },
       false},
      {"tensor list equal, records aside",
       [](VolumeGrid& g) {
         g.tensors.assign(g.cells.size(), CellTensor{});
         g.tensors[0] = g.tensors[1] = {6.3, 6.3, 6.3, 0.0, 0.0, 0.0};
       },
       true},
      {"own relaxation term only on one cell",
       [](VolumeGrid& g) {
         g.local = {{1, {{CellTensor{}, 0.2}}}};
       },
       false},
      {"own relaxation terms with other times",
       [](VolumeGrid& g) {
         g.local = {{0, {{CellTensor{}, 0.2}}}, {1, {{CellTensor{}, 0.3}}}};
       },
       false},
      {"equal own relaxation terms",
       [](VolumeGrid& g) {
         g.local = {{0, {{CellTensor{}, 0.2}}}, {1, {{CellTensor{}, 0.2}}}};
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeGrid g = pairGrid();
    c.change(g);
    EXPECT_EQ(g.sameCellMaterial(0, 1), c.same);
    EXPECT_EQ(g.sameCellMaterial(1, 0), c.same);
  }
  EXPECT_FALSE(pairGrid().sameCellMaterial(0, 2));  // glass against vacuum
  // 4 x 4 x 4 cells have indices 0 to 63, so 64 is the first out of range.
  EXPECT_THROW(pairGrid().sameCellMaterial(0, 64), std::out_of_range);
}

TEST(SameCellMaterial, LocalPolesOfFindsACellsOwnTerms) {
  VolumeGrid g = pairGrid();
  g.local = {{3, {{CellTensor{}, 0.2}}}, {9, {{CellTensor{}, 0.4}, {CellTensor{}, 0.5}}}};
  EXPECT_EQ(g.localPolesOf(9).size(), 2u);
  EXPECT_EQ(g.localPolesOf(3)[0].tauNs, 0.2);
  // Index 4 falls between the stored cells and 100 after the last; both give an empty result, not
  // a neighbour's terms.
  EXPECT_TRUE(g.localPolesOf(4).empty());
  EXPECT_TRUE(g.localPolesOf(100).empty());
}

}  // namespace
}  // namespace pelk
