// The curved-illumination study solved by the radiation measurement on the CPU engine.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "../render/gpu_context.hpp"
#include "solver/radiation_results.hpp"
#include "studies/curved_fixtures.hpp"

namespace pelk {
namespace {

TEST(CurvedMeasurement, TheStudyRunsOnTheMeasurementToItsEnergyFigures) {
  // 48 cells of 8 mm (15.6 per wavelength) keep the solve short.
  const VolumeGrid grid = test::blockGrid(18, 29, 48, 0.008f);
  const VolumeWavefrontFit fit = test::planeWaveFit(grid);
  ASSERT_TRUE(fit.resolved);
  GlContext* device = &sharedHeadlessGlContext();
  const auto measurement = std::make_shared<RadiationMeasurement>();
  CurvedIllumination study;
  study.solve = harmonicSolveOn(measurement, device, ComputeEngine::cpu);
  // A short settling budget: the study reaches its result, resolved or not.
  RadiationSettings settings;
  settings.warmupPeriods = 4;
  settings.windowPeriods = 2;
  settings.maxPeriods = 10;
  settings.tolerance = 0.01;
  study.begin(device, grid, fit, settings);
  ASSERT_TRUE(study.active());
  EXPECT_TRUE(measurement->running);
  EXPECT_EQ(measurement->probeCount, study.probeCount);
  EXPECT_TRUE(measurement->settings.lossAudit);
  double lastProgress = 0.0;
  uint32_t ticks = 0;
  while (study.active() && ticks < 10000) {
    study.tick(kMaxRadiationTickSteps);
    EXPECT_GE(study.progress(), lastProgress);
    lastProgress = study.progress();
    ++ticks;
  }
  ASSERT_TRUE(study.complete) << study.status;
  EXPECT_FALSE(measurement->running);
  EXPECT_EQ(study.progress(), 1.0);
  // The plane wave lights the lossless block: it scatters and absorbs next to nothing.
  const CurvedEnergyAudit& e = study.energy;
  EXPECT_GT(e.scattered, 0.0);
  EXPECT_GE(e.absorbed, 0.0);
  EXPECT_LT(e.absorbed, 0.05 * e.scattered);
  EXPECT_EQ(e.absorbed, measurement->materialLoss);
  EXPECT_EQ(e.scattered, measurement->outwardPower);
  EXPECT_EQ(study.status, study.resolved
                              ? "Curved illumination captured; local sampling and energy checks passed"
                              : "Curved illumination unresolved; refine the grid, padding or settling");
  if (measurement->settled) { EXPECT_EQ(study.exterior.channel0[0].size(), 6u * 52u * 52u); }

  // A new begin, then a clear, stops the measurement with it.
  study.begin(device, grid, fit, settings);
  EXPECT_TRUE(measurement->running);
  study.clear();
  EXPECT_FALSE(measurement->running);
  EXPECT_FALSE(study.complete);
}

}  // namespace
}  // namespace pelk
