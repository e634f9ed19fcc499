#include <gtest/gtest.h>

#include "platform/worker_pool.hpp"
#include "solver/volume_cpu_engine.hpp"
#include "volume_solver_fixtures.hpp"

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

}  // namespace
}  // namespace pelk
