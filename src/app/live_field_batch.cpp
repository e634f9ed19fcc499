/*
 * Steps the CPU engine's field on a worker while the interface thread keeps the step count, the
 * pacer and the scene's sprites. In rounds mode the worker leaves its latest round in a single
 * slot under `roundMutex`, which a take empties, and a continue renews the allowance. Collect and
 * settle join the worker before reading its plain counters. `stepsCounted` marks how far the
 * stepper has been told, so a step counted by a take is not counted again at the join.
 */
#include "app/live_field_batch.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "app/local_volume_state.hpp"
#include "solver/volume_stepper.hpp"
#include "volume_engine/cpu_engine.hpp"

namespace pelk {
namespace {

// A stop request waits for at most this much of the batch's work.
constexpr double kChunkSeconds = 0.020;
// Rounds a frame allows: the batch steps on through a frame that takes longer than a round, and
// ends soon after the frames stop asking.
constexpr int32_t kRoundsAhead = 2;

}  // namespace

uint32_t liveBatchSteps(const StepPacer& pacer, double seconds) {
  // The negated test also sends a NaN cost to the single step.
  if (!(pacer.secondsPerStep > 0.0)) return 1;
  // Clamped before the cast, so a huge quotient stays in range: 0.025 s at 0.0003 s a step gives
  // 83, and a cost above `seconds` gives 1.
  return uint32_t(std::clamp(std::floor(seconds / pacer.secondsPerStep), 1.0,
                             double(kMaxVolumeStepsPerCall)));
}

bool steppedByBatches(const VolumeStepper& gpu) {
  return stepsOffFrame(gpu) && gpu.configured();
}

void launchLiveFieldBatch(LiveFieldBatch& batch, VolumeStepper& gpu, const StepPacer& pacer,
                          double seconds, const LiveSpriteRequest* request) {
  batch.stepsDone = 0;
  batch.lastSteps = 0;
  batch.seconds = 0.0;
  batch.stepsCounted = 0;
  batch.roundsLeft.store(request ? kRoundsAhead : 0);
  {
    std::lock_guard lock(batch.roundMutex);
    batch.roundWaiting = false;
    if (request) batch.request = *request;
  }
  const bool rounds = request != nullptr;
  const uint64_t first = gpu.stepCount;
  const uint32_t steps = liveBatchSteps(pacer, seconds);
  const uint32_t chunk = std::min(steps, liveBatchSteps(pacer, kChunkSeconds));
  // `steps`, `chunk` and `perStep` are the worker's own copies, resized between rounds without
  // touching the pacer; `batch` and `gpu` are references and must outlive the run.
  batch.runner.start([&batch, &gpu, first, steps = steps, chunk = chunk, seconds, rounds,
                      perStep = pacer.secondsPerStep](std::stop_token stop) mutable {
    uint32_t done = 0;
    std::vector<VolumeSpriteRecord> sprites;
    for (;;) {
      const auto start = std::chrono::steady_clock::now();
      uint32_t inRound = 0;
      while (inRound < steps && !stop.stop_requested()) {
        const uint32_t n = std::min(chunk, steps - inRound);
        stepVolumeCpuEngine(*volumeCpuEngine(gpu), gpu.grid, first + done, n);
        done += n;
        inRound += n;
        // Written after each chunk, so a throw or stop later in the round leaves the count of
        // steps really made.
        batch.stepsDone = done;
      }
      const double roundSeconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      batch.lastSteps = inRound;
      batch.seconds = roundSeconds;
      if (!rounds || stop.stop_requested()) break;
      int32_t left = batch.roundsLeft.load();
      // Takes one round without going below zero, and retries when the allowance was renewed
      // meanwhile. From 2 with no renewal, two rounds are handed over and a third ends the batch,
      // its steps left for the join.
      while (left > 0 && !batch.roundsLeft.compare_exchange_weak(left, left - 1)) {
      }
      if (left <= 0) break;
      LiveSpriteRequest request;
      {
        std::lock_guard lock(batch.roundMutex);
        request = batch.request;
      }
      const int32_t lattice =
          request.wanted
              ? gpu.colourCpuSprites(request.scale, request.component, request.spritesPerAxis,
                                     sprites)
              : 0;
      {
        std::lock_guard lock(batch.roundMutex);
        LiveFieldRound& r = batch.round;
        // A round not yet taken is overwritten, but no steps are lost because `stepsDone` is
        // cumulative: after rounds ending at 83 and 166, one take counts 166.
        r.stepsDone = done;
        r.steps = inRound;
        r.seconds = roundSeconds;
        r.lattice = lattice;
        r.scale = request.scale;
        r.component = request.component;
        std::swap(r.sprites, sprites);
        batch.roundWaiting = true;
      }
      // The next round at the cost of the last ones.
      if (inRound > 0 && roundSeconds > 0.0) {
        const double measured = roundSeconds / double(inRound);
        // Averaging softens one slow round: 0.0003 and a measured 0.0005 give 0.0004, so 62 steps
        // for 0.025 s.
        perStep = perStep > 0.0 ? 0.5 * (perStep + measured) : measured;
        steps = uint32_t(std::clamp(std::floor(seconds / perStep), 1.0,
                                    double(kMaxVolumeStepsPerCall)));
        chunk = std::min(steps, uint32_t(std::clamp(std::floor(kChunkSeconds / perStep), 1.0,
                                                    double(kMaxVolumeStepsPerCall))));
      }
    }
  });
}

void continueLiveFieldBatch(LiveFieldBatch& batch, const LiveSpriteRequest& request) {
  {
    std::lock_guard lock(batch.roundMutex);
    batch.request = request;
  }
  // Stored after the request, so a round admitted by this allowance reads the new sprites; stored
  // rather than added, so allowances don't pile up.
  batch.roundsLeft.store(kRoundsAhead);
}

bool takeLiveFieldRound(LiveFieldBatch& batch, VolumeStepper& gpu, StepPacer& pacer) {
  LiveFieldRound round;
  {
    std::lock_guard lock(batch.roundMutex);
    if (!batch.roundWaiting) return false;
    batch.roundWaiting = false;
    std::swap(round, batch.round);
  }
  if (round.stepsDone < batch.stepsCounted) return false;  // counted when the batch ended
  gpu.countSteps(round.stepsDone - batch.stepsCounted);
  batch.stepsCounted = round.stepsDone;
  recordStepBatch(pacer, round.steps, round.seconds);
  if (round.lattice > 0) gpu.showCpuSprites(round.sprites, round.scale, round.component, round.lattice);
  // The record's buffer goes back for the next round.
  std::lock_guard lock(batch.roundMutex);
  // A newer round may have arrived since the first lock; swapping then would put this older buffer
  // in place of its sprites.
  if (!batch.roundWaiting) std::swap(batch.round.sprites, round.sprites);
  return true;
}

namespace {

// The steps of a joined batch not counted yet; a round it left is counted with them.
void countRest(LiveFieldBatch& batch, VolumeStepper& gpu) {
  gpu.countSteps(batch.stepsDone - batch.stepsCounted);
  batch.stepsCounted = batch.stepsDone;
  std::lock_guard lock(batch.roundMutex);
  batch.roundWaiting = false;
}

}  // namespace

bool collectLiveFieldBatch(LiveFieldBatch& batch, VolumeStepper& gpu, StepPacer& pacer) {
  if (!batch.runner.finished()) return false;
  try {
    batch.runner.collect();
  } catch (...) {
    // Chunks finished before the failure have already changed the field, so they are counted
    // before the error goes on.
    countRest(batch, gpu);
    throw;
  }
  countRest(batch, gpu);
  // The round a batch ends on is never handed over, so no take has recorded its cost.
  recordStepBatch(pacer, batch.lastSteps, batch.seconds);
  return true;
}

void settleLiveFieldBatch(LiveFieldBatch& batch, VolumeStepper& gpu) {
  if (!batch.runner.busy()) return;
  batch.runner.cancel();
  countRest(batch, gpu);
}

}  // namespace pelk
