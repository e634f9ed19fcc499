#pragma once
// The live field's steps on the CPU engine, run between interface frames on the engine's worker
// pool: a batch is sized by the measured step cost to about a frame or two of work, and the
// interface thread collects it once it finished. While a batch runs, only the batch touches the
// stepper's field: the step count and the field revision move on at collection, the drawing
// reads the field textures uploaded then, and everything else settles the batch first.
//
// A batch may also go on in rounds while the interface keeps asking for it: after each round it
// colours the sprites the scene draws of the field, if asked, and hands them over with the
// round's steps, which the interface thread counts when it takes them. So the workers never wait
// for a frame to start the next steps, and the scene shows each round.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/step_batch_runner.hpp"
#include "solver/volume_image_cpu.hpp"

namespace pelk {

struct VolumeStepper;
struct StepPacer;

// The sprites a round colours, as the scene's display asks for them.
struct LiveSpriteRequest {
  bool wanted = false;
  float scale = 1.0f;
  int32_t component = 2;
  int32_t spritesPerAxis = 32;
};

// What a finished round hands over.
struct LiveFieldRound {
  uint32_t stepsDone = 0;  // since the batch started, at the round's end
  uint32_t steps = 0;      // of the round
  double seconds = 0.0;    // of the round's steps
  int32_t lattice = 0;     // of the sprites, 0 without them
  float scale = 0.0f;
  int32_t component = 0;
  std::vector<VolumeSpriteRecord> sprites;
};

struct LiveFieldBatch {
  // Written by the running batch, read once it is joined: all its steps, and its last round's
  // steps with their time.
  uint32_t stepsDone = 0;
  uint32_t lastSteps = 0;
  double seconds = 0.0;
  // Rounds: each frame the field plays, the interface thread allows a few more; the batch ends
  // after a round that none was left for.
  std::atomic<int32_t> roundsLeft{0};
  std::mutex roundMutex;          // guards the three below
  LiveSpriteRequest request;      // read by each round
  LiveFieldRound round;           // the last round handed over
  bool roundWaiting = false;      // not yet taken
  uint32_t stepsCounted = 0;      // of this batch, counted on the stepper (interface thread)
  // Last, so that a batch still running is stopped and joined before the members it uses go.
  StepBatchRunner runner;
};

// Steps of the next batch at the measured cost: about `seconds` of work, 1 to 4096; one step
// until a step was measured.
uint32_t liveBatchSteps(const StepPacer& pacer, double seconds);
// Whether the field's steps can run off the interface thread: the CPU engine, configured.
bool steppedByBatches(const VolumeStepper& gpu);
// Starts about `seconds` of steps of `gpu` at the pacer's cost on the batch thread, in chunks of
// a few milliseconds between which a stop request is seen. Given `rounds`, it goes on round after
// round of about that many steps while rounds are left at the end of each, a few allowed from
// the start, each colouring the sprites asked for. Throws std::logic_error while a batch runs.
void launchLiveFieldBatch(LiveFieldBatch& batch, VolumeStepper& gpu, const StepPacer& pacer,
                          double seconds, const LiveSpriteRequest* rounds = nullptr);
// Allows a batch that goes on in rounds a few more from now, with these sprites.
void continueLiveFieldBatch(LiveFieldBatch& batch, const LiveSpriteRequest& request);
// A round handed over by a batch that goes on: counts its steps on `gpu` and their cost in
// `pacer`, and makes its sprites the scene's. False when none waits.
bool takeLiveFieldRound(LiveFieldBatch& batch, VolumeStepper& gpu, StepPacer& pacer);
// A finished batch: joins it, counts its steps on `gpu` and their cost in `pacer`, rethrows what
// the steps threw. False while the batch runs or when none was started.
bool collectLiveFieldBatch(LiveFieldBatch& batch, VolumeStepper& gpu, StepPacer& pacer);
// Stops a running batch after its current chunk of steps, joins it and counts the steps it did,
// so that `gpu` may be read, changed or dropped.
void settleLiveFieldBatch(LiveFieldBatch& batch, VolumeStepper& gpu);

}  // namespace pelk
