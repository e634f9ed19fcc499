#include "app/app.hpp"
#include "app/study_table.hpp"
#include "studies/exchange_jobs.hpp"

namespace pelk {

bool explorationRunning(const ExplorationViewState& explorationView) {
  return !explorationView.jobs.empty();
}

bool sliceJobPending(const LocalVolumeState& localVolume) { return localVolume.sliceJob->active(); }

bool anyStudyRunning(const App& app) {
  return app.localVolume.constructing || studyRunningBesideBuild(app);
}

// The animation export is no study but blocks like one.
bool studyRunningBesideBuild(const App& app) {
  return studyRuleHolds(app, kStudyRule) || app.video.exportRunning;
}

bool App::fieldStudyRunning() const { return studyRuleHolds(*this, kFieldStudyRule); }

bool exchangeBusy(const App& app) { return studyRuleHolds(app, kCoupledRule); }

bool guidedFieldActive(const App& app) { return studyRuleHolds(app, kGuideRule); }

bool localVolumeStudyRunning(const App& app) {
  return studyRuleHolds(app, kLocalStudyRule) || app.video.exportRunning;
}

bool App::fieldMeasurementBlocked() const { return anyStudyRunning(*this) || exchangeBusy(*this); }

bool App::activityRefused() const {
  return explorationRunning(explorationView) || guidedFieldActive(*this) ||
         anyStudyRunning(*this) || exchangeBusy(*this);
}

bool App::saveRefused() const {
  return explorationRunning(explorationView) || guidedFieldActive(*this) || exchangeBusy(*this) ||
         sliceJobPending(localVolume) || anyStudyRunning(*this) || lessons.activeLesson >= 0;
}

// Studies, builds and the guided field run on snapshots of their own for minutes while edits go
// on: the copy is taken from the App's records, which they do not touch. Only a gesture in
// progress, a video export (its frames move the view), exploration jobs (their results are
// part of the workspace) and a lesson's sandbox keep a copy from standing for the user's work.
bool App::recoveryCopyRefused() const {
  return document.editPending || video.exportRunning || explorationRunning(explorationView) ||
         lessons.activeLesson >= 0;
}

bool globalActionsDisabled(const App& app) {
  return app.video.exportRunning || guidedFieldActive(app) ||
         explorationRunning(app.explorationView) || app.lessons.activeLesson >= 0;
}

bool App::shortcutsRefused() const {
  return video.exportRunning || explorationRunning(explorationView) || lessons.activeLesson >= 0;
}

bool App::studyWindowsDisabled() const {
  return explorationRunning(explorationView) || lessons.activeLesson >= 0;
}

}  // namespace pelk
