#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_edit.hpp"
#include "app/app_exploration.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_placement.hpp"
#include "app/app_undo.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/error_report.hpp"
#include "app/exploration_fixtures.hpp"
#include "app/exploration_view_state.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_json.hpp"
#include "message_of.hpp"
#include "radio/ray_paths.hpp"
#include "render/coverage_slice_cpu.hpp"
#include "render/gpu_context.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

constexpr const char* kRunning = "GPU study running. The project remains unchanged.";
constexpr const char* kRunningOnCpu = "CPU study running. The project remains unchanged.";
constexpr const char* kCompleted =
    "Completed. Frozen result; rerun after edits. Save the project to keep this result.";
constexpr const char* kCancelled = "Study cancelled. Previous completed results are retained.";
constexpr const char* kDiscarded = "Project changed during the study; incomplete results discarded.";

Source emitterAt(const char* id, const char* name, PlanPoint pos, bool enabled = true) {
  Source s;
  s.id = id;
  s.name = name;
  s.pos = pos;
  s.enabled = enabled;
  return s;
}

// The test plan with three more emitters, the third of which is switched off.
Project fourEmitters() {
  Project p = testing::testPlan();
  p.primarySource = emitterAt("e0", "Hall", {1.0f, 2.0f});
  p.extraSources = {emitterAt("e1", "Office", {5.0f, 2.0f}),
                    emitterAt("e2", "Garage", {3.0f, 3.0f}, false),
                    emitterAt("e3", "Attic", {4.0f, 1.0f})};
  p.activeEmitter = 1;
  return p;
}

// A saved map of the project at its receiver height, values as the engine would leave them.
CoverageSnapshot mapOf(const Project& p, float dbm) {
  return makeCoverageSnapshot(projectToJson(p), p, {-1.0f, -1.0f}, {11.0f, 9.0f},
                              std::vector<float>(kSnapshotCells, dbm), "Before / A");
}

class Exploration : public ::testing::Test {
 protected:
  void SetUp() override {
    app.document.project = fourEmitters();
    discardEdit(app.document);
  }
  std::string refusal(ExplorationStudy kind) {
    return messageOf([&] { startExploration(app, kind); });
  }
  testing::InterfaceLanguage english{testing::kEnglish};
  App app;
};

TEST_F(Exploration, AStudyIsRefusedWithItsSentenceAndNothingIsQueued) {
  struct Case {
    const char* name;
    std::function<void(App&)> setUp;
    ExplorationStudy kind;
    std::string message;
  };
  const Case cases[] = {
      {"an export runs", [](App& a) { a.video.exportRunning = true; },
       ExplorationStudy::captureBefore, "Finish the current study, export or lesson first."},
      {"a lesson runs", [](App& a) { a.lessons.activeLesson = 2; }, ExplorationStudy::roomReport,
       "Finish the current study, export or lesson first."},
      {"the selected emitter is off",
       [](App& a) { a.document.project.extraSources[0].enabled = false; },
       ExplorationStudy::captureBefore, "Enable the selected transmitter first."},
      {"no emitter at all",
       [](App& a) {
         a.document.project.hasEmitter = false;
         a.document.project.extraSources.clear();
         a.document.project.activeEmitter = 0;
         a.document.project.primarySource.enabled = false;
         a.document.project.primarySource.visible = false;
       },
       ExplorationStudy::captureBefore, "Enable the selected transmitter first."},
      {"After without Before", [](App&) {}, ExplorationStudy::captureAfter,
       "Capture Before first."},
      {"a walk without a receiver",
       [](App& a) {
         a.document.project.hasReceiver = false;
         a.exploration.route = {{0, 0}, {3, 0}};
       },
       ExplorationStudy::routeWalk, "Add a receiver before sampling a route."},
      {"a walk along one point",
       [](App& a) {
         a.exploration.route = {{1, 1}, {1, 1.005f}};
       },
       ExplorationStudy::routeWalk, "Draw at least two different route points."},
      {"a walk of every emitter, all off",
       [](App& a) {
         a.exploration.route = {{0, 0}, {3, 0}};
         a.document.project.primarySource.enabled = false;
         for (Source& s : a.document.project.extraSources) s.enabled = false;
       },
       ExplorationStudy::routeWalk, "Enable at least one emitter first."},
      {"a room report with every emitter off",
       [](App& a) {
         a.document.project.primarySource.enabled = false;
         for (Source& s : a.document.project.extraSources) s.enabled = false;
       },
       ExplorationStudy::roomReport, "Enable at least one emitter first."},
      {"a placement without targets", [](App&) {}, ExplorationStudy::routerPlacement,
       "Add receiver targets or use room centres first."},
      {"a placement grid of eight per side",
       [](App& a) {
         a.exploration.targets = {{1, 1}};
         a.exploration.candidateSide = 8;
       },
       ExplorationStudy::routerPlacement,
       "Use a positive search rectangle and 2 to 7 candidates per side"},
      {"a placement kept in no room",
       [](App& a) {
         a.exploration.targets = {{1, 1}};
         a.exploration.limitRoom = true;
         a.exploration.placementRoomPoint = {50.0f, 50.0f};
       },
       ExplorationStudy::routerPlacement,
       "No usable router locations match these constraints. Adjust the room or marked locations."},
      {"a material study of a missing wall", [](App& a) { a.exploration.wall = 3; },
       ExplorationStudy::materialScenarios,
       "Select a wall and a variation between 0 and 40 percent"},
      {"a project rule broken",
       [](App& a) { a.document.project.extraSources[0].frequency = 100.0f; },
       ExplorationStudy::captureBefore, ""},
      {"an unknown kind", [](App&) {}, ExplorationStudy{9}, "Unknown study."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App& a = app;
    a.document.project = fourEmitters();
    a.exploration = ExplorationState{};
    a.video.exportRunning = false;
    a.lessons.activeLesson = -1;
    c.setUp(a);
    const std::string message = refusal(c.kind);
    if (c.message.empty()) {
      EXPECT_FALSE(message.empty());
    } else {
      EXPECT_EQ(message, c.message);
    }
    EXPECT_TRUE(a.explorationView.jobs.empty());
    EXPECT_EQ(a.explorationView.studyKind, ExplorationStudy::none);
  }

  // The buttons' entry point shows the refusal in the window's status line.
  app.document.project = fourEmitters();
  app.exploration = ExplorationState{};
  app.document.project.extraSources[0].enabled = false;
  explorationAction(app, ExplorationStudy::captureBefore);
  EXPECT_EQ(app.exploration.status, "Enable the selected transmitter first.");

  // A second study waits for the first: the queue stays as it was.
  app.document.project.extraSources[0].enabled = true;
  startExploration(app, ExplorationStudy::captureBefore);
  EXPECT_EQ(refusal(ExplorationStudy::roomReport), "Finish the current study, export or lesson first.");
  ASSERT_EQ(app.explorationView.jobs.size(), 1u);
  EXPECT_EQ(app.explorationView.studyKind, ExplorationStudy::captureBefore);
}

TEST_F(Exploration, ACaptureQueuesTheSelectedEmitterAloneAndCommitsThePendingEdit) {
  ExplorationState& s = app.exploration;
  ExplorationViewState& run = app.explorationView;
  s.drawingRoute = s.addingTargets = s.markingLocations = s.drawingSearchArea = s.walking = true;
  beginEdit(app.document);
  app.document.project.furniture[0].pos.x += 0.5f;
  changed(app);

  startExploration(app, ExplorationStudy::captureBefore);
  EXPECT_FALSE(app.document.editPending);
  EXPECT_EQ(app.document.undoStack.size(), 1u);  // the edit made before the study is one undo step
  ASSERT_EQ(run.jobs.size(), 1u);
  EXPECT_EQ(run.jobs[0].label, "Before / A");
  const Project& job = run.jobs[0].project;
  EXPECT_EQ(job.primarySource.id, "e1");  // the selected emitter, alone in the primary slot
  EXPECT_TRUE(job.extraSources.empty());
  EXPECT_EQ(run.studyIdentity, projectToJson(app.document.project));
  EXPECT_EQ(run.studyKind, ExplorationStudy::captureBefore);
  EXPECT_EQ(run.jobsDone, 0u);
  EXPECT_EQ(s.status, kRunning);
  EXPECT_FALSE(s.drawingRoute || s.addingTargets || s.markingLocations || s.drawingSearchArea ||
               s.walking);
  EXPECT_TRUE(explorationRunning(app.explorationView));
  EXPECT_TRUE(app.saveRefused());
}

TEST_F(Exploration, TheJobsOfEachStudyShareOneRectangleAndOnePlane) {
  ExplorationState& s = app.exploration;
  ExplorationViewState& run = app.explorationView;
  // Every enabled emitter along the route, in emitter order; the rectangle holds the route.
  s.route = {{-3.0f, 1.0f}, {12.0f, 10.0f}};
  startExploration(app, ExplorationStudy::routeWalk);
  std::vector<std::string> labels;
  for (const ExplorationJob& job : run.jobs) labels.push_back(job.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Hall", "Office", "Attic"}));
  EXPECT_EQ(run.jobs[2].project.primarySource.id, "e3");
  EXPECT_FLOAT_EQ(run.studyBounds[0], -3.2f);
  EXPECT_FLOAT_EQ(run.studyBounds[3], 10.2f);
  cancelExploration(app);

  // One job of the selected emitter when the walk does not compare emitters.
  s.walkAllSources = false;
  startExploration(app, ExplorationStudy::routeWalk);
  ASSERT_EQ(run.jobs.size(), 1u);
  EXPECT_EQ(run.jobs[0].label, "Receiver walkthrough");
  cancelExploration(app);

  // The room report samples every emitter at the room height, kept under the ceiling.
  s.roomHeight = 5.0f;
  startExploration(app, ExplorationStudy::roomReport);
  EXPECT_FLOAT_EQ(s.roomHeight, 2.7f);
  ASSERT_EQ(run.jobs.size(), 3u);
  for (const ExplorationJob& job : run.jobs)
    EXPECT_FLOAT_EQ(job.project.currentReceiver.position.z, 2.7f);
  cancelExploration(app);
  EXPECT_EQ(s.status, kCancelled);
  EXPECT_TRUE(run.jobs.empty());

  // After / B samples Before / A's rectangle at its receiver height.
  Project lower = app.document.project;
  lower.currentReceiver.position.z = 0.8f;
  s.before = makeCoverageSnapshot(projectToJson(lower), lower, {-5.0f, -4.0f}, {15.0f, 12.0f},
                                  std::vector<float>(kSnapshotCells, -60.0f), "Before / A");
  startExploration(app, ExplorationStudy::captureAfter);
  ASSERT_EQ(run.jobs.size(), 1u);
  EXPECT_EQ(run.jobs[0].label, "After / B");
  EXPECT_FLOAT_EQ(run.jobs[0].project.currentReceiver.position.z, 0.8f);
  EXPECT_EQ(run.studyBounds, (std::array<float, 4>{-5.0f, -4.0f, 15.0f, 12.0f}));
  cancelExploration(app);

  // A placement search forgets target receivers that no longer exist; the router's position is
  // the first job, and marked locations replace the grid, one job for two within 1 mm.
  s.targetReceiverIds = {"gone", app.document.project.currentReceiver.id};
  const PlanPoint router = app.document.project.selectedEmitter().pos;
  s.installationPoints = {{4.5f, 2.5f}, {4.5005f, 2.5f}, {router.x + 0.0005f, router.y}};
  s.targets = {{12.0f, 8.0f}};
  startExploration(app, ExplorationStudy::routerPlacement);
  EXPECT_EQ(s.targetReceiverIds, std::vector<std::string>{app.document.project.currentReceiver.id});
  ASSERT_EQ(run.jobs.size(), 2u);
  EXPECT_EQ(run.jobs[0].label, "Current router");
  EXPECT_EQ(run.jobs[1].label, "Candidate");
  EXPECT_EQ(run.jobs[1].project.primarySource.pos, (PlanPoint{4.5f, 2.5f}));
  EXPECT_EQ(run.jobs[1].project.primarySource.id, "e1");
  EXPECT_FLOAT_EQ(run.studyBounds[2], 12.2f);  // the rectangle holds every target
  cancelExploration(app);

  // The scenarios of the wall are the jobs of a material study, the original first.
  s.wall = 1;
  startExploration(app, ExplorationStudy::materialScenarios);
  ASSERT_EQ(run.jobs.size(), 10u);
  EXPECT_EQ(run.jobs[0].label, "Original assumptions");
  EXPECT_TRUE(run.jobs[0].project.extraSources.empty());  // the selected emitter alone
  cancelExploration(app);
}

TEST_F(Exploration, AStudyWhoseProjectChangesIsDiscardedAndEarlierResultsStay) {
  ExplorationState& s = app.exploration;
  ExplorationViewState& run = app.explorationView;
  s.before = mapOf(app.document.project, -60.0f);
  startExploration(app, ExplorationStudy::roomReport);
  testing::tickStudy(app);  // without a graphics device the map waits; the change test still runs
  EXPECT_EQ(run.jobs.size(), 3u);
  app.document.project.furniture[0].pos.x += 1.0f;
  app.coverage.fieldDirty = false;
  EXPECT_NO_THROW(testing::tickStudy(app));
  EXPECT_TRUE(run.jobs.empty());
  EXPECT_TRUE(run.studyMaps.empty());
  EXPECT_EQ(run.studyKind, ExplorationStudy::none);
  EXPECT_EQ(s.status, kDiscarded);
  EXPECT_TRUE(app.coverage.fieldDirty);
  ASSERT_TRUE(s.before);
  EXPECT_EQ(s.before->dbm[0], -60.0f);
}

TEST_F(Exploration, TheWalkerMovesAlongTheSampledRouteUntilItsEnd) {
  ExplorationState& s = app.exploration;
  s.route = {{0.0f, 0.0f}, {1.0f, 0.0f}};
  s.walk = mapOf(app.document.project, -60.0f);
  s.walkSpeed = 2.0f;
  s.walking = true;
  testing::tickStudy(app, 0.05f);
  EXPECT_FLOAT_EQ(s.walkDistance, 0.1f);
  testing::tickStudy(app, 1.0f);  // a long frame moves 0.1 s at most
  EXPECT_FLOAT_EQ(s.walkDistance, 0.3f);
  for (int i = 0; i < 10; ++i) testing::tickStudy(app, 0.1f);
  EXPECT_FLOAT_EQ(s.walkDistance, 1.0f);
  EXPECT_FALSE(s.walking);

  s.walking = true;
  s.walkDistance = 0.0f;
  app.document.project.furniture[0].pos.y += 0.5f;
  testing::tickStudy(app);
  EXPECT_FALSE(s.walking);
  EXPECT_EQ(s.walkDistance, 0.0f);
  EXPECT_EQ(s.status, "The plan has changed since this route was sampled. Sample the route again.");
}

// ---- The maps themselves, on the renderer's compute engine ----

class GpuExploration : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    app.renderer.initialize(sharedHeadlessGlContext());
    app.renderer.setComputeEngine(ComputeEngine::cpu);
    app.renderer.createCoverageTextures(256);
  }
  void install(Project p) {
    app.document.project = std::move(p);
    discardEdit(app.document);
  }
  testing::InterfaceLanguage english{testing::kEnglish};
  App app;
};

TEST_F(GpuExploration, OneMapIsComputedPerFrameAndTheLastTurnsIntoTheRoomReport) {
  Project p = apartmentSample();
  p.primarySource = emitterAt("e0", "Living room", {2.0f, 2.0f});
  p.extraSources = {emitterAt("e1", "Bedroom", {8.0f, 6.0f}), emitterAt("e2", "Off", {8.0f, 2.0f}, false)};
  install(p);
  ExplorationState& s = app.exploration;
  ExplorationViewState& run = app.explorationView;
  s.roomHeight = 1.0f;
  s.roomThreshold = -60.0f;
  startExploration(app, ExplorationStudy::roomReport);
  ASSERT_EQ(run.jobs.size(), 2u);

  // A frame makes at most one map; on the CPU engine a map may take a few frames while the
  // workers refine it.
  app.coverage.fieldDirty = false;
  int frames = 0;
  while (run.jobsDone == 0 && frames++ < 2000) {
    testing::tickStudy(app);
    if (app.explorationView.studyMapDispatched)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(run.jobsDone, 1u);
  EXPECT_EQ(run.studyMaps.size(), 1u);
  EXPECT_EQ(run.studyMaps[0].label, "Living room");
  EXPECT_TRUE(
      app.coverage.fieldDirty);  // the main coverage is computed again from the real project
  // The status names the engine that computes the maps.
  EXPECT_EQ(s.status, app.renderer.computeEngine == ComputeEngine::cpu ? kRunningOnCpu : kRunning);
  EXPECT_FALSE(app.document.modified);

  testing::runStudy(app);
  EXPECT_TRUE(run.jobs.empty());
  EXPECT_TRUE(run.studyMaps.empty());
  EXPECT_EQ(run.studyKind, ExplorationStudy::none);
  EXPECT_EQ(s.status, kCompleted);
  EXPECT_TRUE(app.document.modified);  // results are saved with the project
  ASSERT_TRUE(s.roomsMap);
  const CoverageSnapshot& rooms = *s.roomsMap;
  EXPECT_EQ(rooms.label, "Best available emitter");
  EXPECT_EQ(rooms.identity, projectToJson(app.document.project));
  EXPECT_EQ(rooms.project.extraSources.size(), 2u);  // the whole study project
  EXPECT_FLOAT_EQ(snapshotHeight(rooms), 1.0f);
  EXPECT_EQ(s.rooms.size(), 3u);
  EXPECT_EQ(s.reportReceivers.size(), 1u);
  EXPECT_EQ(s.selectedRoom, -1);

  // Each cell holds the stronger of the two emitters at 1 m, as the ray model gives it.
  int checked = 0;
  for (int j = 8; j < kSnapshotSide; j += 37) {
    for (int k = 5; k < kSnapshotSide; k += 41) {
      const std::size_t cell = std::size_t(j * kSnapshotSide + k);
      if (!rooms.valid[cell]) continue;
      const PlanPoint c = snapshotCellCentre(rooms, k, j);
      const float a = receivedPower(singleEmitterProject(app.document.project, 0), c, 1.0f);
      const float b = receivedPower(singleEmitterProject(app.document.project, 1), c, 1.0f);
      EXPECT_NEAR(rooms.dbm[cell], std::max(a, b), 0.05f) << k << ", " << j;
      ++checked;
    }
  }
  EXPECT_GT(checked, 20);
}

TEST_F(GpuExploration, RemovingAWallOfTheApartmentGainsWhereItsShadowWas) {
  install(apartmentSample());  // the router at (2, 2), the receiver at (7, 5)
  ExplorationState& s = app.exploration;
  startExploration(app, ExplorationStudy::captureBefore);
  testing::runStudy(app);
  ASSERT_TRUE(s.before) << s.status;
  ASSERT_EQ(s.beforeReceivers.size(), 1u);

  testing::removeApartmentPartition(app);  // the partition at x = 6, its door open
  startExploration(app, ExplorationStudy::captureAfter);
  testing::runStudy(app);
  ASSERT_TRUE(s.after) << s.status;
  EXPECT_EQ(s.status, kCompleted);
  ASSERT_EQ(s.difference.size(), kSnapshotCells);

  // Behind the partition, seen from the router and away from its door, every cell gains; where
  // the wall stood no receiver could stand before, so there is no difference there.
  const auto cellAt = [&](PlanPoint p) {
    const int k = int((p.x - s.before->low.x) / (s.before->high.x - s.before->low.x) * 256.0f);
    const int j = int((p.y - s.before->low.y) / (s.before->high.y - s.before->low.y) * 256.0f);
    return std::size_t(j * kSnapshotSide + k);
  };
  double gain = 0.0;
  int cells = 0;
  for (float x = 7.0f; x <= 9.5f; x += 0.25f) {
    for (float y = 5.0f; y <= 7.5f; y += 0.25f) {
      const std::size_t cell = cellAt({x, y});
      if (std::isnan(s.difference[cell])) continue;
      EXPECT_GT(s.difference[cell], 0.5f) << x << ", " << y;
      gain += s.difference[cell];
      ++cells;
    }
  }
  EXPECT_GT(cells, 50);
  EXPECT_GT(gain / cells, 1.0);
  EXPECT_TRUE(std::isnan(s.difference[cellAt({6.0f, 6.0f})]));
  // The receiver in that room gains too.
  ASSERT_EQ(s.afterReceivers.size(), 1u);
  EXPECT_GT(s.afterReceivers[0].powerDbm, s.beforeReceivers[0].powerDbm + 0.5f);
}

TEST_F(GpuExploration, OnTheCpuEngineAMapIsTheFullResolutionAndTheInterfaceNeverWaits) {
  app.renderer.createCoverageTextures(512);  // the full slice from the workers
  install(apartmentSample());
  ExplorationState& s = app.exploration;
  ExplorationViewState& run = app.explorationView;
  startExploration(app, ExplorationStudy::captureBefore);
  const Project job = run.jobs[0].project;

  testing::tickStudy(app);
  // The first frame only handed the slice to the workers, which still compute it.
  EXPECT_TRUE(app.explorationView.studyMapDispatched);
  EXPECT_TRUE(run.studyMaps.empty());
  EXPECT_FALSE(s.before);
  testing::runStudy(app);
  ASSERT_TRUE(s.before) << s.status;
  EXPECT_FALSE(app.explorationView.studyMapDispatched);

  // The map is the full slice averaged down to 256 x 256, not the coarse one shown first.
  const CoverageModel model = coverageModel(job, run.studyBounds);
  const std::optional<CpuCoverageField> full =
      computeCoverageOnCpu(model, 512, sharedWorkerPool(), nullptr);
  ASSERT_TRUE(full);
  EXPECT_EQ(s.before->dbm, averageCoverage(full->dbm, 512, 256));
}

TEST_F(GpuExploration, CancellingLeavesNothingRunning) {
  app.renderer.createCoverageTextures(512);
  install(apartmentSample());
  ExplorationState& s = app.exploration;
  ExplorationViewState& run = app.explorationView;
  startExploration(app, ExplorationStudy::captureBefore);
  testing::tickStudy(app);
  ASSERT_TRUE(app.explorationView.studyMapDispatched);
  const std::weak_ptr<CpuCoverageRefinement> refinement = app.renderer.coverage.refinement;
  ASSERT_FALSE(refinement.expired());
  const std::shared_ptr<CpuCoverageRefinement> held = refinement.lock();

  app.coverage.fieldDirty = false;
  cancelExploration(app);
  EXPECT_EQ(s.status, kCancelled);
  EXPECT_TRUE(run.jobs.empty());
  EXPECT_FALSE(app.explorationView.studyMapDispatched);
  EXPECT_FALSE(app.renderer.coverageRefining());
  EXPECT_TRUE(app.coverage.fieldDirty);  // the textures may hold the study's slice
  // The worker stops at its next row and hands nothing back.
  {
    std::unique_lock lock(held->mutex);
    held->finished.wait(lock, [&] { return held->done; });
    EXPECT_FALSE(held->field);
  }
  testing::tickStudy(app);
  EXPECT_FALSE(s.before);
  EXPECT_FALSE(app.renderer.coverageRefining());
}

TEST_F(GpuExploration, AFailingMapEndsTheStudyWithItsMessageAndKeepsEarlierResults) {
  const test::WorkingFolder folder;  // the diagnostics file the rewritten message goes to
  install(apartmentSample());
  ExplorationState& s = app.exploration;
  ExplorationViewState& run = app.explorationView;
  s.before = mapOf(app.document.project, -55.0f);
  s.beforeReceivers = {ReceiverSignal{}};
  startExploration(app, ExplorationStudy::captureBefore);
  app.renderer.testFailureLabel = "Upload field";
  app.coverage.fieldDirty = false;
  EXPECT_NO_THROW(testing::runStudy(app));
  EXPECT_TRUE(run.jobs.empty());
  EXPECT_EQ(run.studyKind, ExplorationStudy::none);
  EXPECT_EQ(s.status, explainError("GPU memory allocation failed."));
  EXPECT_TRUE(app.coverage.fieldDirty);
  ASSERT_TRUE(s.before);
  EXPECT_EQ(s.before->dbm[0], -55.0f);
  EXPECT_EQ(s.beforeReceivers.size(), 1u);

  // A comparison that cannot be made ends the study the same way: B is never stored.
  s.before = makeCoverageSnapshot(projectToJson(app.document.project), app.document.project,
                                  {-1.0f, -1.0f}, {11.0f, 9.0f},
                                  std::vector<float>(kSnapshotCells, -55.0f), "Before / A");
  startExploration(app, ExplorationStudy::captureAfter);
  s.before->high.x = 12.0f;  // as an inconsistent workspace could leave it
  testing::runStudy(app);
  EXPECT_EQ(s.status,
            explainError("Comparison requires matching bounds, resolution and receiver height"));
  EXPECT_FALSE(s.after);
}

TEST_F(GpuExploration, APlacementSearchOnTheApartmentRanksAndItsBestRaisesTheWorstReceiver) {
  install(apartmentSample());  // the router at (2, 2), the receiver at (7, 5) behind two walls
  ExplorationState& s = app.exploration;
  ExplorationViewState& run = app.explorationView;
  const std::string receiver = app.document.project.currentReceiver.id;
  s.targetReceiverIds = {receiver};
  s.targets = {{8.0f, 6.5f}};
  s.searchLow = {0.0f, 0.0f};
  s.searchHigh = {10.0f, 8.0f};
  s.candidateSide = 4;
  const float before = receiversReception(app.document.project, false)[0].powerDbm;
  startExploration(app, ExplorationStudy::routerPlacement);
  EXPECT_EQ(run.jobs[0].label, "Current router");
  EXPECT_GE(run.jobs.size(), 10u);
  testing::runStudy(app);
  ASSERT_TRUE(s.placementMap) << s.status;
  EXPECT_EQ(s.status, kCompleted);
  EXPECT_EQ(run.candidateMaps.size(), s.candidates.size() + 1);
  EXPECT_EQ(s.placementIdentity, projectToJson(app.document.project));
  EXPECT_EQ(s.scoredTargets, s.targets);
  EXPECT_FALSE(s.placementSettings);
  EXPECT_EQ(s.originalScore.point, (PlanPoint{2.0f, 2.0f}));
  ASSERT_GT(s.ranking.size(), 1u);
  // The best position serves both targets from their own room, and its map is the one shown.
  const TargetReception best = s.ranking[0];
  EXPECT_GT(best.point.x, 6.0f);
  EXPECT_GT(best.point.y, 4.0f);
  EXPECT_GT(best.worst, s.originalScore.worst + 3.0f);
  EXPECT_EQ(s.placementMap->project.primarySource.pos, best.point);
  for (std::size_t i = 1; i < s.ranking.size(); ++i)
    EXPECT_FALSE(betterTargetReception(s.ranking[i], s.ranking[0]) &&
                 s.ranking[i].covered > s.ranking[0].covered);

  // A ranked row's kept map is previewed; applying moves the router there as one edit.
  previewPlacementCandidate(app, 1);
  EXPECT_EQ(s.selectedCandidate, 1);
  EXPECT_EQ(s.placementMap->project.primarySource.pos, s.ranking[1].point);
  previewPlacementCandidate(app, 0);
  const std::size_t undo = app.document.undoStack.size();
  applyPlacementResult(app);
  EXPECT_EQ(app.document.project.primarySource.pos, best.point);
  EXPECT_FLOAT_EQ(app.document.project.primarySource.height, 1.2f);
  EXPECT_EQ(app.document.undoStack.size(), undo + 1);
  EXPECT_EQ(s.status, "Router moved. Undo restores its previous location. Recompute other studies.");
  const float after = receiversReception(app.document.project, false)[0].powerDbm;
  EXPECT_GT(after, before + 3.0f);

  // The plan no longer matches the search: nothing more is applied, and undo restores it.
  EXPECT_EQ(messageOf([&] { applyPlacementResult(app); }),
            "The plan has changed since the placement study. Run the study again.");
  pelk::undo(app);
  EXPECT_EQ(app.document.project.primarySource.pos, (PlanPoint{2.0f, 2.0f}));
}

TEST_F(GpuExploration, APlacementRefusesToApplyWhatItCannot) {
  install(apartmentSample());
  ExplorationState& s = app.exploration;
  EXPECT_EQ(messageOf([&] { applyPlacementResult(app); }), "Complete a placement study first.");
  s.installationPoints = {{8.0f, 6.0f}};
  s.targets = {{8.0f, 6.5f}};
  app.document.project.lockedElements = {app.document.project.primarySource.id};
  discardEdit(app.document);
  startExploration(app, ExplorationStudy::routerPlacement);
  testing::runStudy(app);
  ASSERT_TRUE(s.placementMap) << s.status;
  EXPECT_EQ(messageOf([&] { applyPlacementResult(app); }),
            "This element is locked. Unlock it in the scene selector first.");

  app.document.project.lockedElements.clear();
  discardEdit(app.document);
  s.targets = {{8.0f, 6.5f}, {6.0f, 6.0f}};  // the second is inside the partition
  startExploration(app, ExplorationStudy::routerPlacement);
  testing::runStudy(app);
  ASSERT_TRUE(s.placementMap) << s.status;
  EXPECT_EQ(messageOf([&] { applyPlacementResult(app); }),
            "This location has unavailable receiver targets.");

  // Every location failing the protection completes without a map and says why.
  s.targets = {{8.0f, 6.5f}};
  s.protectedReceivers = {"nobody"};
  startExploration(app, ExplorationStudy::routerPlacement);
  testing::runStudy(app);
  EXPECT_FALSE(s.placementMap);
  EXPECT_TRUE(s.ranking.empty());
  EXPECT_EQ(s.status,
            "No tested location meets the reception protection limits. Relax the limits or add "
            "locations.");
}

TEST_F(GpuExploration, AWalkthroughSamplesTheRayModelAlongTheDrawnRoute) {
  install(apartmentSample());
  ExplorationState& s = app.exploration;
  s.walkAllSources = false;
  s.route = {{1.0f, 1.0f}, {4.0f, 6.5f}, {8.5f, 6.5f}};  // through the door to the receiver's room
  startExploration(app, ExplorationStudy::routeWalk);
  testing::runStudy(app);
  ASSERT_TRUE(s.walk) << s.status;
  ASSERT_EQ(s.routeSamples.size(), 256u);
  ASSERT_EQ(s.walkSources.size(), 1u);
  EXPECT_EQ(s.walkDistance, 0.0f);
  EXPECT_FLOAT_EQ(s.routeSamples.back().distance, polylineLength(s.route));
  const CoverageSnapshot& map = *s.walk;
  const float height = snapshotHeight(map);
  int compared = 0;
  int missing = 0;
  for (const RouteSample& sample : s.routeSamples) {
    if (!sample.available) {
      EXPECT_EQ(sample.dbm, -300.0f);
      EXPECT_FALSE(app.document.project.isAccessiblePoint({sample.x, sample.y}, height) &&
                   map.valueAt({sample.x, sample.y}).available);
      ++missing;
      continue;
    }
    // The map holds the ray model's level at the centre of the sample's cell.
    const int k = int((sample.x - map.low.x) / (map.high.x - map.low.x) * 256.0f);
    const int j = int((sample.y - map.low.y) / (map.high.y - map.low.y) * 256.0f);
    const PlanPoint centre = snapshotCellCentre(map, k, j);
    EXPECT_NEAR(sample.dbm, receivedPower(app.document.project, centre, height), 0.05f)
        << sample.x << ", " << sample.y;
    ++compared;
  }
  EXPECT_GT(compared, 200);
  EXPECT_LT(missing, 56);
  // The walker stands on the route while the window shows the walkthrough.
  EXPECT_FALSE(walkthroughPosition(app.exploration, app.document));
  showExploration(app.exploration, app.explorationView, ExplorationTab::walkthrough);
  s.walkDistance = 3.0f;
  ++app.document.frameSerial;
  const std::optional<PlanPoint> walker = walkthroughPosition(app.exploration, app.document);
  ASSERT_TRUE(walker);
  EXPECT_EQ(*walker, routePointAt(s.route, 3.0f));
  app.document.project.furniture[0].pos.x += 0.2f;
  ++app.document.frameSerial;
  EXPECT_FALSE(walkthroughPosition(app.exploration, app.document));
}

TEST_F(GpuExploration, MaterialScenariosOfAHomogeneousAndALayeredWallGiveTheirEnvelope) {
  install(apartmentSample());
  ExplorationState& s = app.exploration;
  ExplorationViewState& run = app.explorationView;
  s.wall = 4;  // the plasterboard partition at x = 6
  startExploration(app, ExplorationStudy::materialScenarios);
  ASSERT_EQ(run.jobs.size(), 10u);
  testing::runStudy(app);
  ASSERT_EQ(s.uncertainty.size(), 10u) << s.status;
  EXPECT_FALSE(s.uncertaintySettings);
  EXPECT_EQ(s.uncertainty[0].label, "Original assumptions");
  EXPECT_EQ(s.uncertainty[9].label, "Concrete (approx.) / 0.216 m");
  const CoverageEnvelope& e = s.envelope;
  ASSERT_EQ(e.minimumDbm.size(), kSnapshotCells);
  const auto cellAt = [&](PlanPoint p) {
    const CoverageSnapshot& m = s.uncertainty[0];
    const int k = int((p.x - m.low.x) / (m.high.x - m.low.x) * 256.0f);
    const int j = int((p.y - m.low.y) / (m.high.y - m.low.y) * 256.0f);
    return std::size_t(j * kSnapshotSide + k);
  };
  for (std::size_t i = 0; i < kSnapshotCells; i += 97) {
    bool valid = true;
    float lo = s.uncertainty[0].dbm[i], hi = lo;
    for (const CoverageSnapshot& m : s.uncertainty) {
      valid = valid && m.valid[i];
      lo = std::min(lo, m.dbm[i]);
      hi = std::max(hi, m.dbm[i]);
    }
    EXPECT_EQ(bool(e.valid[i]), valid);
    EXPECT_EQ(e.minimumDbm[i], lo);
    EXPECT_EQ(e.maximumDbm[i], hi);
  }
  // Behind the partition the material matters; next to the router hardly at all.
  const std::size_t behind = cellAt({8.5f, 6.5f});
  const std::size_t near = cellAt({1.5f, 1.5f});
  EXPECT_GT(e.maximumDbm[behind] - e.minimumDbm[behind], 3.0f);
  EXPECT_LT(e.maximumDbm[near] - e.minimumDbm[near], 1.0f);

  // A layered partition: nine property variants after the original, the same plane for all.
  beginEdit(app.document);
  WallLayer board;
  board.thickness = app.document.project.walls[4].thickness;
  board.epsilon = 2.5f;
  board.sigma = 0.015f;
  app.document.project.walls[4].layers = {board};
  changed(app);
  commitEdit(app.document);
  startExploration(app, ExplorationStudy::materialScenarios);
  ASSERT_EQ(run.jobs.size(), 10u);
  EXPECT_EQ(run.jobs[9].label, "Dielectric contrast x1.2 / conductivity x1.2");
  testing::runStudy(app);
  ASSERT_EQ(s.uncertainty.size(), 10u) << s.status;
  EXPECT_GT(e.maximumDbm[behind] - e.minimumDbm[behind], 0.1f);
  EXPECT_LE(e.minimumDbm[behind], s.uncertainty[0].dbm[behind]);
}

// The GPU kernels give the same study map as the CPU engine.
TEST_F(GpuExploration, TheGpuEngineGivesTheSameMap) {
  Project p = testing::testPlan();
  p.primarySource.pos = {2.0f, 2.0f};
  install(p);
  ExplorationState& s = app.exploration;
  ExplorationViewState& run = app.explorationView;
  startExploration(app, ExplorationStudy::captureBefore);
  testing::runStudy(app);
  ASSERT_TRUE(s.before) << s.status;
  const CoverageSnapshot cpu = *s.before;

  app.renderer.setComputeEngine(ComputeEngine::gpu);
  startExploration(app, ExplorationStudy::captureBefore);
  testing::runStudy(app);  // the slice in the first frame, the snapshot from a worker
  ASSERT_TRUE(run.jobs.empty()) << s.status;
  ASSERT_TRUE(s.before);
  EXPECT_EQ(s.before->valid, cpu.valid);
  float worst = 0.0f;
  for (std::size_t i = 0; i < kSnapshotCells; ++i)
    if (cpu.valid[i] && cpu.dbm[i] > -150.0f)
      worst = std::max(worst, std::fabs(s.before->dbm[i] - cpu.dbm[i]));
  EXPECT_LT(worst, 0.05f);
}

}  // namespace
}  // namespace pelk
