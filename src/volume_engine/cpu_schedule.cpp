// The order in which the CPU engine visits rows. A grid beyond the caches is swept plane by plane
// along z with several time steps in flight: step s + 1 follows step s a plane behind, so every
// plane is read from memory once for all of them. One thread takes all steps of a sweep itself;
// on several threads each step is a task of its own, and bands of rows along y follow each other
// the same way, so that a short batch still spreads over the threads. Every task waits for the
// planes it reads; the field is updated in place.
// A grid periodic along z has no first plane to start from: each half step then runs over all
// rows in blocks.
#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/worker_pool.hpp"
#include "profiling/profile_counters.hpp"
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
constexpr int kSpinsBeforeSleep = 2000;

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

// The sweep iterations a task has completed, readable by the tasks that depend on it.
struct Progress {
  std::atomic<int32_t> done{0};

  void waitFor(int32_t wanted) const {
    int spins = 0;
    for (int32_t now = done.load(std::memory_order_acquire); now < wanted;
         now = done.load(std::memory_order_acquire)) {
      if (++spins < kSpinsBeforeSleep) continue;
      done.wait(now, std::memory_order_acquire);
    }
  }
  void advance(int32_t count) {
    done.store(count, std::memory_order_release);
    done.notify_all();
  }
};

// Bytes of state one interior plane holds that a step reads and writes: in a grid that merges
// its parts only the totals; the absorbers' state lies in the slabs.
size_t planeBytes(const VolumeCpuEngine& e) {
  size_t arrays = 6 + e.poles.polarization.size();
  if (!e.merge)
    for (const VolumeCpuField* f : {&e.electric, &e.magnetic})
      for (size_t c = 0; c < 3; ++c) arrays += f->partA[c] ? 2 : 0;
  return arrays * sizeof(float) * size_t(e.size[0]) * size_t(e.size[1]);
}

// How a batch is cut: bands of rows along y, groups of consecutive steps, and the steps a group
// takes in one sweep.
struct Wavefront {
  int32_t bands = 1;
  int32_t groups = 1;
  int32_t stages = 1;  // steps per group
};

// One thread sweeps several steps at once, as many as its caches hold planes. Several threads
// take one step each (a group of one), a plane behind one another, as many steps as the shared
// cache holds planes, and share the rest of the threads out as bands: so every task waits only
// for tasks before it, and the sweep finishes on a pool that other work keeps busy too.
Wavefront wavefront(const VolumeCpuEngine& e, unsigned threads, uint32_t count) {
  Wavefront w;
  const size_t plane = std::max<size_t>(planeBytes(e), 1);
  if (threads <= 1) {
    const size_t held = (kCacheBytesPerThread + kSharedCacheBytesAlone) / plane;
    w.stages = int32_t(std::clamp<size_t>(held, 3, kMaxStagesPerSweep + 2)) - 2;
    w.stages = std::min(w.stages, int32_t(count));
    return w;
  }
  // A step keeps about three planes of its own in use.
  const int32_t held = int32_t(std::clamp<size_t>(kSharedCacheBytes / (3 * plane), 1, threads));
  w.groups = std::max(1, std::min({int32_t(count), held, int32_t(threads)}));
  const int32_t maxBands = e.periodic[1] ? 1 : std::max(1, e.size[1] / kMinBandRows);
  w.bands = std::clamp(int32_t(threads) / w.groups, 1, maxBands);
  return w;
}

// Steps first .. first + w.groups x w.stages - 1 in one sweep along z. Task (g, b) takes band b
// of group g's steps; its iteration m advances step t of the group on plane m - t for every t.
// A plane of a step needs the plane above it of the previous step, and the rows beside it of the
// neighbouring bands at the right steps, so a task waits for the band before it in this
// iteration, for the band after it in the previous one, and at its group's first step for the
// previous group, which is a sweep of `stages` planes ahead.
void sweepGroups(const VolumeCpuEngine& e, const VolumeGrid& grid, WorkerPool* pool,
                 uint64_t first, const Wavefront& w) {
  const int32_t nz = e.size[2], ny = e.size[1], S = w.stages;
  const int32_t iterations = nz + S - 1;
  const size_t tasks = size_t(w.groups) * size_t(w.bands);
  std::unique_ptr<Progress[]> progress(new Progress[tasks]);
  std::vector<VolumeCpuStepInputs> inputs;
  for (int32_t s = 0; s < w.groups * S; ++s)
    inputs.push_back(volumeCpuStepInputs(grid, first + uint64_t(s)));
  ProfileShare share;
  beginProfileShare(share);
  auto task = [&](size_t t) {
    ProfileTask counting(share);
    const int32_t g = int32_t(t / size_t(w.bands)), b = int32_t(t % size_t(w.bands));
    const int32_t j0 = int32_t(int64_t(ny) * b / w.bands);
    const int32_t j1 = int32_t(int64_t(ny) * (b + 1) / w.bands);
    const size_t before = t - size_t(w.bands);  // same band, previous group
    VolumeCpuScratch scratch(e.size[0]);
    for (int32_t m = 0; m < iterations; ++m) {
      if (b > 0) progress[t - 1].waitFor(m + 1);
      // Only a group of several steps waits for a task after it; such groups are never banded.
      if (S > 1 && b + 1 < w.bands) progress[t + 1].waitFor(m);
      if (g > 0) {
        progress[before].waitFor(std::min(m + S + 1, iterations));
        if (b + 1 < w.bands) progress[before + 1].waitFor(std::min(m + S, iterations));
      }
      for (int32_t s = 0; s < S; ++s) {
        const int32_t k = m - s;
        if (k < 0 || k >= nz) continue;
        const VolumeCpuStepInputs& in = inputs[size_t(g * S + s)];
        magneticHalfRows(e, in, k, j0, j1, scratch);
        electricHalfRows(e, in, k, j0, j1, scratch);
      }
      progress[t].advance(m + 1);
    }
  };
  if (pool && tasks > 1)
    pool->parallelFor(tasks, 1, [&](size_t begin, size_t end) {
      for (size_t t = begin; t < end; ++t) task(t);
    });
  else
    task(0);
  addProfileShare(share);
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
    const Wavefront w = wavefront(e, threads, count - done);
    sweepGroups(e, grid, pool, first + done, w);
    done += uint32_t(w.groups * w.stages);
  }
}

}  // namespace pelk
