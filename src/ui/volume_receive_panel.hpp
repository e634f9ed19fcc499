#pragma once
// The receiving section of the Local 3D window and the commands it calls.
#include <functional>

#include "app/local_volume_state.hpp"
#include "ui/volume_panels.hpp"

namespace pelk {

struct App;

struct ReceiveSectionCommands {
  VolumePanelCommands shared;
  std::function<void()> beginReceive;
  std::function<void()> applyReceiveLoads;
};

// Bound to the App in src/ui/volume_sections.cpp.
ReceiveSectionCommands receiveSectionCommands(App& app);

void volumeReceiveControls(LocalVolumeState& localVolume, const ReceiveSectionCommands& commands);

}  // namespace pelk
