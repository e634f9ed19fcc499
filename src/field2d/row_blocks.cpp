#include "field2d/row_blocks.hpp"

#include <algorithm>

namespace pelk {

unsigned stepThreads(int64_t cells, const WorkerPool& pool) {
  return unsigned(std::clamp<int64_t>(cells / kThreadCells, 1, pool.concurrency()));
}

RowBlocks rowBlocks(int32_t first, int32_t last, int32_t minimum, int32_t rowCells,
                    const WorkerPool* pool) {
  const int32_t rows = std::max(0, last - first);
  RowBlocks blocks;
  if (pool) blocks.threads = stepThreads(int64_t(rows) * std::max(rowCells, 1), *pool);
  // Several blocks per thread even out rows of unequal cost (sources, conductors, absorbers) and
  // threads that the system holds back while others finish the step.
  const int32_t wanted = pool ? int32_t(blocks.threads) * 8 : 1;
  const int32_t count = std::clamp(rows / std::max(1, minimum), 1, std::max(1, wanted));
  blocks.bounds.resize(size_t(count) + 1);
  for (int32_t b = 0; b <= count; ++b)
    blocks.bounds[size_t(b)] = first + int32_t(int64_t(rows) * b / count);
  return blocks;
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

}  // namespace pelk
