#include "field2d/row_blocks.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/worker_pool.hpp"

namespace pelk {
namespace {

// Looks between two tries at the bands before a waiting thread gives its core away, so that a
// thread the system holds back with a band can finish it.
constexpr unsigned kTriesBeforeYield = 64;

// One band's progress, on a cache line of its own: the threads of a run read their neighbours'.
struct alignas(64) BandProgress {
  std::atomic<int64_t> done{0};
  std::atomic<bool> taken{false};
};

struct BandRun {
  const BandOrder& order;
  const std::function<void(int32_t, int64_t)>& fn;
  int64_t stages = 0;
  std::vector<BandProgress> bands;
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::exception_ptr failure;

  BandRun(const BandOrder& o, const std::function<void(int32_t, int64_t)>& f, int64_t s,
          size_t count)
      : order(o), fn(f), stages(s), bands(count) {}

  bool neighbourDone(int32_t b, int64_t atLeast) const {
    return b < 0 || b >= int32_t(bands.size()) ||
           bands[size_t(b)].done.load(std::memory_order_acquire) >= atLeast;
  }

  bool ready(int32_t b, int64_t t) const {
    const size_t phase = size_t(t % order.phases);
    const int32_t before = order.before[phase], after = order.after[phase];
    return (before == kNoWait || neighbourDone(b - 1, t + before)) &&
           (after == kNoWait || neighbourDone(b + 1, t + after));
  }

  // One thread's part: bands from `first` on, round the list, until every stage is done.
  void work(int32_t first) {
    const int32_t count = int32_t(bands.size());
    for (unsigned idle = 0;;) {
      bool finished = true, worked = false;
      for (int32_t k = 0; k < count && !worked; ++k) {
        const int32_t b = (first + k) % count;
        BandProgress& band = bands[size_t(b)];
        const int64_t t = band.done.load(std::memory_order_acquire);
        if (t >= stages) continue;
        finished = false;
        if (band.taken.load(std::memory_order_relaxed) || !ready(b, t)) continue;
        if (band.taken.exchange(true, std::memory_order_acquire)) continue;
        // Another thread may have done the stage between the look and the claim.
        if (band.done.load(std::memory_order_relaxed) == t) {
          try {
            fn(b, t);
          } catch (...) {
            std::lock_guard lock(mutex);
            if (!failure) failure = std::current_exception();
            failed.store(true, std::memory_order_relaxed);
          }
          band.done.store(t + 1, std::memory_order_release);
          worked = true;
        }
        band.taken.store(false, std::memory_order_release);
      }
      if (finished || failed.load(std::memory_order_relaxed)) return;
      if (worked) {
        idle = 0;
      } else if (++idle % kTriesBeforeYield == 0) {
        std::this_thread::yield();
      } else {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
      }
    }
  }
};

// Rows [first, last) in blocks of at least `minimum` rows, `perThread` for each of `threads`.
RowBlocks splitRows(int32_t first, int32_t last, int32_t minimum, unsigned threads,
                    int32_t perThread) {
  const int32_t rows = std::max(0, last - first);
  RowBlocks blocks;
  blocks.threads = std::max(threads, 1u);
  const int32_t wanted = int32_t(blocks.threads) * std::max(perThread, 1);
  const int32_t count = std::clamp(rows / std::max(1, minimum), 1, std::max(1, wanted));
  blocks.bounds.resize(size_t(count) + 1);
  for (int32_t b = 0; b <= count; ++b)
    blocks.bounds[size_t(b)] = first + int32_t(int64_t(rows) * b / count);
  return blocks;
}

}  // namespace

unsigned stepThreads(int64_t cells, const WorkerPool& pool, int64_t threadCells) {
  return unsigned(std::clamp<int64_t>(cells / std::max<int64_t>(threadCells, 1), 1,
                                      pool.concurrency()));
}

RowBlocks rowBlocks(int32_t first, int32_t last, int32_t minimum, int32_t rowCells,
                    const WorkerPool* pool, int64_t threadCells, int32_t perThread) {
  // Several blocks per thread even out rows of unequal cost (sources, conductors, absorbers) and
  // threads that the system holds back while others finish the step.
  if (!pool) return splitRows(first, last, minimum, 1, 1);
  const int64_t cells = int64_t(std::max(0, last - first)) * std::max(rowCells, 1);
  return splitRows(first, last, minimum, stepThreads(cells, *pool, threadCells), perThread);
}

RowBlocks runBands(int32_t first, int32_t last, int32_t minimum, int32_t rowCells,
                   const WorkerPool* pool, int32_t steps, unsigned threads) {
  if (!pool) return splitRows(first, last, minimum, 1, 1);
  if (threads == 0) {
    return rowBlocks(first, last, minimum, rowCells, pool,
                     steps > 1 ? kRunThreadCells : kThreadCells, kRunBandsPerThread);
  }
  return splitRows(first, last, minimum, std::min(threads, pool->concurrency()),
                   kRunBandsPerThread);
}

void forEachRowBlock(WorkerPool* pool, const RowBlocks& blocks,
                     const std::function<void(int32_t, int32_t)>& fn) {
  const std::vector<int32_t>& bounds = blocks.bounds;
  const size_t count = bounds.size() - 1;
  auto run = [&](size_t begin, size_t end) {
    for (size_t b = begin; b < end; ++b) {
      if (bounds[b] < bounds[b + 1]) fn(bounds[b], bounds[b + 1]);
    }
  };
  if (pool && count > 1 && blocks.threads > 1) {
    pool->parallelFor(count, 1, run, blocks.threads);
  } else {
    run(0, count);
  }
}

void forEachBandStage(WorkerPool* pool, const RowBlocks& blocks, int64_t stages,
                      const BandOrder& order, const std::function<void(int32_t, int64_t)>& fn) {
  const size_t count = blocks.bounds.size() - 1;
  if (stages <= 0 || count == 0) return;
  BandRun run(order, fn, stages, count);
  const unsigned threads = pool ? std::min<unsigned>(blocks.threads, unsigned(count)) : 1;
  if (threads > 1) {
    // Each part starts at its own share of the bands; a part that starts late finds them done.
    pool->parallelFor(threads, 1, [&](size_t begin, size_t end) {
      for (size_t part = begin; part < end; ++part)
        run.work(int32_t(int64_t(part) * int64_t(count) / threads));
    }, threads);
  } else {
    run.work(0);
  }
  if (run.failure) std::rethrow_exception(run.failure);
}

}  // namespace pelk
