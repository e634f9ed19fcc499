#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/worker_pool_handle.hpp"

namespace pelk {

// A fixed set of threads for the CPU compute engines (radio maps, 2D field, local volume).
// parallelFor blocks its caller, which works on the blocks too, so it is safe to call from a pool
// task; submit queues background work and returns at once. A pool without workers (one CPU, or
// PELK_THREADS=1) runs everything on the caller: submit runs the task, and the tasks it submits,
// before it returns.
struct WorkerPool {
  explicit WorkerPool(unsigned workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Threads that can work on a parallelFor at once, the caller included.
  unsigned concurrency() const { return unsigned(threads.size()) + 1; }

  // Calls fn(begin, end) over [0, count) in blocks of at least `grain` items, on at most
  // `maxThreads` threads (the caller included; 0: all), and returns when every block is done. The
  // first exception thrown by a block is rethrown here after the others finished.
  void parallelFor(std::size_t count, std::size_t grain,
                   const std::function<void(std::size_t, std::size_t)>& fn,
                   unsigned maxThreads = 0);

  // Runs task on a pool thread later. An exception thrown by it is dropped: background tasks hand
  // their results and failures back through their own records.
  void submit(std::function<void()> task);

  // How long a worker stays awake after a task, and a parallelFor's caller waits awake for its
  // helpers, before they sleep.
  std::chrono::microseconds spin{100};

  std::vector<std::thread> threads;
  std::deque<std::function<void()>> queue;
  std::atomic<std::size_t> queued{0};  // the queue's length, read without the mutex
  std::mutex mutex;
  std::condition_variable wake;
  std::size_t sleeping = 0;       // workers waiting for `wake`
  std::atomic<int> spinning{0};  // workers awake after a task
  std::atomic<int> spinners{0};  // how many may be: the helpers of the last parallelFor
  bool stopping = false;
  bool draining = false;  // without workers: the caller is running the queue
};

// The threads of the shared pool, the caller included, and why (English, for the diagnostics).
struct WorkerPoolSize {
  unsigned threads = 1;
  std::string reason;
};

// All `hardware` threads (at least one), or the setting of PELK_THREADS when it is a whole number
// from 1 to 1024; any other setting is ignored, and the reason says so.
WorkerPoolSize chooseWorkerPoolSize(unsigned hardware, const std::optional<std::string>& setting);

}  // namespace pelk
