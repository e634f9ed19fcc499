/*
 * Sets up and tears down the local volume study's state, and holds the arithmetic that decides how
 * many solver steps a frame may run. recordStepBatch feeds a smoothed cost per step into a
 * StepPacer; pacedSteps and studySteps read it back, so both keep answering one step until a batch
 * has been recorded. The remaining helpers convert a step count to time, pack a built scene's
 * cells and refuse a grid that memory cannot take.
 */
#include "app/local_volume_state.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>

#include "app/live_field_batch.hpp"
#include "app/study_batch.hpp"
#include "app/volume_construction.hpp"
#include "app/volume_movie_job.hpp"
#include "platform/worker_pool.hpp"
#include "studies/curved_illumination.hpp"
#include "studies/exchange_jobs.hpp"
#include "studies/exterior_audit.hpp"
#include "studies/feedback_study.hpp"
#include "studies/full_field_exchange.hpp"
#include "studies/scattering_study.hpp"

namespace pelk {

LocalVolumeState::LocalVolumeState()
    : construction(std::make_unique<VolumeConstruction>()),
      liveBatch(std::make_unique<LiveFieldBatch>()),
      scattering(std::make_unique<ScatteringStudy>()),
      sliceJob(std::make_unique<ExchangeSliceJob>()),
      movie(std::make_unique<VolumeMovieJob>()),
      studyBatch(std::make_unique<StudyBatch>()) {
  curvedStudy.study = std::make_unique<CurvedIllumination>();
  exchangeStudy.exchange = std::make_unique<FullFieldExchange>();
  exchangeStudy.audit = std::make_unique<VolumeExchangeAuditJob>();
  feedbackStudy.study = std::make_unique<FeedbackStudy>();
  feedbackStudy.exteriorAudit = std::make_unique<ExteriorAuditJob>();
}

LocalVolumeState::~LocalVolumeState() { constructionStop.request_stop(); }

void packSceneCells(VolumeScene& scene, std::optional<VolumeCellRuns> packed) {
  std::vector<VolumeCellMaterial> list = packed ? keepVolumeSceneCellRuns(scene, std::move(*packed))
                                                : packVolumeSceneCells(scene);
  if (list.empty()) return;
  // The shared pointer keeps the closure copyable without copying the list itself.
  sharedWorkerPool().submit(
      [held = std::make_shared<std::vector<VolumeCellMaterial>>(std::move(list))]() mutable {
        // Dropping the list inside the task ties the freeing to the worker, not to wherever the
        // closure is destroyed.
        held.reset();
      });
}

uint32_t stepsPerFrame(uint64_t cells, uint32_t limit) {
  // With a limit of 10, 1,000,000 cells give 2 steps; 3,000,000 cells divide to 0, which is raised
  // to 1 below.
  const uint64_t budget = 2097152ull / std::max<uint64_t>(1, cells);
  if (limit < budget) return limit;
  return static_cast<uint32_t>(std::max<uint64_t>(1, budget));
}

double volumeTime(uint64_t stepCount, float dt) {
  return static_cast<double>(stepCount) * static_cast<double>(dt);
}

uint32_t pacedSteps(StepPacer& pacer, uint64_t cells, uint32_t limit, double budgetSeconds) {
  const uint32_t cap = stepsPerFrame(cells, limit);
  if (!(pacer.secondsPerStep > 0.0)) return 1;
  // Unspent budget carries over as fractional steps: at 20 ms a step and 8 ms a frame the credit
  // runs 0.4, 0.8, 1.2, so the third frame runs one step and keeps 0.2. The cap stops saved credit
  // from growing into a burst.
  pacer.credit = std::min(pacer.credit + budgetSeconds / pacer.secondsPerStep, double(cap));
  const double steps = std::floor(pacer.credit);
  pacer.credit -= steps;
  return uint32_t(steps);
}

uint32_t studySteps(const StepPacer& pacer, uint32_t limit, double budgetSeconds) {
  if (!(pacer.secondsPerStep > 0.0)) return 1;
  // A 10 ms budget at 3 ms a step gives 3. Raising a zero limit to 1 keeps the clamp's bounds in
  // order, which std::clamp requires.
  return uint32_t(std::clamp(std::floor(budgetSeconds / pacer.secondsPerStep), 1.0,
                             double(std::max<uint32_t>(1, limit))));
}

void recordStepBatch(StepPacer& pacer, uint32_t steps, double seconds) {
  // An unusable timing leaves the earlier estimate standing.
  if (steps == 0 || !(seconds > 0.0) || !std::isfinite(seconds)) return;
  const double perStep = seconds / double(steps);
  // Each new batch weighs half: 4 ms followed by 2 ms gives 3 ms, so one slow batch fades over the
  // next few.
  pacer.secondsPerStep =
      pacer.secondsPerStep > 0.0 ? 0.5 * (pacer.secondsPerStep + perStep) : perStep;
}

void checkVolumeBuildMemory(const VolumeGridPlan& plan, uint64_t availableHost,
                            const VideoMemoryInfo& video) {
  if (availableHost > 0 && double(plan.hostBytes) > 0.65 * double(availableHost))
    throw std::runtime_error(
        "This region needs more working memory than is currently available. Reduce Grid "
        "resolution or shorten one region dimension.");
  if (!video.valid) return;
  const uint64_t budget = video.local.budget, usage = video.local.currentUsage;
  // Usage can exceed the budget, and the unsigned difference would then wrap to a huge free
  // figure.
  const uint64_t free = budget > usage ? budget - usage : 0;
  if (double(plan.gpuBytes) > 0.8 * double(free))
    throw std::runtime_error(
        "This field needs more GPU memory than is currently available. Reduce Grid resolution "
        "or shorten one region dimension, then rebuild.");
}

}  // namespace pelk
