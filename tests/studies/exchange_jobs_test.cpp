/*
 * Runs the slice and audit jobs on the field captured around one small absorber and compares what
 * they hand back with direct evaluation on the test's own thread. Some tests call the job body
 * `run` with their own promise and progress counter; the others go through start, ready and take,
 * where a failure of the run surfaces in take. The counters sit behind shared pointers, so a test
 * can copy one and still read it after the job has let go of it. The cancellation tests first wait
 * until some work is counted, so that the stop meets a run under way.
 */
#include "studies/exchange_jobs.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "exchange_fixtures.hpp"
#include "message_of.hpp"

namespace pelk {
namespace {

// A stop waits only for the samples in flight on every pool thread: the progress checks show
// that the work stopped before its end.

using test::vectorDistance;

// Coarse surfaces serve the audit and the failing slice; the projection to a receiver resolves
// from 16 subdivisions.
VolumeFieldExchange oneAbsorber(int32_t subdivisions = 4) {
  return makeExchangeCaptureSet(test::curvedEmitter(),
                                {test::absorberCapture(test::kCurvedOrigin, subdivisions)});
}

// The same capture without its currents, as the interface thread hands a converged exchange over.
VolumeFieldExchange bareAbsorber(int32_t subdivisions = 4) {
  // The empty last member stands for currents not built yet; a job given this set has to build
  // them before it can sample.
  return {test::curvedEmitter(), {test::absorberCapture(test::kCurvedOrigin, subdivisions)}, {}};
}

// The counter exists before the run does, so a test can poll it from one thread while a worker
// advances it on another.
struct SliceRun {
  std::shared_ptr<std::atomic<uint64_t>> progress = std::make_shared<std::atomic<uint64_t>>(0);
  std::future<ExchangeSlice> result;
};

// Runs the job body on the calling thread, so the future already holds a slice or an exception
// when this returns. It bypasses the request checks of `start`, which lets a single layer be asked
// for with low.z below high.z.
SliceRun runSlice(const glm::dvec3& low, const glm::dvec3& high, int32_t side, int32_t layers,
                  std::stop_token stop = {}) {
  SliceRun run;
  ExchangeSliceJob::Arguments a{oneAbsorber(16), low, high, side, layers, 0.125, run.progress, {}};
  // The future has to be taken before the arguments, and the promise inside them, are moved into
  // the run.
  run.result = a.promise.get_future();
  ExchangeSliceJob::run(std::move(a), stop);
  return run;
}

// Four cells over 0.4 m are 0.1 m wide and are sampled at their centres. A stack is split the same
// way in height: two layers over 0.8 to 1.6 are 0.4 m thick and sit at 1.0 and 1.4. A single layer
// is the exception and sits at low.z itself. The layer first shown is layers / 2, so 5 layers show
// layer 2.
TEST(ExchangeJobs, SliceSamplesCellCentresLayerByLayer) {
  const VolumeFieldExchange x = oneAbsorber(16);
  const glm::dvec3 low(3.4, 1.4, 0.8), high(3.8, 1.8, 1.6);
  struct Case {
    int32_t layers, visible;
    std::vector<double> heights;
  };
  const Case cases[] = {{1, 0, {0.8}}, {2, 1, {1.0, 1.4}}, {5, 2, {0.88, 1.04, 1.2, 1.36, 1.52}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layers);
    SliceRun run = runSlice(low, high, 4, c.layers);
    const ExchangeSlice s = run.result.get();
    const std::size_t count = 16 * std::size_t(c.layers);
    EXPECT_EQ(run.progress->load(), count);
    EXPECT_EQ(s.side, 4);
    EXPECT_EQ(s.layers, c.layers);
    EXPECT_EQ(s.selectedLayer, c.visible);
    EXPECT_EQ(s.low, low);
    EXPECT_EQ(s.high, high);
    EXPECT_TRUE(s.showVolume);
    EXPECT_TRUE(s.smooth);
    EXPECT_FLOAT_EQ(s.volumeOpacity, 0.065f);
    EXPECT_EQ(s.plane, SlicePlane::xy);
    EXPECT_EQ(s.wavelength, 0.125);
    EXPECT_EQ(s.resolved, count);
    ASSERT_EQ(s.fields.size(), count);
    ASSERT_EQ(s.unavailableReasons.size(), count);
    double peak = 0.0;
    for (int32_t i = 0; i < c.layers; ++i)
      for (const auto& [column, row] : {std::pair{3, 1}, std::pair{0, 2}}) {
        // Column 3, row 1 is x = 3.75, y = 1.55. Both pairs have unequal column and row, so an
        // exchange of the two axes would show up as a wrong field.
        const glm::dvec3 p(3.4 + (column + 0.5) * 0.1, 1.4 + (row + 0.5) * 0.1, c.heights[i]);
        const VolumePhasor want = exchangeFieldAt(x, p);
        // Columns run fastest, then rows, then layers: layer 1, row 1, column 3 is sample 16 + 4 +
        // 3 = 23.
        const VolumePhasor& got = s.fields[16 * i + 4 * row + column];
        EXPECT_LT(vectorDistance(got.electric, want.electric),
                  1e-9 * test::vectorNorm(want.electric))
            << "layer " << i << ", column " << column << ", row " << row;
      }
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_EQ(s.valid[i], 1);
      EXPECT_EQ(s.unavailableReasons[i], "");
      peak = std::max(peak, exchangeFieldMagnitude(s.fields[i]));
    }
    EXPECT_DOUBLE_EQ(s.peak, peak);
  }
}

TEST(ExchangeJobs, ASliceWhereNoSampleCanBeEvaluatedStillCompletes) {
  // A slice inside the capture's surfaces: the projection refuses every sample.
  const glm::dvec3 inner = test::kCurvedOrigin + test::absorberCentre();
  // The captured surfaces reach from 45 mm to 190 mm in grid coordinates and the centre is at
  // 117.5 mm, so a box of 20 mm either way stays well inside them.
  SliceRun run = runSlice(inner - 0.02, inner + 0.02, 4, 2);
  const ExchangeSlice s = run.result.get();
  EXPECT_EQ(s.resolved, 0u);
  EXPECT_EQ(s.peak, 0.0);
  // Refused samples count as progress too: 4 x 4 x 2 = 32. Otherwise the fraction of such a slice
  // would never reach its end.
  EXPECT_EQ(run.progress->load(), 32u);
  for (std::size_t i = 0; i < 32; ++i) {
    EXPECT_EQ(s.valid[i], 0);
    EXPECT_NE(s.unavailableReasons[i], "");
  }
}

// The request has 96 x 96 x 64 = 589824 samples, far above what `start` accepts, so that the run
// is still busy when the stop arrives. It goes straight to `run` for that reason.
TEST(ExchangeJobs, AStoppedSliceHoldsItsCancellation) {
  SliceRun run;
  ExchangeSliceJob::Arguments a{oneAbsorber(), {3.4, 1.4, 0.8}, {3.8, 1.8, 1.6}, 96, 64, 0.125,
                                run.progress, {}};
  run.result = a.promise.get_future();
  // The arguments own a promise and can only be moved, hence the init-capture; the lambda is
  // mutable so that it can move them on into the run.
  std::jthread worker([a = std::move(a)](std::stop_token stop) mutable {
    ExchangeSliceJob::run(std::move(a), stop);
  });
  while (run.progress->load() < 10) std::this_thread::yield();
  worker.request_stop();
  // Joining first makes the counter final before it is compared with the full sample count. The
  // cancellation itself travels through the promise and is thrown by get().
  worker.join();
  EXPECT_EQ(refusalOf([&] { run.result.get(); }), "runtime: Slice cancelled");
  EXPECT_LT(run.progress->load(), 96u * 96u * 64u);
}

// Taking the result also leaves the job inactive. A run that failed becomes ready as well, and
// then take() throws its error here.
ExchangeSlice waitAndTake(ExchangeSliceJob& job) {
  while (!job.ready()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return job.take();
}

TEST(ExchangeJobs, TheSliceJobOfOneRegionHoldsThatRegionsFieldAtEverySample) {
  const VolumeFieldExchange x = oneAbsorber(16);
  const glm::dvec3 low(3.4, 1.4, 0.8), high(3.8, 1.8, 1.2);
  ExchangeSliceJob job;
  EXPECT_FALSE(job.active());
  EXPECT_EQ(job.fraction(), 0.0);
  job.start(oneAbsorber(16), low, high, 4, 0.125, 3);
  ASSERT_TRUE(job.active());
  EXPECT_EQ(job.total, 48u);
  const ExchangeSlice s = waitAndTake(job);
  EXPECT_FALSE(job.active());
  EXPECT_EQ(job.total, 0u);
  ASSERT_EQ(s.fields.size(), 48u);
  EXPECT_EQ(s.resolved, 48u);
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 4; ++j)
      for (int32_t k = 0; k < 4; ++k) {
        // Three layers over 0.4 m put the samples at heights of about 0.867, 1.0 and 1.133.
        const glm::dvec3 p(0.1 * k + 3.45, 0.1 * j + 1.45, 0.8 + (i + 0.5) * 0.4 / 3.0);
        const VolumePhasor want = exchangeFieldAt(x, p);
        const VolumePhasor& got = s.fields[16 * i + 4 * j + k];
        EXPECT_LT(vectorDistance(got.electric, want.electric),
                  1e-9 * test::vectorNorm(want.electric))
            << i << " " << j << " " << k;
        // The tiny absolute term keeps the strict comparison passable where the expected magnetic
        // field is exactly zero.
        EXPECT_LT(vectorDistance(got.magnetic, want.magnetic),
                  1e-9 * test::vectorNorm(want.magnetic) + 1e-30);
      }
  // Handed over bare, the job builds the currents itself: the same samples, bit for bit; a
  // capture set it refuses is the run's failure.
  job.start(bareAbsorber(16), low, high, 4, 0.125, 3);
  const ExchangeSlice bare = waitAndTake(job);
  ASSERT_EQ(bare.fields.size(), s.fields.size());
  for (std::size_t i = 0; i < s.fields.size(); ++i) {
    EXPECT_EQ(bare.fields[i].electric, s.fields[i].electric) << i;
    EXPECT_EQ(bare.fields[i].magnetic, s.fields[i].magnetic) << i;
  }
  // The captures keep the carrier they were made with, so changing the transmitter alone makes the
  // set inconsistent. Since the currents are not built yet, `start` accepts it and the mismatch
  // appears in take().
  VolumeFieldExchange offCarrier = bareAbsorber(16);
  offCarrier.transmitter.frequency *= 1.5f;
  job.start(std::move(offCarrier), low, high, 4, 0.125, 3);
  while (!job.ready()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(refusalOf([&] { job.take(); }), "invalid: Field exchange carrier mismatch");
}

// A request has to be checked before the current run is cancelled, or a bad one would destroy good
// work. The table covers the limits on resolution, wavelength and bounds. A single layer needs
// low.z equal to high.z, while several layers need a positive height; 96 x 96 x 4 is 36864 samples
// and too many, while 96 x 96 x 3 is accepted below.
TEST(ExchangeJobs, ARefusedSliceRequestLeavesTheRunningOneAlone) {
  constexpr const char* kResolution = "invalid: Invalid slice resolution";
  constexpr const char* kBounds = "invalid: Invalid slice bounds";
  constexpr const char* kExtent =
      "invalid: Field bounds must have positive width and match the requested height layers";
  const double nan = std::nan("");
  struct Case {
    const char* name;
    glm::dvec3 low, high;
    int32_t side, layers;
    double wavelength;
    const char* refusal;
  };
  const Case cases[] = {
      {"three per side", {0, 0, 1}, {1, 1, 1}, 3, 1, 0.1, kResolution},
      {"182 per side", {0, 0, 1}, {1, 1, 1}, 182, 1, 0.1, kResolution},
      {"65 layers", {0, 0, 1}, {1, 1, 2}, 4, 65, 0.1, kResolution},
      {"96 x 96 x 4 over the budget", {0, 0, 1}, {1, 1, 2}, 96, 4, 0.1, kResolution},
      {"zero wavelength", {0, 0, 1}, {1, 1, 1}, 4, 1, 0.0, kResolution},
      {"infinite wavelength", {0, 0, 1}, {1, 1, 1}, 4, 1, INFINITY, kResolution},
      {"bound not a number", {nan, 0, 1}, {1, 1, 1}, 4, 1, 0.1, kBounds},
      {"empty x", {1, 0, 1}, {1, 1, 1}, 4, 1, 0.1, kExtent},
      {"empty y", {0, 1, 1}, {1, 1, 1}, 4, 1, 0.1, kExtent},
      {"plane with height", {0, 0, 1}, {1, 1, 1.2}, 4, 1, 0.1, kExtent},
      {"stack of no depth", {0, 0, 1}, {1, 1, 1}, 4, 2, 0.1, kExtent},
  };
  ExchangeSliceJob job;
  job.start(oneAbsorber(16), {3.4, 1.4, 0.8}, {3.8, 1.8, 0.8}, 4, 0.125, 1);
  const std::future<ExchangeSlice>* running = &job.result;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusalOf([&] {
                job.start(oneAbsorber(), c.low, c.high, c.side, c.wavelength, c.layers);
              }),
              c.refusal);
    // This holds even if the 16 samples are already finished, because a job stays active until its
    // result is taken or it is cancelled.
    EXPECT_TRUE(job.active());
    EXPECT_EQ(job.total, 16u);
  }
  EXPECT_EQ(&job.result, running);
  EXPECT_EQ(waitAndTake(job).resolved, 16u);
  // The largest allowed request is accepted.
  job.start(oneAbsorber(), {3.4, 1.4, 0.8}, {3.8, 1.8, 1.6}, 96, 0.125, 3);
  EXPECT_EQ(job.total, 27648u);
  job.cancel();
  EXPECT_FALSE(job.active());
  EXPECT_EQ(job.progress, nullptr);
  EXPECT_EQ(job.fraction(), 0.0);
}

TEST(ExchangeJobs, CancellingASliceStopsPromptly) {
  ExchangeSliceJob job;
  job.start(oneAbsorber(), {3.4, 1.4, 0.8}, {3.8, 1.8, 1.6}, 96, 0.125, 3);
  while (job.fraction() == 0.0) std::this_thread::yield();
  // Holding the old counter keeps its address in use, so the new run's counter cannot happen to
  // get the same one and the pointer comparison below is meaningful.
  const std::shared_ptr<std::atomic<uint64_t>> old = job.progress;
  const uint64_t oldTotal = job.total;
  // A new run cancels the old one first and counts on a fresh counter.
  job.start(oneAbsorber(16), {3.4, 1.4, 0.8}, {3.8, 1.8, 0.8}, 4, 0.125, 1);
  EXPECT_NE(job.progress, old);
  // Read as soon as the second start returns and again after the second run: equal values show
  // that the old workers had finished counting by then, rather than running on beside the new
  // ones.
  const uint64_t stopped = old->load();
  EXPECT_LT(stopped, oldTotal);
  EXPECT_EQ(waitAndTake(job).resolved, 16u);
  EXPECT_EQ(old->load(), stopped);
}

// The audit surfaces a wavelength around the emitter and the absorber.
std::array<VolumeSurface, 3> auditSurfaces(int32_t n) {
  // As in the captures, the second surface repeats the first with twice the subdivisions, and the
  // third is that finer grid moved 2 cm inward on each side.
  const glm::dvec3 low(2.8, 1.9, 0.8), high(3.8, 2.6, 1.6);
  return {VolumeSurface{low, high, n}, VolumeSurface{low, high, 2 * n},
          VolumeSurface{low + 0.02, high - 0.02, 2 * n}};
}

TEST(ExchangeJobs, TheAuditJobHandsBackTheAuditAndCountsItsCells) {
  VolumeExchangeAuditJob job;
  EXPECT_FALSE(job.active());
  EXPECT_FALSE(job.ready());
  job.start(oneAbsorber(), auditSurfaces(4), 1e-6);
  ASSERT_TRUE(job.active());
  // A box surface has 6 n² cells: 4 subdivisions give 96 and each of the two surfaces with 8 gives
  // 384, together 864.
  EXPECT_EQ(job.state->total, 6u * (16 + 64 + 64));
  while (!job.ready()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::shared_ptr<VolumeExchangeAuditJob::State> state = job.state;
  const GlobalEnergyResult got = job.take();
  EXPECT_FALSE(job.active());
  EXPECT_EQ(state->progress.load(), state->total);
  // The reference runs directly, with no stop request and no counter. The results are compared
  // exactly, so the job may not change the order of summation.
  const GlobalEnergyResult want = oneAbsorber().audit(auditSurfaces(4), 1e-6, {}, nullptr);
  EXPECT_EQ(got.powers, want.powers);
  EXPECT_EQ(got.balance, want.balance);
  // Handed over bare, the same audit.
  job.start(bareAbsorber(), auditSurfaces(4), 1e-6);
  while (!job.ready()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const GlobalEnergyResult bare = job.take();
  EXPECT_EQ(bare.powers, want.powers);
  EXPECT_EQ(bare.balance, want.balance);

  // A failure reaches the taker.
  job.start(oneAbsorber(), auditSurfaces(4), -1.0);
  while (!job.ready()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(refusalOf([&] { job.take(); }), "invalid: Invalid independent exchange absorption");
}

TEST(ExchangeJobs, CancellingAnAuditStopsPromptly) {
  VolumeExchangeAuditJob job;
  // 40 subdivisions make 6 x (1600 + 6400 + 6400) = 86400 cells, enough to leave work undone when
  // the cancel comes.
  job.start(oneAbsorber(), auditSurfaces(40), 0.0);
  while (job.state->progress.load() < 4) std::this_thread::yield();
  // cancel() clears job.state, so the copy is needed to read how far the run got. The worker is no
  // longer joinable afterwards, which means that this count is final.
  const std::shared_ptr<VolumeExchangeAuditJob::State> cancelled = job.state;
  job.cancel();
  EXPECT_LT(cancelled->progress.load(), cancelled->total);
  EXPECT_FALSE(job.active());
  EXPECT_FALSE(job.worker.joinable());
  EXPECT_EQ(job.state, nullptr);
  // A cancelled job starts again from scratch.
  job.start(oneAbsorber(), auditSurfaces(4), 0.0);
  EXPECT_EQ(job.state->progress.load() <= job.state->total, true);
  job.cancel();
}

}  // namespace
}  // namespace pelk
