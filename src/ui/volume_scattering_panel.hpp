#pragma once
// The scattering section of the Local 3D window, its captures, objects and evaluations, and the
// commands it calls.
#include <cstdint>
#include <functional>

#include "app/document_state.hpp"
#include "app/local_volume_state.hpp"
#include "ui/volume_panels.hpp"

namespace pelk {

struct App;

struct ScatteringSectionCommands {
  VolumePanelCommands shared;
  std::function<void(bool fromTransmitter, int32_t savedObject)> beginScattering;
  std::function<void()> refineScatteringAngles;
};

// Bound to the App in src/ui/volume_sections.cpp.
ScatteringSectionCommands scatteringSectionCommands(App& app);

void volumeScatteringControls(LocalVolumeState& localVolume, const DocumentState& document,
                              const ScatteringSectionCommands& commands);

}  // namespace pelk
