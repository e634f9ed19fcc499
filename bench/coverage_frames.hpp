#pragma once
// One coverage map computed the way a study's engine does it on the interface thread.
#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench_timing.hpp"
#include "files/project_json.hpp"
#include "radio/coverage_snapshot.hpp"
#include "radio/pending_coverage_snapshot.hpp"
#include "render/renderer.hpp"

namespace pelk {

struct FrameTally {
  double longestFrameMs = 0.0;
  int frames = 0;
  std::vector<double> snapshotMs;  // from the snapshot's start to the frame that takes it
};

// Dispatches `job` for its full resolution, collects the slice the workers compute on later
// frames, then has a worker make the snapshot and takes it on a later frame, sleeping the rest of
// a frame between them; returns the snapshot.
inline CoverageSnapshot coverageFrameByFrame(Renderer& renderer, const Project& identity,
                                             const Project& job,
                                             const std::array<float, 4>& bounds,
                                             const std::string& label, FrameTally& tally) {
  bool dispatched = false;
  std::shared_ptr<PendingCoverageSnapshot> pending;
  std::chrono::steady_clock::time_point started;
  for (;; std::this_thread::sleep_for(std::chrono::milliseconds(4))) {
    const auto frame = std::chrono::steady_clock::now();
    ++tally.frames;
    auto endFrame = [&] { tally.longestFrameMs = std::max(tally.longestFrameMs, since(frame)); };
    if (pending) {
      std::optional<CoverageSnapshot> map = takeCoverageSnapshot(*pending);
      endFrame();
      if (!map) continue;
      tally.snapshotMs.push_back(since(started));
      return std::move(*map);
    }
    if (!dispatched) {
      renderer.dispatchCoverage(job, bounds, false);
      dispatched = true;
    }
    if (renderer.coverageRefining() && !renderer.collectCoverage()) {
      endFrame();
      continue;
    }
    started = std::chrono::steady_clock::now();
    pending = startCoverageSnapshot(renderer.workerPool(),
                                    [identity] { return projectToJson(identity); }, job,
                                    {bounds[0], bounds[1]}, {bounds[2], bounds[3]},
                                    renderer.laterCoverage(kSnapshotSide), label);
    endFrame();
  }
}

}  // namespace pelk
