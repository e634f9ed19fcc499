#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/app.hpp"
#include "app/app_fixtures.hpp"
#include "app/project_commands.hpp"
#include "app/study_table.hpp"
#include "message_of.hpp"
#include "solver/radiation_measurement.hpp"
#include "studies/curved_illumination.hpp"
#include "studies/feedback_study.hpp"
#include "studies/full_field_exchange.hpp"
#include "studies/scattering_study.hpp"

namespace pelk {
namespace {

constexpr const char* kExportStudyRefusal =
    "Finish or cancel the running field study before exporting.";

// A study made to look running the cheap way, by its record's own flag, and what that refuses.
struct Case {
  const char* key;
  void (*start)(App&);
  bool refusesExport;   // the animation export waits for it
  bool countsAsStudy;   // anyStudyRunning: lessons, explorations, the volume movie wait
  bool refusesRebuild;  // a rebuild of the local volume and the other local studies wait
  bool coupled;         // exchangeBusy
  bool guide;           // guidedFieldActive
  StudyOnClose onClose;
};

const Case kCases[] = {
    {"curved", [](App& a) { a.localVolume.curvedStudy.study->running = true; }, true, true, true,
     false, false, StudyOnClose::kEndsWhileClosed},
    {"scattering", [](App& a) { a.localVolume.scattering->running = true; }, true, true, true,
     false, false, StudyOnClose::kEndsWhileClosed},
    {"movie", [](App& a) { a.localVolume.exporting = true; }, true, true, true, false, false,
     StudyOnClose::kRunsOn},
    {"radiation",
     [](App& a) {
       a.localVolume.radiationStudy.measurement = std::make_shared<RadiationMeasurement>();
       a.localVolume.radiationStudy.measurement->running = true;
     },
     true, true, true, false, false, StudyOnClose::kEndsWhileClosed},
    {"feedback", [](App& a) { a.localVolume.feedbackStudy.study->running = true; }, true, true,
     true, false, false, StudyOnClose::kEndsOnClose},
    {"ports", [](App& a) { a.localVolume.coupling.currentModes.running = true; }, true, true, true,
     false, false, StudyOnClose::kEndsOnClose},
    {"receive", [](App& a) { a.localVolume.receiving.receive.running = true; }, true, true, true,
     false, false, StudyOnClose::kEndsOnClose},
    {"grid comparison", [](App& a) { a.localVolume.accuracy.gridComparison.running = true; }, false,
     true, true, false, false, StudyOnClose::kEndsOnClose},
    {"pulse comparison", [](App& a) { a.localVolume.accuracy.pulseComparison.running = true; },
     false, true, true, false, false, StudyOnClose::kEndsOnClose},
    {"coupled regions", [](App& a) { a.localVolume.exchangeStudy.exchange->running = true; }, true,
     false, true, true, false, StudyOnClose::kEndsWhileClosed},
    {"guided field", [](App& a) { a.guidedField.stage = GuideStage::solving; }, false, false, false,
     false, true, StudyOnClose::kRunsOn},
    {"2D convergence", [](App& a) { a.waveField.convergence.running = true; }, true, true, true,
     false, false, StudyOnClose::kRunsOn},
    {"2D scattering", [](App& a) { a.waveField.fieldScattering.running = true; }, true, true, true,
     false, false, StudyOnClose::kRunsOn},
};

const Case* caseOf(const StudyRow& row) {
  for (const Case& c : kCases)
    if (std::string(c.key) == row.key) return &c;
  return nullptr;
}

// Calls f with an App on the test plan in which only that row's study runs.
template <typename F>
void forEachRunningStudy(F f) {
  for (const StudyRow& row : studyTable()) {
    const Case* c = caseOf(row);
    if (!c) continue;
    SCOPED_TRACE(row.key);
    App app;
    testing::loadTestPlan(app);
    c->start(app);
    f(app, row, *c);
  }
}

TEST(StudyTable, EveryRowHasOneKeyAndEveryPart) {
  for (const StudyRow& row : studyTable()) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(findStudyRow(row.key), &row);
    EXPECT_TRUE(row.running && row.tick && row.status);
    EXPECT_EQ(row.cancelOnClose != nullptr, row.onClose != StudyOnClose::kRunsOn);
    EXPECT_NE(caseOf(row), nullptr) << "a study without its case below";
  }
  EXPECT_EQ(findStudyRow("no such study"), nullptr);
}

TEST(StudyTable, NothingRunningRefusesNothing) {
  App app;
  testing::loadTestPlan(app);
  for (const StudyRow& row : studyTable()) EXPECT_FALSE(row.running(app)) << row.key;
  EXPECT_FALSE(anyStudyRunning(app));
  EXPECT_FALSE(localVolumeStudyRunning(app));
  EXPECT_FALSE(exchangeBusy(app));
  EXPECT_FALSE(guidedFieldActive(app));
  EXPECT_FALSE(app.activityRefused());
  EXPECT_FALSE(app.saveRefused());
  EXPECT_NE(messageOf([&] { beginExport(app, "/nonexistent/out.mp4"); }), kExportStudyRefusal);
}

TEST(StudyTable, ARunningStudyRefusesWhatItsRowBlocks) {
  forEachRunningStudy([](App& app, const StudyRow& row, const Case& c) {
    ASSERT_TRUE(row.running(app));
    // The export asks for the coupled regions apart from the field studies.
    EXPECT_EQ(app.fieldStudyRunning(), c.refusesExport && !c.coupled);
    EXPECT_EQ(messageOf([&] { beginExport(app, "/nonexistent/out.mp4"); }) == kExportStudyRefusal,
              c.refusesExport);
    EXPECT_EQ(anyStudyRunning(app), c.countsAsStudy);
    EXPECT_EQ(localVolumeStudyRunning(app), c.refusesRebuild);
    EXPECT_EQ(exchangeBusy(app), c.coupled);
    EXPECT_EQ(guidedFieldActive(app), c.guide);
    // Every study holds back a new activity and a save; only the guide lets a 2D measurement
    // start beside it.
    EXPECT_TRUE(app.activityRefused());
    EXPECT_TRUE(app.saveRefused());
    EXPECT_EQ(app.fieldMeasurementBlocked(), !c.guide);
  });
}

TEST(StudyTable, ClosingTheLocalWindowEndsTheStudiesThatNeedIt) {
  forEachRunningStudy([](App& app, const StudyRow& row, const Case& c) {
    // A frame with the window still closed ends only what may not run without it.
    endStudiesOfClosedWindow(app, false);
    EXPECT_EQ(row.running(app), c.onClose != StudyOnClose::kEndsWhileClosed);
    endStudiesOfClosedWindow(app, true);
    EXPECT_EQ(row.running(app), c.onClose == StudyOnClose::kRunsOn);
    if (c.onClose != StudyOnClose::kRunsOn) {
      EXPECT_NE(row.status(app).find("cancelled"), std::string::npos) << row.status(app);
    }
    EXPECT_EQ(anyStudyRunning(app) || exchangeBusy(app) || guidedFieldActive(app),
              c.onClose == StudyOnClose::kRunsOn);
  });
}

// A replaced project takes its studies along, also when the workspace stays; the guide's run
// belongs to the workspace, and only a replaced workspace cancels it.
TEST(StudyTable, ReplacingTheProjectEndsItsStudies) {
  for (const bool keepWorkspace : {false, true}) {
    SCOPED_TRACE(keepWorkspace ? "workspace kept" : "workspace replaced");
    forEachRunningStudy([&](App& app, const StudyRow& row, const Case& c) {
      Project replacement = app.document.project;
      resetProject(app, std::move(replacement), keepWorkspace);
      EXPECT_EQ(row.running(app), c.guide && keepWorkspace);
      app.guidedField.stage = GuideStage::idle;
    });
  }
}

// The guided field solves its coupled regions with the window closed: they stay.
TEST(StudyTable, TheGuideKeepsItsCoupledRegionsWhenTheWindowCloses) {
  App app;
  testing::loadTestPlan(app);
  app.guidedField.stage = GuideStage::solving;
  app.localVolume.exchangeStudy.exchange->running = true;
  endStudiesOfClosedWindow(app, true);
  EXPECT_TRUE(exchangeBusy(app));
  EXPECT_TRUE(guidedFieldActive(app));
  app.localVolume.exchangeStudy.exchange->running = false;
}

}  // namespace
}  // namespace pelk
