#include <gtest/gtest.h>

#include <cmath>

#include "../render/gpu_context.hpp"
#include "message_of.hpp"
#include "solver/volume_stepper.hpp"
#include "volume_engine/volume_tensor_plan.hpp"
#include "volume_stepper_fixture.hpp"
#include "../volume_engine/volume_engine_fixtures.hpp"

namespace pelk {
namespace {

constexpr uint32_t kTensorSteps = 20;
constexpr double kTolerance = 1e-5;

// A block of cells of an anisotropic material inside vacuum: every off-diagonal is non-zero.
std::vector<CellTensor> blockTensors(const VolumeGrid& g, const CellTensor& inside,
                                     const CellTensor& outside) {
  std::vector<CellTensor> list(g.cells.size(), outside);
  for (int32_t z = 5; z <= 10; ++z)
    for (int32_t y = 4; y <= 11; ++y)
      for (int32_t x = 5; x <= 11; ++x) list[cellIndex(g, x, y, z)] = inside;
  return list;
}

constexpr CellTensor kAnisotropic{3.0, 2.5, 2.0, 0.4, 0.2, -0.3};

VolumeGrid anisotropicGrid(uint32_t periodicAxes = 0) {
  VolumeGrid g = cubeGrid(16, 4);
  g.cpml = true;
  g.periodicAxes = periodicAxes;
  g.setPermittivityTensors(blockTensors(g, kAnisotropic, CellTensor{}));
  return g;
}

VolumeGrid filledAnisotropicGrid(uint32_t periodicAxes) {
  VolumeGrid g = anisotropicGrid(periodicAxes);
  g.setPermittivityTensors(std::vector<CellTensor>(g.cells.size(), kAnisotropic));
  return g;
}

// The engines on the 16^3 grids of each kind of tensor material, against the reference.
TEST(GpuVolumeTensor, BothEnginesFollowTheReferenceTensorStage) {
  struct Case {
    const char* name;
    std::function<VolumeGrid()> grid;
  };
  const Case cases[] = {
      {"rotated permittivity", [] { return anisotropicGrid(); }},
      {"rotated permittivity, periodic x and y", [] { return anisotropicGrid(3); }},
      // Up to the faces: the stencils of the first and last cells of a row reach across a
      // periodic face and stop at a closed one.
      {"rotated permittivity filling a closed grid", [] { return filledAnisotropicGrid(0); }},
      {"rotated permittivity filling a grid periodic along x",
       [] { return filledAnisotropicGrid(1); }},
      {"conductivity tensors, a full-tensor pole and a diagonal pole",
       [] {
         VolumeGrid g = anisotropicGrid();
         g.poles = 2;
         g.tau = {0.08f, 0.3f};
         std::array<std::vector<CellTensor>, kMaxVolumePoles> chi;
         chi[0] = blockTensors(g, {1.2, 0.8, 1.0, 0.3, -0.2, 0.1}, kZeroCellTensor);
         g.setPassiveTensors(blockTensors(g, {0.05, 0.03, 0.04, 0.01, 0.0, -0.01}, kZeroCellTensor),
                             chi);
         forBox(g, {6, 6, 6}, {9, 9, 9}, [](VolumeCellMaterial& m) { m.debye[1] = {0.5f, 0.6f, 0.7f}; });
         return g;
       }},
      {"local relaxation cells",
       [] {
         VolumeGrid g = anisotropicGrid();
         LocalRelaxationPole a{{0.8, 0.5, 0.6, 0.2, 0.1, -0.1}, 0.12};
         LocalRelaxationPole b{isotropicTensor(0.4), 0.5};
         g.setLocalRelaxation({{cellIndex(g, 7, 7, 7), {a}},
                               {cellIndex(g, 8, 7, 7), {a, b}},
                               {cellIndex(g, 8, 9, 8), {b}}});
         return g;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeGlContextCurrent(sharedHeadlessGlContext());
    const VolumeGrid g = c.grid();
    const std::vector<VolumeValue> start = randomVolumeState(g, 5);
    const std::vector<VolumeValue> expected = referenceSteps(g, start, 0, kTensorSteps);
    std::vector<std::vector<VolumeValue>> results;
    for (ComputeEngine engine : {ComputeEngine::gpu, ComputeEngine::cpu}) {
      SCOPED_TRACE(computeEngineName(engine));
      VolumeStepper solver = configuredVolumeStepper(engine, g);
      solver.reset(start, nullptr);
      solver.step(kTensorSteps);
      results.push_back(solver.read());
      const StateDifference d = stateDifference(expected, results.back(), true);
      EXPECT_LT(d.electric, kTolerance);
      EXPECT_LT(d.magnetic, kTolerance);
    }
    const StateDifference d = stateDifference(results[0], results[1], true);
    EXPECT_LT(d.electric, 1e-6);
    EXPECT_LT(d.magnetic, 1e-6);
  }
}

// The error polynomial of the iteration at every eigenvalue of the range: after the planned
// passes it is below the reduction the plan promises.
TEST(VolumeTensorPlan, ChebyshevPassesReduceTheErrorAcrossTheRange) {
  struct Case {
    double lo, hi;
    size_t passes;  // 0: not fixed here
  };
  const Case cases[] = {{1.0, 1.0, 1}, {0.5, 1.5, 14}, {0.9, 1.1, 0}, {0.02, 3.0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hi);
    const auto pairs = chebyshevCoefficients(c.lo, c.hi);
    if (c.passes) { EXPECT_EQ(pairs.size(), c.passes); }
    EXPECT_LE(pairs.size(), kMaxChebyshevPasses);
    for (int s = 0; s <= 50; ++s) {
      const double lambda = c.lo + (c.hi - c.lo) * s / 50.0;
      double previous = 1.0, current = 1.0;
      for (const auto& [alpha, beta] : pairs) {
        const double next = current - alpha * lambda * current + beta * (current - previous);
        previous = current;
        current = next;
      }
      EXPECT_LT(std::fabs(current), 2.0 / kChebyshevReduction) << lambda;
    }
  }
  EXPECT_EQ(messageOf([] { chebyshevCoefficients(1e-9, 1e6); }),
            "3D tensor GPU iteration budget exceeded");
}

TEST_F(GpuTest, VolumeTensorSolveIsInactiveWhereThePerEdgeUpdateIsExact) {
  VolumeGrid g = cubeGrid(12, 3);
  g.cpml = true;
  g.setPermittivityTensors(std::vector<CellTensor>(g.cells.size(), {2.0, 3.0, 4.0, 0.0, 0.0, 0.0}));
  EXPECT_FALSE(planVolumeTensorSolve(g).active);
  g.poles = 1;
  g.tau[0] = 0.2f;
  for (VolumeCellMaterial& m : g.cells) m.debye[0] = {1.0f, 1.0f, 1.0f};
  const VolumeTensorPlan plan = planVolumeTensorSolve(g);
  EXPECT_TRUE(plan.active);
  EXPECT_EQ(plan.coefficients.size(), 1u);  // isotropic scaling: one exact pass
  VolumeStepper solver = configuredVolumeStepper(ComputeEngine::gpu, g);
  const VolumeMemoryGroup m = solver.memoryUsage().tensor;
  // E(n), three iterates, the off-diagonals, right-hand side and diagonal; the constants.
  EXPECT_EQ(m.textures, 8u);
  EXPECT_EQ(m.buffers, 1u);
  EXPECT_EQ(m.bytes, 8u * 12 * 12 * 12 * 16 + 80);
}

// A grid whose tensors the iteration cannot precondition fails its configuration, and the
// solver it replaced is gone: the next step refuses instead of running half of it.
TEST_F(GpuTest, AFailedConfigurationLeavesTheVolumeSolverUnconfigured) {
  VolumeGrid bad = cubeGrid(10, 2);
  bad.cpml = true;
  // Eigenvalues 1 and 10,000 at 45 degrees in the x-y plane.
  bad.setPermittivityTensors(std::vector<CellTensor>(bad.cells.size(), {5000.5, 5000.5, 1.0, 4999.5, 0.0, 0.0}));
  for (ComputeEngine engine : {ComputeEngine::gpu, ComputeEngine::cpu}) {
    SCOPED_TRACE(computeEngineName(engine));
    VolumeStepper solver = configuredVolumeStepper(engine, cubeGrid(8, 0));
    EXPECT_EQ(messageOf([&] { solver.configure(bad); }),
              "3D tensor GPU condition exceeds validated range");
    EXPECT_FALSE(solver.configured());
    EXPECT_EQ(messageOf([&] { solver.step(1); }), "Volume GPU not configured");
  }
}

}  // namespace
}  // namespace pelk
