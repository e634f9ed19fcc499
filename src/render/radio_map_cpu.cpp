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
// Batches in the workers or waiting for upload, per worker thread.
constexpr int kCpuBatchesAheadPerThread = 2;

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

// Hands one batch of the current pass to the workers.
void submitBatch(const std::shared_ptr<RadioMapCpuBuild>& build, bool finePass) {
  const RadioMapGrid& grid = finePass ? build->model.fineGrid : build->model.coarseGrid;
  uint64_t& next = finePass ? build->nextFine : build->nextCoarse;
  const uint64_t first = next;
  const uint64_t rows = std::max<uint64_t>(1, kCpuBatchCells / grid.cellsX);
  const uint64_t count = std::min(rows * grid.cellsX, radioMapCellCount(grid) - first);
  next += count;
  build->running.fetch_add(1);
  sharedWorkerPool().submit([build, finePass, first, count] {
    RadioMapCpuBatch batch;
    batch.finePass = finePass;
    batch.firstCell = first;
    batch.cells.resize(std::size_t(count));
    bool done = false;
    try {
      done = computeRadioMapCells(build->model, finePass, build->coarse, first, count,
                                  batch.cells.data(), [&] { return !build->current(); });
    } catch (const std::exception& e) {
      batch.error = e.what();
      done = true;
    }
    if (done && build->current()) {
      if (!finePass && batch.error.empty()) {
        std::copy(batch.cells.begin(), batch.cells.end(),
                  build->coarse.cells.begin() + std::ptrdiff_t(first));
        build->coarseComputed.fetch_add(count, std::memory_order_release);
      }
      std::lock_guard lock(build->mutex);
      build->finished.push_back(std::move(batch));
    }
    build->running.fetch_sub(1);
  });
}

// Keeps the workers busy with the current pass; the fine pass starts once every coarse cell is
// computed, since its refinement reads them.
void scheduleBatches(RadioMapState& m) {
  const std::shared_ptr<RadioMapCpuBuild>& build = m.cpuBuild;
  std::size_t waiting = 0;
  {
    std::lock_guard lock(build->mutex);
    waiting = build->finished.size();
  }
  const int limit = kCpuBatchesAheadPerThread * int(sharedWorkerPool().concurrency());
  const uint64_t coarseCells = radioMapCellCount(m.coarseGrid);
  const uint64_t fineCells = radioMapCellCount(m.fineGrid);
  while (build->running.load() + int(waiting) < limit) {
    if (build->nextCoarse < coarseCells) {
      submitBatch(build, false);
    } else if (build->nextFine < fineCells &&
               build->coarseComputed.load(std::memory_order_acquire) == coarseCells) {
      submitBatch(build, true);
    } else {
      return;
    }
  }
}

}  // namespace

void Renderer::setUpRadioMapOnCpu(const Project& project, const RadioMapSettings& settings) {
  RadioMapState& m = radioMap;
  auto build = std::make_shared<RadioMapCpuBuild>();
  build->counter = m.cpuGeneration.counter;
  build->generation = m.cpuGeneration.advance();
  build->model = radioMapCpuModel(project, settings, m.fineGrid, m.coarseGrid);
  build->coarse.grid = m.coarseGrid;
  build->coarse.cells.assign(std::size_t(radioMapCellCount(m.coarseGrid)), RadioMapCell{});
  m.cpuBuild = std::move(build);
  m.cellsTotal = int32_t(radioMapCellCount(m.coarseGrid) + radioMapCellCount(m.fineGrid));
  m.setUp = true;
}

void Renderer::stepRadioMapOnCpu() {
  RadioMapState& m = radioMap;
  const std::shared_ptr<RadioMapCpuBuild> build = m.cpuBuild;
  if (!build) return;
  const Clock::time_point start = Clock::now();
  uint32_t uploads = 0;
  const uint64_t coarseCells = radioMapCellCount(m.coarseGrid);
  const uint64_t fineCells = radioMapCellCount(m.fineGrid);
  for (;;) {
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
    build->uploaded += batch.cells.size();
    if (!m.finePhase) {
      m.passCellsDone = uint32_t(build->uploaded);
      m.cellsDone = int32_t(build->uploaded);
      if (build->uploaded == coarseCells) {
        // The coarse pass is the preview; the fine pass follows.
        m.previewReady = true;
        m.finePhase = true;
        build->uploaded = 0;
        m.passCellsDone = 0;
      }
    } else {
      m.passCellsDone = uint32_t(build->uploaded);
      m.cellsDone = int32_t(coarseCells + build->uploaded);
      if (build->uploaded == fineCells) {
        m.passComplete = true;
        m.complete = true;
      }
    }
    if (millisecondsSince(start) >= kRadioMapCpuBudgetMs) break;
  }
  if (uploads > 0) {
    ++m.statistics.frames;
    m.statistics.mostItems = std::max(m.statistics.mostItems, uploads);
    m.statistics.longestCpuMs = std::max(m.statistics.longestCpuMs, millisecondsSince(start));
  }
  if (!m.complete) scheduleBatches(m);
}

}  // namespace pelk
