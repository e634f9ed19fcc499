#pragma once
// The "Movie export" section of the Local 3D window and the command it calls.
#include <filesystem>
#include <functional>

#include "app/local_volume_state.hpp"
#include "ui/volume_panels.hpp"

namespace pelk {

struct App;

struct MovieSectionCommands {
  VolumePanelCommands shared;
  std::function<void(const std::filesystem::path&)> beginExport;
};

// Bound to the App in src/ui/volume_sections.cpp.
MovieSectionCommands movieSectionCommands(App& app);

void volumeMovieControls(LocalVolumeState& localVolume, const MovieSectionCommands& commands);

}  // namespace pelk
