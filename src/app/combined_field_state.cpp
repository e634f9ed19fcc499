/*
 * Copies the sampled slice's switch, presence and box into a small value for the views, and writes
 * the switch back to the slice settings.
 */
#include "app/combined_field_state.hpp"

#include "app/local_volume_state.hpp"
#include "app/wave_field_state.hpp"

namespace pelk {

CombinedFieldState combinedFieldState(const LocalVolumeState& localVolume) {
  const LocalVolumeState& v = localVolume;
  CombinedFieldState state;
  state.switchOn = v.sliceSettings.active;
  state.available = v.slice.has_value();
  state.shown = state.available && v.sliceSettings.visible;
  if (v.slice) {
    state.boxLow = v.slice->low;
    state.boxHigh = v.slice->high;
  }
  return state;
}

void setCombinedFieldActive(LocalVolumeState& localVolume, bool active) {
  ExchangeSliceSettings& s = localVolume.sliceSettings;
  s.active = active;
  // Settled here at the toggle: switching on with no slice held leaves it false.
  s.visible = active && localVolume.slice.has_value();
}

void openFieldControls(WaveFieldState& waveField) { waveField.combinedFieldOpen = true; }

}  // namespace pelk
