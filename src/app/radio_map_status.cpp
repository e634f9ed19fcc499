/*
 * Turns the state of a radio map build into one status line and estimates its remaining time from
 * the cells finished since a clock was started. The caller keeps the clock and passes the time in.
 */
#include "app/radio_map_status.hpp"

namespace pelk {
namespace {

// A rate measured over less time than this jumps too much to be shown.
constexpr double kMinimumMeasureS = 0.5;

}  // namespace

const char* radioMapStatusText(bool transmitting, bool cached, bool complete, bool previewReady,
                               bool paused) {
  if (!transmitting) return "No transmitting emitter";
  if (!cached) return "Updating map - previous result hidden";
  if (complete) return "Radio map ready";
  if (previewReady)
    return paused ? "Preview ready - refinement paused" : "Preview ready - refining the map...";
  return paused ? "Map calculation paused" : "Building the preview...";
}

std::optional<double> radioMapSecondsLeft(RadioMapProgressClock& clock, std::string_view buildKey,
                                          uint64_t resetCount, bool paused, int32_t cellsDone,
                                          int32_t cellsTotal, double nowSeconds) {
  // A lower cell count means the work began again under the same key. Restarting on a change of
  // `paused` keeps the pause out of the measured time.
  if (!clock.running || clock.buildKey != buildKey || clock.resetCount != resetCount ||
      clock.paused != paused || cellsDone < clock.startCells) {
    clock.running = true;
    clock.buildKey = buildKey;
    clock.resetCount = resetCount;
    clock.paused = paused;
    clock.startSeconds = nowSeconds;
    clock.startCells = cellsDone;
    return std::nullopt;
  }
  if (paused || cellsTotal <= 0 || cellsDone >= cellsTotal) return std::nullopt;
  const double elapsed = nowSeconds - clock.startSeconds;
  const int32_t gained = cellsDone - clock.startCells;
  if (elapsed < kMinimumMeasureS || gained <= 0) return std::nullopt;
  // Started at 10 s with 100 cells and now at 14 s with 300 of 1000: 700 * 4 / 200 = 14 s left.
  return double(cellsTotal - cellsDone) * elapsed / double(gained);
}

}  // namespace pelk
