#pragma once
// The grid and pulse comparison sections of the Local 3D window and the commands they call.
#include <functional>

#include "app/local_volume_state.hpp"
#include "ui/volume_panels.hpp"

namespace pelk {

struct App;

struct AccuracySectionCommands {
  VolumePanelCommands shared;
  std::function<void(bool fartherBoundary)> beginAccuracy;
};

struct TransientSectionCommands {
  VolumePanelCommands shared;
  std::function<void()> beginTransient;
};

// Bound to the App in src/ui/volume_sections.cpp.
AccuracySectionCommands accuracySectionCommands(App& app);
TransientSectionCommands transientSectionCommands(App& app);

void volumeAccuracyControls(LocalVolumeState& localVolume, const AccuracySectionCommands& commands);
void volumeTransientControls(LocalVolumeState& localVolume,
                             const TransientSectionCommands& commands);

}  // namespace pelk
