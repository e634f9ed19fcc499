#pragma once

namespace pelk {

struct App;

// What a new solve or sampling does to the combined field on screen: drops it at once, or keeps
// it (as the result of the project as it stands) until the new slice replaces it.
enum class ShownField { drop, keep };

// The combined field of the converged coupled regions, sampled on the slice job's worker.
void beginExchangeSlice(App& app, ShownField shown = ShownField::drop);
void tickExchangeSlice(App& app);
void clearExchangeSlice(App& app);

// Before the coupled regions or their solve change under the slice on screen: the slice then
// stands for the project as it is now, and hides, as a restored one does, once that changes.
void keepShownExchangeSlice(App& app);

}  // namespace pelk
