#pragma once
// Which stepper the Local 3D window's field image shows: the live field, or the own field of a
// study that previews itself there, with the contrast, view and simulated time that go with it.
#include "app/local_volume_state.hpp"

namespace pelk {

struct ShownVolumeField {
  VolumeStepper* stepper = nullptr;
  float contrast = 1.0f;
  VolumeFieldView view = VolumeFieldView::stored;
  double timeNs = 0.0;
};

// The field of the study that shows its own (the study table ranks them), else the live field
// (its total while it holds the building returns).
ShownVolumeField shownVolumeField(LocalVolumeState& v);

}  // namespace pelk
