/*
 * Steps a study on a worker thread in timed ticks while the interface thread goes on drawing
 * frames. A frame enters through stepStudy or advanceStudyBatch, which queues a closure holding
 * the tick loop; launchQueuedStudyBatch hands it to the runner, and a later frame collects it and
 * queues the next. While the loop runs, figures and images cross between the threads under
 * batch.lock. The loop's step counts and measured cost have no lock and are for reading after the
 * join.
 */
#include "app/study_batch.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "solver/radiation_measurement.hpp"
#include "solver/settling_schedule.hpp"
#include "solver/volume_stepper.hpp"

namespace pelk {
namespace {

// Between two ticks: the image the window asked for, of the field as this tick left it.
void drawAskedImage(StudyBatch& batch, const StudyBatchWork& work) {
  VolumeImageSettings settings;
  {
    const std::lock_guard<std::mutex> guard(batch.lock);
    // The ask is taken and its settings copied under the lock, but the drawing below runs without
    // it, so the interface thread does not wait for a drawing. A new ask made meanwhile sets the
    // flag again for a later tick.
    if (!batch.image.asked) return;
    batch.image.asked = false;
    settings = batch.image.settings;
  }
  if (!volumeImageOnProcessor(*work.field, settings.view)) {
    const std::lock_guard<std::mutex> guard(batch.lock);
    // The refusal lasts until advanceStudyBatch queues the next batch and clears the image; until
    // then askStudyImage falls back to askStudyRecord.
    batch.image.refused = true;
    return;
  }
  VolumeImagePixels pixels;
  drawVolumeImagePixels(*work.field, settings, pixels);
  const double timeNs = work.fieldTimeNs ? work.fieldTimeNs() : 0.0;
  const std::lock_guard<std::mutex> guard(batch.lock);
  batch.image.pixels = std::move(pixels);
  batch.image.timeNs = timeNs;
  batch.image.drawn = true;
}

}  // namespace

StudyFigures measurementFigures(const RadiationMeasurement& m) {
  // Step count times step length times frequency gives periods: 1000 steps of 0.002 at 2.5 are 5.
  return {m.progress(), double(m.step) * m.timeStep * m.frequency, double(m.settlingChecks)};
}

StudyBatchWork measurementWork(RadiationMeasurement& m) {
  // The callbacks hold the measurement by reference, so it must outlive the work and any batch
  // made from it.
  StudyBatchWork work{&m, kMaxRadiationTickSteps, [&m](uint32_t budget) { m.tick(budget); },
                      [&m] { return m.running; }, [&m] { return measurementFigures(m); }};
  work.least = kSettlingBatchSteps;
  return work;
}

StudyBatchWork showingField(StudyBatchWork work, const RadiationMeasurement* m) {
  if (m) {
    work.field = &m->stepper;
    work.fieldTimeNs = [m] { return double(m->step) * m->timeStep; };
  }
  return work;
}

uint32_t studyTickSteps(double secondsPerStep, uint32_t least, uint32_t limit, double seconds) {
  limit = std::max<uint32_t>(1, limit);
  least = std::clamp<uint32_t>(least, 1, limit);
  if (!(secondsPerStep > 0.0)) return least;
  // With 0.0003 s per step and 0.04 s asked, 133.3 becomes 133 steps; at 0.009 s per step the 4
  // that fit are raised to a least of 64. The clamp comes before the cast, since a quotient too
  // large for uint32_t could not be converted.
  return uint32_t(
      std::clamp(std::floor(seconds / secondsPerStep), double(least), double(limit)));
}

bool studyBatchHolds(const StudyBatch& batch, const void* owner) {
  // A finished batch still counts as busy until it is collected, so its record stays held up to
  // the study's next frame.
  return owner && batch.owner == owner && (batch.runner.busy() || bool(batch.pending));
}

StudyFigures studyFigures(const StudyBatch& batch, const void* owner,
                          const std::function<StudyFigures()>& read) {
  return studyBatchHolds(batch, owner) ? batch.figures : read();
}

bool advanceStudyBatch(StudyBatch& batch, StudyBatchWork work, double seconds) {
  if (batch.owner != work.owner) {
    // Another study's batch: it ended or was settled when this study began.
    settleStudyBatch(batch);
    // Settling may have kept an exception of the former study; it is dropped here so that it does
    // not surface in the new one.
    batch.failure = nullptr;
    batch.owner = work.owner;
    batch.secondsPerStep = 0.0;
    batch.tally = {};
  }
  if (batch.pending) {
    launchQueuedStudyBatch(batch);
    return false;
  }
  if (batch.runner.busy()) {
    if (!batch.runner.finished()) {
      const std::lock_guard<std::mutex> guard(batch.lock);
      batch.figures = batch.published;
      return false;
    }
    try {
      batch.runner.collect();
    } catch (...) {
      batch.owner = nullptr;
      throw;
    }
  }
  if (batch.failure) {
    batch.owner = nullptr;
    std::rethrow_exception(std::exchange(batch.failure, nullptr));
  }
  if (!work.running()) {
    batch.owner = nullptr;
    return true;
  }
  // No batch thread runs here, so the shared fields are written without the lock. Figures and
  // field are read before work is moved into the closure below.
  batch.figures = batch.published = work.figures();
  batch.image = {};
  batch.image.field = work.field;
  batch.image.taken = std::chrono::steady_clock::now();
  batch.pending = [&batch, work = std::move(work), seconds](std::stop_token stop) {
    // Ticks back to back until the study ends or the interface thread wants its record, at
    // least one, so that a study whose field is drawn every frame still steps. One tick holds
    // about `seconds` of steps: the engine steps fastest in long calls, and a stop request
    // waits for at most one tick.
    double& perStep = batch.secondsPerStep;
    for (bool first = true; work.running() && (first || !stop.stop_requested()); first = false) {
      const uint32_t budget = studyTickSteps(perStep, work.least, work.limit, seconds);
      const auto start = std::chrono::steady_clock::now();
      work.tick(budget);
      const double spent =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      batch.steps += budget;
      batch.seconds += spent;
      ++batch.tally.ticks;
      batch.tally.steps += budget;
      batch.tally.seconds += spent;
      if (spent > 0.0 && std::isfinite(spent)) {
        const double measured = spent / double(budget);
        // Averaging damps a single slow tick: 0.0002 s kept and 0.0004 s measured give 0.0003 s.
        perStep = perStep > 0.0 ? 0.5 * (perStep + measured) : measured;
      }
      const StudyFigures figures = work.figures();
      {
        const std::lock_guard<std::mutex> guard(batch.lock);
        batch.published = figures;
      }
      if (work.field) drawAskedImage(batch, work);
    }
  };
  return true;
}

bool stepStudy(StudyBatch& batch, const VolumeStepper* stepper, StudyBatchWork work,
               uint32_t frameSteps, double seconds) {
  if (studyBatchHolds(batch, work.owner) || (stepper && stepsOffFrame(*stepper)))
    return advanceStudyBatch(batch, std::move(work), seconds);
  work.tick(frameSteps);
  return true;
}

void launchQueuedStudyBatch(StudyBatch& batch) {
  if (!batch.pending || batch.runner.busy()) return;
  batch.steps = 0;
  batch.seconds = 0.0;
  batch.started = std::chrono::steady_clock::now();
  ++batch.tally.batches;
  batch.runner.start(std::exchange(batch.pending, nullptr));
}

void askStudyRecord(StudyBatch& batch, double seconds) {
  if (!batch.runner.busy() || batch.runner.finished()) return;
  const double ran =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - batch.started).count();
  if (ran >= seconds) batch.runner.thread.request_stop();
}

bool askStudyImage(StudyBatch& batch, const VolumeStepper* shown,
                   const VolumeImageSettings& settings, double seconds, VolumeImagePixels& pixels) {
  if (!batch.runner.busy() || batch.runner.finished()) return false;
  const auto now = std::chrono::steady_clock::now();
  bool took = false;
  {
    const std::lock_guard<std::mutex> guard(batch.lock);
    StudyImage& image = batch.image;
    if (shown && image.field == shown && !image.refused) {
      if (image.drawn) {
        std::swap(pixels, image.pixels);
        image.drawn = false;
        batch.shownTimeNs = image.timeNs;
        took = true;
      }
      image.settings = settings;
      if (!image.asked && std::chrono::duration<double>(now - image.taken).count() >= seconds) {
        image.asked = true;
        image.taken = now;
      }
      return took;
    }
  }
  askStudyRecord(batch, seconds);
  return false;
}

void settleStudyBatch(StudyBatch& batch) {
  batch.pending = nullptr;
  if (!batch.runner.busy()) return;
  // A null result leaves an earlier failure in place. The owner is kept too, so the study's next
  // advanceStudyBatch finds the exception and rethrows it.
  if (std::exception_ptr failure = batch.runner.stop()) batch.failure = failure;
}

}  // namespace pelk
