#pragma once
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <stop_token>

#include "platform/worker_pool.hpp"

namespace pelk {

// Ends a volume build that its owner no longer wants.
inline void pollConstructionStop(const std::stop_token& stop) {
  if (stop.stop_requested()) throw std::runtime_error("Field construction cancelled.");
}

// Ends a solve's set-up that its owner no longer wants; a large grid's set-up takes a while.
inline void pollSolveSetUpStop(const std::stop_token& stop) {
  if (stop.stop_requested()) throw std::runtime_error("Solve set-up cancelled");
}

// fn(begin, end) over [0, count): in blocks of `grain` on the pool, or at once on the calling
// thread without one.
inline void forEachBlock(WorkerPool* pool, std::size_t count, std::size_t grain,
                         const std::function<void(std::size_t, std::size_t)>& fn) {
  if (pool)
    pool->parallelFor(count, grain, fn);
  else
    fn(0, count);
}

}  // namespace pelk
