#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_live_field.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_volume_radiation.hpp"
#include "app/app_volume_receive.hpp"
#include "app/app_workspace.hpp"
#include "app/live_field_batch.hpp"
#include "app/live_field_pace.hpp"
#include "app/local_volume_state.hpp"
#include "app/plan_editing.hpp"
#include "app/study_batch.hpp"
#include "app/study_table.hpp"
#include "app/volume_construction.hpp"
#include "solver/radiation_measurement.hpp"
#include "studies/curved_illumination.hpp"
#include "studies/feedback_study.hpp"
#include "studies/scattering_study.hpp"

namespace pelk {
namespace {

// Polls until the build task has delivered.
void finishBuild(App& app) {
  while (app.localVolume.constructing) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    pollVolumeConstruction(app);
  }
}

// A small box around the test plan's emitter, cheap to build.
void smallRegion(App& app) {
  app.volumeSettings.resolution = 32;
  app.volumeSettings.span = 0.4f;
}

TEST(VolumeStepBudget, BatchesStayNearTwoMillionCellUpdates) {
  struct Case {
    uint64_t cells;
    uint32_t limit;
    uint32_t steps;
  };
  const Case cases[] = {
      {0, 8, 8},  {1, 32, 32},        {100000, 8, 8},  {100000, 32, 20},
      {1048577, 8, 1}, {2097152, 32, 1}, {50000000, 8, 1}, {262144, 8, 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(stepsPerFrame(c.cells, c.limit), c.steps) << c.cells << " cells, limit " << c.limit;
}

TEST(VolumeStepBudget, SimulatedTimeIsStepsTimesTheStep) {
  EXPECT_EQ(volumeTime(0, 0.001f), 0.0);
  EXPECT_DOUBLE_EQ(volumeTime(1000, 0.5f), 500.0);
  EXPECT_GT(volumeTime(uint64_t(1) << 63, 0.001f), 0.0);
  EXPECT_GT(volumeTime(~uint64_t(0), 0.001f), 0.0);
}

TEST(VolumeStepBudget, PacingKeepsAFrameWithinItsBudget) {
  // Unmeasured: one step, to measure it.
  StepPacer fresh;
  EXPECT_EQ(pacedSteps(fresh, 1000, 8, 0.012), 1u);
  // Cheap steps: the cell budget decides.
  StepPacer cheap;
  recordStepBatch(cheap, 4, 0.0004);
  EXPECT_EQ(pacedSteps(cheap, 1000, 8, 0.012), 8u);
  EXPECT_EQ(pacedSteps(cheap, 1000000, 8, 0.012), 2u);
  // 4 ms a step: three fit a 12 ms frame.
  StepPacer medium;
  recordStepBatch(medium, 1, 0.004);
  EXPECT_EQ(pacedSteps(medium, 1000, 8, 0.012), 3u);
  // 30 ms a step: one step every third frame, never a frame that waits 30 ms each time.
  StepPacer slow;
  recordStepBatch(slow, 1, 0.030);
  uint32_t total = 0;
  for (int i = 0; i < 9; ++i) {
    const uint32_t steps = pacedSteps(slow, 1000, 8, 0.012);
    EXPECT_LE(steps, 1u);
    if (i < 2) {
      EXPECT_EQ(steps, 0u);
    }
    total += steps;
  }
  EXPECT_EQ(total, 3u);
  // Failed timings are ignored.
  StepPacer kept = medium;
  recordStepBatch(kept, 0, 1.0);
  recordStepBatch(kept, 3, std::nan(""));
  EXPECT_EQ(kept.secondsPerStep, medium.secondsPerStep);
}

// A study of a large grid is paced by time alone: several steps a frame when they fit, never
// fewer than one, never more than its limit.
TEST(VolumeStepBudget, StudiesFillTheirFrameBudget) {
  struct Case {
    double secondsPerStep;  // 0: unmeasured
    uint32_t expected;
  };
  const Case cases[] = {{0.0, 1u}, {0.025, 2u}, {0.2, 1u}, {1e-5, 32u}};
  for (const Case& c : cases) {
    StepPacer pacer;
    if (c.secondsPerStep > 0.0) recordStepBatch(pacer, 1, c.secondsPerStep);
    EXPECT_EQ(studySteps(pacer, 32, 0.06), c.expected) << c.secondsPerStep;
  }
}

TEST(VolumeBuildMemory, RefusesWhatTheMachineCannotHold) {
  const char* host =
      "This region needs more working memory than is currently available. Reduce Grid "
      "resolution or shorten one region dimension.";
  const char* gpu =
      "This field needs more GPU memory than is currently available. Reduce Grid resolution or "
      "shorten one region dimension, then rebuild.";
  VolumeGridPlan plan;
  plan.hostBytes = 650;
  plan.gpuBytes = 80;
  const auto video = [](bool valid, uint64_t budget, uint64_t usage) {
    VideoMemoryInfo info;
    info.valid = valid;
    info.local.budget = budget;
    info.local.currentUsage = usage;
    return info;
  };
  struct Case {
    uint64_t hostFree;
    VideoMemoryInfo video;
    const char* refusal;  // null: accepted
  };
  const Case cases[] = {
      {1000, video(true, 1100, 1000), nullptr},  // exactly 65 % and 80 %
      {999, video(true, 1100, 1000), host},
      {0, video(false, 0, 0), nullptr},          // neither figure known
      {0, video(true, 1099, 1000), gpu},
      {5000, video(true, 100, 500), gpu},        // usage beyond the budget: nothing free
      {5000, video(false, 1, 1), nullptr},
  };
  for (const Case& c : cases) {
    if (c.refusal) {
      try {
        checkVolumeBuildMemory(plan, c.hostFree, c.video);
        ADD_FAILURE() << "accepted with " << c.hostFree << " bytes free";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), c.refusal);
      }
    } else {
      EXPECT_NO_THROW(checkVolumeBuildMemory(plan, c.hostFree, c.video)) << c.hostFree;
    }
  }
}

// A 256^3 region of the default box fits the panel's rule with 15 GiB free, not with 7.
TEST(VolumeBuildMemory, ALargeRegionFitsWhatItsBuildAndStepperHold) {
  VolumeStudySettings settings;
  settings.resolution = 256;
  const VolumeGridPlan plan = planVolumeGrid(settings);
  const uint64_t gib = uint64_t(1) << 30;
  EXPECT_NO_THROW(checkVolumeBuildMemory(plan, 15 * gib, VideoMemoryInfo{}));
  EXPECT_THROW(checkVolumeBuildMemory(plan, 7 * gib, VideoMemoryInfo{}), std::runtime_error);
}

class LocalVolumeProtocol : public testing::InTemporaryFolder {
 protected:
  void SetUp() override {
    InTemporaryFolder::SetUp();
    testing::loadTestPlan(app);
    smallRegion(app);
  }
  App app;
};

TEST_F(LocalVolumeProtocol, BeginIsRefusedWhileAnotherStudyRuns) {
  struct Case {
    const char* what;
    std::function<void(App&)> start;
  };
  const Case cases[] = {
      {"video export", [](App& a) { a.video.exportRunning = true; }},
      {"2D convergence study", [](App& a) { a.waveField.convergence.running = true; }},
      {"2D scattering study", [](App& a) { a.waveField.fieldScattering.running = true; }},
      {"local movie export", [](App& a) { a.localVolume.exporting = true; }},
      {"scattering capture", [](App& a) { a.localVolume.scattering->running = true; }},
      {"curved illumination", [](App& a) { a.localVolume.curvedStudy.study->running = true; }},
      {"building feedback", [](App& a) { a.localVolume.feedbackStudy.study->running = true; }},
      {"radiation measurement",
       [](App& a) {
         a.localVolume.radiationStudy.measurement = std::make_shared<RadiationMeasurement>();
         a.localVolume.radiationStudy.measurement->running = true;
       }},
  };
  for (const Case& c : cases) {
    App other;
    testing::loadTestPlan(other);
    c.start(other);
    other.localVolume.radiationStudy.status = "kept";
    other.local3DOpen = false;
    beginVolumeStudy(other);
    EXPECT_EQ(other.localVolume.status,
              "Finish the current export or field measurement before rebuilding the volume.")
        << c.what;
    EXPECT_TRUE(other.local3DOpen) << c.what;  // the window opens to show why
    EXPECT_FALSE(other.localVolume.constructing) << c.what;
    EXPECT_EQ(other.localVolume.radiationStudy.status, "kept") << c.what;  // nothing was reset
    EXPECT_TRUE(anyStudyRunning(other)) << c.what;
    // The live view refuses with its own message.
    buildLiveField(other);
    EXPECT_EQ(other.liveFieldDisplay.status, "Finish the running study before rebuilding.")
        << c.what;
  }
}

TEST(VolumeRadiationSettings, TheEnergyCheckTightensSettlingAndRunsEveryAudit) {
  struct Case {
    bool surface, energy;
    double tolerance;
    bool surfaceCheck, audits;
  };
  const Case cases[] = {
      {false, false, 0.01, false, false},
      {true, false, 0.01, true, false},
      {false, true, 0.002, true, true},
      {true, true, 0.002, true, true},
  };
  for (const Case& c : cases) {
    const RadiationSettings s = volumeRadiationSettings(c.surface, c.energy);
    EXPECT_EQ(s.tolerance, c.tolerance) << c.surface << c.energy;
    EXPECT_EQ(s.surfaceCheck, c.surfaceCheck) << c.surface << c.energy;
    EXPECT_EQ(s.sourceWorkAudit, c.audits) << c.surface << c.energy;
    EXPECT_EQ(s.lossAudit, c.audits) << c.surface << c.energy;
    EXPECT_EQ(s.warmupPeriods, 24u);
    EXPECT_EQ(s.maxPeriods, 128u);
    EXPECT_EQ(s.surfaceSubdivisions, 20);
  }
}

TEST_F(LocalVolumeProtocol, ARadiationBeginWithoutABuiltVolumeDoesNothing) {
  app.localVolume.playing = true;
  beginVolumeRadiation(app);
  EXPECT_FALSE(app.localVolume.radiationStudy.measurement);
  EXPECT_TRUE(app.localVolume.playing);
  EXPECT_TRUE(app.localVolume.radiationStudy.status.empty());
  EXPECT_THROW(buildRadiationPattern(app), std::runtime_error);
  EXPECT_THROW(applyRadiationPattern(app), std::runtime_error);
}

TEST_F(LocalVolumeProtocol, ABuildRunsOnItsTaskAndASecondBeginWaitsForIt) {
  app.localVolume.radiationStudy.status = "old";
  beginVolumeStudy(app);
  LocalVolumeState& v = app.localVolume;
  EXPECT_TRUE(v.constructing);
  EXPECT_TRUE(anyStudyRunning(app));
  EXPECT_EQ(v.status, "Preparing the local field...");
  EXPECT_TRUE(v.radiationStudy.status.empty());  // a new build resets the studies
  EXPECT_TRUE(app.local3DOpen);

  app.local3DOpen = false;
  beginVolumeStudy(app);
  EXPECT_EQ(v.status, "Field construction is already running.");
  EXPECT_FALSE(app.local3DOpen);
  finishBuild(app);
  EXPECT_FALSE(v.constructing);
  EXPECT_FALSE(anyStudyRunning(app));
}

TEST_F(LocalVolumeProtocol, ARebuildDropsTheReceivingResultButKeepsItsIncomingWaves) {
  ReceivingState& r = app.localVolume.receiving;
  r.incidentWave.phaseDeg = 35.0f;
  IncidentWaveSettings second;
  second.azimuthDeg = 90.0f;
  second.strength = 0.7f;
  r.extraWaves = {second};
  r.receive.complete = true;
  r.receive.voltages = {{1.0, 0.0}};
  r.receiveGrid.cells.resize(8);
  r.receiveStatus = "measured";
  beginVolumeStudy(app);
  finishBuild(app);
  EXPECT_FALSE(r.receive.complete);
  EXPECT_TRUE(r.receive.voltages.empty());
  EXPECT_TRUE(r.receiveGrid.cells.empty());
  EXPECT_TRUE(r.receiveStatus.empty());
  EXPECT_EQ(r.incidentWave.phaseDeg, 35.0f);
  ASSERT_EQ(r.extraWaves.size(), 1u);
  EXPECT_EQ(r.extraWaves[0].azimuthDeg, 90.0f);
  EXPECT_EQ(r.extraWaves[0].strength, 0.7f);
}

TEST_F(LocalVolumeProtocol, WithoutAnEmitterTheEmitterToolIsChosen) {
  app.document.project.hasEmitter = false;
  app.document.project.extraSources.clear();
  beginVolumeStudy(app);
  EXPECT_EQ(app.mainWindow.status, "Place an emitter first.");
  EXPECT_EQ(app.plan.tool, kToolEmitter);
  EXPECT_FALSE(app.local3DOpen);
  EXPECT_FALSE(app.localVolume.constructing);
  buildLiveField(app);
  EXPECT_EQ(app.liveFieldDisplay.status, "Place an emitter inside the region.");
}

TEST_F(LocalVolumeProtocol, AStaleOrCancelledBuildIsDiscarded) {
  struct Case {
    const char* what;
    std::function<void(App&)> change;
  };
  const Case cases[] = {
      {"wall moved", [](App& a) { a.document.project.walls[0].b.x += 0.5f; }},
      {"setting edited", [](App& a) { a.volumeSettings.cpml = !a.volumeSettings.cpml; }},
      {"region edited", [](App& a) { regionChanged(a); }},
  };
  for (const Case& c : cases) {
    App other;
    testing::loadTestPlan(other);
    smallRegion(other);
    beginVolumeStudy(other);
    ASSERT_TRUE(other.localVolume.constructing) << other.localVolume.status;
    c.change(other);
    finishBuild(other);
    const LocalVolumeState& v = other.localVolume;
    EXPECT_FALSE(v.ready) << c.what;
    EXPECT_TRUE(v.scene.grid.cells.empty()) << c.what;
    EXPECT_FALSE(v.liveFieldActive) << c.what;
    // A region edit stops the task: it either ends early or delivers a scene that is dropped.
    if (v.status != "Field construction cancelled.") {
      EXPECT_EQ(v.status, "Region or plan changed. Rebuild the field.") << c.what;
    }
  }
}

TEST_F(LocalVolumeProtocol, MemoryRefusalsStartNoBuild) {
  LocalVolumeState& v = app.localVolume;
  v.availableMemory = [] { return uint64_t(1000); };
  beginVolumeStudy(app);
  EXPECT_EQ(v.status,
            "This region needs more working memory than is currently available. Reduce Grid "
            "resolution or shorten one region dimension.");
  EXPECT_FALSE(v.constructing);
  EXPECT_FALSE(v.ready);

  v.availableMemory = [] { return uint64_t(0); };  // unknown: that check is skipped
  v.videoMemory = [](const GlContext*) {
    VideoMemoryInfo info;
    info.valid = true;
    info.local.budget = 64u << 20;
    info.local.currentUsage = 63u << 20;
    return info;
  };
  beginVolumeStudy(app);
  EXPECT_EQ(v.status,
            "This field needs more GPU memory than is currently available. Reduce Grid "
            "resolution or shorten one region dimension, then rebuild.");
  EXPECT_FALSE(v.constructing);
}

TEST_F(LocalVolumeProtocol, ReplacingTheWorkspaceStopsTheBuildFirst) {
  app.volumeSettings.resolution = 160;  // a build that takes a while
  beginVolumeStudy(app);
  ASSERT_TRUE(app.localVolume.constructing);
  WorkspaceState defaults;
  applyWorkspace(app, defaults);
  EXPECT_FALSE(app.localVolume.constructing);
  EXPECT_FALSE(app.localVolume.construction->scene.valid());
  EXPECT_FALSE(anyStudyRunning(app));
}

TEST_F(LocalVolumeProtocol, RebuildVariantsKeepTheirSettingsWhenRefused) {
  const VolumeStudySettings before = app.volumeSettings;
  app.video.exportRunning = true;
  enlargeVolumeStudyBoundary(app);
  EXPECT_EQ(app.localVolume.status,
            "Finish the current export or measurement before enlarging the study.");
  thickenVolumeStudyAbsorber(app);
  EXPECT_EQ(app.localVolume.status,
            "Finish the current export or measurement before thickening the absorber.");
  EXPECT_EQ(app.volumeSettings.resolution, before.resolution);
  app.video.exportRunning = false;
  // While a build runs the variant changes the settings, and the begin refuses.
  beginVolumeStudy(app);
  ASSERT_TRUE(app.localVolume.constructing);
  thickenVolumeStudyAbsorber(app);
  EXPECT_EQ(app.volumeSettings.resolution, before.resolution + 16);
  EXPECT_EQ(app.localVolume.status, "Field construction is already running.");
  finishBuild(app);
}

}  // namespace
}  // namespace pelk

namespace pelk {
namespace {

// A small box that resolves the test plan's wave, so that its field is installed.
void resolvedRegion(App& app) {
  app.volumeSettings.resolution = 32;
  app.volumeSettings.span = 0.2f;
}

// The live field of a small region on the CPU engine, built and playing in the 3D scene.
class LiveFieldBatches : public LocalVolumeProtocol {
 protected:
  void SetUp() override {
    LocalVolumeProtocol::SetUp();
    resolvedRegion(app);
    app.renderer.computeEngine = ComputeEngine::cpu;
    buildAndPlay();
  }
  void buildAndPlay() {
    buildLiveField(app);
    finishBuild(app);
    ASSERT_TRUE(app.localVolume.ready) << app.localVolume.status;
    ASSERT_TRUE(app.localVolume.liveFieldActive && app.localVolume.playing);
  }
  // Plays frames until `batches` batches were collected; the step count moves only then.
  void playBatches(int batches) {
    LocalVolumeState& v = app.localVolume;
    // Each tick collects the batch the tick before started.
    for (int collected = 0, tick = 0; collected < batches; ++tick) {
      ASSERT_LE(tick, batches + 1) << "collected batches do not count their steps";
      const uint64_t before = v.liveStepper.stepCount;
      tickLocalVolume(app);
      if (v.liveStepper.stepCount != before) ++collected;
      ASSERT_TRUE(v.liveBatch->runner.busy()) << "a playing field always has a batch running";
      const uint64_t shown = v.liveStepper.stepCount;
      while (!v.liveBatch->runner.finished()) std::this_thread::yield();
      // The frame that collects a batch counts its steps, not the batch.
      EXPECT_EQ(v.liveStepper.stepCount, shown);
    }
  }
};

TEST_F(LiveFieldBatches, TheFieldStepsOffTheFrameToTheSameValues) {
  LocalVolumeState& v = app.localVolume;
  playBatches(4);
  settleLiveField(app.localVolume);
  EXPECT_FALSE(v.liveBatch->runner.busy());
  const uint64_t steps = v.liveStepper.stepCount;
  ASSERT_GT(steps, 0u);
  VolumeStepper reference;
  reference.attach(nullptr, ComputeEngine::cpu);
  reference.configure(volumeSceneGrid(v.scene));
  reference.step(uint32_t(steps));
  const std::vector<VolumeValue> expected = reference.read(), got = v.liveStepper.read();
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(VolumeValue)), 0);
}

// While the field plays the batch goes on in rounds: each frame allows a few more, whose steps
// the frame that takes a round counts; once the frames stop asking it ends by itself.
TEST_F(LiveFieldBatches, ABatchGoesOnInRoundsWhileTheFramesAskForThem) {
  LocalVolumeState& v = app.localVolume;
  LiveFieldBatch& batch = *v.liveBatch;
  VolumeStepper& live = v.liveStepper;
  const auto finish = [&] {
    while (!batch.runner.finished()) std::this_thread::yield();
  };
  // A batch without rounds hands none over.
  playBatches(2);
  settleLiveField(v);
  launchLiveFieldBatch(batch, live, v.pacer, kLiveRoundSeconds);
  finish();
  EXPECT_FALSE(takeLiveFieldRound(batch, live, v.pacer));
  ASSERT_TRUE(collectLiveFieldBatch(batch, live, v.pacer));

  // One with rounds goes on for the rounds allowed from its start and hands over the last it
  // was allowed to follow; its steps are counted when taken, the rest when it is collected.
  const LiveSpriteRequest noSprites;
  launchLiveFieldBatch(batch, live, v.pacer, kLiveRoundSeconds, &noSprites);
  finish();
  const uint64_t before = live.stepCount;
  ASSERT_TRUE(takeLiveFieldRound(batch, live, v.pacer));
  const uint64_t taken = live.stepCount - before;
  EXPECT_GT(taken, 0u);
  EXPECT_FALSE(takeLiveFieldRound(batch, live, v.pacer));
  ASSERT_TRUE(collectLiveFieldBatch(batch, live, v.pacer));
  EXPECT_GT(live.stepCount - before, taken);

  // The steps of every round land on the field as stepped in one call.
  VolumeStepper reference;
  reference.attach(nullptr, ComputeEngine::cpu);
  reference.configure(volumeSceneGrid(v.scene));
  for (uint64_t done = 0; done < live.stepCount; done += kMaxVolumeStepsPerCall)
    reference.step(uint32_t(std::min<uint64_t>(kMaxVolumeStepsPerCall, live.stepCount - done)));
  const std::vector<VolumeValue> expected = reference.read(), got = live.read();
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(VolumeValue)), 0);
}

TEST_F(LiveFieldBatches, WhatDropsOrChangesTheFieldStopsItsBatchFirst) {
  struct Case {
    const char* what;
    std::function<void(App&)> change;
    bool fieldKept;
  };
  const Case cases[] = {
      {"restart",
       [](App& a) {
         settleLiveField(a.localVolume);
         a.localVolume.liveStepper.clear();
       },
       true},
      {"replaced project", [](App& a) { resetProject(a, a.document.project, false); }, false},
      {"new build", [](App& a) { resetVolumeStudies(a.localVolume); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocalVolumeState& v = app.localVolume;
    resetLocalVolume(app.localVolume);
    buildAndPlay();
    playBatches(1);
    tickLocalVolume(app);  // collects and starts the next batch
    ASSERT_TRUE(v.liveBatch->runner.busy());
    c.change(app);
    EXPECT_FALSE(v.liveBatch->runner.busy());
    EXPECT_EQ(v.liveStepper.configured(), c.fieldKept);
    if (c.fieldKept) { EXPECT_EQ(v.liveStepper.stepCount, 0u); }
  }
}

}  // namespace
}  // namespace pelk

namespace pelk {
namespace {

TEST_F(LocalVolumeProtocol, TheCpuEngineIsSetUpOffTheFrameAndACancelThenDropsIt) {
  struct Case {
    const char* what;
    std::function<void(App&)> meanwhile;  // while the engine is being set up
    bool ready;
    const char* status;
  };
  const Case cases[] = {
      {"nothing", [](App&) {}, true, "Local field ready."},
      {"cancelled", [](App& a) { a.localVolume.constructionStop.request_stop(); }, false,
       "Field construction cancelled."},
      {"wall moved", [](App& a) { a.document.project.walls[0].b.x += 0.5f; }, false,
       "Region or plan changed. Rebuild the field."},
      {"replaced project", [](App& a) { resetProject(a, a.document.project, false); }, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    App other;
    testing::loadTestPlan(other);
    resolvedRegion(other);
    other.renderer.computeEngine = ComputeEngine::cpu;
    beginVolumeStudy(other);
    LocalVolumeState& v = other.localVolume;
    while (!v.preparingLiveField && v.constructing) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      pollVolumeConstruction(other);
    }
    ASSERT_TRUE(v.preparingLiveField) << v.status;
    // The build counts as running, and the live field is not there yet.
    EXPECT_TRUE(v.constructing);
    EXPECT_FALSE(v.ready || v.liveStepper.configured());
    c.meanwhile(other);
    finishBuild(other);
    EXPECT_FALSE(v.preparingLiveField || v.liveBatch->runner.busy());
    EXPECT_EQ(v.ready, c.ready);
    EXPECT_EQ(v.liveStepper.configured(), c.ready);
    // A ready scene keeps its cell records as runs beside the running field.
    EXPECT_EQ(volumeSceneGrid(v.scene).cells.empty(), !c.ready);
    EXPECT_TRUE(v.scene.grid.cells.empty());
    EXPECT_EQ(v.status, c.status);
  }
}

}  // namespace
}  // namespace pelk

namespace pelk {
namespace {

// A local study on the CPU engine steps in batches off the frame; every way it ends first stops
// its batch, so that the record may be dropped or read.
TEST_F(LocalVolumeProtocol, AStudyStepsOffTheFrameAndWhatEndsItStopsItsBatchFirst) {
  struct Case {
    const char* what;
    const char* row;
    std::function<void(App&)> begin;
    std::function<void(App&)> end;
    bool recordKept;  // the study's record survives its end
  };
  const Case cases[] = {
      {"radiation cancelled", "radiation", [](App& a) { beginVolumeRadiation(a); },
       [](App& a) { cancelVolumeRadiation(a.localVolume); }, true},
      {"radiation and a new build", "radiation", [](App& a) { beginVolumeRadiation(a); },
       [](App& a) { resetVolumeStudies(a.localVolume); }, false},
      {"radiation and a replaced project", "radiation", [](App& a) { beginVolumeRadiation(a); },
       [](App& a) { resetProject(a, a.document.project, false); }, false},
      {"receiving cancelled", "receive", [](App& a) { beginVolumeReceive(a); },
       [](App& a) { cancelVolumeReceive(a.localVolume, "Receive measurement cancelled."); }, true},
      {"receiving and a live field restart", "receive", [](App& a) { beginVolumeReceive(a); },
       [](App& a) {
         settleLiveField(a.localVolume);
         cancelVolumeReceive(a.localVolume, "Receive measurement cancelled.");
       },
       true},
  };
  resolvedRegion(app);
  app.renderer.computeEngine = ComputeEngine::cpu;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocalVolumeState& v = app.localVolume;
    resetLocalVolume(app.localVolume);
    buildLiveField(app);
    finishBuild(app);
    ASSERT_TRUE(v.ready) << v.status;
    v.playing = false;
    const StudyRow* row = findStudyRow(c.row);
    ASSERT_TRUE(row);
    c.begin(app);
    ASSERT_TRUE(row->running(app)) << row->status(app);
    // The first frame queues a batch, the next starts it (no window draws an image here).
    row->tick(app);
    EXPECT_FALSE(v.studyBatch->runner.busy());
    row->tick(app);
    ASSERT_TRUE(v.studyBatch->runner.busy());
    EXPECT_TRUE(row->running(app)) << "a running batch counts as the study running";
    EXPECT_TRUE(localVolumeStudyRunning(app));
    c.end(app);
    EXPECT_FALSE(v.studyBatch->runner.busy());
    EXPECT_FALSE(v.studyBatch->pending);
    EXPECT_FALSE(row->running(app));
    if (c.recordKept && std::string(c.row) == "radiation") {
      EXPECT_TRUE(v.radiationStudy.measurement);
    }
    if (!c.recordKept) {
      EXPECT_FALSE(v.radiationStudy.measurement);
    }
  }
}

}  // namespace
}  // namespace pelk
