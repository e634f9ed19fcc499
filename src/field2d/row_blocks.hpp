#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/worker_pool.hpp"

namespace pelk {

// The fewest cells worth a block of their own.
constexpr int32_t kBlockCells = 4096;

// Rows [first, last) split into contiguous blocks of at least `minimum` rows, a few per thread of
// `pool` (one block without a pool). bounds[b] .. bounds[b + 1] is block b.
std::vector<int32_t> rowBlocks(int32_t first, int32_t last, int32_t minimum,
                               const WorkerPool* pool);

// Calls fn(begin, end) for every block, spread over the pool (or on the calling thread).
void forEachRowBlock(WorkerPool* pool, const std::vector<int32_t>& bounds,
                     const std::function<void(int32_t, int32_t)>& fn);

}  // namespace pelk
