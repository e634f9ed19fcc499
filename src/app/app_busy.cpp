#include "app/app_busy.hpp"

#include "app/app.hpp"
#include "app/study_table.hpp"
#include "studies/exchange_jobs.hpp"

namespace pelk {

bool explorationRunning(const ExplorationViewState& explorationView) {
  return !explorationView.jobs.empty();
}

bool sliceJobPending(const LocalVolumeState& localVolume) { return localVolume.sliceJob->active(); }

bool anyStudyRunning(const App& app) { return busyRuleHolds(app, kStudyRule | kBuildRule); }

bool studyRunningBesideBuild(const App& app) { return busyRuleHolds(app, kStudyRule); }

bool App::fieldStudyRunning() const { return busyRuleHolds(*this, kFieldStudyRule); }

bool exchangeBusy(const App& app) { return busyRuleHolds(app, kCoupledRule); }

bool guidedFieldActive(const App& app) { return busyRuleHolds(app, kGuideRule); }

bool localVolumeStudyRunning(const App& app) { return busyRuleHolds(app, kLocalStudyRule); }

bool exportAlreadyRunning(const App& app) { return busyRuleHolds(app, kExportRule); }

bool receptionPaused(const App& app) { return busyRuleHolds(app, kReceptionRule); }

bool explorationToolsRefused(const App& app) { return busyRuleHolds(app, kExplorationToolRule); }

bool guideControlsRefused(const App& app) { return busyRuleHolds(app, kGuideControlRule); }

bool exportActivityRefused(const App& app) { return busyRuleHolds(app, kExportActivityRule); }

bool guideStartRefused(const App& app) {
  return busyRuleHolds(app, kGuideStartRule | kStudyRule | kBuildRule | kCoupledRule);
}

bool App::fieldMeasurementBlocked() const { return anyStudyRunning(*this) || exchangeBusy(*this); }

bool App::activityRefused() const {
  return busyRuleHolds(*this, kActivityRule | kGuideRule | kStudyRule | kBuildRule | kCoupledRule);
}

bool App::saveRefused() const {
  return busyRuleHolds(*this, kSaveRule | kGuideRule | kStudyRule | kBuildRule | kCoupledRule);
}

// Studies, builds and the guided field run on snapshots of their own for minutes while edits go
// on: the copy is taken from the App's records, which they do not touch. Only a gesture in
// progress, a video export (its frames move the view), exploration jobs (their results are
// part of the workspace) and a lesson's sandbox keep a copy from standing for the user's work.
bool App::recoveryCopyRefused() const {
  return document.editPending || busyRuleHolds(*this, kRecoveryRule);
}

bool globalActionsDisabled(const App& app) { return busyRuleHolds(app, kGlobalRule | kGuideRule); }

bool App::shortcutsRefused() const { return busyRuleHolds(*this, kShortcutRule); }

bool App::studyWindowsDisabled() const { return busyRuleHolds(*this, kStudyWindowRule); }

}  // namespace pelk
