#pragma once
// A local study's steps with their sampling, run off the interface thread on the CPU engine: the
// study's own bounded tick, of about two frames of work, is called back to back on the batch
// thread for as long as the study runs, whatever the frame rate; the batch publishes the study's
// figures after each tick. It stops between two ticks only when the study no longer runs, when
// the interface thread settles it, or when the window must draw a view that only the device
// draws. While a batch runs or waits to start, only the batch touches the study's record and
// steppers: the panels read the figures it published, and whatever else would read or change
// the study settles the batch first. A study that shows its field has the batch draw the field's
// image between two ticks when the window asks for it, and the window shows the last image
// drawn. A tick's size follows its measured cost, so a study's results must not depend on how
// many steps a tick takes. One study steps at a time, so one batch serves them all.
#include <cstdint>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>

#include "app/study_figures.hpp"
#include "platform/step_batch_runner.hpp"
#include "solver/volume_image_pixels.hpp"

namespace pelk {

struct RadiationMeasurement;
struct VolumeStepper;

// About two frames of a study's work in one tick of its batch.
constexpr double kStudyBatchSeconds = 0.040;
// The least run of a batch before the window stops it to draw the field it steps.
constexpr double kStudyImageSeconds = 0.25;

// What a study hands to its batch.
struct StudyBatchWork {
  const void* owner = nullptr;  // the study's record
  uint32_t limit = 1;           // most steps of one tick
  std::function<void(uint32_t budget)> tick;  // at most `budget` steps with their sampling
  std::function<bool()> running;              // the study still wants steps
  // What the panel shows; read when the batch is queued and on the batch thread after each tick.
  std::function<StudyFigures()> figures;
  // The field the window shows while the study runs, and its time (ns): the batch draws its
  // image when asked. Without it the window keeps the image it drew before the batch started.
  const VolumeStepper* field = nullptr;
  std::function<double()> fieldTimeNs = nullptr;
  // The fewest steps of one tick: a tick shorter than the study's own longest call of its
  // engine would cut those calls short.
  uint32_t least = 1;
};

// The window's ask for the image of the field a batch steps, and the image the batch drew.
struct StudyImage {
  const VolumeStepper* field = nullptr;  // the batch draws this field, null: none
  bool asked = false;
  VolumeImageSettings settings;
  bool drawn = false;
  // The field's view can only be drawn by the device: the window stops the batch now and then.
  bool refused = false;
  VolumeImagePixels pixels;
  double timeNs = 0.0;
  std::chrono::steady_clock::time_point taken;  // when the window last took or asked for one
};

// What the batches of one study did, from the frame it first stepped to the next study's.
struct StudyBatchTally {
  uint32_t batches = 0;  // started
  uint64_t ticks = 0;
  uint64_t steps = 0;     // the ticks' budgets
  double seconds = 0.0;  // busy
};

struct StudyBatch {
  const void* owner = nullptr;  // the record whose batch runs, waits or failed
  std::function<void(std::stop_token)> pending;  // queued: started after the window's image
  StudyFigures figures;  // shown while the batch holds the record
  std::chrono::steady_clock::time_point started;
  // Written by the running batch, read once it is joined: its own measure of a step's cost,
  // and its steps and busy seconds since it was queued.
  double secondsPerStep = 0.0;
  uint64_t steps = 0;
  double seconds = 0.0;
  // Published by the running batch after each tick.
  std::mutex lock;
  StudyFigures published;
  StudyImage image;
  // Thrown by a batch that was settled, rethrown at its study's next frame.
  std::exception_ptr failure;
  // The study field the Local 3D window showed before the batch started and its simulated
  // time (ns), kept while the batch steps it.
  const void* shownStepper = nullptr;
  double shownTimeNs = 0.0;
  // Of the last study that stepped here; written by the batch, read once it is joined.
  StudyBatchTally tally;
  // Declared last: a batch still running is stopped and joined before what it writes goes.
  StepBatchRunner runner;
};

StudyBatchWork measurementWork(RadiationMeasurement& m);
// `work` showing the field `m` steps while its batch runs; nothing without `m`.
StudyBatchWork showingField(StudyBatchWork work, const RadiationMeasurement* m);

// Steps of one tick on the batch thread at the measured cost: about `seconds` of work, `least`
// to `limit`; `least` until a step was measured.
uint32_t studyTickSteps(double secondsPerStep, uint32_t least, uint32_t limit, double seconds);
// One frame of a study on the CPU engine: while its batch runs, takes the figures it published.
// Else rethrows what its settled batch threw, collects its finished batch (rethrowing what the
// ticks threw) and, while the study still runs, queues a batch of ticks of about `seconds` each,
// which launchQueuedStudyBatch starts after the window's image. A batch still queued at the
// study's next frame starts then. True when the record may be read on this frame; false while
// its batch runs or was just started.
bool advanceStudyBatch(StudyBatch& batch, StudyBatchWork work, double seconds);
// A study's steps of this frame, where its stepper steps (null: none yet, on the frame): off the
// frame as advanceStudyBatch, else `frameSteps` steps of its tick on this frame. A study its batch
// holds goes on off the frame without its stepper being read. True when the record may be read.
bool stepStudy(StudyBatch& batch, const VolumeStepper* stepper, StudyBatchWork work,
               uint32_t frameSteps, double seconds);
// Starts the queued batch; nothing when none waits.
void launchQueuedStudyBatch(StudyBatch& batch);
// The window wants the field a running batch steps: a batch that ran at least `seconds` stops
// after its current tick, without waiting for it; a later frame collects it, and the window
// draws the field before the next batch starts.
void askStudyRecord(StudyBatch& batch, double seconds);
// For a batch that draws `shown`, asks it for an image of `settings` once `seconds` passed since
// the last, without stopping it; true with the image it drew since in `pixels`, whose time
// becomes the field's time shown. A field it does not draw (its study gave none, or only the
// device draws its view) is left to askStudyRecord.
bool askStudyImage(StudyBatch& batch, const VolumeStepper* shown,
                   const VolumeImageSettings& settings, double seconds, VolumeImagePixels& pixels);
// Drops a queued batch, stops a running one after its current tick and joins it, so that the
// study's record and steppers may be read, changed or dropped. What the batch threw is kept for
// its study's next frame.
void settleStudyBatch(StudyBatch& batch);

}  // namespace pelk
