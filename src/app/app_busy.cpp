#include "app/app.hpp"
#include "app/study_table.hpp"

namespace pelk {

bool explorationRunning(const ExplorationState& exploration) { return !exploration.jobs.empty(); }

bool sliceJobPending(const LocalVolumeState& localVolume) { return localVolume.sliceJob.active(); }

bool App::anyStudyRunning() const { return localVolume.constructing || studyRunningBesideBuild(); }

// The animation export is no study but blocks like one.
bool App::studyRunningBesideBuild() const {
  return studyRuleHolds(*this, kStudyRule) || video.exportRunning;
}

bool App::fieldStudyRunning() const { return studyRuleHolds(*this, kFieldStudyRule); }

bool App::exchangeBusy() const { return studyRuleHolds(*this, kCoupledRule); }

bool App::guidedFieldActive() const { return studyRuleHolds(*this, kGuideRule); }

bool App::localVolumeStudyRunning() const {
  return studyRuleHolds(*this, kLocalStudyRule) || video.exportRunning;
}

bool App::fieldMeasurementBlocked() const { return anyStudyRunning() || exchangeBusy(); }

bool App::activityRefused() const {
  return explorationRunning(exploration) || guidedFieldActive() || anyStudyRunning() ||
         exchangeBusy();
}

bool App::saveRefused() const {
  return explorationRunning(exploration) || guidedFieldActive() || exchangeBusy() ||
         sliceJobPending(localVolume) || anyStudyRunning() || lessons.activeLesson >= 0;
}

// Studies, builds and the guided field run on snapshots of their own for minutes while edits go
// on: the copy is taken from the App's records, which they do not touch. Only a gesture in
// progress, a video export (its frames move the view), exploration jobs (their results are
// part of the workspace) and a lesson's sandbox keep a copy from standing for the user's work.
bool App::recoveryCopyRefused() const {
  return document.editPending || video.exportRunning || explorationRunning(exploration) ||
         lessons.activeLesson >= 0;
}

bool App::globalActionsDisabled() const {
  return video.exportRunning || guidedFieldActive() || explorationRunning(exploration) ||
         lessons.activeLesson >= 0;
}

bool App::shortcutsRefused() const {
  return video.exportRunning || explorationRunning(exploration) || lessons.activeLesson >= 0;
}

bool App::studyWindowsDisabled() const {
  return explorationRunning(exploration) || lessons.activeLesson >= 0;
}

}  // namespace pelk
