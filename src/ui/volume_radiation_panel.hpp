#pragma once
// The "Exterior radiation" section of the Local 3D window and the commands it calls, with
// those of the building feedback drawn inside it.
#include <filesystem>
#include <functional>

#include "app/local_volume_state.hpp"
#include "ui/volume_feedback_panel.hpp"
#include "ui/volume_panels.hpp"

namespace pelk {

struct App;

struct RadiationSectionCommands {
  VolumePanelCommands shared;
  std::function<void()> beginRadiation;
  std::function<void()> buildRadiationPattern;
  std::function<void()> applyRadiationPattern;
  std::function<void(const std::filesystem::path&)> saveFarFieldCsv;
  std::function<void(const std::filesystem::path&)> saveFullSphereCsv;
  FeedbackSectionCommands feedback;
};

// Bound to the App in src/ui/volume_sections.cpp.
RadiationSectionCommands radiationSectionCommands(App& app);

void volumeRadiationControls(LocalVolumeState& localVolume,
                             const RadiationSectionCommands& commands);

}  // namespace pelk
