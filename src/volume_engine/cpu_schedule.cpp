// The order in which the CPU engine visits rows. A grid beyond the caches is swept plane by plane
// along z with several time steps in flight: step s + 1 follows step s a plane behind, so every
// plane is read from memory once for all of them. One thread takes all steps of a sweep itself;
// on several threads each step is cut into bands of rows along y, and each band of each step is a
// chain of planes that any thread advances once the planes it reads are done. There are more
// chains than threads, so a thread whose chain has to wait takes up another; a short batch still
// spreads over the threads. The field is updated in place.
// A grid periodic along z has no first plane to start from: each half step then runs over all
// rows in blocks.
#include <algorithm>

#include "platform/worker_pool.hpp"
#include "profiling/profile_counters.hpp"
#include "volume_engine/cpu_chains.hpp"
#include "volume_engine/cpu_rows.hpp"

namespace pelk {
namespace {

constexpr size_t kBlockCells = 16384;
constexpr int32_t kMinBandRows = 4;
// What steps in flight may keep in the caches: a core's own cache, the one all cores share, and
// the part of the shared one that a thread alone can count on while other work runs (beyond it,
// a sweep of several steps was slower than one step at a time).
constexpr size_t kCacheBytesPerThread = size_t(1) << 20;
constexpr size_t kSharedCacheBytes = size_t(24) << 20;
constexpr size_t kSharedCacheBytesAlone = size_t(8) << 20;
constexpr int32_t kMaxStagesPerSweep = 8;

template <typename Rows>
void allRows(const VolumeCpuEngine& e, WorkerPool* pool, Rows&& rows) {
  const int32_t ny = e.size[1];
  const size_t count = size_t(ny) * size_t(e.size[2]);
  ProfileShare share;
  beginProfileShare(share);
  auto block = [&](size_t begin, size_t end) {
    ProfileTask counting(share);
    VolumeCpuScratch scratch(e.size[0]);
    for (size_t r = begin; r < end;) {
      const int32_t k = int32_t(r / size_t(ny)), j = int32_t(r % size_t(ny));
      const int32_t j1 = int32_t(std::min<size_t>(size_t(ny), size_t(j) + (end - r)));
      rows(k, j, j1, scratch);
      r += size_t(j1 - j);
    }
  };
  if (pool)
    pool->parallelFor(count, std::max<size_t>(1, kBlockCells / size_t(e.size[0])), block);
  else
    block(0, count);
  addProfileShare(share);
}

// Bytes of state one interior plane holds that a step reads and writes: in a grid that merges
// its parts only the totals; the absorbers' state lies in the slabs.
size_t planeBytes(const VolumeCpuEngine& e) {
  size_t arrays = 6;
  VolumeDispersionModels::forEach(
      [&]<typename M>() { arrays += M::Cpu::arrays(e.dispersion.of<M>()); });
  if (!e.merge)
    for (const VolumeCpuField* f : {&e.electric, &e.magnetic})
      for (size_t c = 0; c < 3; ++c) arrays += f->partA[c] ? 2 : 0;
  return arrays * sizeof(float) * size_t(e.size[0]) * size_t(e.size[1]);
}

// The steps one thread sweeps at once: as many as its caches hold planes.
int32_t stagesAlone(const VolumeCpuEngine& e, uint32_t count) {
  const size_t plane = std::max<size_t>(planeBytes(e), 1);
  const size_t held = (kCacheBytesPerThread + kSharedCacheBytesAlone) / plane;
  const int32_t stages = int32_t(std::clamp<size_t>(held, 3, kMaxStagesPerSweep + 2)) - 2;
  return std::min(stages, int32_t(count));
}

// How several threads cut a batch: consecutive steps in one sweep, each in bands along y.
struct Wavefront {
  int32_t steps = 1;
  int32_t bands = 1;
};

// As many steps as the shared cache holds planes (a step keeps about three planes of its own in
// use), and twice as many chains as threads.
Wavefront wavefront(const VolumeCpuEngine& e, unsigned threads, uint32_t count) {
  const size_t plane = std::max<size_t>(planeBytes(e), 1);
  const int32_t held = int32_t(std::clamp<size_t>(kSharedCacheBytes / (3 * plane), 1, threads));
  Wavefront w;
  w.steps = std::max(1, std::min({int32_t(count), held, int32_t(threads)}));
  const int32_t maxBands = e.periodic[1] ? 1 : std::max(1, e.size[1] / kMinBandRows);
  w.bands = std::clamp((2 * int32_t(threads) + w.steps - 1) / w.steps, 1, maxBands);
  return w;
}

// Steps first .. first + stages - 1 on one thread in one sweep along z: iteration m advances
// step t on plane m - t for every t, so each plane of a step follows the plane above it of the
// previous step.
void sweepAlone(const VolumeCpuEngine& e, const VolumeGrid& grid, uint64_t first,
                int32_t stages) {
  const int32_t nz = e.size[2], ny = e.size[1];
  std::vector<VolumeCpuStepInputs> inputs;
  for (int32_t s = 0; s < stages; ++s)
    inputs.push_back(volumeCpuStepInputs(grid, first + uint64_t(s)));
  VolumeCpuScratch scratch(e.size[0]);
  for (int32_t m = 0; m < nz + stages - 1; ++m) {
    for (int32_t s = 0; s < stages; ++s) {
      const int32_t k = m - s;
      if (k < 0 || k >= nz) continue;
      magneticHalfRows(e, inputs[size_t(s)], k, 0, ny, scratch);
      electricHalfRows(e, inputs[size_t(s)], k, 0, ny, scratch);
    }
  }
}

// Steps first .. first + w.steps - 1 in one sweep along z on the pool. Chain (g, b) is band b of
// step first + g. A plane of a step needs the plane above it of the previous step, and the rows
// beside it of the neighbouring bands at the right steps: chain (g, b) takes plane m once chain
// (g, b - 1) has done it, and chains (g - 1, b) and (g - 1, b + 1) have done planes m + 1 and m.
// A thread takes the earliest chain that is ready, since every later one waits on earlier ones.
void sweepChains(const VolumeCpuEngine& e, const VolumeGrid& grid, WorkerPool& pool,
                 uint64_t first, const Wavefront& w) {
  const int32_t nz = e.size[2], ny = e.size[1], bands = w.bands;
  const size_t chains = size_t(w.steps) * size_t(bands);
  VolumeCpuChains chain(chains);
  std::vector<VolumeCpuStepInputs> inputs;
  for (int32_t g = 0; g < w.steps; ++g)
    inputs.push_back(volumeCpuStepInputs(grid, first + uint64_t(g)));
  auto ready = [&](size_t c, int32_t m) {
    const int32_t b = int32_t(c % size_t(bands));
    if (b > 0 && chain.done(c - 1) < m + 1) return false;
    if (c < size_t(bands)) return true;
    const size_t before = c - size_t(bands);
    if (chain.done(before) < std::min(m + 2, nz)) return false;
    return b + 1 == bands || chain.done(before + 1) >= m + 1;
  };
  advanceVolumeCpuChains(pool, chain, nz, ready, [&] {
    return [&, scratch = VolumeCpuScratch(e.size[0])](size_t c, int32_t m) mutable {
      const int32_t g = int32_t(c / size_t(bands)), b = int32_t(c % size_t(bands));
      const int32_t j0 = int32_t(int64_t(ny) * b / bands);
      const int32_t j1 = int32_t(int64_t(ny) * (b + 1) / bands);
      magneticHalfRows(e, inputs[size_t(g)], m, j0, j1, scratch);
      electricHalfRows(e, inputs[size_t(g)], m, j0, j1, scratch);
    };
  });
}

}  // namespace

void halfStepsOverAllRows(const VolumeCpuEngine& e, const VolumeGrid& grid, WorkerPool* pool,
                          uint64_t first, uint32_t count) {
  for (uint32_t s = 0; s < count; ++s) {
    const VolumeCpuStepInputs in = volumeCpuStepInputs(grid, first + s);
    allRows(e, pool, [&](int32_t k, int32_t j0, int32_t j1, VolumeCpuScratch& scratch) {
      magneticHalfRows(e, in, k, j0, j1, scratch);
    });
    allRows(e, pool, [&](int32_t k, int32_t j0, int32_t j1, VolumeCpuScratch& scratch) {
      electricHalfRows(e, in, k, j0, j1, scratch);
    });
  }
}

void sweepPlanes(const VolumeCpuEngine& e, const VolumeGrid& grid, WorkerPool* pool,
                 uint64_t first, uint32_t count) {
  const unsigned threads = pool ? pool->concurrency() : 1;
  for (uint32_t done = 0; done < count;) {
    if (threads <= 1) {
      const int32_t stages = stagesAlone(e, count - done);
      sweepAlone(e, grid, first + done, stages);
      done += uint32_t(stages);
    } else {
      const Wavefront w = wavefront(e, threads, count - done);
      sweepChains(e, grid, *pool, first + done, w);
      done += uint32_t(w.steps);
    }
  }
}

}  // namespace pelk
