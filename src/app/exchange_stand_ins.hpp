#pragma once
namespace pelk {

struct App;

// Stand-ins for what the coupled regions call of topics that have not arrived yet.
// The combined-field sampling: there is no sampling job to stop, so clearing it does nothing.
void clearExchangeSliceStandIn(App& app);

}  // namespace pelk
