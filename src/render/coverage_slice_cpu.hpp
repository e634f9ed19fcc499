#pragma once
// The CPU engine's slice computation and the worker's refinement record, kept apart so that the
// many files that include the renderer parse no thread headers.
#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "render/coverage_slice.hpp"

namespace pelk {

// The slice at n x n texel points, the ray model summed in power over the emitters, rows spread
// over the pool; nothing when `stopped` turns true before every row is done.
std::optional<CpuCoverageField> computeCoverageOnCpu(const CoverageModel& model, int n,
                                                     WorkerPool& pool,
                                                     const std::function<bool()>& stopped);

// The slice a worker computes while the textures keep showing the previous one: a coarse slice
// first, unless the caller waits for the full resolution anyway, then the full resolution.
struct CpuCoverageRefinement {
  std::array<float, 4> bounds{};
  std::mutex mutex;
  std::condition_variable finished;
  std::optional<CpuCoverageField> coarse;  // upsampled to the full side, until collected
  int coarseSide = 0;                      // with its time, once computed
  double coarseMs = 0.0;
  bool done = false;
  std::optional<CpuCoverageField> field;  // nothing when it was stopped
  std::string error;
};

}  // namespace pelk
