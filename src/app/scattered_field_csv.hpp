#pragma once
#include <filesystem>

namespace pelk {

struct WaveFieldState;

// The 2D scattering measurement's far pattern as CSV (src/app/app_scattering.cpp): throws
// std::runtime_error; a failed write keeps the previous file.
void saveScatteredFieldCsv(WaveFieldState& waveField, const std::filesystem::path& path);

}  // namespace pelk
