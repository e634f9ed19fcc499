#pragma once

namespace pelk {

struct App;

// The guided field, "Visualize waves here": open, start, advance once a frame and cancel;
// interface thread only.
void openGuide(App& app);

// The guide's close box: a run goes on, and the status line tells how to come back to it.
void guideClosed(App& app);
void startGuidedField(App& app);
void tickGuidedField(App& app);
void cancelGuidedField(App& app);

}  // namespace pelk
