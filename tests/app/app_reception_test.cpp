#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/app_fixtures.hpp"
#include "files/project_json.hpp"
#include "profiling/profile_counters.hpp"
#include "radio/ray_paths.hpp"
#include "radio/reception.hpp"

namespace pelk {
namespace {

using testing::testPlan;
using testing::testWall;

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
  p.walls.push_back(testWall("mid", {3.0f, 0.0f}, {3.0f, 4.0f}));
  p.furniture.push_back(lossyBox("cabinet", {4.0f, 1.5f}, {0.4f, 1.0f}));
  p.furniture.push_back(lossyBox("shelf", {4.8f, 2.8f}, {0.4f, 0.3f}));
  p.rfClutter = true;
  p.primarySource.pos = {1.0f, 2.0f};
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
    app.project = receptionPlan();
    app.discardEdit();
    app.receptionOpen = true;
  }
  void frame() {
    ++app.frameSerial;
    app.tickReceiverReception();
  }
  void probeFrame() {
    ++app.frameSerial;
    app.tickProbeObstacles();
  }
  void placeProbe(const char* key) {
    app.radioProbe.pointValid = true;
    app.radioProbe.key = key;
    app.radioProbe.x = 5.0f;
    app.radioProbe.y = 2.0f;
    app.radioProbe.height = 1.2f;
  }
};

TEST_F(AppReception, OneReceiverPerFrameInSlotOrder) {
  const Project p = app.project;
  for (uint32_t k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    frame();
    const uint32_t done = std::min(k, 3u);
    ASSERT_EQ(app.receptionResults.size(), done);
    EXPECT_EQ(app.receptionNext, done);
    const ReceiverReception expected = receiverReception(p, p.receiver(done - 1));
    EXPECT_EQ(app.receptionResults.back().strongestEmitter, expected.strongestEmitter);
    EXPECT_EQ(app.receptionResults.back().perEmitterDbm, expected.perEmitterDbm);
  }
  // Each emitter's power at the current receiver; the near one is the strongest.
  EXPECT_EQ(app.receptionResults[0].perEmitterDbm.size(), 2u);
  EXPECT_EQ(app.receptionResults[0].strongestEmitter, 1);
  EXPECT_TRUE(app.receptionCurrent());
}

TEST_F(AppReception, IdleWhileClosedExportingOrWithoutAKeyChange) {
  app.receptionOpen = false;
  frame();
  EXPECT_TRUE(app.receptionResults.empty());
  EXPECT_TRUE(app.receptionKey.empty());
  app.receptionOpen = true;
  app.exportRunning = true;
  frame();
  EXPECT_TRUE(app.receptionResults.empty());
  app.exportRunning = false;
  frame();
  EXPECT_EQ(app.receptionResults.size(), 1u);
  EXPECT_EQ(app.receptionKey, projectToJson(app.project));
}

TEST_F(AppReception, AnEditMakesTheRowsStaleAndRestartsThem) {
  frame();
  frame();
  ASSERT_EQ(app.receptionResults.size(), 2u);

  app.beginEdit();
  app.project.extraReceivers[1].position = {5.5f, 1.0f, 1.2f};
  app.changed();
  app.commitEdit();
  ASSERT_EQ(app.undoStack.size(), 1u);
  ++app.frameSerial;
  EXPECT_FALSE(app.receptionCurrent());

  app.tickReceiverReception();
  ASSERT_EQ(app.receptionResults.size(), 1u);
  EXPECT_EQ(app.receptionNext, 1u);
  EXPECT_FLOAT_EQ(app.receptionProject.extraReceivers[1].position.x, 5.5f);
  EXPECT_TRUE(app.receptionCurrent());
}

TEST_F(AppReception, OneSerialisationPerFrameForAllComparisons) {
  app.explainReception = true;
  resetProfileCounters();
  profileCounters().enabled = true;
  frame();
  app.receptionCurrent();
  app.explanationCurrent();
  const uint64_t calls = profileCounters().categories[kProfileProjectSerialization].calls;
  profileCounters().enabled = false;
  resetProfileCounters();
  EXPECT_EQ(calls, 1u);
}

TEST_F(AppReception, WhyThisSignalRanksTheObstructionsOfTheStrongestEmitter) {
  app.project.extraSources[0].enabled = false;
  app.explainReception = true;
  app.highlightedObstacle = "mid";
  frame();
  EXPECT_TRUE(app.highlightedObstacle.empty());
  EXPECT_EQ(app.explanationStrongest, 0);
  EXPECT_EQ(app.explanationNext, 2u);  // two of the seven walls and objects per frame
  EXPECT_TRUE(app.explanationCurrent());
  const Project& e = app.explanationProject;
  EXPECT_FLOAT_EQ(app.explanationDirectDbm, directPathPower(e, {5.0f, 2.0f}, 1.2f));
  EXPECT_GT(app.explanationFreeDbm, app.explanationDirectDbm);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(app.explanationNext, 7u);

  // "mid" and the cabinet stand in the way; the room's walls, the sofa and the shelf do not.
  ASSERT_EQ(app.explanationObstacles.size(), 2u);
  for (const ReceiverObstacle& o : app.explanationObstacles) {
    EXPECT_GT(o.lossDb, kObstacleListFloorDb);
    EXPECT_TRUE(o.elementId == "mid" || o.elementId == "cabinet") << o.elementId;
    EXPECT_EQ(o.furniture, o.elementId == "cabinet");
  }
  EXPECT_GE(app.explanationObstacles[0].lossDb, app.explanationObstacles[1].lossDb);
  frame();
  EXPECT_EQ(app.explanationNext, 7u);
  EXPECT_EQ(app.explanationObstacles.size(), 2u);
}

TEST_F(AppReception, NoExplanationWithoutAUsableEmitterOrReceiver) {
  app.explainReception = true;
  app.project.currentReceiver.position = {3.0f, 2.0f, 1.2f};  // inside "mid"
  frame();
  EXPECT_EQ(app.explanationStrongest, -1);
  EXPECT_EQ(app.explanationNext, 0u);
  EXPECT_TRUE(app.explanationObstacles.empty());

  app.project.hasReceiver = false;
  app.project.extraReceivers.clear();
  app.explanationKey.clear();
  frame();
  EXPECT_TRUE(app.explanationKey.empty());
}

TEST_F(AppReception, ProbeObstaclesOfEveryTransmittingEmitter) {
  app.project.emitterView = 2;
  app.tickProbeObstacles();
  EXPECT_TRUE(app.obstacleKey.empty());  // no valid probe value yet

  placeProbe("probe-1");
  resetProfileCounters();
  profileCounters().enabled = true;
  probeFrame();
  EXPECT_EQ(profileCounters().categories[kProfileObstacles].calls, 1u);
  profileCounters().enabled = false;
  resetProfileCounters();
  EXPECT_EQ(app.obstacleEmitters, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(app.obstacleNext, 2u);
  EXPECT_FLOAT_EQ(app.obstacleProject.currentReceiver.position.x, 5.0f);
  for (int i = 0; i < 10; ++i) probeFrame();
  EXPECT_EQ(app.obstacleNext, 14u);  // seven walls and objects for each emitter

  ASSERT_EQ(app.obstacleResults.size(), 3u);
  for (size_t i = 0; i + 1 < app.obstacleResults.size(); ++i)
    EXPECT_GE(app.obstacleResults[i].lossDb, app.obstacleResults[i + 1].lossDb);
  int shelfRows = 0;
  for (const ProbeObstacle& o : app.obstacleResults) {
    const bool shelf = o.furniture && app.project.furniture[o.element].id == "shelf";
    shelfRows += shelf;
    EXPECT_EQ(o.emitter, shelf ? 1 : 0);
  }
  EXPECT_EQ(shelfRows, 1);

  // A new probe key restarts the search; with no transmitting emitter it stays empty.
  app.project.primarySource.enabled = false;
  app.project.extraSources[0].enabled = false;
  placeProbe("probe-2");
  for (int i = 0; i < 3; ++i) probeFrame();
  EXPECT_EQ(app.obstacleKey, "probe-2");
  EXPECT_TRUE(app.obstacleResults.empty());
  EXPECT_EQ(app.obstacleNext, 0u);
}

}  // namespace
}  // namespace pelk
