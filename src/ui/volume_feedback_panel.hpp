#pragma once
// The building-feedback half of the "Exterior radiation" section and the commands it calls.
#include <functional>

#include "app/local_volume_state.hpp"
#include "ui/volume_panels.hpp"

namespace pelk {

struct App;

struct FeedbackSectionCommands {
  VolumePanelCommands shared;
  std::function<void()> beginFeedback;
  std::function<void()> applyBuildingFeedback;
  std::function<void()> beginFeedbackAudit;
};

// Bound to the App in src/ui/volume_sections.cpp.
FeedbackSectionCommands feedbackSectionCommands(App& app);

void volumeFeedbackControls(LocalVolumeState& localVolume, const FeedbackSectionCommands& commands);

}  // namespace pelk
