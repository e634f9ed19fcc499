#include "app/study_batch.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "solver/radiation_measurement.hpp"

namespace pelk {
StudyFigures measurementFigures(const RadiationMeasurement& m) {
  return {m.progress(), double(m.step) * m.timeStep * m.frequency, double(m.settlingChecks)};
}

StudyBatchWork measurementWork(RadiationMeasurement& m) {
  return {&m, kMaxRadiationTickSteps, [&m](uint32_t budget) { m.tick(budget); },
          [&m] { return m.running; }, measurementFigures(m)};
}

uint32_t studyTickSteps(double secondsPerStep, uint32_t limit, double seconds) {
  limit = std::max<uint32_t>(1, limit);
  if (!(secondsPerStep > 0.0)) return 1;
  return uint32_t(std::clamp(std::floor(seconds / secondsPerStep), 1.0, double(limit)));
}

bool studyBatchHolds(const StudyBatch& batch, const void* owner) {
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
    batch.failure = nullptr;
    batch.owner = work.owner;
  }
  if (batch.pending) {
    launchQueuedStudyBatch(batch);
    return false;
  }
  if (batch.runner.busy()) {
    if (!batch.runner.finished()) return false;
    try {
      batch.runner.collect();
    } catch (...) {
      batch.owner = nullptr;
      throw;
    }
    if (batch.steps > 0 && batch.seconds > 0.0 && std::isfinite(batch.seconds)) {
      const double perStep = batch.seconds / double(batch.steps);
      batch.secondsPerStep =
          batch.secondsPerStep > 0.0 ? 0.5 * (batch.secondsPerStep + perStep) : perStep;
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
  batch.figures = work.figures;
  const double perStep = batch.secondsPerStep;
  batch.pending = [&batch, work = std::move(work), perStep, seconds](std::stop_token stop) {
    const auto start = std::chrono::steady_clock::now();
    uint64_t steps = 0;
    double spent = 0.0;
    // One tick holds the batch's steps: the engine steps fastest in long calls, and a stop
    // request waits for at most about one batch.
    const uint32_t budget = studyTickSteps(perStep, work.limit, seconds);
    while (!stop.stop_requested() && work.running()) {
      work.tick(budget);
      steps += budget;
      spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // The first batch measures one tick.
      if (spent >= seconds || !(perStep > 0.0)) break;
    }
    batch.steps = steps;
    batch.seconds = spent;
  };
  return true;
}

bool stepStudy(StudyBatch& batch, bool onCpu, StudyBatchWork work, uint32_t frameSteps,
               double seconds) {
  if (onCpu) return advanceStudyBatch(batch, std::move(work), seconds);
  work.tick(frameSteps);
  return true;
}

void launchQueuedStudyBatch(StudyBatch& batch) {
  if (!batch.pending || batch.runner.busy()) return;
  batch.steps = 0;
  batch.seconds = 0.0;
  batch.runner.start(std::exchange(batch.pending, nullptr));
}

void settleStudyBatch(StudyBatch& batch) {
  batch.pending = nullptr;
  if (!batch.runner.busy()) return;
  if (std::exception_ptr failure = batch.runner.stop()) batch.failure = failure;
}

}  // namespace pelk
