#pragma once
// Chains of planes that any thread of the pool advances: the CPU engine's sweeps of several
// steps and the tensor solve's passes in flight cut their work into chains (a band of rows of one
// step or pass, plane after plane along z), and each chain takes its next plane once the planes
// it reads of other chains are done. A thread takes the earliest chain that is ready, since every
// later one waits on earlier ones.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/worker_pool.hpp"
#include "profiling/profile_counters.hpp"

namespace pelk {

// The planes of each chain done so far, and whether a thread is advancing it.
struct VolumeCpuChains {
  struct Chain {
    std::atomic<int32_t> done{0};
    std::atomic<bool> taken{false};
  };
  std::unique_ptr<Chain[]> chain;
  size_t count = 0;

  explicit VolumeCpuChains(size_t chains) : chain(new Chain[chains]), count(chains) {}
  int32_t done(size_t c) const { return chain[c].done.load(std::memory_order_acquire); }
};

// Advances every chain over `planes` planes on the pool: ready(c, m) says whether chain c may
// take plane m; each thread makes its own worker with makeWorker() and calls it as
// worker(c, m) for each plane it takes.
template <typename Ready, typename MakeWorker>
void advanceVolumeCpuChains(WorkerPool& pool, VolumeCpuChains& chains, int32_t planes,
                            const Ready& ready, const MakeWorker& makeWorker) {
  // A thread that finds no chain ready tries again this often before it gives up its core a
  // while.
  constexpr int kSpinsBeforeYield = 2000;
  std::atomic<size_t> finished{0};
  // Advances chain c while it is ready; false when it advanced no plane. The thread that does a
  // chain's last plane counts it finished: another may take the chain just after, having looked
  // at it while it was being advanced, and must find nothing left to do.
  auto advance = [&](size_t c, auto& worker) {
    VolumeCpuChains::Chain& ch = chains.chain[c];
    if (chains.done(c) >= planes || ch.taken.load(std::memory_order_relaxed) ||
        !ready(c, chains.done(c)))
      return false;
    if (ch.taken.exchange(true, std::memory_order_acquire)) return false;
    const int32_t start = chains.done(c);
    int32_t m = start;
    for (; m < planes && ready(c, m); ++m) {
      worker(c, m);
      ch.done.store(m + 1, std::memory_order_release);
    }
    ch.taken.store(false, std::memory_order_release);
    if (m == planes && start < planes) finished.fetch_add(1, std::memory_order_acq_rel);
    return m > start;
  };
  ProfileShare share;
  beginProfileShare(share);
  pool.parallelFor(pool.concurrency(), 1, [&](size_t, size_t) {
    ProfileTask counting(share);
    auto worker = makeWorker();
    int idle = 0;
    while (finished.load(std::memory_order_acquire) < chains.count) {
      bool worked = false;
      for (size_t c = 0; c < chains.count && !worked; ++c) worked = advance(c, worker);
      idle = worked ? 0 : idle + 1;
      if (idle > kSpinsBeforeYield) std::this_thread::yield();
    }
  });
  addProfileShare(share);
}

}  // namespace pelk
