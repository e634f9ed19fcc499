/*
 * Checks the rules that follow from a running job: what it refuses, whose field the window shows,
 * and what ends or is reset when the window closes, the project is replaced or the volume is
 * rebuilt. Studies are made to look running by setting flags in their records. For the refusal,
 * closing and replacement tests, forEachRunningStudy pairs a row of studyTable with its entry in
 * kCases and hands over a fresh App; the preview and reset tests work on LocalVolumeState
 * directly. The last tests pass a table with an added row to the same functions, and put the
 * activities through their own list of expected answers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_exploration.hpp"
#include "app/app_export.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_workspace.hpp"
#include "app/study_table.hpp"
#include "app/volume_field_shown.hpp"
#include "message_of.hpp"
#include "solver/radiation_measurement.hpp"
#include "studies/curved_illumination.hpp"
#include "studies/exchange_jobs.hpp"
#include "studies/feedback_study.hpp"
#include "studies/full_field_exchange.hpp"
#include "studies/scattering_study.hpp"

namespace pelk {
namespace {

// Compared as a whole with the message beginExport gives, so the two texts must change together.
// With a stale text here, the test with nothing running would still pass, and the one that expects
// refusals would fail.
constexpr const char* kExportStudyRefusal =
    "Finish or cancel the running field study before exporting.";

// A study made to look running the cheap way, by its record's own flag, and what that refuses.
struct Case {
  // Must equal the key of a StudyRow, since this text is the sole link between a case and its row.
  const char* key;
  void (*start)(App&);
  // Also true for the coupled regions, although fieldStudyRunning stays false for them: the export
  // gives the same refusal for both.
  bool refusesExport;   // the animation export waits for it
  bool countsAsStudy;   // anyStudyRunning: lessons, explorations, the volume movie wait
  bool refusesRebuild;  // a rebuild of the local volume and the other local studies wait
  bool coupled;         // exchangeBusy
  bool guide;           // guidedFieldActive
  // kEndsWhileClosed ends on any frame that finds the window closed, kEndsOnClose on the frame
  // that closes it, and kRunsOn on neither.
  StudyOnClose onClose;
};

// The five flags follow the order of the fields in Case. The coupled regions, for example, read
// true, false, true, true, false: they refuse an export and a rebuild and set exchangeBusy, but do
// not count for anyStudyRunning. The lambdas capture nothing, which lets them convert to the plain
// function pointer in start.
const Case kCases[] = {
    {"curved", [](App& a) { a.localVolume.curvedStudy.study->running = true; }, true, true, true,
     false, false, StudyOnClose::kEndsWhileClosed},
    {"scattering", [](App& a) { a.localVolume.scattering->running = true; }, true, true, true,
     false, false, StudyOnClose::kEndsWhileClosed},
    {"movie", [](App& a) { a.localVolume.exporting = true; }, true, true, true, false, false,
     StudyOnClose::kRunsOn},
    {"radiation",
     [](App& a) {
       // The running flag lives inside the measurement, so the measurement has to be created
       // before the flag can be set.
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

// Compares the text of the keys, not their addresses, which is what the std::string is for. The
// result points into kCases and stays valid for the whole run; it is null for a row without a
// case.
const Case* caseOf(const StudyRow& row) {
  for (const Case& c : kCases)
    if (std::string(c.key) == row.key) return &c;
  return nullptr;
}

// Calls f with an App on the test plan in which only that row's study runs.
template <typename F>
void forEachRunningStudy(F f) {
  // A new App for each row keeps one study's flag from leaking into the next check. A row without
  // a case is skipped here without a failure; EveryRowHasOneKeyAndEveryPart is the test that
  // reports it.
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
    // Comparing addresses also proves that keys are unique: with two rows of the same key, the
    // lookup could return just one of them and the other would fail. It relies on studyTable
    // giving the same stored rows at each call.
    EXPECT_EQ(findStudyRow(row.key), &row);
    EXPECT_TRUE(row.running && row.tick && row.status);
    // A row has a cancel function exactly when closing the window can end its study, so neither a
    // missing function nor a superfluous one passes.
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
  EXPECT_FALSE(exportAlreadyRunning(app) || receptionPaused(app) || explorationToolsRefused(app) ||
               guideControlsRefused(app) || exportActivityRefused(app) || guideStartRefused(app));
  EXPECT_FALSE(app.activityRefused());
  EXPECT_FALSE(app.saveRefused());
  // Rules out this one refusal and no more; the call may still fail for another reason, such as
  // the folder in the path.
  EXPECT_NE(messageOf([&] { beginExport(app, "/nonexistent/out.mp4"); }), kExportStudyRefusal);
}

TEST(StudyTable, ARunningStudyRefusesWhatItsRowBlocks) {
  forEachRunningStudy([](App& app, const StudyRow& row, const Case& c) {
    // ASSERT returns from the lambda, not from the test: the remaining checks of this row are
    // skipped, and the next row still runs.
    ASSERT_TRUE(row.running(app));
    // The export asks for the coupled regions apart from the field studies.
    EXPECT_EQ(app.fieldStudyRunning(), c.refusesExport && !c.coupled);
    // Compares two truths: whether the export was refused with exactly this text, and whether the
    // case expects that. Any other message counts as not refused, as for the grid comparison.
    EXPECT_EQ(messageOf([&] { beginExport(app, "/nonexistent/out.mp4"); }) == kExportStudyRefusal,
              c.refusesExport);
    EXPECT_EQ(anyStudyRunning(app), c.countsAsStudy);
    EXPECT_EQ(localVolumeStudyRunning(app), c.refusesRebuild);
    EXPECT_EQ(exchangeBusy(app), c.coupled);
    EXPECT_EQ(guidedFieldActive(app), c.guide);
    // Of the studies only the guide holds back the exploration tools and its own choices.
    EXPECT_EQ(explorationToolsRefused(app), c.guide);
    EXPECT_EQ(guideControlsRefused(app), c.guide);
    EXPECT_FALSE(exportAlreadyRunning(app) || receptionPaused(app) || exportActivityRefused(app));
    // The coupled regions do not count as a study, so they need their own term here. The guide's
    // own run has both flags false: this rule does not refuse its start.
    EXPECT_EQ(guideStartRefused(app), c.countsAsStudy || c.coupled);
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
    // Both calls act on the same App, so their order matters. The curved study is already gone
    // after the first, the feedback study survives it and ends with the second, and the movie
    // export outlives both.
    EXPECT_EQ(row.running(app), c.onClose != StudyOnClose::kEndsWhileClosed);
    endStudiesOfClosedWindow(app, true);
    EXPECT_EQ(row.running(app), c.onClose == StudyOnClose::kRunsOn);
    if (c.onClose != StudyOnClose::kRunsOn) {
      // A study that ended in the first call must still carry its message after the second, so a
      // repeated call may not wipe the status.
      EXPECT_NE(row.status(app).find("cancelled"), std::string::npos) << row.status(app);
    }
    // The shared rules must agree with the row: once the study has ended, none of the three may
    // still report it, and a study that runs on must be seen by one of them.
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
      // The replacement is a copy of the current project, so studies end because a project was
      // replaced, not because its content differs.
      Project replacement = app.document.project;
      resetProject(app, std::move(replacement), keepWorkspace);
      // True for a single combination, the guide's row with the workspace kept; in the pass with a
      // replaced workspace each row must have stopped.
      EXPECT_EQ(row.running(app), c.guide && keepWorkspace);
      // The guide may still be marked as solving at this point, so its stage goes back to idle
      // before the App is destroyed.
      app.guidedField.stage = GuideStage::idle;
    });
  }
}

// The guided field solves its coupled regions with the window closed: they stay.
TEST(StudyTable, TheGuideKeepsItsCoupledRegionsWhenTheWindowCloses) {
  App app;
  testing::loadTestPlan(app);
  app.guidedField.stage = GuideStage::solving;
  // Taken alone, this study is kEndsWhileClosed and the call below would end it. The guide's
  // solving stage is what makes the difference, so both must be set before the window closes.
  app.localVolume.exchangeStudy.exchange->running = true;
  endStudiesOfClosedWindow(app, true);
  EXPECT_TRUE(exchangeBusy(app));
  EXPECT_TRUE(guidedFieldActive(app));
  app.localVolume.exchangeStudy.exchange->running = false;
}

// The studies that show their own field, made to show it the cheap way.
void showCurved(LocalVolumeState& v) {
  // The curved and scattering studies need both parts to show a field: the running flag and a
  // measurement that holds the stepper. A measurement alone leaves the live field, as one of the
  // cases below checks.
  v.curvedStudy.study->running = true;
  v.curvedStudy.measurement = std::make_shared<RadiationMeasurement>();
}
void showScattering(LocalVolumeState& v) {
  v.scattering->running = true;
  v.scatteringStudy.measurement = std::make_shared<RadiationMeasurement>();
}
void showRadiation(LocalVolumeState& v) {
  // Unlike the two solves above, radiation shows its field through a switch and needs no running
  // flag; the measurement must exist as well, or the live field stays.
  v.radiationStudy.measurement = std::make_shared<RadiationMeasurement>();
  v.radiationStudy.preview = true;
}
void showPorts(LocalVolumeState& v) { v.coupling.preview = true; }
void showReceive(LocalVolumeState& v) { v.receiving.incomingWaveView = true; }
void showComposite(LocalVolumeState& v) {
  // The composite is a variant of the incoming wave view, so both switches go on; the second one
  // selects receiveStepper instead of the stepper of the receive run.
  v.receiving.incomingWaveView = v.receiving.receiveComposite = true;
}

// A running curved or scattering solve shows first, then the incoming waves, the driven ports
// and the radiation measurement; a study that shows nothing leaves the live field.
TEST(StudyTable, TheWindowShowsTheFieldOfTheFirstStudyThatShowsOne) {
  using Show = void (*)(LocalVolumeState&);
  using Expected = const VolumeStepper* (*)(const LocalVolumeState&);
  struct PreviewCase {
    const char* name;
    // Applied in the order listed, which must not influence the result: the scattering case
    // switches radiation on last, and scattering still shows.
    std::vector<Show> shown;
    // A function and not a pointer, because the App that owns the steppers is created later,
    // separately for each case.
    Expected stepper;
  };
  const PreviewCase cases[] = {
      {"nothing", {}, [](const LocalVolumeState& v) { return &v.liveStepper; }},
      {"radiation switch without its measurement",
       {[](LocalVolumeState& v) { v.radiationStudy.preview = true; }},
       [](const LocalVolumeState& v) { return &v.liveStepper; }},
      {"curved study not running",
       {[](LocalVolumeState& v) {
         v.curvedStudy.measurement = std::make_shared<RadiationMeasurement>();
       }},
       [](const LocalVolumeState& v) { return &v.liveStepper; }},
      {"radiation", {showRadiation},
       [](const LocalVolumeState& v) -> const VolumeStepper* {
         // The explicit return type is needed here: a const shared_ptr still gives access to a
         // non-const object, so the deduced type would be VolumeStepper* and the lambda would not
         // convert to Expected.
         return &v.radiationStudy.measurement->stepper;
       }},
      {"ports over radiation", {showRadiation, showPorts},
       [](const LocalVolumeState& v) { return &v.coupling.currentModes.stepper; }},
      {"incoming waves over ports", {showRadiation, showPorts, showReceive},
       [](const LocalVolumeState& v) { return &v.receiving.receive.stepper; }},
      {"loaded composite", {showPorts, showComposite},
       [](const LocalVolumeState& v) { return &v.receiving.receiveStepper; }},
      {"scattering over incoming waves", {showReceive, showScattering, showRadiation},
       [](const LocalVolumeState& v) -> const VolumeStepper* {
         return &v.scatteringStudy.measurement->stepper;
       }},
      {"curved over scattering", {showScattering, showCurved, showComposite},
       [](const LocalVolumeState& v) -> const VolumeStepper* {
         return &v.curvedStudy.measurement->stepper;
       }},
  };
  for (const PreviewCase& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    LocalVolumeState& v = app.localVolume;
    for (Show show : c.shown) show(v);
    // Compares addresses, so the window must show that very stepper and not an equal one.
    EXPECT_EQ(shownVolumeField(v).stepper, c.stepper(v));
    // Lowers both solve flags before the App is destroyed, whichever of them the case had raised.
    v.curvedStudy.study->running = v.scattering->running = false;
  }
}

TEST(StudyTable, ShowingAStudysFieldHidesTheOthers) {
  App app;
  LocalVolumeState& v = app.localVolume;
  const auto switchesOn = [&] {
    std::vector<std::string> on;
    // previewSwitch may be null for a study without a switch. Otherwise it returns a pointer to
    // the flag itself, so the same function serves for reading here and for writing in allOn.
    for (const StudyRow& row : studyTable())
      if (row.previewSwitch && *row.previewSwitch(v)) on.push_back(row.key);
    return on;
  };
  const auto allOn = [&] {
    for (const StudyRow& row : studyTable())
      if (row.previewSwitch) *row.previewSwitch(v) = true;
  };
  for (const char* key : {"radiation", "ports", "receive"}) {
    SCOPED_TRACE(key);
    allOn();
    // Both calls start with all switches on, so a single key left over proves that the other
    // switches were cleared and the named one was spared.
    showStudyPreview(v, key);
    EXPECT_EQ(switchesOn(), std::vector<std::string>{key});
    allOn();
    hideStudyPreviews(v, key);
    EXPECT_EQ(switchesOn(), std::vector<std::string>{key});
  }
  allOn();
  // Without a key there is no study to spare, and all switches go off.
  hideStudyPreviews(v);
  EXPECT_TRUE(switchesOn().empty());
  // A study without a switch of its own cannot be shown by name.
  for (const char* key : {"curved", "no such study"}) {
    SCOPED_TRACE(key);
    // The two keys fail for different reasons: "curved" has a row but no switch, the other has no
    // row at all. Both must end in the same kind of exception.
    EXPECT_THROW(showStudyPreview(v, key), std::logic_error);
  }
}

// A new build drops each study's results, and keeps what the user set in the sections.
TEST(StudyTable, ANewBuildResetsEachStudyAndKeepsItsSettings) {
  App app;
  testing::loadTestPlan(app);
  LocalVolumeState& v = app.localVolume;
  v.curvedStudy.status = v.scatteringStudy.status = v.radiationStudy.status = "done";
  v.feedbackStudy.status = v.coupling.currentModeStatus = v.receiving.receiveStatus = "done";
  v.radiationStudy.cutXY = {1.0f};
  v.radiationStudy.checkSurface = true;
  v.radiationStudy.cutRadius = 3.0;
  v.feedbackStudy.preview = v.feedbackStudy.auditShown = true;
  v.feedbackStudy.auditRadius = 40.0f;
  showRadiation(v);
  showPorts(v);
  showComposite(v);
  v.receiving.incomingRepresentation = VolumeFieldView::scattered;
  v.receiving.incomingContrast = 0.25f;
  v.receiving.extraWaves.resize(1);
  // Set away from its default on purpose: the source voltage is dropped with the build, unlike the
  // settings of the incoming waves above.
  v.coupling.sourceVoltage = 0.5f;
  resetVolumeStudies(v);
  for (const std::string* status :
       {&v.curvedStudy.status, &v.scatteringStudy.status, &v.radiationStudy.status,
        &v.feedbackStudy.status, &v.coupling.currentModeStatus, &v.receiving.receiveStatus})
    EXPECT_EQ(*status, "");
  EXPECT_TRUE(v.radiationStudy.cutXY.empty());
  EXPECT_FALSE(v.radiationStudy.measurement);
  EXPECT_FALSE(v.feedbackStudy.preview || v.feedbackStudy.auditShown);
  EXPECT_FALSE(v.radiationStudy.preview || v.coupling.preview || v.receiving.incomingWaveView ||
               v.receiving.receiveComposite);
  // Compared with a freshly made state, so the test holds no second copy of the default that could
  // go stale.
  EXPECT_EQ(v.coupling.sourceVoltage, SourceCouplingState{}.sourceVoltage);
  // What the sections' controls set.
  EXPECT_TRUE(v.radiationStudy.checkSurface);
  // Exact comparison is right for these numbers, since they are stored and read back without
  // arithmetic.
  EXPECT_EQ(v.radiationStudy.cutRadius, 3.0);
  EXPECT_EQ(v.feedbackStudy.auditRadius, 40.0f);
  EXPECT_EQ(v.receiving.incomingRepresentation, VolumeFieldView::scattered);
  EXPECT_EQ(v.receiving.incomingContrast, 0.25f);
  EXPECT_EQ(v.receiving.extraWaves.size(), 1u);
}

// A study of its own record, added as one row: the table resets it with a build, shows its
// field by its rank, counts it in the busy rules and ends it with the window.
struct StandIn {
  bool running = false;
  bool preview = false;
  bool reset = false;
  std::string status;
  VolumeStepper stepper;
};
// Lives at namespace scope because the row's functions capture nothing and have no other way to
// reach it. Its state therefore outlasts a test: after AStudyIsItsRow the reset flag stays true,
// and another test using it would have to clear it first.
StandIn standIn;

// The parts are given by position, so they must follow the order of StudyRow. The rules combine
// two flags and leave out kFieldStudyRule, which the test uses to see that a rule answers for its
// own flag alone. Rank 0 places the row ahead of the running solves.
const StudyRow kStandIn{
    "stand-in", [](const App&) { return standIn.running; }, [](App&) {},
    [](App&) {
      standIn.running = false;
      standIn.status = "Stand-in cancelled.";
    },
    [](const App&) -> const std::string& { return standIn.status; },
    kStudyRule | kLocalStudyRule, StudyOnClose::kEndsOnClose, nullptr,
    [](LocalVolumeState&) {
      standIn.status.clear();
      standIn.reset = true;
    },
    [](LocalVolumeState&, bool) {
      // An empty ShownVolumeField says that this study has nothing to show, which leaves the
      // choice to the other rows.
      return standIn.preview ? ShownVolumeField{.stepper = &standIn.stepper} : ShownVolumeField{};
    },
    0, [](LocalVolumeState&) { return &standIn.preview; }};

TEST(StudyTable, AStudyIsItsRow) {
  std::vector<StudyRow> rows(studyTable().begin(), studyTable().end());
  rows.push_back(kStandIn);
  App app;
  testing::loadTestPlan(app);
  LocalVolumeState& v = app.localVolume;

  standIn.running = true;
  EXPECT_TRUE(studyRuleHolds(app, kLocalStudyRule, rows));
  EXPECT_TRUE(studyRuleHolds(app, kStudyRule, rows));
  EXPECT_FALSE(studyRuleHolds(app, kFieldStudyRule, rows));
  EXPECT_FALSE(studyRuleHolds(app, kLocalStudyRule));

  // Its switch takes the window from the others; its rank puts it before the running solves.
  showRadiation(v);
  showStudyPreview(v, "stand-in", rows);
  EXPECT_FALSE(v.radiationStudy.preview);
  showCurved(v);
  // Both studies want the window now. With the extra row the lower rank wins; with the real table,
  // the curved solve does.
  EXPECT_EQ(studyPreviewField(v, false, rows).stepper, &standIn.stepper);
  EXPECT_EQ(studyPreviewField(v, false).stepper, &v.curvedStudy.measurement->stepper);
  v.curvedStudy.study->running = false;
  showStudyPreview(v, "receive", rows);
  EXPECT_FALSE(standIn.preview);

  endStudiesOfClosedWindow(app, false, rows);
  // A kEndsOnClose study must survive a frame that merely finds the window closed, and end in the
  // next call, which reports the closing itself.
  EXPECT_TRUE(standIn.running);
  endStudiesOfClosedWindow(app, true, rows);
  EXPECT_FALSE(standIn.running);
  EXPECT_EQ(standIn.status, "Stand-in cancelled.");

  resetStudiesWithBuild(v, rows);
  EXPECT_TRUE(standIn.reset);
  EXPECT_EQ(standIn.status, "");
}

// The activities that are no study refuse what they did before they were rows.
TEST(StudyTable, EachActivityRefusesWhatItsRowBlocks) {
  // One expected answer for each rule checked in the loop below, in the same order. The cases fill
  // these sixteen flags by position, so a flag added in the middle shifts the meaning of those
  // after it.
  struct Busy {
    bool anyStudy, besideBuild, rebuild, activity, save, recovery, global, shortcuts, windows,
        exploration, anotherExport, reception, explorationTools, guideControls, exportActivity,
        guideStart;
  };
  struct ActivityCase {
    const char* key;
    void (*start)(App&);
    // Undoes start before the App is destroyed, so that no activity is still marked as running
    // then.
    void (*stop)(App&);
    Busy busy;
  };
  // The local build, for example, counts for anyStudyRunning but not for studyRunningBesideBuild,
  // since it is the build itself. The animation export sets all flags but two: study windows stay
  // enabled, and exportActivityRefused stays false. For lessons, index 0 is already an active
  // lesson and -1 means none.
  const ActivityCase cases[] = {
      {"local build", [](App& a) { a.localVolume.constructing = true; },
       [](App& a) { a.localVolume.constructing = false; },
       {true, false, false, true, true, false, false, false, false, true, false, false, false,
        false, false, true}},
      {"animation export", [](App& a) { a.video.exportRunning = true; },
       [](App& a) { a.video.exportRunning = false; },
       {true, true, true, true, true, true, true, true, false, true, true, true, true, true, false,
        true}},
      {"exploration", [](App& a) { a.explorationView.jobs.emplace_back(); },
       [](App& a) { a.explorationView.jobs.clear(); },
       {false, false, false, true, true, true, true, true, true, true, false, true, true,
        false, true, true}},
      {"lesson", [](App& a) { a.lessons.activeLesson = 0; },
       [](App& a) { a.lessons.activeLesson = -1; },
       {false, false, false, false, true, true, true, true, true, true, false, false, false,
        false, true, true}},
      {"field sampling",
       [](App& a) {
         // The promise is destroyed when the lambda returns, yet the future taken from it stays
         // valid, and holding it is enough to look busy. Its get() would throw a broken promise
         // error, so nothing may collect the result; stop replaces it with an empty future.
         std::promise<ExchangeSlice> promise;
         a.localVolume.sliceJob->result = promise.get_future();
       },
       [](App& a) { a.localVolume.sliceJob->result = {}; },
       {false, false, false, false, true, false, false, false, false, true, false, false, false,
        false, false, true}},
  };
  // Runs ahead of the checks so that an activity added to the table without expected answers is
  // reported by its key.
  for (const ActivityRow& row : activityTable()) {
    const auto c = std::find_if(std::begin(cases), std::end(cases), [&](const ActivityCase& k) {
      return row.key == std::string(k.key);
    });
    EXPECT_NE(c, std::end(cases)) << row.key << " has no case";
  }
  for (const ActivityCase& c : cases) {
    SCOPED_TRACE(c.key);
    App app;
    testing::loadTestPlan(app);
    c.start(app);
    const Busy& b = c.busy;
    EXPECT_EQ(anyStudyRunning(app), b.anyStudy);
    EXPECT_EQ(studyRunningBesideBuild(app), b.besideBuild);
    EXPECT_EQ(localVolumeStudyRunning(app), b.rebuild);
    EXPECT_EQ(app.activityRefused(), b.activity);
    EXPECT_EQ(app.saveRefused(), b.save);
    EXPECT_EQ(app.recoveryCopyRefused(), b.recovery);
    EXPECT_EQ(globalActionsDisabled(app), b.global);
    EXPECT_EQ(app.shortcutsRefused(), b.shortcuts);
    EXPECT_EQ(app.studyWindowsDisabled(), b.windows);
    EXPECT_EQ(explorationBusy(app), b.exploration);
    EXPECT_EQ(exportAlreadyRunning(app), b.anotherExport);
    EXPECT_EQ(receptionPaused(app), b.reception);
    EXPECT_EQ(explorationToolsRefused(app), b.explorationTools);
    EXPECT_EQ(guideControlsRefused(app), b.guideControls);
    EXPECT_EQ(exportActivityRefused(app), b.exportActivity);
    EXPECT_EQ(guideStartRefused(app), b.guideStart);
    // An activity may refuse the same things as a study, but it must not be mistaken for a field
    // study, the coupled regions or the guide.
    EXPECT_FALSE(app.fieldStudyRunning() || exchangeBusy(app) || guidedFieldActive(app));
    c.stop(app);
  }
}

}  // namespace
}  // namespace pelk
