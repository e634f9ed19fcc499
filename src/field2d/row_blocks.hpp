#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/worker_pool.hpp"

namespace pelk {

// The fewest cells worth a block of their own.
constexpr int32_t kBlockCells = 4096;
// The fewest cells of a step worth a thread of their own: a step at the default sizes is over in
// tens of microseconds, and every thread more that has to be woken, or that the system holds back
// for other work, makes the whole step wait.
constexpr int64_t kThreadCells = 65536;

// The threads of `pool` (the caller included) that a pass over `cells` cells is worth.
unsigned stepThreads(int64_t cells, const WorkerPool& pool);

// Rows [first, last) split into contiguous blocks of at least `minimum` rows, a few per thread
// that the step's cells (`rowCells` per row) are worth, for at most the threads of `pool` (one
// block without a pool). bounds[b] .. bounds[b + 1] is block b.
struct RowBlocks {
  std::vector<int32_t> bounds;
  unsigned threads = 1;
};
RowBlocks rowBlocks(int32_t first, int32_t last, int32_t minimum, int32_t rowCells,
                    const WorkerPool* pool);

// Calls fn(begin, end) for every block, spread over the pool (or on the calling thread).
void forEachRowBlock(WorkerPool* pool, const RowBlocks& blocks,
                     const std::function<void(int32_t, int32_t)>& fn);

}  // namespace pelk
