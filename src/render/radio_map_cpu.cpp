// The frame step of the progressive radio map on the CPU engine. The workers compute batches of
// whole x rows with the CPU ray model; the frame step only hands out batches and uploads the
// finished ones into the volumes within the map's per-frame budget, so it never waits for a
// worker. A new key moves the build's generation on: batches of the old one stop at their next
// row and are never uploaded.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "platform/worker_pool.hpp"
#include "render/radio_map_cells.hpp"
#include "render/renderer.hpp"

namespace pelk {
namespace {

using Clock = std::chrono::steady_clock;

// Cells per batch: some milliseconds of a worker's time, so that a stopped build frees the
// workers quickly and a batch uploads in a fraction of the budget.
constexpr uint64_t kCpuBatchCells = 4096;
// Finished batches waiting for upload, at most: the workers pause beyond.
constexpr std::size_t kCpuBatchesWaiting = 64;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The batch's cells into the pass's volumes, one box per z layer it touches.
void uploadBatch(Renderer& r, const RadioMapCpuBatch& batch) {
  RadioMapState& m = r.radioMap;
  const RadioMapGrid& grid = batch.finePass ? m.fineGrid : m.coarseGrid;
  const RadioMapVolume& volume = batch.finePass ? m.fine : m.coarse;
  const uint64_t layer = uint64_t(grid.cellsX) * grid.cellsY;
  std::vector<float> values;
  std::vector<std::uint8_t> flags;
  uint64_t c = batch.firstCell;
  const uint64_t end = batch.firstCell + batch.cells.size();
  while (c < end) {
    const uint64_t z = c / layer;
    const uint64_t last = std::min(end, (z + 1) * layer);
    GlTextureBox box;
    box.y = int((c % layer) / grid.cellsX);
    box.z = int(z);
    box.width = int(grid.cellsX);
    box.height = int((last - c) / grid.cellsX);
    const RadioMapCell* cells = batch.cells.data() + (c - batch.firstCell);
    const std::size_t count = std::size_t(last - c);
    if (m.packed) {
      values.resize(count);
      flags.resize(4 * count);
      for (std::size_t i = 0; i < count; ++i) {
        values[i] = cells[i][0];
        flags[4 * i] = 0;
        for (int k = 1; k < 4; ++k) flags[4 * i + k] = cells[i][k] > 0.5f ? 255 : 0;
      }
      uploadGlTextureBox(volume.value, box, values.data());
      uploadGlTextureBox(volume.flags, box, flags.data());
    } else {
      uploadGlTextureBox(volume.value, box, cells);
    }
    c = last;
  }
  r.check("Radio map upload");
}

struct Claim {
  bool finePass = false;
  uint64_t first = 0;
  uint64_t count = 0;
};

uint64_t batchCells(const RadioMapGrid& grid) {
  return std::max<uint64_t>(1, kCpuBatchCells / grid.cellsX) * grid.cellsX;
}

// The next batch of the build: coarse cells first; fine cells once every coarse cell is
// computed, since the fine pass's refinement reads them; nothing while the uploads lag behind.
bool claimBatch(RadioMapCpuBuild& b, Claim& claim) {
  if (b.paused.load()) return false;
  {
    std::lock_guard lock(b.mutex);
    if (b.finished.size() >= kCpuBatchesWaiting) return false;
  }
  const RadioMapCpuModel& model = b.model;
  const uint64_t coarseCells = radioMapCellCount(model.coarseGrid);
  if (b.nextCoarse.load() < coarseCells) {
    const uint64_t size = batchCells(model.coarseGrid);
    const uint64_t first = b.nextCoarse.fetch_add(size);
    if (first < coarseCells) {
      claim = {false, first, std::min(size, coarseCells - first)};
      return true;
    }
  }
  if (b.coarseComputed.load(std::memory_order_acquire) < coarseCells) return false;
  const uint64_t fineCells = radioMapCellCount(model.fineGrid);
  const uint64_t size = batchCells(model.fineGrid);
  const uint64_t first = b.nextFine.fetch_add(size);
  if (first >= fineCells) return false;
  claim = {true, first, std::min(size, fineCells - first)};
  return true;
}

// One batch in a worker. It queues its successor rather than looping, so that other work in the
// pool (a coverage slice) gets a thread between two batches.
void workOnBuild(const std::shared_ptr<RadioMapCpuBuild>& build) {
  Claim claim;
  if (build->current() && claimBatch(*build, claim)) {
    RadioMapCpuBatch batch;
    batch.finePass = claim.finePass;
    batch.firstCell = claim.first;
    batch.cells.resize(std::size_t(claim.count));
    bool done = false;
    try {
      done = computeRadioMapCells(build->model, claim.finePass, build->coarse, claim.first,
                                  claim.count, batch.cells.data(),
                                  [&] { return !build->current(); });
    } catch (const std::exception& e) {
      batch.error = e.what();
      done = true;
    }
    if (done && build->current()) {
      const bool coarse = !claim.finePass && batch.error.empty();
      if (coarse) {
        // Tens of megabytes at the finer qualities: filled by the workers, not the frame.
        std::call_once(build->coarseAllocated, [&] {
          build->coarse.cells.assign(std::size_t(radioMapCellCount(build->coarse.grid)),
                                     RadioMapCell{});
        });
        std::copy(batch.cells.begin(), batch.cells.end(),
                  build->coarse.cells.begin() + std::ptrdiff_t(claim.first));
      }
      {
        std::lock_guard lock(build->mutex);
        build->finished.push_back(std::move(batch));
      }
      // After the batch is queued, so that no fine batch is queued before the last coarse one.
      if (coarse) build->coarseComputed.fetch_add(claim.count, std::memory_order_release);
      build->pool->submit([build] { workOnBuild(build); });
      return;
    }
  }
  build->running.fetch_sub(1);
}

// Whether a worker started now would find a batch to claim.
bool claimable(RadioMapCpuBuild& b) {
  if (b.paused.load()) return false;
  {
    std::lock_guard lock(b.mutex);
    if (b.finished.size() >= kCpuBatchesWaiting) return false;
  }
  const uint64_t coarseCells = radioMapCellCount(b.model.coarseGrid);
  if (b.nextCoarse.load() < coarseCells) return true;
  return b.coarseComputed.load() == coarseCells &&
         b.nextFine.load() < radioMapCellCount(b.model.fineGrid);
}

// Starts workers up to one per pool thread; each keeps going while there is work it may claim.
void startWorkers(const std::shared_ptr<RadioMapCpuBuild>& build) {
  const int threads = int(build->pool->concurrency());
  while (build->running.load() < threads && claimable(*build)) {
    build->running.fetch_add(1);
    build->pool->submit([build] { workOnBuild(build); });
  }
}

}  // namespace

void Renderer::setUpRadioMapOnCpu(const Project& project, const RadioMapSettings& settings) {
  RadioMapState& m = radioMap;
  auto build = std::make_shared<RadioMapCpuBuild>();
  build->pool = &workerPool();
  build->counter = m.cpuGeneration.counter;
  build->generation = m.cpuGeneration.advance();
  build->model = radioMapCpuModel(project, settings, m.fineGrid, m.coarseGrid);
  build->coarse.grid = m.coarseGrid;
  m.cpuBuild = std::move(build);
  m.cellsTotal = int32_t(radioMapCellCount(m.coarseGrid) + radioMapCellCount(m.fineGrid));
}

void Renderer::stepRadioMapOnCpu() {
  RadioMapState& m = radioMap;
  const std::shared_ptr<RadioMapCpuBuild> build = m.cpuBuild;
  if (!build) return;
  const Clock::time_point start = Clock::now();
  uint32_t uploads = 0;
  const uint64_t coarseCells = radioMapCellCount(m.coarseGrid);
  const uint64_t fineCells = radioMapCellCount(m.fineGrid);
  // Until its volumes are in place the build only computes.
  while (m.setUp && millisecondsSince(start) < kRadioMapCpuBudgetMs) {
    RadioMapCpuBatch batch;
    {
      std::lock_guard lock(build->mutex);
      if (build->finished.empty()) break;
      batch = std::move(build->finished.front());
      build->finished.pop_front();
    }
    if (!batch.error.empty()) throw std::runtime_error(batch.error);
    uploadBatch(*this, batch);
    ++uploads;
    (batch.finePass ? build->uploadedFine : build->uploadedCoarse) += batch.cells.size();
    if (!m.finePhase && build->uploadedCoarse == coarseCells) {
      // The coarse pass is the preview; the fine pass follows.
      m.previewReady = true;
      m.finePhase = true;
    }
    m.passCellsDone = uint32_t(m.finePhase ? build->uploadedFine : build->uploadedCoarse);
    m.cellsDone = int32_t(build->uploadedCoarse + build->uploadedFine);
    if (m.finePhase && build->uploadedFine == fineCells) {
      m.passComplete = true;
      m.complete = true;
    }
  }
  if (uploads > 0) {
    ++m.statistics.frames;
    m.statistics.mostItems = std::max(m.statistics.mostItems, uploads);
    m.statistics.longestCpuMs = std::max(m.statistics.longestCpuMs, millisecondsSince(start));
  }
  if (!m.complete) startWorkers(build);
}

}  // namespace pelk
