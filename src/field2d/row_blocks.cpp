#include "field2d/row_blocks.hpp"

#include <algorithm>

namespace pelk {

std::vector<int32_t> rowBlocks(int32_t first, int32_t last, int32_t minimum,
                               const WorkerPool* pool) {
  const int32_t rows = std::max(0, last - first);
  // Several blocks per thread even out rows of unequal cost (sources, conductors, absorbers) and
  // threads that the system holds back while others finish the step.
  const int32_t wanted = pool ? int32_t(pool->concurrency()) * 8 : 1;
  const int32_t count = std::clamp(rows / std::max(1, minimum), 1, std::max(1, wanted));
  std::vector<int32_t> bounds(size_t(count) + 1);
  for (int32_t b = 0; b <= count; ++b) bounds[b] = first + int32_t(int64_t(rows) * b / count);
  return bounds;
}

void forEachRowBlock(WorkerPool* pool, const std::vector<int32_t>& bounds,
                     const std::function<void(int32_t, int32_t)>& fn) {
  const size_t blocks = bounds.size() - 1;
  auto run = [&](size_t begin, size_t end) {
    for (size_t b = begin; b < end; ++b) {
      if (bounds[b] < bounds[b + 1]) fn(bounds[b], bounds[b + 1]);
    }
  };
  if (pool && blocks > 1) {
    pool->parallelFor(blocks, 1, run);
  } else {
    run(0, blocks);
  }
}

}  // namespace pelk
