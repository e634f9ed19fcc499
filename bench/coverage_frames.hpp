#pragma once
// One coverage map computed the way a study's engine does it on the interface thread.
#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <vector>

#include "bench_timing.hpp"
#include "radio/coverage_snapshot.hpp"
#include "render/renderer.hpp"

namespace pelk {

struct FrameTally {
  double longestFrameMs = 0.0;
  int frames = 0;
};

// Dispatches `job`, then collects the slice the workers refine on later frames, sleeping the
// rest of a frame between them; the last frame reads the slice at the snapshot side and hands
// it to `finish`, which counts in that frame's time.
template <class Finish>
void coverageFrameByFrame(Renderer& renderer, const Project& job,
                          const std::array<float, 4>& bounds, FrameTally& tally,
                          Finish&& finish) {
  bool dispatched = false;
  for (;;) {
    const auto frame = std::chrono::steady_clock::now();
    ++tally.frames;
    if (!dispatched) {
      renderer.dispatchCoverage(job, bounds);
      dispatched = true;
    }
    if (renderer.coverageRefining() && !renderer.collectCoverage()) {
      tally.longestFrameMs = std::max(tally.longestFrameMs, since(frame));
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
      continue;
    }
    finish(renderer.readCoverage(kSnapshotSide));
    tally.longestFrameMs = std::max(tally.longestFrameMs, since(frame));
    return;
  }
}

}  // namespace pelk
