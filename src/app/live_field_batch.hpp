#pragma once
// The live field's steps on the CPU engine, run between interface frames on the engine's worker
// pool: a batch is sized by the measured step cost to about a frame or two of work, and the
// interface thread collects it once it finished. While a batch runs, only the batch touches the
// stepper's field: the step count and the field revision move on at collection, the drawing
// reads the field textures uploaded then, and everything else settles the batch first.
#include <cstdint>

#include "platform/step_batch_runner.hpp"

namespace pelk {

struct VolumeStepper;
struct StepPacer;

struct LiveFieldBatch {
  StepBatchRunner runner;
  // Written by the running batch, read once it is joined.
  uint32_t stepsDone = 0;
  double seconds = 0.0;
};

// Steps of the next batch at the measured cost: about `seconds` of work, 1 to 4096; one step
// until a step was measured.
uint32_t liveBatchSteps(const StepPacer& pacer, double seconds);
// Whether the field's steps can run off the interface thread: the CPU engine, configured.
bool steppedByBatches(const VolumeStepper& gpu);
// Starts about `seconds` of steps of `gpu` at the pacer's cost on the batch thread, in chunks of
// a few milliseconds between which a stop request is seen. Throws std::logic_error while a batch
// runs.
void launchLiveFieldBatch(LiveFieldBatch& batch, VolumeStepper& gpu, const StepPacer& pacer,
                          double seconds);
// A finished batch: joins it, counts its steps on `gpu` and their cost in `pacer`, rethrows what
// the steps threw. False while the batch runs or when none was started.
bool collectLiveFieldBatch(LiveFieldBatch& batch, VolumeStepper& gpu, StepPacer& pacer);
// Stops a running batch after its current chunk of steps, joins it and counts the steps it did,
// so that `gpu` may be read, changed or dropped.
void settleLiveFieldBatch(LiveFieldBatch& batch, VolumeStepper& gpu);

}  // namespace pelk
