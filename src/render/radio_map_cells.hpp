#pragma once
// The cells of the progressive radio map as the CPU engine computes them: the build kernel's
// rules for solid cells and adaptive refinement, with the CPU ray model giving the power of every
// computed cell. No GL: the workers run it, and the frame step uploads what they return.
#include <glm/vec3.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/project.hpp"
#include "radio/radio_map_settings.hpp"
#include "platform/worker_pool_handle.hpp"
#include "radio/ray_index.hpp"

namespace pelk {

// (value in mW, written, valid, computed) of one cell, as the volume textures hold it.
using RadioMapCell = std::array<float, 4>;

// A pass's cells in the volumes' order (x fastest, then y, then z).
struct RadioMapCells {
  RadioMapGrid grid;
  std::vector<RadioMapCell> cells;
};

// What the workers compute a build from, fixed when it is set up.
struct RadioMapCpuModel {
  Project project;
  RadioMapSettings settings;
  RadioMapGrid fineGrid;
  RadioMapGrid coarseGrid;
  RayModelIndex planIndex;  // openings of the walls, for the solid test
  // Each transmitting emitter alone in a copy of the project, with the copy's plan index.
  std::vector<Project> emitters;
  std::vector<RayModelIndex> indexes;
};
RadioMapCpuModel radioMapCpuModel(const Project& project, const RadioMapSettings& settings,
                                  const RadioMapGrid& fine, const RadioMapGrid& coarse);

// The centre of cell `c` of the grid.
glm::vec3 radioMapCellCentre(const RadioMapGrid& grid, uint64_t c);

// Inside a wall (up to its height, within half its thickness of its centre line, not in an open
// opening) or inside a field object counted by RF clutter.
bool radioMapCellSolid(const Project& project, const RayModelIndex& index, const glm::vec3& p);

// The coarse pass at p, trilinear between cell centres and clamped at the box's faces, as the
// kernel samples the coarse volumes; p is taken within the box of `box`.
RadioMapCell sampleRadioMapCells(const RadioMapCells& coarse, const RadioMapGrid& box,
                                 const glm::vec3& p);

// The kernel's rule: near a wall or object, where the coarse map is incomplete or spreads by more
// than 3 dB over its neighbours, or inside the focus rectangle when that is on.
bool radioMapNeedsRefinement(const RadioMapCpuModel& model, const RadioMapCells& coarse,
                             const glm::vec3& p);

// Cells [first, first + count) of the coarse or the fine pass; the fine pass of an adaptive build
// copies cells from `coarse` where they need no refinement. False when `stopped` turned true.
bool computeRadioMapCells(const RadioMapCpuModel& model, bool finePass,
                          const RadioMapCells& coarse, uint64_t first, uint64_t count,
                          RadioMapCell* out, const std::function<bool()>& stopped);

// One batch of whole x rows that a worker finished.
struct RadioMapCpuBatch {
  bool finePass = false;
  uint64_t firstCell = 0;
  std::vector<RadioMapCell> cells;
  std::string error;  // the ray model's failure; the build stops with it
};

// A build in the workers' hands. Workers claim batches through the atomic counters, fill the
// coarse cells (each batch its own rows) and hand their batches over under the mutex; the frame
// step alone uploads and counts the uploaded cells.
struct RadioMapCpuBuild {
  WorkerPool* pool = nullptr;
  uint64_t generation = 0;
  std::shared_ptr<std::atomic<uint64_t>> counter;
  RadioMapCpuModel model;
  RadioMapCells coarse;  // its cells allocated by the first coarse batch done
  std::once_flag coarseAllocated;
  std::atomic<uint64_t> coarseComputed{0};  // cells
  std::atomic<int> running{0};              // workers on the build
  std::atomic<bool> paused{false};          // the settings pause the build
  std::mutex mutex;
  std::deque<RadioMapCpuBatch> finished;

  std::atomic<uint64_t> nextCoarse{0};  // first cell of the next batch to claim
  std::atomic<uint64_t> nextFine{0};
  uint64_t uploadedCoarse = 0;  // cells in the volumes
  uint64_t uploadedFine = 0;

  bool current() const { return counter->load() == generation; }
};

}  // namespace pelk
