// The order in which the CPU engine visits rows. A grid beyond the caches is swept plane by plane
// along z with several time steps in flight: step s + 1 follows step s a plane behind, so every
// plane is read from memory once for all of them. Within a step, bands of rows along y follow
// each other the same way, so that a short batch still spreads over the threads. Every (step,
// band) is one task that waits for the planes it reads; the field is updated in place.
// A grid periodic along z has no first plane to start from: each half step then runs over all
// rows in blocks.
#include <algorithm>
#include <atomic>
#include <memory>
#include <cstdlib>

#include "platform/worker_pool.hpp"
#include "solver/volume_cpu_rows.hpp"

namespace pelk {
namespace {

// Below this a step is too short to share: the pool's wake-up costs more than the step.
constexpr size_t kSerialCells = 32768;
constexpr size_t kBlockCells = 16384;
constexpr int32_t kMinBandRows = 4;
// Steps in flight share the caches: their planes should fit in about this much.
constexpr size_t kWavefrontBytes = size_t(24) << 20;
constexpr int kSpinsBeforeSleep = 2000;

template <typename Rows>
void allRows(const VolumeCpuEngine& e, WorkerPool* pool, Rows&& rows) {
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
  if (pool)
    pool->parallelFor(count, std::max<size_t>(1, kBlockCells / size_t(e.size[0])), block);
  else
    block(0, count);
}

void halfStepsOverAllRows(const VolumeCpuEngine& e, const VolumeGrid& grid, WorkerPool* pool,
                          uint64_t first, uint32_t count) {
  for (uint32_t s = 0; s < count; ++s) {
    const VolumeCpuStepInputs in = volumeCpuStepInputs(grid, first + s);
    allRows(e, pool, [&](int32_t k, int32_t j0, int32_t j1, VolumeCpuScratch& scratch) {
      magneticRows(e, in, k, j0, j1, scratch);
    });
    allRows(e, pool, [&](int32_t k, int32_t j0, int32_t j1, VolumeCpuScratch& scratch) {
      electricRows(e, in, k, j0, j1, scratch);
    });
  }
}

// The planes (step, band) has completed, readable by the tasks that follow it.
struct Progress {
  std::atomic<int32_t> planes{0};

  void waitFor(int32_t wanted) const {
    int spins = 0;
    for (int32_t now = planes.load(std::memory_order_acquire); now < wanted;
         now = planes.load(std::memory_order_acquire)) {
      if (++spins < kSpinsBeforeSleep) continue;
      planes.wait(now, std::memory_order_acquire);
    }
  }
  void advance(int32_t done) {
    planes.store(done, std::memory_order_release);
    planes.notify_all();
  }
};

// Bytes of state one interior plane holds that a step reads and writes: in a grid that merges
// its parts only the totals; the absorbers' state lies in the slabs.
size_t planeBytes(const VolumeCpuEngine& e) {
  size_t arrays = 6 + e.polarization.size();
  if (!e.merge) {
    for (const VolumeCpuField* f : {&e.electric, &e.magnetic})
      for (size_t c = 0; c < 3; ++c) arrays += f->partA[c] ? 2 : 0;
  }
  return arrays * sizeof(float) * size_t(e.size[0]) * size_t(e.size[1]);
}

struct Wavefront {
  int32_t stages = 1;
  int32_t bands = 1;
};

Wavefront wavefront(const VolumeCpuEngine& e, unsigned threads, uint32_t count) {
  Wavefront w;
  const size_t plane = std::max<size_t>(planeBytes(e), 1);
  // A step keeps about three planes of its own in use.
  const int32_t cached = int32_t(std::clamp<size_t>(kWavefrontBytes / (3 * plane), 1, threads));
  w.stages = std::max(1, std::min({int32_t(count), cached, int32_t(threads)}));
  if (const char* v = std::getenv("TUNE_STAGES")) w.stages = std::min(int32_t(count), std::atoi(v));
  const int32_t maxBands = e.periodic[1] ? 1 : std::max(1, e.size[1] / kMinBandRows);
  w.bands = std::clamp(int32_t(threads) / w.stages, 1, maxBands);
  return w;
}

void sweepPlanes(const VolumeCpuEngine& e, const VolumeGrid& grid, WorkerPool* pool,
                 uint64_t first, uint32_t count) {
  const unsigned threads = pool ? pool->concurrency() : 1;
  const int32_t nz = e.size[2], ny = e.size[1];
  for (uint32_t done = 0; done < count;) {
    const Wavefront w = wavefront(e, threads, count - done);
    const size_t tasks = size_t(w.stages) * size_t(w.bands);
    std::unique_ptr<Progress[]> progress(new Progress[tasks]);
    std::vector<VolumeCpuStepInputs> inputs;
    for (int32_t s = 0; s < w.stages; ++s)
      inputs.push_back(volumeCpuStepInputs(grid, first + done + uint64_t(s)));
    auto task = [&](size_t t) {
      const int32_t s = int32_t(t / size_t(w.bands)), b = int32_t(t % size_t(w.bands));
      const int32_t j0 = int32_t(int64_t(ny) * b / w.bands);
      const int32_t j1 = int32_t(int64_t(ny) * (b + 1) / w.bands);
      VolumeCpuScratch scratch(e.size[0]);
      for (int32_t k = 0; k < nz; ++k) {
        if (b > 0) progress[t - 1].waitFor(k + 1);
        if (s > 0) {
          progress[t - size_t(w.bands)].waitFor(std::min(k + 2, nz));
          if (b + 1 < w.bands) progress[t - size_t(w.bands) + 1].waitFor(k + 1);
        }
        magneticRows(e, inputs[size_t(s)], k, j0, j1, scratch);
        electricRows(e, inputs[size_t(s)], k, j0, j1, scratch);
        progress[t].advance(k + 1);
      }
    };
    if (pool && tasks > 1)
      pool->parallelFor(tasks, 1, [&](size_t begin, size_t end) {
        for (size_t t = begin; t < end; ++t) task(t);
      });
    else
      task(0);
    done += uint32_t(w.stages);
  }
}

}  // namespace

void stepVolumeCpuEngine(VolumeCpuEngine& e, const VolumeGrid& grid, uint64_t first,
                         uint32_t count) {
  WorkerPool* pool = e.cells() < kSerialCells ? nullptr : e.pool;
  if (e.tensor.plan.active) {
    // The tensor solve couples the whole grid: one step at a time.
    auto arrays = [](const std::array<VolumeFloats, 3>& part) {
      return std::array<float*, 3>{part[0].data(), part[1].data(), part[2].data()};
    };
    for (uint32_t s = 0; s < count; ++s) {
      const std::array<float*, 3> total = arrays(e.electric.total);
      captureVolumeCpuTensor(e.tensor, {total[0], total[1], total[2]});
      halfStepsOverAllRows(e, grid, pool, first + s, 1);
      stepVolumeCpuTensor(e.tensor, grid, total, arrays(e.electric.partA),
                          arrays(e.electric.partB), e.pool);
    }
    return;
  }
  if (e.periodic[2])
    halfStepsOverAllRows(e, grid, pool, first, count);
  else
    sweepPlanes(e, grid, pool, first, count);
}

}  // namespace pelk
