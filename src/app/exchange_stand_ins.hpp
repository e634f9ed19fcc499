#pragma once
#include <cstdint>

namespace pelk {

struct App;

// Stand-ins for what the coupled regions call of topics that have not arrived yet.
// The combined-field sampling: there is no sampling job to stop, so clearing it does nothing.
void clearExchangeSliceStandIn(App& app);
// The emitter chosen in the curved-illumination panel: its default, the primary emitter (0).
int32_t curvedTransmitterStandIn(const App& app);

}  // namespace pelk
