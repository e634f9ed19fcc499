// The order in which the CPU engine visits rows: each half step over all rows, in blocks spread
// over the worker pool.
#include <algorithm>

#include "platform/worker_pool.hpp"
#include "solver/volume_cpu_rows.hpp"

namespace pelk {
namespace {

constexpr size_t kRowGrain = 4;

template <typename Rows>
void allRows(const VolumeCpuEngine& e, Rows&& rows) {
  const int32_t ny = e.size[1];
  const size_t count = size_t(ny) * size_t(e.size[2]);
  auto block = [&](size_t begin, size_t end) {
    VolumeCpuScratch scratch(e.size[0]);
    for (size_t r = begin; r < end;) {
      const int32_t k = int32_t(r / size_t(ny)), j = int32_t(r % size_t(ny));
      const int32_t j1 = int32_t(std::min<size_t>(size_t(ny), size_t(j) + (end - r)));
      rows(k, j, j1, scratch);
      r += size_t(j1 - j);
    }
  };
  if (e.pool)
    e.pool->parallelFor(count, kRowGrain, block);
  else
    block(0, count);
}

}  // namespace

void stepVolumeCpuEngine(VolumeCpuEngine& e, const VolumeGrid& grid, uint64_t first,
                         uint32_t count) {
  for (uint32_t s = 0; s < count; ++s) {
    const VolumeCpuStepInputs in = volumeCpuStepInputs(grid, first + s);
    allRows(e, [&](int32_t k, int32_t j0, int32_t j1, VolumeCpuScratch& scratch) {
      magneticRows(e, in, k, j0, j1, scratch);
    });
    allRows(e, [&](int32_t k, int32_t j0, int32_t j1, VolumeCpuScratch& scratch) {
      electricRows(e, in, k, j0, j1, scratch);
    });
  }
}

}  // namespace pelk
