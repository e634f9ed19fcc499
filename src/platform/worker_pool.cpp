#include "platform/worker_pool.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <exception>
#include <memory>

#include "platform/sysinfo.hpp"

namespace pelk {

namespace {

// Busy-waits up to `limit` for `ready`; false when the time ran out.
template <class Ready>
bool spinFor(std::chrono::microseconds limit, Ready&& ready) {
  if (limit.count() <= 0) return ready();
  const auto until = std::chrono::steady_clock::now() + limit;
  for (unsigned k = 1;; ++k) {
    if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if (k % 64 == 0 && std::chrono::steady_clock::now() >= until) return ready();
  }
}

void workerLoop(WorkerPool& pool) {
  std::unique_lock lock(pool.mutex);
  for (;;) {
    if (!pool.queue.empty()) {
      std::function<void()> task = std::move(pool.queue.front());
      pool.queue.pop_front();
      pool.queued.store(pool.queue.size(), std::memory_order_relaxed);
      lock.unlock();
      try {
        task();
      } catch (...) {
      }
      task = nullptr;
      // The steps of a field or a volume come in quick succession: as many workers as the last
      // parallelFor had helpers stay awake for a moment and take the next one without the cost
      // of a wake-up; the others would only keep cores from the work.
      if (pool.spinning.fetch_add(1) < pool.spinners.load(std::memory_order_relaxed))
        spinFor(pool.spin, [&] { return pool.queued.load(std::memory_order_acquire) > 0; });
      pool.spinning.fetch_sub(1);
      lock.lock();
      continue;
    }
    if (pool.stopping) return;  // with nothing left
    ++pool.sleeping;
    pool.wake.wait(lock);
    --pool.sleeping;
  }
}

// Shared by the caller and the helper tasks of one parallelFor; helpers may start after the
// caller returned, find no block left and end.
struct ForJob {
  std::function<void(std::size_t, std::size_t)> fn;
  std::size_t count = 0;
  std::size_t block = 1;
  std::size_t blocks = 0;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> finished{0};
  std::mutex mutex;
  std::condition_variable done;
  std::exception_ptr failure;

  void work() {
    for (;;) {
      const std::size_t b = next.fetch_add(1);
      if (b >= blocks) return;
      const std::size_t begin = b * block;
      const std::size_t end = std::min(count, begin + block);
      try {
        fn(begin, end);
      } catch (...) {
        std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
      }
      if (finished.fetch_add(1) + 1 == blocks) {
        std::lock_guard lock(mutex);
        done.notify_all();
      }
    }
  }
};

}  // namespace

WorkerPool::WorkerPool(unsigned count) {
  threads.reserve(count);
  for (unsigned i = 0; i < count; ++i) threads.emplace_back([this] { workerLoop(*this); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex);
    stopping = true;
  }
  wake.notify_all();
  for (auto& t : threads) t.join();
}

void WorkerPool::parallelFor(std::size_t count, std::size_t grain,
                             const std::function<void(std::size_t, std::size_t)>& fn,
                             unsigned maxThreads) {
  if (count == 0) return;
  grain = std::max<std::size_t>(1, grain);
  const std::size_t workers = maxThreads > 0 ? std::min(maxThreads, concurrency()) : concurrency();
  // A few blocks per thread evens out rows of unequal cost.
  std::size_t block = std::max(grain, (count + workers * 4 - 1) / (workers * 4));
  const std::size_t blocks = (count + block - 1) / block;
  if (blocks == 1 || threads.empty()) {
    fn(0, count);
    return;
  }
  auto job = std::make_shared<ForJob>();
  job->fn = fn;
  job->count = count;
  job->block = block;
  job->blocks = blocks;
  std::size_t helpers = std::min<std::size_t>(threads.size(), blocks - 1);
  if (maxThreads > 0) helpers = std::min<std::size_t>(helpers, maxThreads - 1);
  if (helpers == 0) {
    fn(0, count);
    return;
  }
  spinners.store(int(helpers), std::memory_order_relaxed);
  std::size_t asleep = 0;
  {
    std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < helpers; ++i) queue.emplace_back([job] { job->work(); });
    queued.store(queue.size(), std::memory_order_release);
    asleep = sleeping;
  }
  // Workers still spinning from an earlier task take theirs without a wake-up.
  const std::size_t awake = std::size_t(std::max(0, spinning.load()));
  const std::size_t wakeUps = helpers > awake ? std::min(helpers - awake, asleep) : 0;
  for (std::size_t i = 0; i < wakeUps; ++i) wake.notify_one();
  job->work();
  spinFor(spin, [&] { return job->finished.load(std::memory_order_acquire) == job->blocks; });
  std::unique_lock lock(job->mutex);
  job->done.wait(lock, [&] { return job->finished.load() == job->blocks; });
  if (job->failure) std::rethrow_exception(job->failure);
}

void WorkerPool::submit(std::function<void()> task) {
  std::unique_lock lock(mutex);
  queue.push_back(std::move(task));
  queued.store(queue.size(), std::memory_order_release);
  if (!threads.empty()) {
    const bool asleep = sleeping > 0;
    lock.unlock();
    if (asleep && spinning.load() == 0) wake.notify_one();
    return;
  }
  // No thread would ever take it: the caller runs the queue, and a task that submits its
  // successor only queues it for this loop.
  if (draining) return;
  draining = true;
  while (!queue.empty()) {
    std::function<void()> next = std::move(queue.front());
    queue.pop_front();
    queued.store(queue.size(), std::memory_order_relaxed);
    lock.unlock();
    try {
      next();
    } catch (...) {
    }
    lock.lock();
  }
  draining = false;
}

WorkerPoolSize chooseWorkerPoolSize(unsigned hardware, const std::optional<std::string>& setting) {
  constexpr unsigned kMostThreads = 1024;
  WorkerPoolSize size{std::max(1u, hardware), "all cores"};
  if (!setting) return size;
  unsigned value = 0;
  const char* end = setting->data() + setting->size();
  const auto [at, error] = std::from_chars(setting->data(), end, value);
  if (error == std::errc{} && at == end && value >= 1 && value <= kMostThreads) {
    size.threads = value;
    size.reason = "PELK_THREADS=" + *setting;
  } else {
    size.reason += "; PELK_THREADS=" + *setting + " is not a number from 1 to 1024 and was ignored";
  }
  return size;
}

const WorkerPoolSize& sharedWorkerPoolSize() {
  static const WorkerPoolSize size =
      chooseWorkerPoolSize(std::thread::hardware_concurrency(), environmentValue("PELK_THREADS"));
  return size;
}

WorkerPool& sharedWorkerPool() {
  // The caller of a parallelFor works on it too.
  static WorkerPool pool(sharedWorkerPoolSize().threads - 1);
  return pool;
}

}  // namespace pelk
