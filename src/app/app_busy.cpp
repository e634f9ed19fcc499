#include "app/app.hpp"

namespace pelk {

bool App::explorationRunning() const { return !exploration.jobs.empty(); }

// The coupled-region exchange and the combined-field slice arrive with their panels; until then
// neither can run, so neither is running.
bool App::exchangeBusy() const { return false; }
bool App::sliceJobPending() const { return false; }

bool App::anyStudyRunning() const {
  const LocalVolumeState& v = localVolume;
  return v.constructing || v.curved.running || v.scattering.running || v.exporting ||
         v.feedback.running || exportRunning || convergence.running || fieldScattering.running;
}

bool App::fieldMeasurementBlocked() const { return anyStudyRunning() || exchangeBusy(); }

bool App::activityRefused() const {
  return explorationRunning() || guidedFieldStage != 0 || anyStudyRunning() || exchangeBusy();
}

bool App::saveRefused() const {
  return explorationRunning() || guidedFieldStage != 0 || exchangeBusy() || sliceJobPending() ||
         anyStudyRunning() || activeLesson >= 0;
}

bool App::recoveryCopyRefused() const { return editPending || exportRunning || saveRefused(); }

bool App::globalActionsDisabled() const {
  return exportRunning || guidedFieldStage != 0 || explorationRunning() || activeLesson >= 0;
}

bool App::shortcutsRefused() const {
  return exportRunning || explorationRunning() || activeLesson >= 0;
}

bool App::studyWindowsDisabled() const { return explorationRunning() || activeLesson >= 0; }

}  // namespace pelk
