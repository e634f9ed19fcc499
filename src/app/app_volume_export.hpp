#pragma once
#include <filesystem>

namespace pelk {

struct App;
struct LocalVolumeState;

// The movie's next frame; reports the end and its own failures in `LocalVolumeState::status`.
void tickVolumeExport(LocalVolumeState& localVolume);

// The movie of the local volume. Begin throws the user's sentence; the tick reports the end and its
// own failures in `LocalVolumeState::status`.
void beginVolumeExport(App& app, const std::filesystem::path& destination);

}  // namespace pelk
