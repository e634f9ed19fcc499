#pragma once
#include <functional>

#include "app/wave_field_state.hpp"

namespace pelk {

// What the scattering window asks of the program; the two readings are taken when shown, after
// a restart of the same frame.
struct ScatteringWindowCommands {
  std::function<void(bool allEmitters, bool wholeScene)> repeat;  // "Repeat measurement"
  std::function<void()> projectPattern;  // "Project outgoing pattern in air"
  std::function<void()> exportPattern;   // "Export complex 2D pattern / CSV"
  std::function<double()> comparisonTimeNs;  // the time the comparison field has run to
  std::function<double()> progress;          // the share of the measurement done, 0..1
};

// "Wall scattering measurement" while the measurement's window is open; closing it cancels a
// running measurement.
void scatteringWindow(WaveFieldState& waveField, const ScatteringWindowCommands& commands);

}  // namespace pelk
