/*
 * Checks an operator that applies one material tensor per cell to a field on cell edges, and the
 * solver built on it. `makeTensorOperator3D` validates its input and settles which edges are free
 * or fixed, `apply` multiplies an edge field, and `solveTensorConstitutive3D` solves for the field
 * with a diagonal loss added. `scatterReference` is a plain loop that `apply` has to match to the
 * bit, with or without worker threads. `trueResidual` in turn uses `apply` to judge the solver, so
 * the solver tests lean on the operator tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "message_of.hpp"
#include "platform/worker_pool.hpp"
#include "volume/tensor_helpers.hpp"
#include "volume/tensor_operator_3d.hpp"
#include "volume_fixtures.hpp"

namespace pelk {
namespace {

using Size = std::array<int32_t, 3>;
using Flags = std::array<bool, 3>;

// Each factor is widened before the product, so large grids do not overflow 32 bits. The result
// also serves as the first index past the end.
size_t cellCount(const Size& n) { return size_t(n[0]) * size_t(n[1]) * size_t(n[2]); }

// A random symmetric positive-definite tensor with eigenvalues in [1, 1 + spread].
CellTensor randomTensor(std::mt19937& rng, double spread) {
  std::uniform_real_distribution<double> angle(-180.0, 180.0), axis(-1.0, 1.0), value(0.0, spread);
  // A rotation keeps the principal values as eigenvalues. With all three at least 1, the tensor
  // passes the positive-definite check in `makeTensorOperator3D`.
  return rotatePrincipalTensor({1.0 + value(rng), 1.0 + value(rng), 1.0 + value(rng)},
                               {axis(rng), axis(rng), axis(rng) + 1e-3}, angle(rng));
}

std::vector<CellTensor> randomTensors(const Size& n, std::mt19937& rng, double spread) {
  std::vector<CellTensor> t(cellCount(n));
  for (CellTensor& c : t) c = randomTensor(rng, spread);
  return t;
}

// The operator exactly as written: every cell in z, y, x order scatters one eighth of its tensor
// times the three edge values of each of its eight corners onto those edges.
EdgeField3D scatterReference(const Size& n, const Flags& periodic,
                             const std::vector<CellTensor>& t,
                             const std::vector<std::array<bool, 3>>& free,
                             const EdgeField3D& in) {
  // One past the last cell, used as the index of an edge that does not exist.
  const size_t none = cellCount(n);
  // Maps an edge's cell position to its index. A periodic axis wraps, with `n` added first because
  // `%` keeps the sign of a negative position; on a closed axis a position outside the grid gives
  // `none`.
  auto edge = [&](std::array<int64_t, 3> c) -> size_t {
    for (int a = 0; a < 3; ++a) {
      if (periodic[a]) {
        c[a] = (c[a] + n[a]) % n[a];
      } else if (c[a] < 0 || c[a] >= n[a]) {
        return none;
      }
    }
    return size_t((c[2] * n[1] + c[1]) * n[0] + c[0]);
  };
  EdgeField3D out(none, {0.0, 0.0, 0.0});
  for (int64_t z = 0; z < n[2]; ++z)
    for (int64_t y = 0; y < n[1]; ++y)
      for (int64_t x = 0; x < n[0]; ++x) {
        const CellTensor& T = t[size_t((z * n[1] + y) * n[0] + x)];
        for (int m = 0; m < 8; ++m) {
          const int b0 = m & 1, b1 = (m >> 1) & 1, b2 = (m >> 2) & 1;
          // The corner bits shift an edge across its own axis, never along it: the x edge moves
          // with b1 and b2 but keeps x. Each of a cell's four x edges therefore serves two
          // corners, which differ only in b0.
          const size_t ix = edge({x, y + b1, z + b2}), iy = edge({x + b0, y, z + b2}),
                       iz = edge({x + b0, y + b1, z});
          // The index is compared with `none` first, so `free` is not read past its end.
          const bool ax = ix < none && free[ix][0], ay = iy < none && free[iy][1],
                     az = iz < none && free[iz][2];
          // Fixed edges are read as zero here and skipped when writing below, so the coupling
          // between fixed and free edges is cut in both directions and the operator stays
          // symmetric.
          const double ex = ax ? in[ix][0] : 0.0, ey = ay ? in[iy][1] : 0.0,
                       ez = az ? in[iz][2] : 0.0;
          // Both the order of these terms and the order of the cell and corner loops decide the
          // rounding. Rearranging a sum that is equal on paper can break the bitwise comparison
          // with `apply`.
          if (ax) out[ix][0] += 0.125 * (T.xx * ex + T.xy * ey + T.xz * ez);
          if (ay) out[iy][1] += 0.125 * (T.xy * ex + T.yy * ey + T.yz * ez);
          if (az) out[iz][2] += 0.125 * (T.xz * ex + T.yz * ey + T.zz * ez);
        }
      }
  // On fixed edges the operator is the identity. This copy comes after the scatter, which leaves
  // those entries at zero.
  for (size_t i = 0; i < none; ++i)
    for (int k = 0; k < 3; ++k)
      if (!free[i][k]) out[i][k] = in[i][k];
  return out;
}

// Comparing bytes tells 0.0 from -0.0, which `==` does not. The sizes are compared first, so
// `memcmp` stays inside both fields.
bool sameBits(const EdgeField3D& a, const EdgeField3D& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
}

TEST(TensorOperator3D, NeighbourCellIndicesWrapOnlyOnPeriodicAxes) {
  struct Case {
    const char* name;
    Flags periodic;
    Size cell;
    uint32_t corner;
    std::array<uint64_t, 3> expected;
  };
  // Bits 0, 1 and 2 of the corner mean a step along x, y and z, and 64, the cell count, means no
  // neighbour. For cell (3, 0, 0) and corner 7 the x edge sits at (3, 1, 1), index (1 * 4 + 1) * 4
  // + 3 = 23. The y edge would sit at (4, 0, 1): on a closed x axis that is 64, on a periodic one
  // it wraps to (0, 0, 1), index 16.
  const Case cases[] = {
      {"x shifted out", {false, false, false}, {3, 0, 0}, 7, {(1 * 4 + 1) * 4 + 3, 64, 64}},
      {"x wraps", {true, false, false}, {3, 0, 0}, 7, {(1 * 4 + 1) * 4 + 3, 1 * 16, 4}},
      {"own axis never shifts", {false, false, false}, {1, 2, 3}, 1, {57, 58, 58}},
      {"z closed on the last layer", {false, false, false}, {1, 1, 3}, 4, {64, 64, 53}},
      {"z wraps on the last layer", {false, false, true}, {1, 1, 3}, 4, {5, 5, 53}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TensorOperator3D op = makeTensorOperator3D({4, 4, 4}, std::vector<CellTensor>(64),
                                                     c.periodic, {});
    EXPECT_EQ(op.neighbourCellIndices(c.cell, c.corner), c.expected);
  }
}

TEST(TensorOperator3D, ApplyIsTheCornerScatterBitForBitOnEveryBoundary) {
  // Three different lengths make a swapped axis or stride show up.
  const Size n{5, 6, 7};
  const Flags periodics[] = {{false, false, false}, {true, false, false}, {false, true, false},
                             {false, false, true},  {true, true, true},   {true, false, true}};
  std::mt19937 rng(11);
  WorkerPool three(3);
  for (const Flags& periodic : periodics) {
    SCOPED_TRACE(testing::Message() << periodic[0] << periodic[1] << periodic[2]);
    std::vector<uint32_t> masks(cellCount(n), 0);
    std::uniform_int_distribution<int> mask(0, 30);
    // Roughly a quarter of the cells draw a mask, some of them 0 again. The rest stay empty, so
    // that free and fixed edges lie next to each other.
    for (uint32_t& m : masks) m = mask(rng) < 8 ? uint32_t(mask(rng) % 8) : 0u;
    const TensorOperator3D op =
        makeTensorOperator3D(n, randomTensors(n, rng, 3.0), periodic, std::move(masks));
    const EdgeField3D in = randomEdgeField(cellCount(n), rng);
    // The reference takes the free edges from the operator itself, so this test says nothing about
    // which edges ought to be fixed; the next test checks that.
    const EdgeField3D expected = scatterReference(n, periodic, op.tensors, op.freeEdges, in);
    EXPECT_TRUE(sameBits(op.apply(in), expected));
    // Splitting the work among threads must not change the order in which contributions to an edge
    // are added, or the last bits would differ.
    EXPECT_TRUE(sameBits(op.apply(in, &three), expected));
    EXPECT_TRUE(sameBits(op.apply(in, &sharedWorkerPool()), expected));
  }
}

TEST(TensorOperator3D, IdentityTensorsGiveTheIdentityAndFixedEdgesAreDecoupled) {
  const Size n{4, 5, 6};
  std::mt19937 rng(5);
  const TensorOperator3D identity =
      makeTensorOperator3D(n, std::vector<CellTensor>(cellCount(n)), {false, true, false}, {});
  const EdgeField3D in = randomEdgeField(cellCount(n), rng);
  const EdgeField3D same = identity.apply(in);  // eight eighths, summed with rounding
  for (size_t i = 0; i < in.size(); ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(same[i][k], in[i][k], 1e-15);

  // With general tensors, a field on the fixed edges alone reaches no free edge, and a field on
  // the free edges alone leaves the fixed edges at zero.
  std::vector<uint32_t> masks(cellCount(n), 0);
  // 5 is binary 101, which fixes the x and z edges of this cell and leaves its y edge to the
  // boundary rules.
  masks[37] = 5;
  const TensorOperator3D op =
      makeTensorOperator3D(n, randomTensors(n, rng, 2.0), {false, true, false}, std::move(masks));
  EdgeField3D onFixed = in, onFree = in;
  // Each entry is zeroed in one of the two copies: free edges in `onFixed`, fixed edges in
  // `onFree`. Together the copies still add up to `in`.
  for (size_t i = 0; i < in.size(); ++i)
    for (int k = 0; k < 3; ++k) (op.freeEdges[i][k] ? onFixed : onFree)[i][k] = 0.0;
  const EdgeField3D fromFixed = op.apply(onFixed), fromFree = op.apply(onFree);
  for (size_t i = 0; i < in.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      if (op.freeEdges[i][k]) {
        EXPECT_EQ(fromFixed[i][k], 0.0);
      } else {
        // Exact equality holds because a fixed edge is passed through and not summed from eighths.
        EXPECT_EQ(fromFixed[i][k], in[i][k]);
        EXPECT_EQ(fromFree[i][k], 0.0);
      }
    }
  // Which edges are fixed: y is periodic, x and z are closed; cell 37 = (1, 4, 1) is a
  // conductor on its x and z edges.
  struct Edge {
    const char* name;
    Size cell;
    int axis;
    bool free;
  };
  // On a closed axis two kinds of edge are fixed: those along the axis in its last layer, which
  // would stick out of the grid, and those across it in layer 0, which lie on the face. A periodic
  // axis fixes neither.
  const Edge edges[] = {
      {"x edge in the last x layer", {3, 2, 2}, 0, false},
      {"x edge on the periodic y face", {1, 0, 2}, 0, true},
      {"x edge on the closed z face", {1, 2, 0}, 0, false},
      {"y edge on the closed x face", {0, 2, 2}, 1, false},
      {"y edge in the last y layer, periodic", {1, 4, 2}, 1, true},
      {"z edge in the last z layer", {1, 2, 5}, 2, false},
      {"z edge on the periodic y face", {1, 0, 2}, 2, true},
      {"conductor x edge", {1, 4, 1}, 0, false},
      {"free y edge of the conductor cell", {1, 4, 1}, 1, true},
      {"conductor z edge", {1, 4, 1}, 2, false},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.name);
    const size_t i = size_t((e.cell[2] * n[1] + e.cell[1]) * n[0] + e.cell[0]);
    EXPECT_EQ(op.freeEdges[i][e.axis], e.free);
    // Fixed edges carry a diagonal of exactly 1. A free one averages random values above 1, so the
    // comparison tells them apart.
    EXPECT_EQ(op.edgeDiagonal[i][e.axis] == 1.0, !e.free);
  }
}

TEST(TensorOperator3D, PeriodicWrapKeepsAUniformMediumTranslationInvariant) {
  const Size n{4, 5, 6};
  std::mt19937 rng(3);
  const CellTensor t = randomTensor(rng, 4.0);
  const TensorOperator3D op = makeTensorOperator3D(n, std::vector<CellTensor>(cellCount(n), t),
                                                   {true, true, true}, {});
  const EdgeField3D in = randomEdgeField(cellCount(n), rng);
  // Shift every entry by (+1, +2, +3) cells, wrapping on all axes.
  auto shifted = [&](const EdgeField3D& f) {
    EdgeField3D s(f.size());
    for (int z = 0; z < n[2]; ++z)
      for (int y = 0; y < n[1]; ++y)
        for (int x = 0; x < n[0]; ++x) {
          // The shift differs on each axis, so a wrap applied to the wrong axis cannot cancel out.
          // Cell (3, 4, 5) moves to (0, 1, 2).
          const size_t to =
              size_t((((z + 3) % n[2]) * n[1] + (y + 2) % n[1]) * n[0] + (x + 1) % n[0]);
          s[to] = f[size_t((z * n[1] + y) * n[0] + x)];
        }
    return s;
  };
  // Shifting changes the order in which the cells around an edge are added, so the two results
  // agree up to rounding and not to the bit.
  const EdgeField3D a = op.apply(shifted(in)), b = shifted(op.apply(in));
  for (size_t i = 0; i < a.size(); ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[i][k], b[i][k], 1e-14);
  // Closing one axis breaks the invariance at its faces.
  const TensorOperator3D closed = makeTensorOperator3D(
      n, std::vector<CellTensor>(cellCount(n), t), {true, true, false}, {});
  // The fixed edges stay at the z faces while the field moves by three layers, so values that were
  // free land on fixed edges and the other way round.
  const EdgeField3D c = closed.apply(shifted(in)), d = shifted(closed.apply(in));
  double largest = 0.0;
  for (size_t i = 0; i < c.size(); ++i)
    for (int k = 0; k < 3; ++k) largest = std::max(largest, std::fabs(c[i][k] - d[i][k]));
  // A bound far above rounding shows that the boundary causes the difference.
  EXPECT_GT(largest, 0.1);
}

TEST(MakeTensorOperator3D, AveragesTheFourCellsAroundEachFreeEdge) {
  const Size n{4, 4, 5};
  const TensorOperator3D op = makeTensorOperator3D(
      n, std::vector<CellTensor>(cellCount(n), {2, 2, 2, 0, 0, 0}), {false, false, false}, {});
  for (size_t i = 0; i < cellCount(n); ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(op.edgeDiagonal[i][k], op.freeEdges[i][k] ? 2.0 : 1.0);
  // The cells' own eigenvalues are all 2, yet the reported minimum is capped at 1, the value on
  // the fixed edges. The scaled bounds are taken after dividing out each cell's diagonal, so 2 / 2
  // gives 1.
  EXPECT_EQ(op.minEigenvalue, 1.0);  // at most 1
  EXPECT_EQ(op.minScaledEigenvalue, 1.0);
  EXPECT_EQ(op.maxScaledEigenvalue, 1.0);

  // x edge of cell (1, 1, 1) touches the cells (1, 0..1, 0..1): their mean xx.
  std::vector<CellTensor> t(cellCount(n), {1.5, 1.5, 1.5, 0, 0, 0});
  const double xx[4] = {2.0, 3.0, 5.0, 7.0};
  // j runs over y first and then z: the entries go to cells 1, 5, 17 and 21, that is (1, 0, 0),
  // (1, 1, 0), (1, 0, 1) and (1, 1, 1). Their mean is 17 / 4 = 4.25, which a double holds exactly.
  for (int j = 0; j < 4; ++j) t[size_t(((j / 2) * 4 + j % 2) * 4 + 1)].xx = xx[j];
  t[0] = {0.5, 4.0, 1.0, 0.0, 0.0, 1.0};  // eigenvalues 0.5, then 1 +- ... and a strong yz term
  const TensorOperator3D mixed = makeTensorOperator3D(n, std::move(t), {false, false, false}, {});
  EXPECT_EQ(mixed.edgeDiagonal[(1 * 4 + 1) * 4 + 1][0], (2.0 + 3.0 + 5.0 + 7.0) / 4.0);
  // The yz block of cell 0 has the eigenvalues 2.5 -+ sqrt(3.25), about 0.70 and 4.30, so its xx
  // of 0.5 is the smallest.
  EXPECT_EQ(mixed.minEigenvalue, 0.5);
  // The scaled yz coupling of cell 0 is 1 / sqrt(4): eigenvalues 1 -+ 0.5.
  EXPECT_NEAR(mixed.minScaledEigenvalue, 0.5, 1e-14);
  EXPECT_NEAR(mixed.maxScaledEigenvalue, 1.5, 1e-14);
}

TEST(MakeTensorOperator3D, RefusesInOrder) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Size n;
    size_t tensors;
    size_t masks;
    CellTensor bad;
    uint32_t badMask;
    const char* message;
  };
  const CellTensor ok{};
  // Several cases break more than one rule to pin the order of the checks. The oversized grids
  // come with no tensors at all, yet the size is reported and not the count, so the list need not
  // be allocated. An empty mask list is allowed, but a list of the wrong length is not. The
  // singular tensor has the eigenvalues 0, 1 and 2, which shows that zero is refused as well as
  // negative values.
  const Case cases[] = {
      {"three cells", {3, 4, 4}, 48, 0, ok, 0, "Invalid tensor volume dimensions"},
      {"2049 cells", {2049, 4, 4}, 0, 0, ok, 0, "Invalid tensor volume dimensions"},
      {"one cell over the budget",
       {385, 384, 384},
       0,
       0,
       ok,
       0,
       "Tensor volume exceeds the voxel budget"},
      {"a tensor short", {4, 4, 4}, 63, 0, ok, 0, "3D tensor material count mismatch"},
      {"a mask short", {4, 4, 4}, 64, 63, ok, 0, "3D tensor material count mismatch"},
      {"indefinite before a bad mask",
       {4, 4, 4},
       64,
       64,
       {1, -1, 1, 0, 0, 0},
       8,
       "3D permittivity must be positive definite"},
      {"singular",
       {4, 4, 4},
       64,
       0,
       {1, 1, 1, 1, 0, 0},
       0,
       "3D permittivity must be positive definite"},
      {"nonfinite", {4, 4, 4}, 64, 0, {1, 1, kNaN, 0, 0, 0}, 0, "Nonfinite dielectric tensor"},
      {"mask 8", {4, 4, 4}, 64, 64, ok, 8, "Invalid tensor PEC mask"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CellTensor> t(c.tensors);
    // The bad tensor sits in the middle and the bad mask at the end, so a check that stops after
    // the first entries would miss them.
    if (!t.empty()) t[t.size() / 2] = c.bad;
    std::vector<uint32_t> m(c.masks, 0);
    if (!m.empty()) m.back() = c.badMask;
    EXPECT_EQ(messageOf([&] {
                makeTensorOperator3D(c.n, std::move(t), {false, false, false}, std::move(m));
              }),
              c.message);
  }
  // A list long enough to be checked in blocks still reports the first bad tensor in list order.
  for (bool nonfiniteFirst : {true, false}) {
    SCOPED_TRACE(nonfiniteFirst);
    std::vector<CellTensor> t(32 * 32 * 32);
    // The two bad entries swap places between the runs. Code that looked for one kind of error
    // through the whole list before the other would fail one of the runs.
    t[nonfiniteFirst ? 20000 : 30000] = {kNaN, 1, 1, 0, 0, 0};
    t[nonfiniteFirst ? 30000 : 20000] = {1, 1, -2, 0, 0, 0};
    EXPECT_EQ(messageOf([&] {
                makeTensorOperator3D({32, 32, 32}, std::move(t), {false, false, false}, {});
              }),
              nonfiniteFirst ? "Nonfinite dielectric tensor"
                             : "3D permittivity must be positive definite");
  }
}

// (A + diag(loss)) x - forcing, relative to the forcing.
double trueResidual(const TensorOperator3D& op, const EdgeField3D& loss, const EdgeField3D& x,
                    const EdgeField3D& forcing) {
  // `apply` is the identity on fixed edges, so their rows, (1 + loss) * x = forcing, count in the
  // residual too.
  const EdgeField3D ax = op.apply(x);
  double rr = 0.0, ff = 0.0;
  for (size_t i = 0; i < x.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      const double r = ax[i][k] + loss[i][k] * x[i][k] - forcing[i][k];
      rr += r * r;
      ff += forcing[i][k] * forcing[i][k];
    }
  // The forcing must not be all zero, or this divides zero by zero. The test with zero forcing
  // therefore reads the solver's own residual.
  return std::sqrt(rr / ff);
}

TEST(SolveTensorConstitutive3D, SolvesARandomPositiveDefiniteFieldToTheTolerance) {
  const Size n{16, 16, 16};
  const Flags periodics[] = {{false, false, false}, {true, false, true}};
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> lossValue(0.0, 0.5);
  for (const Flags& periodic : periodics) {
    SCOPED_TRACE(periodic[0]);
    std::vector<uint32_t> masks(cellCount(n), 0);
    // At most 40 cells get a mask: a cell can be drawn twice and the mask can be 0.
    for (int i = 0; i < 40; ++i) masks[rng() % masks.size()] = rng() % 8;
    const TensorOperator3D op =
        makeTensorOperator3D(n, randomTensors(n, rng, 9.0), periodic, std::move(masks));
    EdgeField3D loss(cellCount(n));
    // Loss is never negative, so adding it to the diagonal keeps the system positive definite. The
    // z edges have none, which covers the lossless case as well.
    for (auto& e : loss) e = {lossValue(rng), lossValue(rng), 0.0};
    const EdgeField3D forcing = randomEdgeField(cellCount(n), rng);
    const TensorSolveResult3D result = solveTensorConstitutive3D(op, loss, forcing, 1e-10, 512);
    // A lower bound on the iterations makes sure the problem is hard enough to exercise the
    // iteration.
    EXPECT_GT(result.iterations, 10);
    // The solver may end within twice the tolerance, hence 2e-10 for a tolerance of 1e-10.
    EXPECT_LE(result.relativeResidual, 2e-10);
    const double back = trueResidual(op, loss, result.solution, forcing);
    EXPECT_LE(back, 2e-10);
    // The reported residual has to be the one recomputed from the solution, not an estimate
    // carried along by the iteration.
    EXPECT_NEAR(result.relativeResidual, back, 1e-14);
    // Fixed edges carry their forcing over the diagonal: 1 + loss.
    for (size_t i = 0; i < forcing.size(); ++i)
      for (int k = 0; k < 3; ++k)
        if (!op.freeEdges[i][k]) {
          EXPECT_NEAR(result.solution[i][k] * (1.0 + loss[i][k]), forcing[i][k], 1e-9);
        }
    // The threads change no bit of the result.
    const TensorSolveResult3D pooled =
        solveTensorConstitutive3D(op, loss, forcing, 1e-10, 512, &sharedWorkerPool());
    EXPECT_EQ(pooled.iterations, result.iterations);
    EXPECT_EQ(pooled.relativeResidual, result.relativeResidual);
    EXPECT_TRUE(sameBits(pooled.solution, result.solution));
  }
}

TEST(SolveTensorConstitutive3D, ZeroForcingAndRefusals) {
  const Size n{4, 4, 4};
  const TensorOperator3D op =
      makeTensorOperator3D(n, std::vector<CellTensor>(64, {2, 3, 4, 0.5, 0, 0}),
                           {false, false, false}, {});
  const EdgeField3D zero(64, {0.0, 0.0, 0.0});
  const TensorSolveResult3D none = solveTensorConstitutive3D(op, zero, zero, 1e-10, 512);
  // Zero forcing has the zero solution, returned without iterating, so no residual is divided by a
  // zero norm.
  EXPECT_EQ(none.iterations, 0);
  EXPECT_EQ(none.relativeResidual, 0.0);
  EXPECT_TRUE(sameBits(none.solution, zero));

  std::mt19937 rng(9);
  const EdgeField3D forcing = randomEdgeField(64, rng);
  // Takes the field by value, so the shared `zero` and `forcing` stay unchanged. Entry [17][1] is
  // the y edge of cell (1, 0, 1).
  auto with = [](EdgeField3D f, double v) {
    f[17][1] = v;
    return f;
  };
  struct Case {
    const char* name;
    EdgeField3D loss, forcing;
    double tolerance;
    uint32_t maxIterations;
    const char* message;
  };
  // The tolerance must lie strictly between 0 and 1 and the iteration limit between 1 and 4096.
  // The last case uses 4096 and gets past this check. Even a loss of -1e-300 is refused, so there
  // is no slack below zero. A forcing of 1e200 is finite and passes the check on values, but its
  // square, 1e400, is beyond the range of a double.
  const Case cases[] = {
      {"short loss", EdgeField3D(63), forcing, 1e-10, 512, "Invalid volume tensor solve arguments"},
      {"tolerance 1", zero, forcing, 1.0, 512, "Invalid volume tensor solve arguments"},
      {"tolerance 0", zero, forcing, 0.0, 512, "Invalid volume tensor solve arguments"},
      {"tolerance NaN", zero, forcing, std::nan(""), 512, "Invalid volume tensor solve arguments"},
      {"no iterations", zero, forcing, 1e-10, 0, "Invalid volume tensor solve arguments"},
      {"4097 iterations", zero, forcing, 1e-10, 4097, "Invalid volume tensor solve arguments"},
      {"negative loss", with(zero, -1e-300), forcing, 1e-10, 512,
       "Invalid tensor forcing or diagonal loss"},
      {"NaN forcing", zero, with(forcing, std::nan("")), 1e-10, 512,
       "Invalid tensor forcing or diagonal loss"},
      {"forcing overflow", zero, with(forcing, 1e200), 1e-10, 512, "Tensor forcing overflow"},
      {"too few iterations", zero, forcing, 1e-10, 2,
       "3D tensor constitutive solve did not converge"},
      // The recursive residual falls below 1e-15, the true one cannot: never a false success.
      {"beyond double precision", zero, forcing, 1e-17, 4096,
       "3D tensor constitutive solve did not converge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] {
                solveTensorConstitutive3D(op, c.loss, c.forcing, c.tolerance, c.maxIterations);
              }),
              c.message);
  }
}

TEST(SolveTensorConstitutive3D, RestartsFromTheTrueResidualNearDoublePrecision) {
  // At 5e-17 the recursive residual passes the tolerance one iteration before the true residual
  // is within twice it: the solve restarts from the true residual and then succeeds.
  const TensorOperator3D op =
      makeTensorOperator3D({4, 4, 4}, std::vector<CellTensor>(64, {2, 3, 4, 0.5, 0, 0}),
                           {false, false, false}, {});
  std::mt19937 rng(9);
  const EdgeField3D forcing = randomEdgeField(64, rng);
  const EdgeField3D zero(64, {0.0, 0.0, 0.0});
  // Twice 5e-17 is the 1e-16 checked below. The limit of 64 leaves room for the iterations after
  // the restart.
  const TensorSolveResult3D result = solveTensorConstitutive3D(op, zero, forcing, 5e-17, 64);
  EXPECT_LE(result.relativeResidual, 1e-16);
  // Equality to the last bit depends on the solver adding up its residual just as `trueResidual`
  // does; a different summation order could break it without the solution being worse.
  EXPECT_EQ(result.relativeResidual, trueResidual(op, zero, result.solution, forcing));
}

}  // namespace
}  // namespace pelk
