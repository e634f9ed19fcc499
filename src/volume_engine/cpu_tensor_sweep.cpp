// Passes in flight over planes: on one thread iteration m runs pass g on plane m - g, after pass
// g - 1 has done the plane beyond it in the same iteration; on the pool every pass is cut into
// bands of rows along y, and each band of each pass is a chain of planes that any thread advances
// once the bands it reads are far enough.
#include "volume_engine/cpu_tensor_sweep.hpp"

#include <algorithm>

#include "platform/worker_pool.hpp"
#include "profiling/profile_counters.hpp"
#include "volume_engine/cpu_chains.hpp"

namespace pelk {
namespace {

// What passes in flight may keep in the caches (as the engine's sweeps of steps): the cache all
// cores share, or what one thread alone can count on; a pass keeps about three planes in use.
constexpr size_t kSharedCacheBytes = size_t(24) << 20;
constexpr size_t kCacheBytesAlone = size_t(9) << 20;
constexpr size_t kPlanesPerPass = 3;
constexpr int32_t kMinBandRows = 4;
constexpr size_t kBlockRows = 8;

using Rows = std::function<void(size_t, int32_t, int32_t, int32_t)>;

size_t passesHeld(size_t cacheBytes, size_t planeBytes, size_t count) {
  const size_t held = cacheBytes / (kPlanesPerPass * std::max<size_t>(planeBytes, 1));
  return std::clamp<size_t>(held, 1, count);
}

void sweepAlone(const VolumeCell& n, size_t first, size_t count, const Rows& rows) {
  const int32_t last = n[2] + int32_t(count - 1);
  for (int32_t m = 0; m < last; ++m)
    for (size_t g = 0; g < count; ++g) {
      const int32_t k = m - int32_t(g);
      if (k >= 0 && k < n[2]) rows(first + g, k, 0, n[1]);
    }
}

// Chain (g, b) is band b of pass first + g. It takes plane m once chains (g - 1, b - 1 .. b + 1)
// have done the planes up to m + 1: it then reads only finished values, and what it overwrites
// has been read by every plane of the pass before that needed it.
void sweepChains(const VolumeCell& n, WorkerPool& pool, size_t first, size_t count,
                 int32_t bands, const Rows& rows) {
  const int32_t ny = n[1], nz = n[2];
  VolumeCpuChains chain(count * size_t(bands));
  auto ready = [&](size_t c, int32_t m) {
    if (c < size_t(bands)) return true;
    const int32_t b = int32_t(c % size_t(bands));
    const size_t before = c - size_t(bands);
    const int32_t needed = std::min(m + 2, nz);
    if (chain.done(before) < needed) return false;
    if (b > 0 && chain.done(before - 1) < needed) return false;
    return b + 1 == bands || chain.done(before + 1) >= needed;
  };
  advanceVolumeCpuChains(pool, chain, nz, ready, [&] {
    return [&](size_t c, int32_t m) {
      const int32_t g = int32_t(c / size_t(bands)), b = int32_t(c % size_t(bands));
      rows(first + size_t(g), m, int32_t(int64_t(ny) * b / bands),
           int32_t(int64_t(ny) * (b + 1) / bands));
    };
  });
}

// Each pass over all rows, in blocks of rows on the pool.
void passByPass(const VolumeCell& n, WorkerPool* pool, size_t first, size_t last,
                const Rows& rows) {
  const size_t count = size_t(n[1]) * size_t(n[2]);
  ProfileShare share;
  beginProfileShare(share);
  for (size_t pass = first; pass < last; ++pass) {
    auto block = [&](size_t begin, size_t end) {
      ProfileTask counting(share);
      for (size_t r = begin; r < end;) {
        const int32_t k = int32_t(r / size_t(n[1])), j = int32_t(r % size_t(n[1]));
        const int32_t j1 = int32_t(std::min<size_t>(size_t(n[1]), size_t(j) + (end - r)));
        rows(pass, k, j, j1);
        r += size_t(j1 - j);
      }
    };
    if (pool)
      pool->parallelFor(count, kBlockRows, block);
    else
      block(0, count);
  }
  addProfileShare(share);
}

}  // namespace

void sweepTensorPasses(const VolumeCell& size, uint32_t periodicAxes, WorkerPool* pool,
                       size_t first, size_t last, size_t planeBytes, const Rows& rows) {
  // A band of a grid periodic along y would read the last band as well: such a grid takes the
  // passes one at a time, as one periodic along z.
  if ((periodicAxes & 6u) != 0) {
    passByPass(size, pool, first, last, rows);
    return;
  }
  const unsigned threads = pool ? pool->concurrency() : 1;
  for (size_t pass = first; pass < last;) {
    const size_t count =
        passesHeld(threads > 1 ? kSharedCacheBytes : kCacheBytesAlone, planeBytes, last - pass);
    if (threads <= 1) {
      sweepAlone(size, pass, count, rows);
    } else {
      // Twice as many chains as threads, in bands of a few rows at least.
      const int32_t maxBands = std::max(1, size[1] / kMinBandRows);
      const int32_t bands = std::clamp(int32_t((2 * threads + count - 1) / count), 1, maxBands);
      sweepChains(size, *pool, pass, count, bands, rows);
    }
    pass += count;
  }
}

}  // namespace pelk
