#pragma once
#include <glm/vec3.hpp>

namespace pelk {

struct App;
struct LocalVolumeState;
struct WaveFieldState;

// The combined field of the coupled regions as the views read it: the "Combined field" switch,
// whether a sampled slice is held, and whether it is drawn.
struct CombinedFieldState {
  bool switchOn = false;
  bool available = false;  // a sampled slice is held
  bool shown = false;      // drawn: the switch and the slice, as of the last toggle of the switch
  glm::dvec3 boxLow{0.0, 0.0, 0.0};  // its sampling box, m (x, plan y, height)
  glm::dvec3 boxHigh{0.0, 0.0, 0.0};
};
CombinedFieldState combinedFieldState(const LocalVolumeState& localVolume);

// The "Combined field" switch: the slice is drawn while the switch is on and a slice is held.
void setCombinedFieldActive(LocalVolumeState& localVolume, bool active);
// Opens the "Combined-field view" window with the slice's controls.
void openFieldControls(WaveFieldState& waveField);
// Over the App, for callers that hold no records (src/app/record_command_forwards.cpp).
CombinedFieldState combinedFieldState(const App& app);
void openFieldControls(App& app);

}  // namespace pelk
