#pragma once
// How long the live field's step batches run off the interface thread.

namespace pelk {

// Two or three frames, so that the workers step on while the interface draws and waits for the
// display, in calls long enough for the engine's blocking over several steps.
constexpr double kLiveBatchSeconds = 0.040;

}  // namespace pelk
