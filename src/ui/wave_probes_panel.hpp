#pragma once
#include <cstdint>

namespace pelk {

struct ViewSettings;
struct WaveFieldState;

// The "Wave probes" window while `viewSettings.probes`; its placing buttons arm the plan's probe
// tools through `planTool`. True when it changed a saved setting (the second probe).
bool waveProbesPanel(WaveFieldState& waveField, ViewSettings& viewSettings, int32_t& planTool);

}  // namespace pelk
