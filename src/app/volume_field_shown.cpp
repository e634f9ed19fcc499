/*
 * Picks the stepper for the field image by testing the studies in a fixed order and falling back
 * to the live one. studyField returns an empty stepper when no study claims the image. The stepper
 * and time remembered in the batch carry over between calls, so a call made while the batch is
 * idle supplies the time shown once it is busy.
 */
#include "app/batched_studies.hpp"
#include "app/study_batch.hpp"
#include "app/volume_field_shown.hpp"
#include "studies/curved_illumination.hpp"
#include "studies/scattering_study.hpp"

namespace pelk {
namespace {

// The time of a field a study's batch may be stepping is read only while no batch runs.
ShownVolumeField measurementField(RadiationMeasurement& m, float contrast, bool held) {
  return {&m.stepper, contrast, VolumeFieldView::stored,
          held ? 0.0 : double(m.step) * m.timeStep};
}

// The first match wins, and a running study comes before a preview. The measurement pointers are
// tested too, so a study running without one falls through to the next case.
ShownVolumeField studyField(LocalVolumeState& v, bool held) {
  if (volumeWavefrontRunning(v) && v.curvedMeasurement)
    return measurementField(*v.curvedMeasurement, v.contrast, held);
  if (volumeScatteringRunning(v) && v.scatteringPanel.measurement)
    return measurementField(*v.scatteringPanel.measurement, 1.0f, held);
  if (v.incomingWaveView) {
    const VolumeFieldView view = v.incomingRepresentation;
    ReceivingState& r = v.receiving;
    if (v.receiveComposite)
      return {&r.receiveStepper, v.incomingContrast, view,
              volumeTime(r.receiveStepper.stepCount, r.receiveGrid.dt)};
    return {&r.receive.stepper, v.incomingContrast, view, held ? 0.0 : r.receive.time()};
  }
  if (v.portsPreview) {
    CurrentModeMeasurement& m = v.coupling.currentModes;
    return {&m.stepper, v.contrast, VolumeFieldView::stored,
            held ? 0.0 : volumeTime(m.windows.step, m.grid.dt)};
  }
  if (v.radiationPreview && v.radiation) return measurementField(*v.radiation, v.contrast, held);
  return {};
}

}  // namespace

ShownVolumeField shownVolumeField(LocalVolumeState& v) {
  // While a study's batch runs, the field it steps keeps the time shown before it started.
  StudyBatch& batch = *v.studyBatch;
  const bool held = batch.runner.busy();
  ShownVolumeField shown = studyField(v, held);
  if (held) {
    // The remembered time is used for the same stepper only; another one keeps the time studyField
    // gave it.
    if (shown.stepper && shown.stepper == batch.shownStepper) shown.timeNs = batch.shownTimeNs;
  } else {
    batch.shownStepper = shown.stepper;
    batch.shownTimeNs = shown.timeNs;
  }
  if (shown.stepper) return shown;
  return {&v.liveStepper, v.contrast,
          v.feedbackPreview ? VolumeFieldView::total : VolumeFieldView::stored,
          volumeTime(v.liveStepper.stepCount, v.scene.grid.dt)};
}

}  // namespace pelk
