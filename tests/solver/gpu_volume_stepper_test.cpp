/*
 * Steps the same random field through the GPU and the CPU engine and holds both results to a
 * reference stepper, then to each other. One fixture helper does the stepping and the comparison
 * with the reference, and returns both results so that a test can ask for equality bit for bit.
 * The remaining tests look at the solver's own rules: when material classes fit the cache, which
 * calls are refused and what a refusal leaves behind, and how much memory a grid takes.
 */
#include <gtest/gtest.h>

#include "../render/gpu_context.hpp"
#include "message_of.hpp"
#include "solver/volume_engine.hpp"
#include "solver/volume_stepper.hpp"
#include "../volume_engine/volume_engine_fixtures.hpp"

namespace pelk {
namespace {

// Both engines stay within single-precision rounding of the reference (whose absorber, current
// and pole terms are formed in double precision).
constexpr double kTolerance = 1e-5;
constexpr uint32_t kSteps = 10;

class GpuVolumeStepper : public GpuTest {
 protected:
  // The solver comes back attached but not configured, a state in which step and read still
  // refuse. The CPU engine is handed the GL context too.
  VolumeStepper make(ComputeEngine engine) {
    VolumeStepper solver;
    solver.attach(&sharedHeadlessGlContext(), engine);
    return solver;
  }

  // Each engine from `start` for kSteps steps, compared with the reference; the two results.
  std::array<std::vector<VolumeValue>, 2> runBoth(const VolumeGrid& g,
                                                  const std::vector<VolumeValue>& start,
                                                  bool parts = true) {
    const std::vector<VolumeValue> expected = referenceSteps(g, start, 0, kSteps);
    std::array<std::vector<VolumeValue>, 2> results;
    for (ComputeEngine engine : {ComputeEngine::gpu, ComputeEngine::cpu}) {
      SCOPED_TRACE(computeEngineName(engine));
      VolumeStepper solver = make(engine);
      solver.configure(g);
      solver.reset(start, nullptr);
      // Checked before any step, so that a loss in writing or reading the field is not mistaken
      // for a stepping error.
      EXPECT_EQ(unequalCells(solver.read(), start), 0u);
      solver.step(kSteps);
      EXPECT_EQ(solver.stepCount, kSteps);
      // The slot follows the engine, not the loop order: callers unpack the array as [gpu, cpu].
      std::vector<VolumeValue>& r = results[engine == ComputeEngine::gpu ? 0 : 1];
      r = solver.read();
      const StateDifference d = stateDifference(expected, r, parts);
      EXPECT_LT(d.electric, kTolerance);
      EXPECT_LT(d.magnetic, kTolerance);
    }
    return results;
  }
};

TEST_F(GpuVolumeStepper, BothEnginesFollowTheReferenceAndAgreeBitForBit) {
  for (const VolumeCase& c : volumeFeatureCases()) {
    SCOPED_TRACE(c.name);
    const VolumeGrid g = c.grid();
    const auto [gpu, cpu] = runBoth(g, randomVolumeState(g, 11), c.parts);
    const size_t unequal = unequalCells(gpu, cpu);
    if (c.exact) {
      EXPECT_EQ(unequal, 0u);
    } else {
      // Compares with parts set to true even where the case turned it off against the reference,
      // and with a limit ten times tighter than kTolerance.
      const StateDifference d = stateDifference(gpu, cpu, true);
      EXPECT_LT(d.electric, 1e-6);
      EXPECT_LT(d.magnetic, 1e-6);
    }
  }
}

// A dispersive grid whose every cell up to `classes` - 1 has a susceptibility of its own.
VolumeGrid dispersiveClasses(uint32_t classes) {
  VolumeGrid g = cubeGrid(18, 4);
  g.cpml = true;
  g.poles = 1;
  g.tau[0] = 0.1f;
  for (size_t i = 0; i < g.cells.size(); ++i) {
    // Cells from index classes - 1 onwards share the last value. The 18^3 = 5832 cells are enough
    // for 4097 classes, whose chi runs from 0.5 to 4.596. `classes` must be at least 1, because 0
    // - 1 wraps around and gives every cell its own value.
    const float chi = 0.5f + 1e-3f * float(std::min<size_t>(i, classes - 1));
    g.cells[i].debye[0] = {chi, chi, chi};
  }
  return g;
}

TEST_F(GpuVolumeStepper, MaterialClassesBeyondTheCacheStepOnTheSusceptibilityAtlas) {
  struct Case {
    uint32_t classes;
    bool cached;
  };
  // The two counts sit on either side of the cache's limit: 4096 classes still fit, one more does
  // not.
  for (const Case& c : {Case{4096, true}, Case{4097, false}}) {
    SCOPED_TRACE(c.classes);
    const VolumeGrid g = dispersiveClasses(c.classes);
    VolumeStepper solver = make(ComputeEngine::gpu);
    solver.configure(g);
    const VolumeGlEngine& gl = std::get<VolumeGlEngine>(solver.engine->implementation);
    EXPECT_EQ(bool(gl.materialCache), c.cached);
    EXPECT_EQ(bool(volumeModelTexture<DebyeModel>(gl, DebyeModel::kSusceptibilityTexture)),
              !c.cached);
    EXPECT_TRUE(gl.materialClassRecords.empty());
    const auto [gpu, cpu] = runBoth(g, randomVolumeState(g, 5));
    EXPECT_EQ(unequalCells(gpu, cpu), 0u);
  }
}

TEST_F(GpuVolumeStepper, CellsThatDifferOnlyInTheirConductorsShareOneClass) {
  // With one class every cell has chi 0.5, so the plate is all that could split the cells into
  // more classes.
  VolumeGrid g = dispersiveClasses(1);
  addConductorPlate(g, 9, 5, 12);
  VolumeGlEngine gl;
  buildMaterialClasses(gl, g);
  EXPECT_EQ(gl.materialClassRecords.size(), 3u);  // epsilon, sigma, one pole
}

TEST_F(GpuVolumeStepper, StepsAreBoundedAndNeedAConfiguration) {
  for (ComputeEngine engine : {ComputeEngine::gpu, ComputeEngine::cpu}) {
    SCOPED_TRACE(computeEngineName(engine));
    VolumeStepper solver = make(engine);
    EXPECT_EQ(messageOf([&] { solver.step(0); }), "Volume GPU not configured");
    EXPECT_EQ(messageOf([&] { (void)solver.read(); }), "Volume GPU not configured");
    solver.clear();  // nothing to clear
    const VolumeGrid g = cubeGrid(6, 0);
    solver.configure(g);
    const std::vector<VolumeValue> start = randomVolumeState(g, 3);
    solver.reset(start, nullptr);
    // Zero steps are refused before configuration but change nothing after it.
    solver.step(0);
    EXPECT_EQ(unequalCells(solver.read(), start), 0u);
    EXPECT_EQ(messageOf([&] { solver.step(kMaxVolumeStepsPerCall + 1); }),
              "Volume GPU batch exceeds bounded work limit");
    // The refusal comes before any work: no part of the oversized batch is counted.
    EXPECT_EQ(solver.stepCount, 0u);
    // The whole batch on the CPU engine only: the device takes seconds for 8192 dispatches.
    const uint32_t batch = engine == ComputeEngine::cpu ? kMaxVolumeStepsPerCall : 3;
    solver.step(batch);
    EXPECT_EQ(solver.stepCount, batch);
    solver.clear();
    EXPECT_EQ(solver.stepCount, 0u);
    // Clearing zeroes the field but keeps the configuration, otherwise read would refuse here.
    EXPECT_EQ(unequalCells(solver.read(), std::vector<VolumeValue>(g.cells.size())), 0u);
  }
}

TEST_F(GpuVolumeStepper, ConfigurationRefusesWithoutChangingTheSolver) {
  VolumeStepper detached;
  EXPECT_EQ(messageOf([&] { detached.configure(cubeGrid(6, 0)); }), "Volume GPU is not attached");
  VolumeStepper solver = make(ComputeEngine::gpu);
  solver.configure(cubeGrid(8, 0));
  VolumeGrid bad = cubeGrid(8, 0);
  bad.dt *= 2.0f;
  EXPECT_EQ(messageOf([&] { solver.configure(bad); }),
            "Invalid volume material count or CFL timestep");
  EXPECT_EQ(solver.grid.size, (std::array<int32_t, 3>{8, 8, 8}));
  EXPECT_TRUE(solver.configured());
}

TEST_F(GpuVolumeStepper, MemoryUsageCountsTheTexturesOfTheGrid) {
  struct Case {
    const char* name;
    bool cpml;
    uint32_t poles;
    uint32_t textures;
  };
  // Four field and two material textures; four CPML textures and the profile; the pole state
  // (the susceptibilities go into the class cache).
  const Case cases[] = {{"plain", false, 0, 6}, {"CPML", true, 0, 11}, {"poles", true, 2, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeGrid g = cubeGrid(12, 3);
    g.cpml = c.cpml;
    if (c.poles > 0) addDebyeBlock(g, {4, 4, 4}, {7, 7, 7});
    VolumeStepper solver = make(ComputeEngine::gpu);
    solver.configure(g);
    const VolumeStepperMemory m = solver.memoryUsage();
    EXPECT_EQ(m.textures.textures, c.textures);
    const uint64_t cells = 12 * 12 * 12;
    // One texture takes 1728 * 16 = 27648 bytes, so the plain grid needs 165888. CPML makes it ten
    // such textures plus 1152 bytes of profile, 277632 in all. Two poles add 55296 bytes in a
    // single texture, which is why the texture count rises by one only.
    uint64_t bytes = (c.cpml ? 10 : 6) * cells * 16 + (c.cpml ? 12 * 3 * 2 * 16 : 0);
    if (c.poles > 0) bytes += cells * c.poles * 16;
    EXPECT_EQ(m.textures.bytes, bytes);
    EXPECT_EQ(m.buffers.buffers, c.poles > 0 ? 2u : 1u);
    EXPECT_EQ(m.tensor.bytes, 0u);
  }
}

}  // namespace
}  // namespace pelk
