#pragma once
// What the 3D radio map's status strip tells of the build: its state and the time it has left.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelk {

// The strip's status text (English) for a build without failure, first rule that applies:
// no transmitting emitter, no usable map of the current project, complete, preview ready,
// building.
const char* radioMapStatusText(bool transmitting, bool cached, bool complete, bool previewReady,
                               bool paused);

// The cells counted since a build began to run, for the rate of the estimate. A new build, a
// reset or a pause starts the count again.
struct RadioMapProgressClock {
  bool running = false;
  std::string buildKey;
  uint64_t resetCount = 0;
  bool paused = false;
  double startSeconds = 0.0;
  int32_t startCells = 0;
};

// Seconds the build still needs at the rate seen since the clock started, or none while the
// rate is not known yet (under half a second of measure or no cell finished), while paused and
// once complete.
std::optional<double> radioMapSecondsLeft(RadioMapProgressClock& clock, std::string_view buildKey,
                                          uint64_t resetCount, bool paused, int32_t cellsDone,
                                          int32_t cellsTotal, double nowSeconds);

}  // namespace pelk
