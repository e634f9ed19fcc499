#pragma once
// How long the live field's step batches run off the interface thread.

namespace pelk {

// Two or three frames, so that the workers step on while the interface draws and waits for the
// display, in calls long enough for the engine's blocking over several steps.
constexpr double kLiveBatchSeconds = 0.040;
// A round of the batch that goes on while the scene shows the field: each is a picture, so
// shorter than a frame of 30 a second, and long enough for the engine's blocking.
constexpr double kLiveRoundSeconds = 0.025;

}  // namespace pelk
