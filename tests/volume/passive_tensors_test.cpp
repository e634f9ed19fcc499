/*
 * Checks how full cell tensors for permittivity, conductivity and susceptibility enter a grid and
 * act on edge fields. setPermittivityTensors comes first and derives the scalar edge coefficients;
 * setPassiveTensors then adds losses and refuses a grid without those tensors. Both setters must
 * leave the grid unchanged when they refuse. applyPassiveTensors applies a loss list to a field,
 * and effectiveUpdateTensors merges the installed terms into one tensor per cell for the implicit
 * time step. Expected values come from scalar media or from an operator built separately on the
 * same free edges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "message_of.hpp"
#include "platform/worker_pool.hpp"
#include "volume/illumination.hpp"
#include "volume/passive_tensors.hpp"
#include "volume/tensor_helpers.hpp"
#include "volume/volume_constants.hpp"
#include "volume/volume_grid.hpp"
#include "volume_fixtures.hpp"

namespace pelk {
namespace {

VolumeGrid vacuum(int32_t n, int32_t pmlCells = 0) {
  return makeVolumeGrid({n, n, n}, {0.01f, 0.01f, 0.01f}, 1.0f, false, pmlCells);
}

size_t cellIndex(const VolumeGrid& g, int32_t x, int32_t y, int32_t z) {
  return size_t(x) + size_t(g.size[0]) * (size_t(y) + size_t(g.size[1]) * size_t(z));
}

// The free edges every operator on the grid shares.
TensorOperator3D gridEdges(const VolumeGrid& g) {
  // Callers use only freeEdges of the result. It follows from size, periodicity and conductors, so
  // identity tensors serve as filler.
  return makeTensorOperator3D(g.size, std::vector<CellTensor>(g.cells.size()), periodicFlags(g),
                              conductorMasks(g));
}

// Random positive semidefinite tensors, a few of them singular.
std::vector<CellTensor> randomPassive(size_t count, std::mt19937& rng, double scale) {
  std::uniform_real_distribution<double> u(-1.0, 1.0), value(0.0, scale);
  std::vector<CellTensor> list(count);
  // Every seventh tensor gets a zero principal value, the boundary case of semidefinite. The
  // offset in the axis guards against a zero vector, which would have no direction.
  for (size_t i = 0; i < count; ++i)
    list[i] = rotatePrincipalTensor({value(rng), i % 7 == 0 ? 0.0 : value(rng), value(rng)},
                                    {u(rng), u(rng), u(rng) + 1e-3}, 180.0 * u(rng));
  return list;
}

TEST(SetPermittivityTensors, DerivesTheEdgesAndTurnsAPlainAbsorberIntoCpml) {
  // A scalar tensor behaves as the scalar on every free edge; closed faces keep vacuum.
  VolumeGrid g = vacuum(8, 1);
  const VolumeGrid scalar = makeVolumeGrid(g.size, g.spacing, 2.5f, false, 1);
  g.setPermittivityTensors(std::vector<CellTensor>(g.cells.size(), isotropicTensor(2.5)));
  EXPECT_TRUE(g.cpml);
  const TensorOperator3D edges = gridEdges(g);
  for (size_t i = 0; i < g.cells.size(); ++i)
    for (int a = 0; a < 3; ++a)
      ASSERT_EQ(g.cells[i].epsilon[a], edges.freeEdges[i][a] ? scalar.cells[i].epsilon[a] : 1.0f);
  EXPECT_EQ(messageOf([&] { validateVolumeGrid(g); }), "");

  // Anisotropic tensors over conductor edges, in a grid periodic along y.
  VolumeGrid p = vacuum(6);
  p.periodicAxes = 2;
  p.cells[cellIndex(p, 2, 3, 1)].conductor = 5;
  std::mt19937 rng(3);
  std::vector<CellTensor> list = randomPassive(p.cells.size(), rng, 3.0);
  for (CellTensor& t : list) {
    // Adding 1 to the diagonal raises the eigenvalues of a semidefinite tensor to at least 1,
    // which the setter requires.
    t.xx += 1.0;
    t.yy += 1.0;
    t.zz += 1.0;
  }
  p.setPermittivityTensors(list);
  const TensorOperator3D op = makeTensorOperator3D(p.size, std::vector<CellTensor>(list),
                                                   periodicFlags(p), conductorMasks(p));
  EXPECT_EQ(p.tensors, list);
  // An edge's stored scalar is the operator's diagonal entry rounded to single precision, so the
  // comparison can be exact.
  for (size_t i = 0; i < p.cells.size(); ++i)
    for (int a = 0; a < 3; ++a) ASSERT_EQ(p.cells[i].epsilon[a], float(op.edgeDiagonal[i][a]));
  EXPECT_FALSE(p.cpml);  // no absorber to turn
}

TEST(SetPermittivityTensors, TakesEigenvaluesARoundingBelowOneAsOne) {
  // Rotated tensors of vacuum come out a rounding below 1; their edges must still be valid cells.
  VolumeGrid g = vacuum(4);
  // A value 5e-7 below 1 passes as rounding and the edges come out as exactly 1; the refusal test
  // below shows that 1e-5 below 1 does not pass.
  g.setPermittivityTensors(std::vector<CellTensor>(64, isotropicTensor(0.9999995)));
  for (const VolumeCellMaterial& cell : g.cells)
    EXPECT_EQ(cell.epsilon, (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(messageOf([&] { validateVolumeGrid(g); }), "");
  std::vector<CellTensor> one(64);
  one[21].zz = 0.9999995;
  g.setPermittivityTensors(one);
  EXPECT_EQ(messageOf([&] { validateVolumeGrid(g); }), "");
}

TEST(SetPermittivityTensors, RefusesAndLeavesTheGridAsItWas) {
  // A closed wave makes any non-vacuum tensor outside its box a refusal of the final check.
  auto litGrid = [] {
    // The wave is installed while the grid is still vacuum, so the grid is valid until the tensors
    // arrive, and this case gets past the checks on the tensors themselves.
    VolumeGrid g = makeVolumeGrid({17, 17, 17}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 1);
    g.illumination = makeClosedIllumination(g, {1, 0, 0}, {0.0, 1.0, 0.0}, 1.5);
    g.illuminationEnabled = true;
    return g;
  };
  struct Case {
    const char* name;
    std::function<VolumeGrid()> grid;
    std::function<std::vector<CellTensor>(const VolumeGrid&)> tensors;
    // The word before the colon tells which kind of exception was thrown.
    std::string refusal;
  };
  auto identity = [](const VolumeGrid& g) { return std::vector<CellTensor>(g.cells.size()); };
  const Case cases[] = {
      {"an invalid grid", [] {
         VolumeGrid g = vacuum(4);
         g.dt = 0.0f;
         return g;
       },
       identity, "runtime: Invalid volume material count or CFL timestep"},
      {"a tensor short", [] { return vacuum(4); },
       [](const VolumeGrid& g) { return std::vector<CellTensor>(g.cells.size() - 1); },
       "invalid: 3D tensor material count mismatch"},
      {"an indefinite tensor", [] { return vacuum(4); },
       [](const VolumeGrid& g) {
         std::vector<CellTensor> t(g.cells.size());
         // An xy term of 2 against diagonal entries of 1 gives the eigenvalues 3 and -1, so the
         // tensor is indefinite although its diagonal is positive.
         t[5] = {1.0, 1.0, 1.0, 2.0, 0.0, 0.0};
         return t;
       },
       "invalid: 3D permittivity must be positive definite"},
      {"an eigenvalue 0.99999", [] { return vacuum(4); },
       [](const VolumeGrid& g) {
         std::vector<CellTensor> t(g.cells.size());
         t[9].yy = 0.99999;
         return t;
       },
       "runtime: 3D tensor eigenvalues must be at least one"},
      {"a dielectric outside the lit box", litGrid,
       [](const VolumeGrid& g) {
         std::vector<CellTensor> t(g.cells.size());
         t[cellIndex(g, 2, 8, 8)] = isotropicTensor(2.0);
         return t;
       },
       "runtime: Scatterer reaches the illumination surface; enlarge the closed box"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeGrid g = c.grid();
    // Cells and tensors would differ from this copy if they were written before the last check,
    // and cpml would differ if the absorber had been switched too early.
    const VolumeGrid before = g;
    EXPECT_EQ(refusalOf([&] { g.setPermittivityTensors(c.tensors(g)); }), c.refusal);
    EXPECT_EQ(g.cells, before.cells);
    EXPECT_EQ(g.tensors, before.tensors);
    EXPECT_EQ(g.cpml, before.cpml);
  }
}

// A one-relaxation-time grid with tensors of permittivity 2.
VolumeGrid dispersive(int32_t n = 6) {
  VolumeGrid g = vacuum(n);
  // The pole has to be active before a susceptibility list for it is accepted, and the
  // permittivity tensors have to be there before any loss tensors.
  g.poles = 1;
  g.tau[0] = 0.05f;
  g.setPermittivityTensors(std::vector<CellTensor>(g.cells.size(), isotropicTensor(2.0)));
  return g;
}

TEST(SetPassiveTensors, ScalarTensorsGiveTheScalarOnEveryFreeEdge) {
  VolumeGrid g = dispersive();
  const size_t n = g.cells.size();
  std::array<std::vector<CellTensor>, kMaxVolumePoles> chi;
  chi[0].assign(n, isotropicTensor(1.5));
  g.setPassiveTensors(std::vector<CellTensor>(n, isotropicTensor(0.02)), chi);
  const TensorOperator3D edges = gridEdges(g);
  for (size_t i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a) {
      // Edges that are not free carry no loss, hence the zeros here, whereas their permittivity
      // stays at 1.
      const bool free = edges.freeEdges[i][a];
      ASSERT_NEAR(g.cells[i].sigma[a], free ? 0.02f : 0.0f, 1e-9);
      ASSERT_NEAR(g.cells[i].debye[0][a], free ? 1.5f : 0.0f, 1e-7);
    }
  EXPECT_EQ(g.conductivity.size(), n);
  EXPECT_EQ(g.debye[0].size(), n);
  EXPECT_TRUE(g.debye[1].empty());
  EXPECT_EQ(messageOf([&] { validateVolumeGrid(g); }), "");
}

TEST(SetPassiveTensors, RefusesAndLeavesTheGridAsItWas) {
  struct Case {
    const char* name;
    std::function<VolumeGrid()> grid;
    // Fills the conductivity list and the susceptibility lists, one per pole, from the cell count;
    // a list left empty means that the grid gets no such tensors.
    std::function<void(std::vector<CellTensor>&, std::array<std::vector<CellTensor>, 8>&, size_t)>
        lists;
    std::string refusal;
  };
  const Case cases[] = {
      {"no permittivity tensors", [] { return vacuum(6); },
       [](auto& s, auto&, size_t n) { s.assign(n, isotropicTensor(0.1)); },
       "runtime: Set cell permittivity before full loss tensors"},
      {"a susceptibility of relaxation time 3 in a grid of 2",
       [] {
         VolumeGrid g = dispersive();
         // Poles 0 and 1 are active now, so the list for pole 1 is allowed and the one for pole 3
         // causes the refusal.
         g.poles = 2;
         g.tau[1] = 0.2f;
         return g;
       },
       [](auto&, auto& chi, size_t n) {
         chi[1].assign(n, isotropicTensor(0.5));
         chi[3].assign(n, isotropicTensor(0.5));
       },
       "runtime: Inactive full-tensor Debye pole"},
      {"a conductivity tensor short", [] { return dispersive(); },
       [](auto& s, auto&, size_t n) { s.assign(n - 1, kZeroCellTensor); },
       "runtime: Passive tensor cell count mismatch"},
      {"a conductivity eigenvalue -1e-11", [] { return dispersive(); },
       [](auto& s, auto&, size_t n) {
         s.assign(n, kZeroCellTensor);
         s[40].zz = -1e-11;
       },
       "runtime: Conductivity and susceptibility tensors must be positive semidefinite"},
      {"a conductivity past single precision", [] { return dispersive(); },
       [](auto& s, auto&, size_t n) {
         s.assign(n, kZeroCellTensor);
         // 1e40 is finite in double precision but exceeds the largest float, about 3.4e38, so the
         // cell's edge coefficient can't represent it.
         s[100] = isotropicTensor(1e40);
       },
       "runtime: Passive edge coefficients are inconsistent with cell tensors"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeGrid g = c.grid();
    const VolumeGrid before = g;
    std::vector<CellTensor> sigma;
    std::array<std::vector<CellTensor>, 8> chi;
    c.lists(sigma, chi, g.cells.size());
    EXPECT_EQ(refusalOf([&] { g.setPassiveTensors(sigma, chi); }), c.refusal);
    EXPECT_EQ(g.cells, before.cells);
    EXPECT_EQ(g.conductivity, before.conductivity);
    EXPECT_EQ(g.debye, before.debye);
  }
  // Within rounding of semidefinite is semidefinite.
  VolumeGrid g = dispersive();
  std::vector<CellTensor> sigma(g.cells.size(), kZeroCellTensor);
  // A hundredth of the eigenvalue -1e-11 refused above, and within the tolerance.
  sigma[40].zz = -1e-13;
  EXPECT_EQ(messageOf([&] { g.setPassiveTensors(sigma, {}); }), "");
}

TEST(ApplyPassiveTensors, IsTheOperatorOfOnePlusTLessTheField) {
  VolumeGrid g = vacuum(7);
  // Mask 4 makes z periodic, and the second conductor sits in the last z layer, so blocked edges
  // occur both inside the grid and next to the wrapped face.
  g.periodicAxes = 4;
  g.cells[cellIndex(g, 3, 3, 3)].conductor = 3;
  g.cells[cellIndex(g, 1, 5, 6)].conductor = 4;
  g.setPermittivityTensors(std::vector<CellTensor>(g.cells.size(), isotropicTensor(3.0)));
  const size_t n = g.cells.size();
  std::mt19937 rng(11);
  const EdgeField3D field = randomEdgeField(n, rng);
  const TensorOperator3D edges = gridEdges(g);

  // A scalar list multiplies every free edge by the scalar.
  const EdgeField3D scaled =
      applyPassiveTensors(g, std::vector<CellTensor>(n, isotropicTensor(0.75)), field);
  for (size_t i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a)
      ASSERT_NEAR(scaled[i][a], edges.freeEdges[i][a] ? 0.75 * field[i][a] : 0.0, 1e-15);

  // An anisotropic list: (I + T) e - e, with the field's own edges cancelled.
  const std::vector<CellTensor> passive = randomPassive(n, rng, 2.0);
  const EdgeField3D applied = applyPassiveTensors(g, passive, field);
  // Adding the identity makes even a singular T positive definite, and subtracting the field
  // afterwards leaves the part that T contributes. Edges that are not free must give zero, so the
  // difference is taken on free edges only.
  const EdgeField3D whole = passiveTensorOperator(g, passive).apply(field);
  for (size_t i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a) {
      const double expected = edges.freeEdges[i][a] ? whole[i][a] - field[i][a] : 0.0;
      ASSERT_NEAR(applied[i][a], expected, 1e-13);
    }
  // A stepper's form on the permittivity operator gives the same bits, also over the pool.
  const TensorOperator3D permittivity = makeTensorOperator3D(
      g.size, std::vector<CellTensor>(g.tensors), periodicFlags(g), conductorMasks(g));
  EdgeField3D out;
  // The permittivity operator serves here for its edges, not for its values. Exact equality also
  // demands that spreading the work over the pool changes no rounding.
  applyPassiveTensorsInto(permittivity, passive, field, out, &sharedWorkerPool());
  EXPECT_EQ(out, applied);

  std::vector<CellTensor> indefinite = passive;
  // A yz term of 1.1 against yy = zz = 1 gives an eigenvalue of -0.1.
  indefinite[17] = {1.0, 1.0, 1.0, 0.0, 0.0, 1.1};
  EXPECT_EQ(refusalOf([&] { applyPassiveTensors(g, indefinite, field); }),
            "runtime: Conductivity and susceptibility tensors must be positive semidefinite");
  EXPECT_EQ(refusalOf([&] {
              applyPassiveTensors(g, std::vector<CellTensor>(n + 1, kZeroCellTensor), field);
            }),
            "runtime: Passive tensor cell count mismatch");
  EXPECT_EQ(refusalOf([&] { applyPassiveTensors(g, passive, EdgeField3D(n - 1)); }),
            "invalid: 3D tensor vector count mismatch");
}

TEST(EffectiveUpdateTensors, AreTheCrankNicolsonCoefficientOfEachCell) {
  VolumeGrid g = dispersive();
  g.dt = 0.002f;
  const size_t n = g.cells.size();
  std::array<std::vector<CellTensor>, kMaxVolumePoles> chi;
  chi[0].assign(n, isotropicTensor(1.5));
  g.setPassiveTensors(std::vector<CellTensor>(n, isotropicTensor(0.5)), chi);
  LocalRelaxationCell local;
  local.index = 40;
  local.poles = {{{0.4, 0.2, 0.3, 0.1, 0.0, 0.05}, 0.1}};
  g.setLocalRelaxation({local});

  // Scalar media: the denominator of the scalar Debye update, eps + sigma dt / 2 eps0 plus
  // dt / (2 tau + dt) of each susceptibility; the relaxation time 0.05 ns gives 0.002 / 0.102.
  const double dt = g.dt, poleFactor = dt / (2.0 * double(g.tau[0]) + dt);
  EXPECT_NEAR(poleFactor, 0.002 / 0.102, 1e-9);
  // The pole factor 0.002 / 0.102 is about 0.0196, so the susceptibility of 1.5 adds about 0.0294
  // to the permittivity of 2; the conductivity term comes on top.
  const double scalar = 2.0 + 0.5 * dt * kHalfInverseEpsilon0PerNs + 1.5 * poleFactor;
  const std::vector<CellTensor> update = effectiveUpdateTensors(g);
  ASSERT_EQ(update.size(), n);
  for (size_t i = 0; i < n; ++i) {
    if (i == 40) continue;
    ASSERT_TRUE(isIsotropic(update[i]));
    ASSERT_NEAR(update[i].xx, scalar, 1e-14);
  }
  // The local term adds its own instantaneous part, full tensor, at its cell only.
  const double localFactor = dt / (2.0 * 0.1 + dt);
  const CellTensor expected{scalar + 0.4 * localFactor, scalar + 0.2 * localFactor,
                            scalar + 0.3 * localFactor, 0.1 * localFactor, 0.0,
                            0.05 * localFactor};
  for (auto m : kTensorComponents) EXPECT_NEAR(update[40].*m, expected.*m, 1e-14);

  VolumeGrid broken = g;
  broken.conductivity.pop_back();
  EXPECT_EQ(refusalOf([&] { effectiveUpdateTensors(broken); }),
            "invalid: Invalid constitutive tensor count");
  // A grid without permittivity tensors has nothing to merge, and gives an empty list instead of a
  // refusal.
  EXPECT_TRUE(effectiveUpdateTensors(vacuum(4)).empty());
}

}  // namespace
}  // namespace pelk
