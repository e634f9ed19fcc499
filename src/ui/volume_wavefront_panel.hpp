#pragma once
// The curved-wavefront section of the Local 3D window and the command it calls.
#include <functional>

#include "app/document_state.hpp"
#include "app/local_volume_state.hpp"
#include "ui/volume_panels.hpp"

namespace pelk {

struct App;

struct WavefrontSectionCommands {
  VolumePanelCommands shared;
  std::function<void()> beginWavefront;
};

// Bound to the App in src/ui/volume_sections.cpp.
WavefrontSectionCommands wavefrontSectionCommands(App& app);

void volumeWavefrontControls(LocalVolumeState& localVolume, const DocumentState& document,
                             const WavefrontSectionCommands& commands);

}  // namespace pelk
