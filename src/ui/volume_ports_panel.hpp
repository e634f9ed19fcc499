#pragma once
// The current-mode coupling section of the Local 3D window and the commands it calls.
#include <functional>

#include "app/local_volume_state.hpp"
#include "ui/volume_panels.hpp"

namespace pelk {

struct App;

struct PortsSectionCommands {
  VolumePanelCommands shared;
  std::function<void()> beginPorts;
  std::function<void()> applyCoupledCurrents;
};

// Bound to the App in src/ui/volume_sections.cpp.
PortsSectionCommands portsSectionCommands(App& app);

void volumePortControls(LocalVolumeState& localVolume, const PortsSectionCommands& commands);

}  // namespace pelk
