/*
 * Checks the relaxation terms that single cells carry as full tensors, with a separate
 * polarization for each pole at each of the cell's eight corners. localRelaxationEdges names the
 * three edges whose field a corner sees; advanceLocalRelaxation moves the polarization under that
 * field, and addLocalRelaxationCurrent brings it back to the edges. The functions must agree on
 * the free edges and on the order of the state records. setLocalRelaxation has to come first,
 * since the size of the state follows from the installed list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "message_of.hpp"
#include "volume/local_relaxation.hpp"
#include "volume/passive_tensors.hpp"
#include "volume/tensor_helpers.hpp"
#include "volume/volume_grid.hpp"
#include "volume_fixtures.hpp"

namespace pelk {
namespace {

uint64_t at(const VolumeGrid& g, int32_t x, int32_t y, int32_t z) {
  return uint64_t(x) + uint64_t(g.size[0]) * (uint64_t(y) + uint64_t(g.size[1]) * uint64_t(z));
}

// A default tensor is the identity, so the medium stays vacuum; the tensors are needed because
// setLocalRelaxation refuses a grid without them.
VolumeGrid withTensors(VolumeGrid g) {
  g.setPermittivityTensors(std::vector<CellTensor>(g.cells.size()));
  return g;
}

LocalRelaxationCell localCell(uint64_t index, std::vector<LocalRelaxationPole> poles) {
  LocalRelaxationCell c;
  c.index = index;
  c.poles = std::move(poles);
  return c;
}

// Corner bits 0, 1 and 2 stand for +x, +y and +z, and an edge moves only along the axes other than
// its own: corner 7 of cell (2, 3, 1) takes its x edge from (2, 4, 2). The cell count marks an
// absent edge, because it can't be a valid index.
TEST(LocalRelaxationEdges, DesignateTheCellsEdgesShiftedAlongTheCornersOtherAxes) {
  VolumeGrid g = makeVolumeGrid({6, 5, 4}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 0);
  VolumeGrid wrapped = g;
  wrapped.periodicAxes = 1;
  const uint64_t none = g.cells.size();
  const EdgeFlags3D all(none, {true, true, true});
  EdgeFlags3D noZ = all;
  noZ[at(g, 3, 4, 1)][2] = false;
  struct Case {
    const char* name;
    const VolumeGrid* grid;
    const EdgeFlags3D* active;
    std::array<int32_t, 3> cell;
    uint32_t corner;
    std::array<uint64_t, 3> edges;
  };
  const Case cases[] = {
      {"corner 0: the cell's own edges", &g, &all, {2, 3, 1}, 0,
       {at(g, 2, 3, 1), at(g, 2, 3, 1), at(g, 2, 3, 1)}},
      {"corner +x: y and z edges one cell up x", &g, &all, {2, 3, 1}, 1,
       {at(g, 2, 3, 1), at(g, 3, 3, 1), at(g, 3, 3, 1)}},
      {"corner +x+y+z", &g, &all, {2, 3, 1}, 7,
       {at(g, 2, 4, 2), at(g, 3, 3, 2), at(g, 3, 4, 1)}},
      {"an inactive edge is absent", &g, &noZ, {2, 3, 1}, 3,
       {at(g, 2, 4, 1), at(g, 3, 3, 1), none}},
      {"beyond the high x face", &g, &all, {5, 2, 2}, 1, {at(g, 5, 2, 2), none, none}},
      {"across a periodic x axis", &wrapped, &all, {5, 2, 2}, 1,
       {at(g, 5, 2, 2), at(g, 0, 2, 2), at(g, 0, 2, 2)}},
      {"beyond the high z face", &g, &all, {1, 1, 3}, 4, {none, none, at(g, 1, 1, 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(localRelaxationEdges(*c.grid, at(g, c.cell[0], c.cell[1], c.cell[2]), c.corner,
                                   *c.active),
              c.edges);
  }
  // Corners run from 0 to 7 and cells up to one below the count, so 8 and the count itself are the
  // first values out of range.
  EXPECT_EQ(refusalOf([&] { localRelaxationEdges(g, 0, 8, all); }),
            "invalid: Invalid local relaxation cell or corner");
  EXPECT_EQ(refusalOf([&] { localRelaxationEdges(g, none, 0, all); }),
            "invalid: Invalid local relaxation cell or corner");
}

TEST(SetLocalRelaxation, InstallsAValidListAndKeepsThePreviousOneOtherwise) {
  VolumeGrid g = withTensors(makeVolumeGrid({4, 4, 4}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 0));
  const LocalRelaxationPole pole{{0.5, 0.5, 0.5, 0.0, 0.0, 0.0}, 0.05};
  // 17 poles and 1 pole make 18, and 8 corners make that 144 records. One cell with 18 poles is
  // refused although this list holds as many in total, so the limit applies to a single cell.
  const std::vector<LocalRelaxationCell> full{localCell(3, std::vector(17, pole)),
                                              localCell(40, {pole})};
  g.setLocalRelaxation(full);
  EXPECT_EQ(g.local.size(), 2u);
  EXPECT_EQ(localRelaxationStateRecords(g), 18u * 8u);
  struct Case {
    const char* name;
    std::vector<LocalRelaxationCell> list;
    std::string refusal;
  };
  const Case cases[] = {
      {"18 poles in one cell", {localCell(3, std::vector(18, pole))},
       "invalid: Local relaxation state budget exceeded"},
      {"descending cells", {localCell(9, {pole}), localCell(8, {pole})},
       "invalid: Local relaxation cells must be sorted, unique and nonempty"},
      {"a relaxation time of 0", {localCell(9, {{pole.susceptibility, 0.0}})},
       "invalid: Invalid local relaxation time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusalOf([&] { g.setLocalRelaxation(c.list); }), c.refusal);
    ASSERT_EQ(g.local.size(), 2u);
    EXPECT_EQ(g.local[0].poles.size(), 17u);
  }
  VolumeGrid plain = makeVolumeGrid({4, 4, 4}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 0);
  EXPECT_EQ(refusalOf([&] { plain.setLocalRelaxation(full); }),
            "invalid: Local relaxation requires cell tensors and CPML absorbing boundaries");
  EXPECT_TRUE(plain.local.empty());
}

// A 6 x 5 x 5 grid periodic along x, random anisotropic tensors, a conductor edge, and local
// terms inside, at the wrapped face and beside the conductor.
struct Relaxing {
  VolumeGrid grid;
  TensorOperator3D op;

  Relaxing() {
    grid = makeVolumeGrid({6, 5, 5}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 0);
    // Periodicity and the conductor come before the tensors, since the edge coefficients are
    // derived with both; the tensors come before the local terms, which require them.
    grid.periodicAxes = 1;
    grid.cells[at(grid, 2, 1, 2)].conductor = 2;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0), value(0.0, 2.0);
    // Principal permittivities lie between 1 and 3 and principal susceptibilities are not
    // negative; rotation keeps these values, so the setters accept the tensors.
    std::vector<CellTensor> eps(grid.cells.size());
    for (CellTensor& t : eps)
      t = rotatePrincipalTensor({1 + value(rng), 1 + value(rng), 1 + value(rng)},
                                {u(rng), u(rng), 1.0}, 90 * u(rng));
    grid.setPermittivityTensors(eps);
    std::vector<CellTensor> chi;
    for (int i = 0; i < 4; ++i)
      chi.push_back(rotatePrincipalTensor({value(rng), value(rng), 0.3}, {1, u(rng), u(rng)},
                                          90 * u(rng)));
    // Cell (2, 1, 1) reaches the conductor's cell from its +z corners, and (5, 2, 2) reaches x = 0
    // through the periodic face. With two poles in the second cell there are four in all, hence 32
    // state records.
    grid.setLocalRelaxation({localCell(at(grid, 2, 1, 1), {{chi[0], 0.05}}),
                             localCell(at(grid, 5, 2, 2), {{chi[1], 0.02}, {chi[2], 0.3}}),
                             localCell(at(grid, 3, 3, 3), {{chi[3], 0.1}})});
    op = makeTensorOperator3D(grid.size, std::vector<CellTensor>(grid.tensors),
                              periodicFlags(grid), conductorMasks(grid));
  }
};

TEST(LocalRelaxation, AStaticFieldPolarizesEveryCornerAndStaysStatic) {
  const Relaxing r;
  const VolumeGrid& g = r.grid;
  const size_t n = g.cells.size();
  std::mt19937 rng(8);
  const EdgeField3D field = randomEdgeField(n, rng);
  LocalRelaxationState state(localRelaxationStateRecords(g), {0.0, 0.0, 0.0});
  ASSERT_EQ(state.size(), 4u * 8u);
  // The same field is passed as old and new, so only the polarization moves; the run has to be
  // long enough for the slowest time, 0.3 ns, to settle within 1e-12.
  for (int step = 0; step < 3000; ++step)
    advanceLocalRelaxation(g, state, field, field, r.op.freeEdges);

  // Each corner settles at chi E of the edges it designates; an absent edge (beside the
  // conductor, for one) holds nothing. The records run by cell, corner, then pole.
  size_t record = 0;
  int absent = 0;
  for (const LocalRelaxationCell& cell : g.local)
    for (uint32_t corner = 0; corner < 8; ++corner) {
      const auto edges = localRelaxationEdges(g, cell.index, corner, r.op.freeEdges);
      std::array<double, 3> e{};
      for (int c = 0; c < 3; ++c) {
        // An absent edge also gives no field to the other components, even where the
        // susceptibility couples them.
        e[c] = edges[c] < n ? field[edges[c]][c] : 0.0;
        absent += edges[c] == n;
      }
      for (const LocalRelaxationPole& pole : cell.poles) {
        const CellTensor& chi = pole.susceptibility;
        const std::array<double, 3> expected{chi.xx * e[0] + chi.xy * e[1] + chi.xz * e[2],
                                             chi.xy * e[0] + chi.yy * e[1] + chi.yz * e[2],
                                             chi.xz * e[0] + chi.yz * e[1] + chi.zz * e[2]};
        const auto& p = state[record++];
        for (int c = 0; c < 3; ++c)
          EXPECT_NEAR(p[c], edges[c] < n ? expected[c] : 0.0, 1e-12) << corner << " " << c;
      }
    }
  EXPECT_EQ(record, state.size());
  EXPECT_GT(absent, 0);

  // Settled, the relaxation current on every edge is twice what the instantaneous part of the
  // update tensors adds there, so that the implicit update leaves a static field static.
  const TensorOperator3D update = makeTensorOperator3D(g.size, effectiveUpdateTensors(g),
                                                       periodicFlags(g), conductorMasks(g));
  // With f = dt / (2 tau + dt), the implicit update weighs the new and the old field with f chi
  // alike, so a settled polarization has to return 2 f chi E. The difference between the operators
  // with and without local terms isolates f chi E.
  const EdgeField3D withLocal = update.apply(field), without = r.op.apply(field);
  EdgeField3D current(n, {0.0, 0.0, 0.0});
  addLocalRelaxationCurrent(g, state, r.op.freeEdges, current);
  int touched = 0;
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) {
      ASSERT_NEAR(current[i][c], 2.0 * (withLocal[i][c] - without[i][c]), 1e-12);
      touched += current[i][c] != 0.0;
    }
  EXPECT_GT(touched, 24);
}

TEST(LocalRelaxation, PolarizationRelaxesWithItsOwnTime) {
  const Relaxing r;
  const VolumeGrid& g = r.grid;
  const size_t n = g.cells.size();
  const EdgeField3D on(n, {1.0, -0.5, 2.0}), off(n, {0.0, 0.0, 0.0});
  LocalRelaxationState state(localRelaxationStateRecords(g), {0.0, 0.0, 0.0});
  for (int step = 0; step < 3000; ++step)
    advanceLocalRelaxation(g, state, on, on, r.op.freeEdges);
  const LocalRelaxationState settled = state;
  // One relaxation time of the 0.3 ns pole after the field is gone.
  const int steps = int(std::lround(0.3 / g.dt));
  for (int step = 0; step < steps; ++step)
    advanceLocalRelaxation(g, state, off, off, r.op.freeEdges);
  // A whole number of steps need not add up to exactly 0.3 ns, so the expected decay uses the time
  // really stepped.
  const double elapsed = steps * double(g.dt);
  for (uint32_t corner = 0; corner < 8; ++corner) {
    // The first cell has one pole and takes records 0 to 7; the next one holds two per corner, so
    // 8 + 2 * corner + 1 is its 0.3 ns pole.
    const auto& before = settled[8 + corner * 2 + 1];
    const auto& after = state[8 + corner * 2 + 1];
    for (int c = 0; c < 3; ++c) {
      // Components on absent edges stay zero and would make the ratio below 0 / 0.
      if (before[c] == 0.0) continue;
      EXPECT_NEAR(after[c] / before[c], std::exp(-elapsed / 0.3), 1e-3);
    }
  }
  // The 0.02 ns pole of the same cell is long gone.
  ASSERT_NE(settled[8][0], 0.0);
  // Over 0.3 ns this pole decays by about exp(-15), or 3e-7.
  EXPECT_LT(std::fabs(state[8][0] / settled[8][0]), 1e-6);

  LocalRelaxationState wrong(state.size() + 1);
  EXPECT_EQ(refusalOf([&] { advanceLocalRelaxation(g, wrong, on, on, r.op.freeEdges); }),
            "invalid: Invalid local relaxation state or field size");
  EdgeField3D shortField(n - 1);
  EXPECT_EQ(refusalOf([&] { addLocalRelaxationCurrent(g, state, r.op.freeEdges, shortField); }),
            "invalid: Invalid local relaxation state or field size");
}

}  // namespace
}  // namespace pelk
