#include "app/study_batch.hpp"
#include "app/study_table.hpp"
#include "app/volume_field_shown.hpp"

namespace pelk {

ShownVolumeField shownVolumeField(LocalVolumeState& v) {
  // While a study's batch runs, the field it steps keeps the time shown before it started.
  StudyBatch& batch = *v.studyBatch;
  const bool held = batch.runner.busy();
  ShownVolumeField shown = studyPreviewField(v, held);
  if (held) {
    if (shown.stepper && shown.stepper == batch.shownStepper) shown.timeNs = batch.shownTimeNs;
  } else {
    batch.shownStepper = shown.stepper;
    batch.shownTimeNs = shown.timeNs;
  }
  if (shown.stepper) return shown;
  return {&v.liveStepper, v.contrast,
          v.feedbackStudy.preview ? VolumeFieldView::total : VolumeFieldView::stored,
          volumeTime(v.liveStepper.stepCount, v.scene.grid.dt)};
}

}  // namespace pelk
