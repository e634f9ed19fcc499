#pragma once
// A coverage snapshot made on a worker of the pool and collected by the interface frame.
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/worker_pool_handle.hpp"
#include "radio/coverage_snapshot.hpp"

namespace pelk {

// A snapshot a worker makes: `identity` and `levels` (called on the worker) give its identity
// text and its 65536 levels, then the free-space mask is made as makeCoverageSnapshot makes it.
struct PendingCoverageSnapshot {
  std::mutex mutex;
  bool done = false;
  std::optional<CoverageSnapshot> snapshot;
  std::exception_ptr failure;
};
std::shared_ptr<PendingCoverageSnapshot> startCoverageSnapshot(
    WorkerPool& pool, std::function<std::string()> identity, Project evaluated, PlanPoint low,
    PlanPoint high, std::function<std::vector<float>()> levels, std::string label);
// The snapshot once it is made, nothing before; rethrows what made it fail.
std::optional<CoverageSnapshot> takeCoverageSnapshot(PendingCoverageSnapshot& pending);

}  // namespace pelk
