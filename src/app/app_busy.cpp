#include "app/app.hpp"

namespace pelk {

bool App::explorationRunning() const { return !exploration.jobs.empty(); }

bool App::sliceJobPending() const { return localVolume.sliceJob.active(); }

bool App::anyStudyRunning() const { return localVolume.constructing || studyRunningBesideBuild(); }

bool App::studyRunningBesideBuild() const {
  return fieldStudyRunning() || volumeAccuracyRunning() || video.exportRunning;
}

bool App::fieldStudyRunning() const {
  const LocalVolumeState& v = localVolume;
  return v.curved.running || v.scattering.running || v.exporting || v.feedback.running ||
         volumeRadiationRunning() || volumePortsRunning() || volumeReceiveRunning() ||
         waveField.convergence.running || waveField.fieldScattering.running;
}

bool App::fieldMeasurementBlocked() const { return anyStudyRunning() || exchangeBusy(); }

bool App::activityRefused() const {
  return explorationRunning() || guidedField.stage != 0 || anyStudyRunning() ||
         exchangeBusy();
}

bool App::saveRefused() const {
  return explorationRunning() || guidedField.stage != 0 || exchangeBusy() ||
         sliceJobPending() || anyStudyRunning() || lessons.activeLesson >= 0;
}

bool App::recoveryCopyRefused() const {
  return document.editPending || video.exportRunning || saveRefused();
}

bool App::globalActionsDisabled() const {
  return video.exportRunning || guidedField.stage != 0 || explorationRunning() ||
         lessons.activeLesson >= 0;
}

bool App::shortcutsRefused() const {
  return video.exportRunning || explorationRunning() || lessons.activeLesson >= 0;
}

bool App::studyWindowsDisabled() const { return explorationRunning() || lessons.activeLesson >= 0; }

}  // namespace pelk
