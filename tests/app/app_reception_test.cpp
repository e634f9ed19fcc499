/*
 * Checks reception work that is spread over frames: power at each receiver, the ranking of what
 * weakens the strongest emitter, and the obstacles between a probe and the emitters. A test
 * changes the App's project or probe, steps frames by hand, and reads the partial results after
 * each one. Progress sits in App as a key, a project snapshot, a next index and a result list. A
 * changed key restarts the work, so the tests look at both the counters and the lists.
 */
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_edit.hpp"
#include "app/app_fixtures.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "files/project_json.hpp"
#include "profiling/profile_counters.hpp"
#include "radio/ray_paths.hpp"
#include "radio/reception.hpp"

namespace pelk {
namespace {

using testing::testPlan;

FurnitureObject lossyBox(const char* id, PlanPoint pos, glm::vec2 size) {
  FurnitureObject box;
  box.id = id;
  box.name = id;
  box.pos = pos;
  box.size = size;
  box.height = 2.0f;
  box.epsilon = 6.0f;
  box.sigma = 0.05f;
  return box;
}

// The test room split by the wall "mid" at x = 3. Emitter 0 at (1, 2) reaches the current
// receiver at (5, 2) through "mid" and the cabinet; emitter 1 at (5, 3.8) through the shelf.
Project receptionPlan() {
  Project p = testPlan();
  p.walls.push_back(test::wall("mid", {3.0f, 0.0f}, {3.0f, 4.0f}));
  p.furniture.push_back(lossyBox("cabinet", {4.0f, 1.5f}, {0.4f, 1.0f}));
  p.furniture.push_back(lossyBox("shelf", {4.8f, 2.8f}, {0.4f, 0.3f}));
  p.rfClutter = true;
  p.primarySource.pos = {1.0f, 2.0f};
  // Copied after the primary source is placed, so both emitters differ only in id, name and
  // position. The receivers below are built the same way and share the 1.2 height.
  Source second = p.primarySource;
  second.id = "second";
  second.name = "Router 2";
  second.pos = {5.0f, 3.8f};
  p.extraSources = {second};
  p.currentReceiver.position = {5.0f, 2.0f, 1.2f};
  Receiver r1 = p.currentReceiver;
  r1.id = "r1";
  r1.position = {4.5f, 3.0f, 1.2f};
  Receiver r2 = r1;
  r2.id = "r2";
  r2.position = {2.0f, 3.0f, 1.2f};
  p.extraReceivers = {r1, r2};
  return p;
}

struct AppReception : ::testing::Test {
  App app;
  void SetUp() override {
    app.document.project = receptionPlan();
    discardEdit(app.document);
    // With this false a tick computes nothing and leaves the key empty.
    app.reception.receptionOpen = true;
  }
  // The serial must rise before the tick: project comparisons share one serialisation per serial,
  // so edits made directly to the project need a new serial to be noticed.
  void frame() {
    ++app.document.frameSerial;
    tickReceiverReception(app.reception, app.document,
                          app.video.exportRunning || explorationRunning(app.explorationView));
  }
  void probeFrame() {
    ++app.document.frameSerial;
    tickProbeObstacles(app.radioMap, app.document.project);
  }
  // Puts the probe where the current receiver stands, so the obstructions described at
  // receptionPlan() apply to it too. A different key is what restarts the search.
  void placeProbe(const char* key) {
    app.radioMap.radioProbe.pointValid = true;
    app.radioMap.radioProbe.key = key;
    app.radioMap.radioProbe.x = 5.0f;
    app.radioMap.radioProbe.y = 2.0f;
    app.radioMap.radioProbe.height = 1.2f;
  }
};

TEST_F(AppReception, OneReceiverPerFrameInSlotOrder) {
  const Project p = app.document.project;
  // The fourth frame has no receiver left: min(4, 3) keeps the count at 3, and the last slot is
  // compared again.
  for (uint32_t k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    frame();
    const uint32_t done = std::min(k, 3u);
    ASSERT_EQ(app.reception.receptionResults.size(), done);
    EXPECT_EQ(app.reception.receptionNext, done);
    const ReceiverReception expected = receiverReception(p, p.receiver(done - 1));
    EXPECT_EQ(app.reception.receptionResults.back().strongestEmitter, expected.strongestEmitter);
    EXPECT_EQ(app.reception.receptionResults.back().perEmitterDbm, expected.perEmitterDbm);
  }
  // Each emitter's power at the current receiver; the near one is the strongest.
  EXPECT_EQ(app.reception.receptionResults[0].perEmitterDbm.size(), 2u);
  // Emitter 1 is 1.8 away in plan behind the shelf; emitter 0 is 4 away behind a wall and the
  // cabinet.
  EXPECT_EQ(app.reception.receptionResults[0].strongestEmitter, 1);
  EXPECT_TRUE(receptionCurrent(app.reception, app.document));
}

TEST_F(AppReception, IdleWhileClosedExportingOrWithoutAKeyChange) {
  app.reception.receptionOpen = false;
  frame();
  EXPECT_TRUE(app.reception.receptionResults.empty());
  EXPECT_TRUE(app.reception.receptionKey.empty());
  app.reception.receptionOpen = true;
  app.video.exportRunning = true;
  frame();
  EXPECT_TRUE(app.reception.receptionResults.empty());
  app.video.exportRunning = false;
  frame();
  EXPECT_EQ(app.reception.receptionResults.size(), 1u);
  // The key is the whole project as JSON, so a change to any serialised value makes it differ.
  EXPECT_EQ(app.reception.receptionKey, projectToJson(app.document.project));
}

TEST_F(AppReception, AnEditMakesTheRowsStaleAndRestartsThem) {
  frame();
  frame();
  ASSERT_EQ(app.reception.receptionResults.size(), 2u);

  beginEdit(app.document);
  // Moves the third slot, which the two frames so far have not reached. The rows still go stale,
  // because the key covers the project and not single receivers.
  app.document.project.extraReceivers[1].position = {5.5f, 1.0f, 1.2f};
  changed(app);
  commitEdit(app.document);
  ASSERT_EQ(app.document.undoStack.size(), 1u);
  // Raised by hand instead of through frame(), so that the stale state can be seen before a tick
  // replaces it.
  ++app.document.frameSerial;
  EXPECT_FALSE(receptionCurrent(app.reception, app.document));

  tickReceiverReception(app.reception, app.document,
                        app.video.exportRunning || explorationRunning(app.explorationView));
  // One tick both drops the two old rows and computes the first new one.
  ASSERT_EQ(app.reception.receptionResults.size(), 1u);
  EXPECT_EQ(app.reception.receptionNext, 1u);
  EXPECT_FLOAT_EQ(app.reception.receptionProject.extraReceivers[1].position.x, 5.5f);
  // Current means that the rows belong to this project, not that all three are done.
  EXPECT_TRUE(receptionCurrent(app.reception, app.document));
}

TEST_F(AppReception, OneSerialisationPerFrameForAllComparisons) {
  app.reception.explainReception = true;
  resetProfileCounters();
  profileCounters().enabled = true;
  frame();
  receptionCurrent(app.reception, app.document);
  explanationCurrent(app.reception, app.document);
  const uint64_t calls = profileCounters().categories[kProfileProjectSerialization].calls;
  // The counters are not part of the fixture, so they are switched off and cleared here for later
  // tests.
  profileCounters().enabled = false;
  resetProfileCounters();
  EXPECT_EQ(calls, 1u);
}

TEST_F(AppReception, WhyThisSignalRanksTheObstructionsOfTheStrongestEmitter) {
  // Leaves emitter 0 as the only candidate, although emitter 1 is stronger at this receiver when
  // enabled.
  app.document.project.extraSources[0].enabled = false;
  app.reception.explainReception = true;
  // A highlight left from earlier must be cleared when a new explanation starts.
  app.reception.highlightedObstacle = "mid";
  frame();
  EXPECT_TRUE(app.reception.highlightedObstacle.empty());
  EXPECT_EQ(app.reception.explanationStrongest, 0);
  EXPECT_EQ(app.reception.explanationNext, 2u);  // two of the seven walls and objects per frame
  EXPECT_TRUE(explanationCurrent(app.reception, app.document));
  const Project& e = app.reception.explanationProject;
  EXPECT_FLOAT_EQ(app.reception.explanationDirectDbm, directPathPower(e, {5.0f, 2.0f}, 1.2f));
  EXPECT_GT(app.reception.explanationFreeDbm, app.reception.explanationDirectDbm);
  // The index goes 2, 4, 6, 7: the last step has a single element left.
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(app.reception.explanationNext, 7u);

  // "mid" and the cabinet stand in the way; the room's walls, the sofa and the shelf do not.
  ASSERT_EQ(app.reception.explanationObstacles.size(), 2u);
  for (const ReceiverObstacle& o : app.reception.explanationObstacles) {
    EXPECT_GT(o.lossDb, kObstacleListFloorDb);
    EXPECT_TRUE(o.elementId == "mid" || o.elementId == "cabinet") << o.elementId;
    EXPECT_EQ(o.furniture, o.elementId == "cabinet");
  }
  EXPECT_GE(app.reception.explanationObstacles[0].lossDb,
            app.reception.explanationObstacles[1].lossDb);
  // A frame after the end must neither advance the index nor add rows twice.
  frame();
  EXPECT_EQ(app.reception.explanationNext, 7u);
  EXPECT_EQ(app.reception.explanationObstacles.size(), 2u);
}

TEST_F(AppReception, NoExplanationWithoutAUsableEmitterOrReceiver) {
  app.reception.explainReception = true;
  app.document.project.currentReceiver.position = {3.0f, 2.0f, 1.2f};  // inside "mid"
  frame();
  EXPECT_EQ(app.reception.explanationStrongest, -1);
  EXPECT_EQ(app.reception.explanationNext, 0u);
  EXPECT_TRUE(app.reception.explanationObstacles.empty());

  app.document.project.hasReceiver = false;
  app.document.project.extraReceivers.clear();
  // Cleared by hand because the first frame may have set it; if it stays empty, no explanation was
  // started.
  app.reception.explanationKey.clear();
  frame();
  EXPECT_TRUE(app.reception.explanationKey.empty());
}

TEST_F(AppReception, ProbeObstaclesOfEveryTransmittingEmitter) {
  app.document.project.emitterView = EmitterView::all;
  tickProbeObstacles(app.radioMap, app.document.project);
  EXPECT_TRUE(app.radioMap.obstacleKey.empty());  // no valid probe value yet

  placeProbe("probe-1");
  resetProfileCounters();
  profileCounters().enabled = true;
  probeFrame();
  EXPECT_EQ(profileCounters().categories[kProfileObstacles].calls, 1u);
  profileCounters().enabled = false;
  resetProfileCounters();
  EXPECT_EQ(app.radioMap.obstacleEmitters, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(app.radioMap.obstacleNext, 2u);
  EXPECT_FLOAT_EQ(app.radioMap.obstacleProject.currentReceiver.position.x, 5.0f);
  // Two elements per frame reach 14 after seven frames in all; the remaining four must change
  // nothing.
  for (int i = 0; i < 10; ++i) probeFrame();
  EXPECT_EQ(app.radioMap.obstacleNext, 14u);  // seven walls and objects for each emitter

  // "mid" and the cabinet for emitter 0, the shelf for emitter 1, merged into one list by falling
  // loss.
  ASSERT_EQ(app.radioMap.obstacleResults.size(), 3u);
  for (size_t i = 0; i + 1 < app.radioMap.obstacleResults.size(); ++i)
    EXPECT_GE(app.radioMap.obstacleResults[i].lossDb, app.radioMap.obstacleResults[i + 1].lossDb);
  int shelfRows = 0;
  for (const ProbeObstacle& o : app.radioMap.obstacleResults) {
    // The furniture flag is tested first, since element is an index into furniture only when it is
    // set.
    const bool shelf = o.furniture && app.document.project.furniture[o.element].id == "shelf";
    shelfRows += shelf;
    EXPECT_EQ(o.emitter, shelf ? 1 : 0);
  }
  EXPECT_EQ(shelfRows, 1);

  // A new probe key restarts the search; with no transmitting emitter it stays empty.
  app.document.project.primarySource.enabled = false;
  app.document.project.extraSources[0].enabled = false;
  placeProbe("probe-2");
  for (int i = 0; i < 3; ++i) probeFrame();
  // The key is taken over even with no emitter to search, and the index falls from 14 back to 0.
  EXPECT_EQ(app.radioMap.obstacleKey, "probe-2");
  EXPECT_TRUE(app.radioMap.obstacleResults.empty());
  EXPECT_EQ(app.radioMap.obstacleNext, 0u);
}

}  // namespace
}  // namespace pelk
