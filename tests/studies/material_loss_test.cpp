/*
 * Checks the power absorbed in lossy cells of a volume grid. makeMaterialLossModel lists the lossy
 * edges, the cells with a conductivity tensor and the edges whose field has to be sampled at one
 * frequency; materialAbsorption then combines that model with one complex field value per sample
 * edge. The tests compare the result with closed formulas, check which edges are left out at
 * boundaries and conductors, and pin the refusals of bad input.
 */
#include "studies/material_loss.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "message_of.hpp"

namespace pelk {
namespace {

using Complex = std::complex<double>;

constexpr float kCellM = 0.01f;
constexpr double kEpsilon0 = 8.8541878128e-12;

VolumeGrid cube(int32_t n, bool periodic = false) {
  return makeVolumeGrid({n, n, n}, {kCellM, kCellM, kCellM}, 1.0f, periodic, 0);
}

// x runs fastest, then y, then z: cell (3, 3, 3) of an 8-cell cube is 3 + 8 * (3 + 8 * 3) = 219.
// The casts widen the factors before they are multiplied.
uint64_t cellIndex(const VolumeGrid& g, int32_t x, int32_t y, int32_t z) {
  return uint64_t(x) + uint64_t(g.size[0]) * (uint64_t(y) + uint64_t(g.size[1]) * uint64_t(z));
}

// Conductivity sigma on all axes of the cells [lo, hi] per axis.
void conductingBlock(VolumeGrid& g, int32_t lo, int32_t hi, float sigma) {
  // Both ends are included, so lo 3 and hi 6 fill four cells per axis, 64 in all.
  for (int32_t z = lo; z <= hi; ++z)
    for (int32_t y = lo; y <= hi; ++y)
      for (int32_t x = lo; x <= hi; ++x)
        g.cells[cellIndex(g, x, y, z)].sigma = {sigma, sigma, sigma};
}

// Conductivity tensors `sigma` on the cells [lo, hi] per axis.
void conductingTensorBlock(VolumeGrid& g, int32_t lo, int32_t hi, const CellTensor& sigma) {
  g.setPermittivityTensors(std::vector<CellTensor>(volumeCellCount(g)));
  // The list holds one tensor for each cell of the grid in cellIndex order, with zero outside the
  // block.
  std::vector<CellTensor> list(volumeCellCount(g), kZeroCellTensor);
  for (int32_t z = lo; z <= hi; ++z)
    for (int32_t y = lo; y <= hi; ++y)
      for (int32_t x = lo; x <= hi; ++x) list[cellIndex(g, x, y, z)] = sigma;
  g.setPassiveTensors(list, {});
}

// One sample per sample edge: `field` on its axis.
std::vector<Complex> uniformField(const MaterialLossModel& m, const std::array<Complex, 3>& field) {
  // Samples carry no edge number of their own, so they must follow the order of sampleEdges.
  std::vector<Complex> s;
  for (const SampleEdge& e : m.sampleEdges) s.push_back(field[e.axis]);
  return s;
}

TEST(MaterialLoss, VacuumHasNothingToSample) {
  const MaterialLossModel m = makeMaterialLossModel(cube(6), 2.4, 0);
  EXPECT_TRUE(m.lossyEdges.empty());
  EXPECT_TRUE(m.tensorCells.empty());
  EXPECT_TRUE(m.sampleEdges.empty());
  // With no edges to sample, a null pointer with a count of zero is valid input and absorbs
  // exactly nothing.
  EXPECT_EQ(materialAbsorption(m, nullptr, 0), 0.0);
  EXPECT_DOUBLE_EQ(m.halfCellVolume, 0.5 * double(kCellM) * kCellM * kCellM);
}

// A uniform field E in a conducting block of volume V absorbs sigma |E|^2 V / 2, whether the
// conductivity is stored per edge or as a per-cell tensor.
TEST(MaterialLoss, UniformConductingBlockAbsorbsHalfSigmaESquaredVolume) {
  constexpr float kSigma = 0.25f;
  const std::array<Complex, 3> e{Complex(3.0, -1.0), Complex(0.5, 2.0), Complex(-1.5, 0.0)};
  // The squared magnitudes are 10, 4.25 and 2.25, together 16.5. With 0.25 S/m and 64 cells of
  // 1e-6 cubic metres the expected power is 1.32e-4 W.
  double e2 = 0.0;
  for (const Complex& c : e) e2 += std::norm(c);
  const double volume = 4.0 * 4.0 * 4.0 * double(kCellM) * kCellM * kCellM;
  const double expected = 0.5 * kSigma * e2 * volume;

  VolumeGrid edges = cube(10);
  conductingBlock(edges, 3, 6, kSigma);
  const MaterialLossModel m = makeMaterialLossModel(edges, 1.0, 0);
  // Three edges belong to each of the 64 cells. The block lies clear of the outer faces, so no
  // edge is dropped and the full volume counts.
  EXPECT_EQ(m.lossyEdges.size(), 3u * 64u);
  EXPECT_NEAR(materialAbsorption(m, uniformField(m, e)), expected, 1e-9 * expected);

  VolumeGrid tensors = cube(10);
  // Equal diagonal terms and zero off-diagonal ones describe the same isotropic material, now held
  // in tensorCells with lossyEdges left empty.
  conductingTensorBlock(tensors, 3, 6, {kSigma, kSigma, kSigma, 0.0, 0.0, 0.0});
  const MaterialLossModel t = makeMaterialLossModel(tensors, 1.0, 0);
  EXPECT_TRUE(t.lossyEdges.empty());
  EXPECT_EQ(t.tensorCells.size(), 64u);
  EXPECT_NEAR(materialAbsorption(t, uniformField(t, e)), expected, 1e-9 * expected);
}

// A Debye pole absorbs as eps0 omega chi u / (1 + u^2), u = omega tau.
TEST(MaterialLoss, DebyePoleAbsorbsAtItsEffectiveConductivity) {
  VolumeGrid g = cube(8);
  g.poles = 1;
  g.tau[0] = 0.05f;
  const uint64_t c = cellIndex(g, 3, 3, 3);
  // Only the x component is nonzero, which is why the model must hold a single lossy edge.
  g.cells[c].debye[0] = {2.0f, 0.0f, 0.0f};
  const MaterialLossModel m = makeMaterialLossModel(g, 2.4, 0);
  ASSERT_EQ(m.lossyEdges.size(), 1u);
  const double omega = 2.0 * std::numbers::pi * 2.4e9;
  // tau is in nanoseconds, hence 1e-9. Here u is about 0.754, and the expected conductivity comes
  // to about 0.128 S/m.
  const double u = omega * double(g.tau[0]) * 1e-9;
  EXPECT_NEAR(m.lossyEdges[0].conductivity, kEpsilon0 * omega * 2.0 * u / (1.0 + u * u), 1e-12);
}

TEST(MaterialLoss, ConventionsAgreeAtLowFrequencyAndDifferNearNyquist) {
  VolumeGrid g = cube(8);
  conductingBlock(g, 3, 4, 1.0f);
  g.poles = 1;
  g.tau[0] = 0.02f;
  g.cells[cellIndex(g, 3, 3, 3)].debye[0] = {1.0f, 1.0f, 1.0f};
  const double nyquist = 0.5 / g.dt;
  const auto edge0 = [&](double f, uint32_t convention) {
    return makeMaterialLossModel(g, f, convention).lossyEdges[0].conductivity;
  };
  // At this frequency theta is about 1.6e-4, so a cos^2 weight differs from 1 by about 2.5e-8, far
  // inside the tolerance.
  const double low = nyquist * 1e-4;
  EXPECT_NEAR(edge0(low, 1), edge0(low, 0), 1e-6 * edge0(low, 0));
  // The plain conductor weight cos^2(theta) shrinks near the limit.
  const double high = nyquist * 0.9;
  const MaterialLossModel c0 = makeMaterialLossModel(g, high, 0);
  const MaterialLossModel c1 = makeMaterialLossModel(g, high, 1);
  // At 0.9 of the limit theta is 81 degrees and cos^2 about 0.024, so convention 1 keeps only some
  // 2.4 percent of a plain conductor's loss.
  const double theta = std::numbers::pi * high * g.dt;
  const uint64_t plain = c0.lossyEdges.size() - 1;  // the last edge has no pole
  EXPECT_NEAR(c1.lossyEdges[plain].conductivity,
              c0.lossyEdges[plain].conductivity * std::cos(theta) * std::cos(theta), 1e-12);
  // The limit itself is already refused; a frequency must lie below it.
  EXPECT_EQ(refusalOf([&] { makeMaterialLossModel(g, nyquist, 0); }),
            "invalid: Material loss frequency exceeds temporal Nyquist limit");
}

TEST(MaterialLoss, RefusesBadFrequencyOrConvention) {
  const VolumeGrid g = cube(6);
  // Each row breaks one argument and keeps the other valid, so a refusal can be traced to that
  // argument.
  const struct {
    double f;
    uint32_t convention;
  } cases[] = {{0.0, 0}, {-1.0, 0}, {std::nan(""), 0}, {INFINITY, 1}, {1.0, 2}};
  for (const auto& c : cases)
    EXPECT_EQ(refusalOf([&] { makeMaterialLossModel(g, c.f, c.convention); }),
              "invalid: Invalid material loss frequency or convention")
        << c.f << " " << c.convention;
}

// Edges in an outer face of a bounded axis and conductor edges are never sampled; on a periodic
// axis the corner edges wrap to the first plane.
TEST(MaterialLoss, BoundaryFacesConductorsAndPeriodicWrap) {
  VolumeGrid bounded = cube(6);
  conductingBlock(bounded, 0, 5, 1.0f);
  const MaterialLossModel b = makeMaterialLossModel(bounded, 1.0, 0);
  for (const SampleEdge& e : b.sampleEdges) {
    // Undoes the cell numbering of the 6-cell cube to recover x, y and z.
    const std::array<uint64_t, 3> c{e.cell % 6, (e.cell / 6) % 6, e.cell / 36};
    for (int i = 0; i < 3; ++i) {
      // Along its own axis an edge may start at 0 to 4; across it, only 1 to 4 lies off the outer
      // faces.
      EXPECT_LT(c[i], 5u);
      if (i != e.axis) {
        EXPECT_GT(c[i], 0u);
      }
    }
  }
  // 4 x 4 x 5 interior edges per axis.
  EXPECT_EQ(b.lossyEdges.size(), 3u * 80u);

  VolumeGrid metal = bounded;
  // Bit 0 marks the x edge alone as conductor, so exactly one lossy edge disappears.
  metal.cells[cellIndex(metal, 2, 2, 2)].conductor = 1u;
  const MaterialLossModel mm = makeMaterialLossModel(metal, 1.0, 0);
  // Edges are numbered 3 * cell + axis; cell (2, 2, 2) is 86, so its x edge is 258.
  const int64_t shorted = int64_t(3 * cellIndex(metal, 2, 2, 2));
  for (const SampleEdge& e : mm.sampleEdges) EXPECT_NE(int64_t(3 * e.cell) + e.axis, shorted);
  EXPECT_EQ(mm.lossyEdges.size(), b.lossyEdges.size() - 1);

  VolumeGrid ring = cube(6, true);
  const MaterialLossModel p = makeMaterialLossModel(ring, 1.0, 0);
  // The corner bits step along x, y and z, but the bit of the edge's own axis is ignored: y and z
  // wrap from 5 to 0 while x stays at 5. On the bounded grid, the y step from 4 reaches the outer
  // face and gives -1.
  EXPECT_EQ(p.edgeIndex(cellIndex(ring, 5, 5, 5), 0b111, 0), int64_t(3 * cellIndex(ring, 5, 0, 0)));
  EXPECT_EQ(b.edgeIndex(cellIndex(bounded, 4, 4, 4), 0b010, 0), -1);
}

TEST(MaterialLoss, AbsorptionRefusals) {
  VolumeGrid g = cube(8);
  conductingBlock(g, 3, 4, 1.0f);
  const MaterialLossModel m = makeMaterialLossModel(g, 1.0, 0);
  std::vector<Complex> short1(m.sampleEdges.size() - 1);
  std::vector<Complex> bad(m.sampleEdges.size());
  // Only the imaginary part is NaN, so checking the real part alone would let this sample through.
  bad[2] = Complex(0.0, std::nan(""));
  MaterialLossModel missing = m;
  // The lossy edges still refer to the sample edge removed here. fit matches the shortened list,
  // so the count check passes and the missing edge itself is what gets reported.
  missing.sampleEdges.erase(missing.sampleEdges.begin());
  std::vector<Complex> fit(missing.sampleEdges.size(), 1.0);
  EXPECT_EQ(refusalOf([&] { materialAbsorption(m, short1); }),
            "invalid: Material loss sample count mismatch");
  EXPECT_EQ(refusalOf([&] { materialAbsorption(m, bad); }),
            "invalid: Non-finite material loss field");
  EXPECT_EQ(messageOf([&] { materialAbsorption(missing, fit); }), "Missing material loss edge");
  EXPECT_THROW(materialAbsorption(missing, fit), std::logic_error);
}

// A tensor term below zero beyond 1e-12 of the absolute sum is not passive; within it the sum
// is clipped to zero.
TEST(MaterialLoss, NonpassiveTensorRefusedSmallNegativeClipped) {
  VolumeGrid g = cube(8);
  conductingTensorBlock(g, 3, 3, {1.0, 1.0, 1.0, 0.0, 0.0, 0.0});
  MaterialLossModel m = makeMaterialLossModel(g, 1.0, 0);
  ASSERT_EQ(m.tensorCells.size(), 1u);
  // The second entry repeats the same cell, so it needs no new samples. Before the common volume
  // factor the terms are +3 and -6, a sum of -3 that is far beyond rounding.
  m.tensorCells.push_back({cellIndex(g, 3, 3, 3), {-2.0, -2.0, -2.0, 0.0, 0.0, 0.0}});
  std::vector<Complex> ones(m.sampleEdges.size(), 1.0);
  EXPECT_EQ(refusalOf([&] { materialAbsorption(m, ones); }),
            "runtime: Invalid or nonpassive material absorption");
  // Now the sum is about -1e-14 against an absolute sum of 6, well inside the limit of 6e-12, so
  // the result is exactly zero.
  m.tensorCells[1].conductivity = {-1.0 - 1e-14, -1.0, -1.0, 0.0, 0.0, 0.0};
  EXPECT_EQ(materialAbsorption(m, ones), 0.0);
}

}  // namespace
}  // namespace pelk
