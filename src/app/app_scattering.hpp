#pragma once
#include <filesystem>
#include <string>

namespace pelk {

struct App;
struct Renderer;
struct WaveFieldState;

// The 2D scattering measurement's far pattern as CSV: throws std::runtime_error; a failed write
// keeps the previous file.
void saveScatteredFieldCsv(WaveFieldState& waveField, const std::filesystem::path& path);

// The main 2D wave field's commands that reach beyond its record.
void beginScattering(App& app, bool allEmitters, bool wholeScene);

// Why a measurement of that mode cannot start now, empty when it can.
std::string scatteringStartRefusal(const App& app, bool allEmitters, bool wholeScene);

// The 2D scattering measurement's far pattern from its monitor.
void projectScatteringPattern(WaveFieldState& waveField);

// The share of a running 2D scattering measurement done, 0..1.
double scatteringProgress(const WaveFieldState& waveField, const Renderer& renderer);

}  // namespace pelk
