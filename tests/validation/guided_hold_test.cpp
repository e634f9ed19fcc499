/*
 * Takes one App through the guide's working stages and checks that guidedWorkerBusy is true just
 * while a future of the current stage's work is pending. Each future comes from a local promise
 * that is never fulfilled, so it stays valid but not ready without any thread running. Assigning
 * an empty future ends the wait before the next stage is set.
 */
#include <gtest/gtest.h>

#include <future>

#include "app/app.hpp"
#include "studies/exchange_jobs.hpp"
#include "studies/full_field_exchange.hpp"
#include "validation/topic_steps.hpp"

namespace pelk {
namespace {

// Held frames wait only for work off the interface thread: a solve that steps in the frames'
// ticks (the GPU engine's) must keep the display's frame rate.
TEST(GuidedHold, FramesWaitOnlyForWorkOnAWorker) {
  App app;
  LocalVolumeState& v = app.localVolume;
  GuidedFieldState& g = app.guidedField;
  EXPECT_FALSE(guidedWorkerBusy(app));

  g.stage = GuideStage::preparingObjects;
  EXPECT_FALSE(guidedWorkerBusy(app));
  std::promise<VolumeScene> build;
  g.build = build.get_future();
  EXPECT_TRUE(guidedWorkerBusy(app));
  g.build = {};

  g.stage = GuideStage::solving;
  // The study object alone, with no pending future beside it, is a solve advanced by the frames
  // themselves, so it must not count as worker activity.
  v.exchangeStudy.exchange->regionStudy = std::make_unique<CurvedIllumination>();
  EXPECT_FALSE(guidedWorkerBusy(app)) << "a region stepping in the ticks";
  std::promise<std::optional<CurvedIlluminationSetup>> region;
  v.exchangeStudy.exchange->pendingRegion = region.get_future();
  EXPECT_TRUE(guidedWorkerBusy(app)) << "a region set up or solved on the worker";
  v.exchangeStudy.exchange->pendingRegion = {};
  std::promise<VolumeWavefrontFit> fit;
  v.exchangeStudy.exchange->pendingFit = fit.get_future();
  EXPECT_TRUE(guidedWorkerBusy(app)) << "an incoming field fitted on the worker";
  v.exchangeStudy.exchange->pendingFit = {};
  v.exchangeStudy.exchange->regionStudy.reset();

  g.stage = GuideStage::sampling;
  EXPECT_FALSE(guidedWorkerBusy(app));
  std::promise<ExchangeSlice> slice;
  v.sliceJob->result = slice.get_future();
  EXPECT_TRUE(guidedWorkerBusy(app));
  v.sliceJob->result = {};
  g.stage = GuideStage::idle;
}

}  // namespace
}  // namespace pelk
