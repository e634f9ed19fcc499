#include <gtest/gtest.h>

#include <random>

#include "platform/worker_pool.hpp"
#include "profiling/profile_counters.hpp"
#include "volume/absorber_profiles.hpp"
#include "volume_engine/cpu_engine.hpp"
#include "volume_engine_fixtures.hpp"

namespace pelk {
namespace {

// Single-precision rounding over a few steps stays near 1e-6 of the field; a wrong coefficient
// in one slab or one material gives far more.
constexpr double kTolerance = 1e-5;
constexpr uint32_t kSteps = 12;

TEST(VolumeCpuEngine, EveryFeatureFollowsTheReferenceStep) {
  WorkerPool pool(3);
  for (const VolumeCase& c : volumeFeatureCases()) {
    SCOPED_TRACE(c.name);
    const VolumeGrid g = c.grid();
    const std::vector<VolumeValue> start = randomVolumeState(g, 7);
    VolumeCpuEngine engine = makeVolumeCpuEngine(g, &pool);
    loadVolumeCpuEngine(engine, start, nullptr);
    EXPECT_EQ(unequalCells(readVolumeCpuEngine(engine), start), 0u);
    stepVolumeCpuEngine(engine, g, 1, kSteps);
    const StateDifference d =
        stateDifference(referenceSteps(g, start, 1, kSteps), readVolumeCpuEngine(engine), c.parts);
    EXPECT_LT(d.electric, kTolerance);
    EXPECT_LT(d.magnetic, kTolerance);
  }
}

// Where the two parts of a component share their coefficients, outside the split absorber, a
// grid keeps one part: around a current's cells, in a lossy dielectric, and everywhere with the
// CPML. Every part B there stays zero on the engine as on the reference, while the field moves.
TEST(VolumeCpuEngine, OutsideTheSplitAbsorberAGridKeepsOnePart) {
  struct Case {
    const char* name;
    int32_t absorber;
    bool cpml;
    std::array<int32_t, 3> low, high;  // the cells whose parts B stay zero
  };
  const Case cases[] = {{"closed box", 0, false, {0, 0, 0}, {21, 21, 21}},
                        {"split absorber's interior", 4, false, {5, 5, 5}, {16, 16, 16}},
                        {"CPML", 4, true, {0, 0, 0}, {21, 21, 21}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeGrid g = cubeGrid(22, c.absorber);
    g.cpml = c.cpml;
    addLossyBlock(g, {6, 6, 14}, {16, 16, 17});
    setVolumeSources(g, {gaussianSource({0.11f, 0.105f, 0.112f}, {0.3f, -0.2f, 1.0f})});
    const std::vector<VolumeValue> zero(g.cells.size());
    VolumeCpuEngine engine = makeVolumeCpuEngine(g, nullptr);
    stepVolumeCpuEngine(engine, g, 0, kSteps);
    for (const auto& state : {referenceSteps(g, zero, 0, kSteps), readVolumeCpuEngine(engine)}) {
      size_t split = 0;
      double field = 0.0;
      for (int32_t z = c.low[2]; z <= c.high[2]; ++z)
        for (int32_t y = c.low[1]; y <= c.high[1]; ++y)
          for (int32_t x = c.low[0]; x <= c.high[0]; ++x) {
            const VolumeValue& v = state[cellIndex(g, x, y, z)];
            if (v.electricB != std::array<float, 3>{} || v.magneticB != std::array<float, 3>{})
              ++split;
            field += std::fabs(v.electricA[2]);
          }
      EXPECT_EQ(split, 0u);
      EXPECT_GT(field, 0.0);
    }
  }
}

// The drawing reads each cell's permittivity and conductor mask back from the material runs and
// the conductors, bit for bit as the cell records held them, wherever a run or a conductor
// begins or ends in its row.
TEST(VolumeCpuEngine, EachCellAppearsAsItsRecordHasIt) {
  std::vector<VolumeCase> cases = volumeFeatureCases();
  cases.push_back({"a material and a conductor change in every cell of a row", [] {
                     VolumeGrid g = cubeGrid(9, 0);
                     for (int32_t x = 0; x < 9; ++x) {
                       VolumeCellMaterial& m = g.cells[cellIndex(g, x, 4, 4)];
                       m.epsilon = {1.0f + float(x % 3), 2.0f, 1.0f + float(x)};
                       m.conductor = uint32_t(x % 2 == 0 ? x % 8 : 0);
                     }
                     return g;
                   }});
  for (const VolumeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const VolumeGrid g = c.grid();
    const VolumeCpuEngine engine = makeVolumeCpuEngine(g, nullptr);
    size_t unequal = 0;
    for (size_t i = 0; i < g.cells.size(); ++i) {
      const VolumeCellAppearance a = volumeCpuCellAppearance(engine, i);
      if (a.epsilon != g.cells[i].epsilon || a.conductor != g.cells[i].conductor) ++unequal;
    }
    EXPECT_EQ(unequal, 0u);
  }
}

// Steps in flight and bands of rows on several threads give the fields of one step at a time on
// one thread, bit for bit, whatever the batch. Many single steps on more threads than the sweep has
// bands end many bands while idle threads look at them: each sweep must still finish every band.
TEST(VolumeCpuEngine, StepsInFlightOnThePoolGiveTheFieldsOfOneThread) {
  struct Case {
    const char* name;
    bool periodicY;
    unsigned workers;
    std::vector<uint32_t> batches;
  };
  const Case cases[] = {
      {"closed", false, 4, {1, 2, 7, 3}},
      {"periodic along y", true, 4, {1, 2, 7, 3}},
      {"many single steps", false, 23, std::vector<uint32_t>(1000, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerPool pool(c.workers);
    VolumeGrid g = cubeGrid(34, 4);
    if (c.periodicY) {
      g.periodicAxes = 2;
    } else {
      setVolumeSources(g, {gaussianSource({0.17f, 0.16f, 0.15f}, {1.0f, 0.0f, 1.0f})});
    }
    g.cpml = true;
    addDebyeBlock(g, {6, 6, 6}, {27, 20, 25});
    addConductorPlate(g, 20, 8, 24);
    const std::vector<VolumeValue> start = randomVolumeState(g, 9);
    VolumeCpuEngine serial = makeVolumeCpuEngine(g, nullptr);
    VolumeCpuEngine shared = makeVolumeCpuEngine(g, &pool);
    loadVolumeCpuEngine(serial, start, nullptr);
    loadVolumeCpuEngine(shared, start, nullptr);
    uint64_t step = 1;
    for (size_t n = 0; n < c.batches.size(); ++n) {
      const uint32_t batch = c.batches[n];
      stepVolumeCpuEngine(serial, g, step, batch);
      stepVolumeCpuEngine(shared, g, step, batch);
      step += batch;
      const size_t unequal =
          unequalCells(readVolumeCpuEngine(serial), readVolumeCpuEngine(shared));
      EXPECT_EQ(unequal, 0u) << "after batch " << n << " of " << batch << " steps";
      if (unequal > 0) break;
    }
  }
}

// The tensor solve on the pool, its passes in flight along z in bands of rows, gives the fields of
// one thread bit for bit on a grid large enough to share, and both follow the reference. The
// rotated block reaches the closed and the periodic faces.
TEST(VolumeCpuEngine, TensorPassesOnThePoolGiveTheFieldsOfOneThread) {
  constexpr CellTensor kRotated{3.0, 2.5, 2.0, 0.4, 0.2, -0.3};
  struct Case {
    const char* name;
    uint32_t periodicAxes;
    bool poles;
    unsigned workers;
  };
  const Case cases[] = {
      {"closed", 0, false, 4},
      {"periodic along x", 1, false, 4},
      {"periodic along y", 2, false, 4},
      {"periodic along z", 4, false, 4},
      {"a full-tensor pole, a diagonal pole and local relaxation", 0, true, 4},
      {"more threads than bands", 0, false, 23},
  };
  constexpr uint32_t kTensorSteps = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeGrid g = cubeGrid(34, 4);
    g.cpml = true;
    g.periodicAxes = c.periodicAxes;
    auto block = [&](const CellTensor& inside, const CellTensor& outside) {
      std::vector<CellTensor> list(g.cells.size(), outside);
      for (int32_t z = 0; z < 22; ++z)
        for (int32_t y = 3; y < 34; ++y)
          for (int32_t x = 0; x < 34; ++x) list[cellIndex(g, x, y, z)] = inside;
      return list;
    };
    g.setPermittivityTensors(block(kRotated, CellTensor{}));
    if (c.poles) {
      g.poles = 2;
      g.tau = {0.08f, 0.3f};
      std::array<std::vector<CellTensor>, kMaxVolumePoles> chi;
      chi[0] = block({1.2, 0.8, 1.0, 0.3, -0.2, 0.1}, kZeroCellTensor);
      g.setPassiveTensors(block({0.05, 0.03, 0.04, 0.01, 0.0, -0.01}, kZeroCellTensor), chi);
      forBox(g, {6, 6, 6}, {9, 9, 9}, [](VolumeCellMaterial& m) { m.debye[1] = {0.5f, 0.6f, 0.7f}; });
      const LocalRelaxationPole a{{0.8, 0.5, 0.6, 0.2, 0.1, -0.1}, 0.12};
      g.setLocalRelaxation({{cellIndex(g, 7, 7, 7), {a}}, {cellIndex(g, 20, 30, 21), {a, a}}});
    }
    const std::vector<VolumeValue> start = randomVolumeState(g, 11);
    WorkerPool pool(c.workers);
    VolumeCpuEngine serial = makeVolumeCpuEngine(g, nullptr);
    VolumeCpuEngine shared = makeVolumeCpuEngine(g, &pool);
    loadVolumeCpuEngine(serial, start, nullptr);
    loadVolumeCpuEngine(shared, start, nullptr);
    stepVolumeCpuEngine(serial, g, 1, kTensorSteps);
    stepVolumeCpuEngine(shared, g, 1, kTensorSteps);
    EXPECT_EQ(unequalCells(readVolumeCpuEngine(serial), readVolumeCpuEngine(shared)), 0u);
    const StateDifference d = stateDifference(referenceSteps(g, start, 1, kTensorSteps),
                                              readVolumeCpuEngine(shared), true);
    EXPECT_LT(d.electric, kTolerance);
    EXPECT_LT(d.magnetic, kTolerance);
  }
}

// While the caller profiles, each phase of a step on the pool counts for it, the currents and
// poles where the grid has them, the tensor solve only in a tensor grid; off, nothing counts.
TEST(VolumeCpuEngine, EachPhaseOfAStepOnThePoolCountsForTheCallerWhileProfiling) {
  struct Case {
    const char* name;
    std::function<VolumeGrid()> grid;
    bool tensors;
  };
  const Case cases[] = {
      {"currents, poles and a plate",
       [] {
         VolumeGrid g = cubeGrid(34, 4);
         g.cpml = true;
         addDebyeBlock(g, {6, 6, 6}, {27, 20, 25});
         addConductorPlate(g, 20, 8, 24);
         return withSources(g, {gaussianSource({0.17f, 0.16f, 0.15f}, {1.0f, 0.0f, 1.0f})});
       },
       false},
      {"tensors",
       [] {
         VolumeGrid g = cubeGrid(34, 4);
         g.cpml = true;
         setUniformTensors(g, {2.5, 3.0, 3.5, 0.2, 0.0, 0.1});
         return g;
       },
       true},
  };
  WorkerPool pool(3);
  for (const Case& c : cases) {
    const VolumeGrid g = c.grid();
    VolumeCpuEngine engine = makeVolumeCpuEngine(g, &pool);
    for (bool on : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (on ? ", on" : ", off"));
      profileCounters().enabled = on;
      resetProfileCounters();
      stepVolumeCpuEngine(engine, g, 0, 2);
      const ProfileCategoryCounters* phase = profileCounters().categories;
      // Each half step opens its curl scope once per row.
      const uint64_t rows = 2 * 34 * 34;
      EXPECT_EQ(phase[kProfileVolumeMagneticCurl].calls, on ? rows : 0);
      EXPECT_EQ(phase[kProfileVolumeElectricCurl].calls, on ? rows : 0);
      EXPECT_EQ(phase[kProfileVolumeInjection].calls > 0, on);
      EXPECT_EQ(phase[kProfileVolumeConductors].calls > 0, on);
      EXPECT_EQ(phase[kProfileVolumeCurrents].calls > 0, on && !c.tensors);
      EXPECT_EQ(phase[kProfileVolumeDispersion].calls > 0, on && !c.tensors);
      EXPECT_EQ(phase[kProfileVolumeTensorSolve].calls > 0, on && c.tensors);
    }
  }
  profileCounters().enabled = false;
}

// A restart with the absorber's recursion values continues as the reference from the same
// values, in both x slabs and in the y and z slabs (outside its slabs a part's value stays zero).
TEST(VolumeCpuEngine, ARestartWithRecursionValuesContinuesAsTheReference) {
  VolumeGrid g = cubeGrid(18, 4);
  g.cpml = true;
  addLossyBlock(g, {2, 6, 7}, {15, 11, 10});
  const std::vector<VolumeValue> start = randomVolumeState(g, 5);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-0.5f, 0.5f);
  std::vector<VolumeValue> recursion(g.cells.size());
  std::vector<VolumeCpmlMemory> memory(g.cells.size());
  for (int32_t z = 0; z < g.size[2]; ++z)
    for (int32_t y = 0; y < g.size[1]; ++y)
      for (int32_t x = 0; x < g.size[0]; ++x) {
        const std::array<int32_t, 3> q{x, y, z};
        const size_t n = (size_t(z) * size_t(g.size[1]) + size_t(y)) * size_t(g.size[0]) + size_t(x);
        VolumeValue& v = recursion[n];
        for (int c = 0; c < 3; ++c)
          for (int part = 0; part < 2; ++part) {
            const int axis = part == 0 ? (c + 1) % 3 : (c + 2) % 3;
            for (bool magnetic : {false, true}) {
              const std::array<float, 3> k = cpmlCoefficients(g, q[size_t(axis)], axis, magnetic);
              const bool absorbing = !(k[0] == 0.0f && k[1] == 1.0f && k[2] == 1.0f);
              const float value = absorbing ? u(rng) : 0.0f;
              (magnetic ? (part == 0 ? v.magneticA : v.magneticB)
                        : (part == 0 ? v.electricA : v.electricB))[size_t(c)] = value;
            }
          }
        memory[n] = {v.electricA, v.electricB, v.magneticA, v.magneticB};
      }
  std::vector<VolumeValue> expected = start;
  VolumeDebyeMemory debye;
  for (uint64_t s = 1; s <= kSteps; ++s) expected = stepVolumeCpu(g, expected, s, &memory, &debye);
  WorkerPool pool(2);
  VolumeCpuEngine engine = makeVolumeCpuEngine(g, &pool);
  loadVolumeCpuEngine(engine, start, &recursion);
  stepVolumeCpuEngine(engine, g, 1, kSteps);
  const StateDifference d = stateDifference(expected, readVolumeCpuEngine(engine), true);
  EXPECT_LT(d.electric, kTolerance);
  EXPECT_LT(d.magnetic, kTolerance);
}

}  // namespace
}  // namespace pelk
