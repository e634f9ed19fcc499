#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "message_of.hpp"
#include "volume/tensor_helpers.hpp"
#include "volume/volume_grid.hpp"
#include "volume/volume_wavelength.hpp"

namespace pelk {
namespace {

constexpr float kSpacingM = 0.01f;
// At 1 GHz: the conductivity whose loss term sigma / (eps0 omega) is 1, and the relaxation time
// at which omega tau is 1.
const float kUnitLossSigma = float(2.0 * std::numbers::pi / 112.940906737);
const float kUnitTauNs = float(1.0 / (2.0 * std::numbers::pi));

VolumeGrid uniform(float epsilon) {
  return makeVolumeGrid({6, 6, 6}, {kSpacingM, kSpacingM, kSpacingM}, epsilon, false, 0);
}

VolumeGrid lossy(std::array<float, 3> epsilon) {
  VolumeGrid g = uniform(1.0f);
  for (VolumeCellMaterial& c : g.cells) {
    c.epsilon = epsilon;
    c.sigma = {kUnitLossSigma, kUnitLossSigma, kUnitLossSigma};
  }
  return g;
}

// One relaxation time of omega tau = 1 at 1 GHz, with susceptibility 2 in cell `cell` (every
// cell when negative).
VolumeGrid relaxing(VolumeGrid g, int cell) {
  g.poles = 1;
  g.tau[0] = kUnitTauNs;
  for (size_t i = 0; i < g.cells.size(); ++i)
    if (cell < 0 || i == size_t(cell)) g.cells[i].debye[0] = {2.0f, 2.0f, 2.0f};
  return g;
}

// Principal values 2, 3 and 4 turned off the axes in every cell.
VolumeGrid turnedCrystal() {
  VolumeGrid g = uniform(1.0f);
  g.setPermittivityTensors(std::vector<CellTensor>(
      g.cells.size(), rotatePrincipalTensor({2.0, 3.0, 4.0}, {1.0, 1.0, 0.5}, 40.0)));
  return g;
}

TEST(VolumeWavelength, ShortestWavelengthFollowsTheLargestIndexTimesCarrier) {
  struct Case {
    const char* name;
    std::function<VolumeGrid()> grid;
    std::vector<double> carriers;  // GHz
    double maxIndexFrequency;      // GHz
    bool perCell;
  };
  const Case cases[] = {
      {"vacuum: the highest carrier", [] { return uniform(1.0f); }, {2.4, 5.0}, 5.0, true},
      {"glass of permittivity 4", [] { return uniform(4.0f); }, {1.0}, 2.0, true},
      {"one cell of permittivity 9", [] {
         VolumeGrid g = uniform(1.0f);
         g.cells[100].epsilon = {9.0f, 9.0f, 9.0f};
         return g;
       }, {1.0}, 3.0, true},
      // Complex permittivity 1 - i: n = sqrt((|eps| + Re eps) / 2).
      {"conductor with unit loss", [] { return lossy({1, 1, 1}); }, {1.0}, 1.09868411, true},
      // 2 + 2 / (1 + i) = 3 - i.
      {"relaxation at omega tau 1", [] { return relaxing(uniform(2.0f), -1); }, {1.0},
       1.75531730, true},
      // Anisotropic: n = sqrt(R + I^2 / smallest permittivity) = sqrt(2 + 1).
      {"anisotropic lossy record", [] { return lossy({1, 1, 2}); }, {1.0}, std::sqrt(3.0), true},
      {"turned crystal", turnedCrystal, {1.0}, 2.0, true},
      // Identity tensors and one cell whose own relaxation term gives 2 - i.
      {"a cell's own relaxation term", [] {
         VolumeGrid g = uniform(1.0f);
         g.setPermittivityTensors(std::vector<CellTensor>(g.cells.size()));
         g.setLocalRelaxation({{50, {{isotropicTensor(2.0), kUnitTauNs}}}});
         return g;
       }, {1.0}, std::sqrt(3.0), true},
      // Scalar losses in a tensor grid without their tensor lists: the global bound,
      // sqrt(4 + 1 / 2) from the largest eigenvalue 4 and the smallest 2.
      {"crystal with untracked loss", [] {
         VolumeGrid g = turnedCrystal();
         for (VolumeCellMaterial& c : g.cells)
           c.sigma = {kUnitLossSigma, kUnitLossSigma, kUnitLossSigma};
         return g;
       }, {1.0}, std::sqrt(4.5), false},
      // Glass (4) beside a relaxing cell (2 - i): the largest real and imaginary parts, 4 - i.
      {"glass beside a relaxing cell", [] {
         VolumeGrid g = relaxing(uniform(1.0f), 1);
         g.cells[0].epsilon = {4.0f, 4.0f, 4.0f};
         return g;
       }, {1.0}, 2.01532946, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VolumeWavelengthAssessment a = assessVolumeWavelength(c.grid(), c.carriers);
    EXPECT_NEAR(a.maxIndexFrequency, c.maxIndexFrequency, 1e-6 * c.maxIndexFrequency);
    EXPECT_NEAR(a.cellsPerWavelength, 0.299792458 / (kSpacingM * c.maxIndexFrequency),
                1e-6 * a.cellsPerWavelength);
    EXPECT_EQ(a.perCell, c.perCell);
  }
}

TEST(VolumeWavelength, GlobalBoundCombinesTheLargestMaterialsAsIfInOneCell) {
  VolumeGrid g = relaxing(uniform(1.0f), 1);
  g.cells[0].epsilon = {4.0f, 4.0f, 4.0f};
  // 4 + 2 / (1 + i) = 5 - i, above the per-cell 4 - i.
  const VolumeWavelengthAssessment bound = volumeWavelengthBound(g, {1.0});
  EXPECT_NEAR(bound.maxIndexFrequency, 2.24711143, 1e-7);
  EXPECT_FALSE(bound.perCell);
  EXPECT_GT(bound.maxIndexFrequency, assessVolumeWavelength(g, {1.0}).maxIndexFrequency);
  // A vacuum grid has the same bound as its own index.
  EXPECT_DOUBLE_EQ(volumeWavelengthBound(uniform(1.0f), {2.4}).maxIndexFrequency, 2.4);
}

TEST(VolumeWavelength, RefusalsSayWhatLeftTheNumericRange) {
  VolumeGrid farRelaxation = uniform(1.0f);
  farRelaxation.setPermittivityTensors(std::vector<CellTensor>(farRelaxation.cells.size()));
  farRelaxation.setLocalRelaxation({{7, {{isotropicTensor(1.0), 1e300}}}});
  VolumeGrid slowPole = relaxing(uniform(1.0f), -1);
  slowPole.tau[0] = 3e38f;
  VolumeGrid metal = uniform(1.0f);
  metal.cells[0].sigma = {1e38f, 1e38f, 1e38f};
  struct Case {
    const char* name;
    VolumeGrid grid;
    std::vector<double> carriers;
    bool bound;
    std::string refusal;
  };
  const Case cases[] = {
      {"a default grid", VolumeGrid{}, {1.0}, false,
       "runtime: Invalid volume dimensions or spacing"},
      {"no carrier", uniform(1.0f), {}, false, "invalid: No carrier for wavelength assessment"},
      {"a carrier of 0", uniform(1.0f), {2.4, 0.0}, false,
       "invalid: Invalid wavelength-assessment carrier"},
      {"a NaN carrier", uniform(1.0f), {std::nan("")}, true,
       "invalid: Invalid wavelength-assessment carrier"},
      {"a carrier beyond double phase", uniform(1.0f), {1e308}, false,
       "invalid: Carrier phase exceeds numeric range"},
      {"a slow pole at a fast carrier", slowPole, {1e300}, false,
       "invalid: Material frequency exceeds numeric range"},
      {"a far local term", farRelaxation, {1e10}, false,
       "invalid: Material frequency exceeds numeric range"},
      {"a far local term, bounded", farRelaxation, {1e10}, true,
       "invalid: Local material frequency exceeds numeric range"},
      {"metal at a near-zero carrier", metal, {1e-300}, false,
       "invalid: Material index exceeds numeric range"},
      {"index times carrier beyond double", uniform(10000.0f), {1.5e307}, false,
       "invalid: Wavelength assessment exceeds numeric range"},
      {"a subnormal carrier", uniform(1.0f), {1e-320}, true,
       "invalid: Wavelength sampling exceeds numeric range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusalOf([&] {
                if (c.bound)
                  volumeWavelengthBound(c.grid, c.carriers);
                else
                  assessVolumeWavelength(c.grid, c.carriers);
              }),
              c.refusal);
  }
}

}  // namespace
}  // namespace pelk
