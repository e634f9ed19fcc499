#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "platform/worker_pool_handle.hpp"

namespace pelk {

// The fewest cells worth a block of their own.
constexpr int32_t kBlockCells = 4096;
// The fewest cells of a step worth a thread of their own when every step is a pass of its own
// over the pool: a step at the default sizes is over in tens of microseconds, and every thread
// more that has to be woken, or that the system holds back for other work, makes the whole step
// wait.
constexpr int64_t kThreadCells = 65536;
// The same for a run of steps whose bands wait only for their neighbours: a thread more costs
// no pass of its own, only a little waiting at the edges of its bands.
constexpr int64_t kRunThreadCells = 8192;
// Bands a thread of such a run starts with: a thread the system holds back leaves the others
// bands to go on with.
constexpr int32_t kRunBandsPerThread = 3;

// The threads of `pool` (the caller included) that a pass over `cells` cells is worth, at
// `threadCells` cells a thread.
unsigned stepThreads(int64_t cells, const WorkerPool& pool, int64_t threadCells = kThreadCells);

// Rows [first, last) split into contiguous blocks of at least `minimum` rows, `perThread` for
// each thread that the step's cells (`rowCells` per row) are worth at `threadCells` a thread, for
// at most the threads of `pool` (one block without a pool). bounds[b] .. bounds[b + 1] is block b.
struct RowBlocks {
  std::vector<int32_t> bounds;
  unsigned threads = 1;
};
RowBlocks rowBlocks(int32_t first, int32_t last, int32_t minimum, int32_t rowCells,
                    const WorkerPool* pool, int64_t threadCells = kThreadCells,
                    int32_t perThread = 8);

// The blocks of a run of `steps` steps over rows [first, last): bands for as many threads as
// `threads` asks (0: as many as the grid is worth, at kRunThreadCells a thread, or kThreadCells
// for a single step), kRunBandsPerThread each.
RowBlocks runBands(int32_t first, int32_t last, int32_t minimum, int32_t rowCells,
                   const WorkerPool* pool, int32_t steps, unsigned threads);

// Calls fn(begin, end) for every block, spread over the pool (or on the calling thread).
void forEachRowBlock(WorkerPool* pool, const RowBlocks& blocks,
                     const std::function<void(int32_t, int32_t)>& fn);

// When a stage of a band may run. Stage t of band b comes after the band's own stages before it
// and, for the stage's phase t mod phases, once the band before it has done at least
// t + before[phase] stages and the band after it t + after[phase]; kNoWait drops the condition.
constexpr int32_t kNoWait = std::numeric_limits<int32_t>::min() / 2;
struct BandOrder {
  int32_t phases = 1;
  std::array<int32_t, 2> before{0, 0};
  std::array<int32_t, 2> after{0, 0};
};

// Calls fn(band, stage) once for every block of `blocks` and every stage in [0, stages), in the
// order `order` asks for, on up to blocks.threads threads of the pool (the caller included):
// each takes whichever band is free and ready, those near its own share of the rows first, so
// no thread waits for another thread, only for a band. Returns when all are done; the first
// exception thrown by fn is rethrown then.
void forEachBandStage(WorkerPool* pool, const RowBlocks& blocks, int64_t stages,
                      const BandOrder& order, const std::function<void(int32_t, int64_t)>& fn);

}  // namespace pelk
