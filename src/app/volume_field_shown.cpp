#include "app/volume_field_shown.hpp"

namespace pelk {
namespace {

ShownVolumeField measurementField(RadiationMeasurement& m, float contrast) {
  return {&m.stepper, contrast, VolumeFieldView::stored, double(m.step) * m.timeStep};
}

}  // namespace

ShownVolumeField shownVolumeField(LocalVolumeState& v) {
  if (v.curved.running && v.curvedMeasurement)
    return measurementField(*v.curvedMeasurement, v.contrast);
  if (v.scattering.running && v.scatteringPanel.measurement)
    return measurementField(*v.scatteringPanel.measurement, 1.0f);
  if (v.incomingWaveView) {
    const VolumeFieldView view =
        v.incomingRepresentation == 1 ? VolumeFieldView::scattered : VolumeFieldView::total;
    ReceivingState& r = v.receiving;
    if (v.receiveComposite)
      return {&r.receiveStepper, v.incomingContrast, view,
              volumeTime(r.receiveStepper.stepCount, r.receiveGrid.dt)};
    return {&r.receive.stepper, v.incomingContrast, view, r.receive.time()};
  }
  if (v.portsPreview) {
    CurrentModeMeasurement& m = v.coupling.currentModes;
    return {&m.stepper, v.contrast, VolumeFieldView::stored, volumeTime(m.windows.step, m.grid.dt)};
  }
  if (v.radiationPreview && v.radiation) return measurementField(*v.radiation, v.contrast);
  return {&v.liveStepper, v.contrast,
          v.feedbackPreview ? VolumeFieldView::total : VolumeFieldView::stored,
          volumeTime(v.liveStepper.stepCount, v.scene.grid.dt)};
}

}  // namespace pelk
