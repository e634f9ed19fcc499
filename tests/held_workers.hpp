#pragma once
#include <condition_variable>
#include <mutex>
#include <stop_token>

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

// A gate that a worker thread waits at until the test opens it, or until the thread is asked to
// stop: a run held there cannot finish before the test has looked at it running, and can still
// be cancelled.
struct HeldGate {
  void wait(std::stop_token stop) {
    std::unique_lock lock(mutex);
    changed.wait(lock, stop, [this] { return opened; });
  }
  void open() {
    std::lock_guard lock(mutex);
    opened = true;
    changed.notify_all();
  }

  std::mutex mutex;
  std::condition_variable_any changed;
  bool opened = false;
};

}  // namespace pelk::test
