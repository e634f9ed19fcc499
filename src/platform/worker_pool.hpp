#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pelk {

// A fixed set of threads for the CPU compute engines (radio maps, 2D field, local volume).
// parallelFor blocks its caller, which works on the blocks too, so it is safe to call from a pool
// task; submit queues background work and returns at once.
struct WorkerPool {
  explicit WorkerPool(unsigned threads = 0);  // 0: one per hardware thread, less the caller's
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Threads that can work on a parallelFor at once, the caller included.
  unsigned concurrency() const { return unsigned(threads.size()) + 1; }

  // Calls fn(begin, end) over [0, count) in blocks of at least `grain` items and returns when
  // every block is done. The first exception thrown by a block is rethrown here after the others
  // finished.
  void parallelFor(std::size_t count, std::size_t grain,
                   const std::function<void(std::size_t, std::size_t)>& fn);

  // Runs task on a pool thread later. An exception thrown by it is dropped: background tasks hand
  // their results and failures back through their own records.
  void submit(std::function<void()> task);

  std::vector<std::thread> threads;
  std::deque<std::function<void()>> queue;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
};

// The process-wide pool, started on first use.
WorkerPool& sharedWorkerPool();

}  // namespace pelk
