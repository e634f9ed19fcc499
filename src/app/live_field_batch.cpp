#include "app/live_field_batch.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/local_volume_state.hpp"
#include "solver/volume_stepper.hpp"
#include "volume_engine/cpu_engine.hpp"

namespace pelk {
namespace {

// A stop request waits for at most this much of the batch's work.
constexpr double kChunkSeconds = 0.020;

}  // namespace

uint32_t liveBatchSteps(const StepPacer& pacer, double seconds) {
  if (!(pacer.secondsPerStep > 0.0)) return 1;
  return uint32_t(std::clamp(std::floor(seconds / pacer.secondsPerStep), 1.0,
                             double(kMaxVolumeStepsPerCall)));
}

bool steppedByBatches(const VolumeStepper& gpu) {
  return volumeStepperEngine(gpu) == ComputeEngine::cpu && gpu.configured();
}

void launchLiveFieldBatch(LiveFieldBatch& batch, VolumeStepper& gpu, const StepPacer& pacer,
                          double seconds) {
  batch.stepsDone = 0;
  batch.seconds = 0.0;
  const uint64_t first = gpu.stepCount;
  const uint32_t steps = liveBatchSteps(pacer, seconds);
  const uint32_t chunk = std::min(steps, liveBatchSteps(pacer, kChunkSeconds));
  batch.runner.start([&batch, &gpu, first, steps, chunk](std::stop_token stop) {
    const auto start = std::chrono::steady_clock::now();
    uint32_t done = 0;
    while (done < steps && !stop.stop_requested()) {
      const uint32_t n = std::min(chunk, steps - done);
      stepVolumeCpuEngine(*volumeCpuEngine(gpu), gpu.grid, first + done, n);
      done += n;
      batch.stepsDone = done;
    }
    batch.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  });
}

bool collectLiveFieldBatch(LiveFieldBatch& batch, VolumeStepper& gpu, StepPacer& pacer) {
  if (!batch.runner.finished()) return false;
  try {
    batch.runner.collect();
  } catch (...) {
    gpu.countSteps(batch.stepsDone);
    throw;
  }
  gpu.countSteps(batch.stepsDone);
  recordStepBatch(pacer, batch.stepsDone, batch.seconds);
  return true;
}

void settleLiveFieldBatch(LiveFieldBatch& batch, VolumeStepper& gpu) {
  if (!batch.runner.busy()) return;
  batch.runner.cancel();
  gpu.countSteps(batch.stepsDone);
}

}  // namespace pelk
