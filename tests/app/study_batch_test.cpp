#include "app/study_batch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "../render/gpu_context.hpp"
#include "../volume_engine/volume_engine_fixtures.hpp"
#include "app/batched_studies.hpp"
#include "message_of.hpp"
#include "model/physical_constants.hpp"
#include "solver/pulse_comparison.hpp"
#include "solver/radiation_measurement.hpp"
#include "solver/volume_image_pixels.hpp"

namespace pelk {
namespace {

constexpr double kGHz = 2.4;

// A small Gaussian dipole in vacuum inside a CPML box, settled quickly and loosely: the test
// compares two ways of stepping it, not the field with theory.
constexpr int32_t kCells = 40;

float cellSize() { return float(kSpeedOfLightMPerNs / kGHz / 12.0); }

VolumeGrid smallDipole() {
  const float d = cellSize();
  constexpr int32_t n = kCells;
  VolumeGrid g = makeVolumeGrid({n, n, n}, {d, d, d}, 1.0f, false, 12);
  g.cpml = true;
  g.cpmlFrequency = float(kGHz);
  VolumeSource s = gaussianSource({n / 2 * d, n / 2 * d, n / 2 * d}, {0.0f, 0.0f, 1.0f});
  s.width = 0.6f * d;
  s.frequency = float(kGHz);
  return withSources(g, {s});
}

RadiationSettings quickSettings() {
  RadiationSettings s;
  s.warmupPeriods = 4;
  s.windowPeriods = 2;
  s.maxPeriods = 12;
  s.tolerance = 0.1;
  s.sourceWorkAudit = true;
  return s;
}

void beginOnCpu(RadiationMeasurement& m) {
  // One interior probe, three cells from the source.
  const float d = cellSize(), centre = kCells / 2 * d;
  m.begin(nullptr, ComputeEngine::cpu, smallDipole(), quickSettings(),
          {{centre + 3.0f * d, centre, centre}});
}

// How the window treats a running study's field: it shows none, it stops the batch every frame
// to draw the field, or it asks the batch for the field's image every frame.
enum class Window { away, stopsForImage, takesImage };
constexpr Window kWindows[] = {Window::away, Window::stopsForImage, Window::takesImage};

const char* windowName(Window w) {
  return w == Window::away ? "back to back"
                           : w == Window::stopsForImage ? "stopped for the image"
                                                        : "the image drawn by the batch";
}

const VolumeImageSettings kImage{96, 80, 0.7f, 0.45f, 2.0f, 3, VolumeFieldView::stored};

// Frames of a study until it ends: each frame advances the batch, asks for the record or the
// image as the window does while it shows the study's field, and, as the window does after its
// image, starts the queued batch; between frames the batch is waited for by its completion, or
// by its next tick when the frame asked for the record. The images taken go to `shown`.
int playFrames(StudyBatch& batch, const std::function<StudyBatchWork()>& work, Window window,
               std::vector<std::pair<double, VolumeImagePixels>>* shown = nullptr) {
  int frames = 0;
  for (;; ++frames) {
    if (advanceStudyBatch(batch, work(), kStudyBatchSeconds) && !work().running()) break;
    launchQueuedStudyBatch(batch);
    if (window == Window::stopsForImage) askStudyRecord(batch, 0.0);
    while (batch.runner.busy() && !batch.runner.finished()) {
      VolumeImagePixels pixels;
      if (window == Window::takesImage &&
          askStudyImage(batch, work().field, kImage, 0.0, pixels) && shown)
        shown->emplace_back(batch.shownTimeNs, std::move(pixels));
      std::this_thread::yield();
    }
  }
  return frames;
}

int playFrames(StudyBatch& batch, RadiationMeasurement& m, Window window) {
  return playFrames(batch, [&m] { return measurementWork(m); }, window);
}

template <typename T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

template <typename T>
bool sameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST(StudyBatches, AMeasurementSteppedOffTheFrameSettlesToTheSameFields) {
  // As the window stepped it before: two steps a frame, on the frame's thread.
  RadiationMeasurement onFrame;
  beginOnCpu(onFrame);
  while (onFrame.running) onFrame.tick(2);
  ASSERT_TRUE(onFrame.complete);

  for (const Window window : {Window::away, Window::stopsForImage}) {
    SCOPED_TRACE(windowName(window));
    RadiationMeasurement batched;
    beginOnCpu(batched);
    StudyBatch batch;
    const int frames = playFrames(batch, batched, window);
    EXPECT_GT(frames, 0);
    EXPECT_FALSE(batch.runner.busy());
    EXPECT_FALSE(studyBatchHolds(batch, &batched));
    ASSERT_TRUE(batched.complete);

    EXPECT_EQ(batched.step, onFrame.step);
    EXPECT_EQ(batched.settlingChecks, onFrame.settlingChecks);
    EXPECT_EQ(batched.settled, onFrame.settled);
    EXPECT_TRUE(sameBits(batched.surfaceFields, onFrame.surfaceFields));
    EXPECT_TRUE(sameBits(batched.probeFields, onFrame.probeFields));
    EXPECT_EQ(std::memcmp(&batched.outwardPower, &onFrame.outwardPower, sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(&batched.sourceWork, &onFrame.sourceWork, sizeof(double)), 0);
    EXPECT_EQ(batched.stepper.stepCount, onFrame.stepper.stepCount);
  }
}

// While the window shows a study's field, its batch draws the field's image between two ticks
// instead of stopping: one batch runs the measurement to its end with the same fields, and each
// image handed over is the one of the field at the time it came with.
TEST(StudyBatches, AFieldShownWhileItsBatchStepsIsDrawnAtTheTimeItShows) {
  RadiationMeasurement onFrame;
  beginOnCpu(onFrame);
  while (onFrame.running) onFrame.tick(2);
  ASSERT_TRUE(onFrame.complete);

  RadiationMeasurement batched;
  beginOnCpu(batched);
  StudyBatch batch;
  std::vector<std::pair<double, VolumeImagePixels>> shown;
  const int frames = playFrames(
      batch, [&] { return showingField(measurementWork(batched), &batched); },
      Window::takesImage, &shown);
  EXPECT_EQ(frames, 1);
  ASSERT_TRUE(batched.complete);
  EXPECT_EQ(batched.step, onFrame.step);
  EXPECT_TRUE(sameBits(batched.surfaceFields, onFrame.surfaceFields));
  EXPECT_TRUE(sameBits(batched.probeFields, onFrame.probeFields));

  ASSERT_GE(shown.size(), 2u);
  RadiationMeasurement replay;
  beginOnCpu(replay);
  for (const auto& [timeNs, pixels] : shown) {
    const uint64_t step = uint64_t(std::llround(timeNs / replay.timeStep));
    SCOPED_TRACE(step);
    ASSERT_GE(step, replay.step);
    while (replay.running && replay.step < step)
      replay.tick(uint32_t(std::min<uint64_t>(step - replay.step, kMaxRadiationTickSteps)));
    ASSERT_EQ(replay.step, step);
    VolumeImagePixels drawn;
    drawVolumeImagePixels(replay.stepper, kImage, drawn);
    EXPECT_EQ(pixels.width, drawn.width);
    EXPECT_TRUE(pixels.rgba == drawn.rgba);
  }
}

// The domain-size comparison of a short pulse in a small box; its three runs configure their
// own grids inside its ticks.
void beginPulse(PulseComparison& comparison) {
  Project project;
  project.primarySource.pos = {1.0f, 1.0f};
  project.primarySource.height = 1.0f;
  project.primarySource.frequency = 2.4f;
  project.primarySource.fieldPulseCycles = 4.0f;
  VolumeStudySettings settings;
  settings.resolution = 32;
  settings.span = 0.15f;
  settings.radius = 0.008f;
  settings.cpml = true;
  settings.fixedAbsorberCells = 6;
  comparison.begin(&sharedHeadlessGlContext(), ComputeEngine::cpu, project, settings, 2.3, {},
                   PulseComparisonMode::DomainSize);
}

TEST(GpuStudyBatches, APulseComparisonSteppedOffTheFrameComparesTheSameTraces) {
  PulseComparison onFrame;
  beginPulse(onFrame);
  while (onFrame.running) onFrame.tick(2);
  ASSERT_TRUE(onFrame.complete);

  for (const Window window : kWindows) {
    SCOPED_TRACE(windowName(window));
    PulseComparison batched;
    beginPulse(batched);
    StudyBatch batch;
    EXPECT_GT(playFrames(batch, [&] { return pulseWork(batched); }, window), 0);
    EXPECT_FALSE(studyBatchHolds(batch, &batched));
    ASSERT_TRUE(batched.complete);
    EXPECT_EQ(pulseFigures(batched).progress, 1.0);

    EXPECT_EQ(batched.runSteps, onFrame.runSteps);
    EXPECT_TRUE(sameBits(batched.aggregates, onFrame.aggregates));
    EXPECT_TRUE(sameBits(batched.comparisons, onFrame.comparisons));
    EXPECT_TRUE(sameBits(batched.lateComparisons, onFrame.lateComparisons));
    EXPECT_TRUE(sameBits(batched.lateStart, onFrame.lateStart));
  }
}

// A study whose tick waits for the test, then counts or throws.
struct HeldStudy {
  std::atomic<bool> entered{false};
  std::atomic<bool> release{false};
  std::atomic<int> ticks{0};
  bool throws = false;
  int wanted = 1;
  StudyBatchWork work() {
    return {this, 4,
            [this](uint32_t) {
              entered = true;
              while (!release.load()) std::this_thread::yield();
              ++ticks;
              if (throws) throw std::runtime_error("The field diverged.");
            },
            [this] { return ticks.load() < wanted; },
            [] { return StudyFigures{0.25, 3.0, 1.0}; }};
  }
};

TEST(StudyBatches, ARunningBatchHoldsItsRecordAndWhatItThrewReachesItsStudy) {
  struct Case {
    const char* what;
    bool settle;  // settled while running, else collected once finished
  };
  for (const Case c : {Case{"collected", false}, Case{"settled", true}}) {
    SCOPED_TRACE(c.what);
    HeldStudy study;
    study.throws = true;
    StudyBatch batch;
    ASSERT_TRUE(advanceStudyBatch(batch, study.work(), kStudyBatchSeconds));
    EXPECT_TRUE(studyBatchHolds(batch, &study)) << "a queued batch holds the record";
    launchQueuedStudyBatch(batch);
    ASSERT_TRUE(batch.runner.busy());
    EXPECT_TRUE(studyBatchHolds(batch, &study));
    EXPECT_FALSE(studyBatchHolds(batch, &batch));
    // The panel reads the figures copied when the batch was queued, not the record.
    const StudyFigures shown =
        studyFigures(batch, &study, [] { return StudyFigures{0.9, 0.0, 0.0}; });
    EXPECT_EQ(shown.progress, 0.25);
    EXPECT_EQ(shown.first, 3.0);
    EXPECT_FALSE(advanceStudyBatch(batch, study.work(), kStudyBatchSeconds));
    // A settle stops the batch between ticks: the tick under way ends first.
    while (!study.entered.load()) std::this_thread::yield();
    study.release = true;
    if (c.settle) {
      settleStudyBatch(batch);
      EXPECT_FALSE(batch.runner.busy());
      EXPECT_FALSE(studyBatchHolds(batch, &study));
    } else {
      while (!batch.runner.finished()) std::this_thread::yield();
    }
    EXPECT_EQ(messageOf([&] { advanceStudyBatch(batch, study.work(), kStudyBatchSeconds); }),
              "The field diverged.");
    EXPECT_EQ(study.ticks.load(), 1);
    // Reported once: the next frame finds a study that is simply done.
    EXPECT_TRUE(advanceStudyBatch(batch, study.work(), kStudyBatchSeconds));
    EXPECT_FALSE(batch.pending);
  }
}

TEST(StudyBatches, ABatchNotStartedAfterTheImageStartsAtTheStudysNextFrame) {
  // Frames without a window (a closed window, or a study ticked directly) still step the study.
  HeldStudy study;
  study.release = true;
  study.wanted = 3;
  StudyBatch batch;
  int frames = 0;
  while (!advanceStudyBatch(batch, study.work(), kStudyBatchSeconds) || study.ticks.load() < 3) {
    ASSERT_LT(++frames, 100000) << "the queued batch never started";
    while (batch.runner.busy() && !batch.runner.finished()) std::this_thread::yield();
  }
  EXPECT_EQ(study.ticks.load(), 3);
  EXPECT_FALSE(studyBatchHolds(batch, &study));
}

// A study whose ticks go only as far as the test lets them; its figures count its ticks.
struct GatedStudy {
  std::atomic<int> allowed{0};
  std::atomic<int> entered{0};
  std::atomic<int> ticks{0};
  int wanted = 10;
  StudyBatchWork work() {
    return {this, 4,
            [this](uint32_t) {
              ++entered;
              while (ticks.load() >= allowed.load()) std::this_thread::yield();
              ++ticks;
            },
            [this] { return ticks.load() < wanted; },
            [this] { return StudyFigures{double(ticks.load()) / double(wanted)}; }};
  }
};

TEST(StudyBatches, ABatchTicksOnBetweenFramesUntilItsStudyEndsOrTheRecordIsAskedFor) {
  GatedStudy study;
  study.allowed = 2;
  StudyBatch batch;
  ASSERT_TRUE(advanceStudyBatch(batch, study.work(), kStudyBatchSeconds));
  launchQueuedStudyBatch(batch);
  // Without a frame between them, the batch goes on to its third tick.
  while (study.entered.load() < 3 && !batch.runner.finished()) std::this_thread::yield();
  ASSERT_EQ(study.entered.load(), 3);
  EXPECT_FALSE(advanceStudyBatch(batch, study.work(), kStudyBatchSeconds));
  EXPECT_EQ(studyFigures(batch, &study, [] { return StudyFigures{}; }).progress, 0.2)
      << "the frame shows the figures published after the last tick";
  // Asked for the record, the batch stops once its current tick ends.
  askStudyRecord(batch, 0.0);
  study.allowed = study.wanted;
  while (!batch.runner.finished()) std::this_thread::yield();
  EXPECT_EQ(study.ticks.load(), 3);
  EXPECT_TRUE(advanceStudyBatch(batch, study.work(), kStudyBatchSeconds))
      << "the record may be read before the next batch starts";
  EXPECT_TRUE(studyBatchHolds(batch, &study));
  launchQueuedStudyBatch(batch);
  while (!batch.runner.finished()) std::this_thread::yield();
  EXPECT_EQ(study.ticks.load(), study.wanted);
  EXPECT_TRUE(advanceStudyBatch(batch, study.work(), kStudyBatchSeconds));
  EXPECT_FALSE(studyBatchHolds(batch, &study));
}

}  // namespace
}  // namespace pelk
