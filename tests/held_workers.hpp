#pragma once
#include <condition_variable>
#include <mutex>

#include "platform/worker_pool.hpp"

namespace pelk::test {

// A worker pool whose threads all wait at a gate until the test opens it: work submitted before
// then stays queued, so a caller that waited for that work would never return (and the test's
// timeout reports it) while a caller that only hands work out returns with it pending.
struct HeldWorkers {
  explicit HeldWorkers(unsigned workers) : pool(workers) {
    for (unsigned w = 0; w < workers; ++w) {
      pool.submit([this] {
        std::unique_lock lock(mutex);
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [this] { return opened; });
      });
    }
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return waiting == workers; });
  }
  ~HeldWorkers() { open(); }
  HeldWorkers(const HeldWorkers&) = delete;
  HeldWorkers& operator=(const HeldWorkers&) = delete;

  void open() {
    std::lock_guard lock(mutex);
    opened = true;
    changed.notify_all();
  }

  // Declared before the pool, so that they outlive its threads.
  std::mutex mutex;
  std::condition_variable changed;
  unsigned waiting = 0;
  bool opened = false;
  WorkerPool pool;
};

}  // namespace pelk::test
