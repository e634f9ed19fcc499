#pragma once
#include <functional>

namespace pelk {

struct FieldStudy;
struct ViewSettings;
struct WaveFieldState;

// "Energy diagnostics" while `waveField.energyDiagnosticsOpen`: the energy balance of the 2D
// electromagnetic field `study` of the view's field settings.
void energyDiagnosticsWindow(WaveFieldState& waveField, const ViewSettings& viewSettings,
                             const FieldStudy& study);

// "Combined-field view" while `waveField.combinedFieldOpen`: a button that opens the coupled
// solver's controls and the combined field's slice window.
void combinedFieldWindow(WaveFieldState& waveField, const std::function<void()>& openExchange,
                         const std::function<void()>& sliceWindow);

}  // namespace pelk
