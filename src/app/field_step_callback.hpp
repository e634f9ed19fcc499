#pragma once
#include <functional>

namespace pelk {

struct FieldStepper;
struct ViewSettings;
struct WaveFieldState;

// The solver's callback: one probe sample and, with the energy window open on an
// electromagnetic field, one diagnostics sample. The records outlive the callback.
std::function<void(double)> fieldStepCallback(WaveFieldState& waveField,
                                             const ViewSettings& viewSettings, FieldStepper& field,
                                             const bool& exportRunning);

}  // namespace pelk
