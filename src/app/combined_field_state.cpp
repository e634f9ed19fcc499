#include "app/combined_field_state.hpp"

#include "app/app.hpp"

namespace pelk {

CombinedFieldState combinedFieldState(const App& app) {
  const LocalVolumeState& v = app.localVolume;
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

void setCombinedFieldActive(App& app, bool active) {
  ExchangeSliceSettings& s = app.localVolume.sliceSettings;
  s.active = active;
  s.visible = active && app.localVolume.slice.has_value();
}

void openFieldControls(App& app) { app.waveField.combinedFieldOpen = true; }

}  // namespace pelk
