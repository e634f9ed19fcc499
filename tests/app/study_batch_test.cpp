#include "app/app_volume_accuracy.hpp"
#include "app/app_volume_ports.hpp"
#include "app/app_volume_scattering.hpp"
#include "app/app_volume_wavefront.hpp"
#include "app/study_batch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "../render/gpu_context.hpp"
#include "../studies/curved_fixtures.hpp"
#include "../volume_engine/volume_engine_fixtures.hpp"
#include "app/study_figures.hpp"
#include "message_of.hpp"
#include "model/antenna_pattern.hpp"
#include "model/physical_constants.hpp"
#include "solver/current_mode_measurement.hpp"
#include "solver/pulse_comparison.hpp"
#include "solver/radiation_measurement.hpp"
#include "solver/radiation_results.hpp"
#include "solver/settling_schedule.hpp"
#include "solver/volume_image_pixels.hpp"
#include "studies/curved_illumination.hpp"
#include "studies/mode_network.hpp"
#include "studies/scattering_study.hpp"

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

// A box of `cells` with a thin absorber, which leaves the captures and the coupled dipoles room.
VolumeGrid thinAbsorber(int32_t cells = kCells) {
  const float d = cellSize();
  VolumeGrid g = makeVolumeGrid({cells, cells, cells}, {d, d, d}, 1.0f, false, 8);
  g.cpml = true;
  g.cpmlFrequency = float(kGHz);
  return g;
}

// A small lossy dielectric block in the middle of a larger source-free box, as the captures
// solve it.
constexpr int32_t kCaptureCells = 48;

VolumeGrid litBlock() {
  constexpr uint64_t n = kCaptureCells;
  VolumeGrid g = thinAbsorber(kCaptureCells);
  for (int32_t z = n / 2 - 2; z < int32_t(n) / 2 + 2; ++z)
    for (int32_t y = n / 2 - 2; y < int32_t(n) / 2 + 2; ++y)
      for (int32_t x = n / 2 - 2; x < int32_t(n) / 2 + 2; ++x) {
        VolumeCellMaterial& m = g.cells[uint64_t(x) + n * (uint64_t(y) + n * uint64_t(z))];
        m.epsilon = {3.0f, 3.0f, 3.0f};
        m.sigma = {0.05f, 0.05f, 0.05f};
      }
  return g;
}

// Sampling starts as the illumination's 16-period ramp ends, so the first window is still
// unsettled and each channel settles on the third check at the earliest.
RadiationSettings captureSettings() {
  RadiationSettings s;
  s.warmupPeriods = 16;
  s.windowPeriods = 2;
  s.maxPeriods = 40;
  s.tolerance = 0.01;
  s.surfaceSubdivisions = 4;
  return s;
}

// A scattering capture of the block as the App runs it, its channels on `m`.
void beginCapture(ScatteringStudy& study, const std::shared_ptr<RadiationMeasurement>& m) {
  const glm::dvec3 centre((kCaptureCells / 2 - 0.5) * double(cellSize()));
  study.begin(scatteringMeasurementOn(m, nullptr, ComputeEngine::cpu), litBlock(), kGHz, centre,
              {1.0, 0.5, 0.25}, patternDirections(4, 8), captureSettings());
}

// What a finished capture reports, bit for bit.
void expectSameCapture(const ScatteringStudy& a, const RadiationMeasurement& ma,
                       const ScatteringStudy& b, const RadiationMeasurement& mb) {
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.resolved, b.resolved);
  EXPECT_EQ(ma.step, mb.step);
  EXPECT_EQ(ma.settlingChecks, mb.settlingChecks);
  for (int c = 0; c < 2; ++c) {
    EXPECT_TRUE(sameBits(a.quality[c], b.quality[c]));
    EXPECT_TRUE(sameBits(a.surfacePhasors[c], b.surfacePhasors[c]));
    EXPECT_TRUE(sameBits(a.energyPhasors[c], b.energyPhasors[c]));
    EXPECT_TRUE(sameBits(a.lossSamples[c], b.lossSamples[c]));
  }
  EXPECT_TRUE(sameBits(a.scatteredPower, b.scatteredPower));
  EXPECT_TRUE(sameBits(a.absorbedPower, b.absorbedPower));
  EXPECT_TRUE(sameBits(a.closureBound, b.closureBound));
}

// The batch ticks as many steps as its measured cost allows, so how a capture is ticked must not
// change what it settles to: ticked 2, 16 or 113 steps at a time, or in batches with its image
// drawn, both channels settle after the same steps to the same figures.
TEST(StudyBatches, AScatteringCaptureSettlesToTheSameFiguresHoweverItIsTicked) {
  auto firstField = std::make_shared<RadiationMeasurement>();
  ScatteringStudy first;
  beginCapture(first, firstField);
  EXPECT_EQ(scatteringFigures(first, firstField.get()).progress, 0.0);
  while (first.running) first.tick(2);
  ASSERT_TRUE(first.complete) << first.status;
  EXPECT_GE(firstField->settlingChecks, 3);
  EXPECT_TRUE(firstField->settled);
  EXPECT_EQ(scatteringFigures(first, firstField.get()).progress, 1.0);

  for (const uint32_t steps : {16u, 113u}) {
    SCOPED_TRACE(steps);
    auto field = std::make_shared<RadiationMeasurement>();
    ScatteringStudy study;
    beginCapture(study, field);
    while (study.running) study.tick(steps);
    ASSERT_TRUE(study.complete) << study.status;
    expectSameCapture(study, *field, first, *firstField);
  }
  auto field = std::make_shared<RadiationMeasurement>();
  ScatteringStudy batched;
  beginCapture(batched, field);
  StudyBatch batch;
  EXPECT_GT(playFrames(batch, [&] { return scatteringWork(batched, field.get()); },
                       Window::takesImage),
            0);
  EXPECT_FALSE(studyBatchHolds(batch, &batched));
  ASSERT_TRUE(batched.complete) << batched.status;
  expectSameCapture(batched, *field, first, *firstField);
}

// Two dipoles four cells apart: the coupling drives one mode after the other, each on a stepper
// configured for it inside a tick.
void beginModes(CurrentModeMeasurement& m) {
  const float d = cellSize(), centre = kCells / 2 * d;
  VolumeSource first = gaussianSource({centre - 2.0f * d, centre, centre}, {0.0f, 0.0f, 1.0f});
  first.width = 0.6f * d;
  first.frequency = float(kGHz);
  VolumeSource second = first;
  second.position[0] += 4.0f * d;
  const VolumeGrid g = withSources(thinAbsorber(), {first, second});
  std::vector<double> lengths;
  for (const VolumeSource& s : g.sources) lengths.push_back(currentModeLength(g, s));
  m.begin(nullptr, ComputeEngine::cpu, g, std::move(lengths));
}

// Off the frame the batch draws the driven field's image for the window as the modes switch.
TEST(StudyBatches, ACouplingMeasuredOffTheFrameEndsWithTheSameMatrix) {
  CurrentModeMeasurement onFrame;
  beginModes(onFrame);
  while (onFrame.running) onFrame.tick(2);
  ASSERT_TRUE(onFrame.complete);
  ASSERT_EQ(onFrame.impedance.size(), 4u);

  CurrentModeMeasurement batched;
  beginModes(batched);
  StudyBatch batch;
  const StudyFigures first = portsFigures(batched);
  EXPECT_EQ(first.first, 1.0);
  EXPECT_EQ(first.second, 2.0);
  std::vector<std::pair<double, VolumeImagePixels>> shown;
  EXPECT_GT(playFrames(batch, [&] { return portsWork(batched); }, Window::takesImage, &shown), 0);
  EXPECT_FALSE(studyBatchHolds(batch, &batched));
  ASSERT_TRUE(batched.complete);
  EXPECT_EQ(portsFigures(batched).progress, 1.0);
  EXPECT_FALSE(shown.empty());

  EXPECT_EQ(batched.windows.step, onFrame.windows.step);
  EXPECT_EQ(batched.modeSettled, onFrame.modeSettled);
  EXPECT_TRUE(sameBits(batched.impedance, onFrame.impedance));
  EXPECT_TRUE(sameBits(batched.modeChange, onFrame.modeChange));
  EXPECT_TRUE(sameBits(batched.modeResidual, onFrame.modeResidual));
}

// The curved illumination of a lit block, its solve on `m` (the begin asks for a device; the
// solve runs on the CPU engine).
void beginCurved(CurvedIllumination& study, const std::shared_ptr<RadiationMeasurement>& m) {
  const VolumeGrid grid = test::blockGrid(18, 29, 48, 0.008f);
  RadiationSettings settings;
  settings.warmupPeriods = 4;
  settings.windowPeriods = 2;
  settings.maxPeriods = 10;
  settings.tolerance = 0.01;
  study.solve = harmonicSolveOn(m, &sharedHeadlessGlContext(), ComputeEngine::cpu);
  study.begin(&sharedHeadlessGlContext(), grid, test::planeWaveFit(grid), settings);
}

TEST(GpuStudyBatches, ACurvedIlluminationSteppedOffTheFrameEndsWithTheSameEnergy) {
  auto onFrameField = std::make_shared<RadiationMeasurement>();
  CurvedIllumination onFrame;
  beginCurved(onFrame, onFrameField);
  while (onFrame.running) onFrame.tick(2);
  ASSERT_TRUE(onFrame.complete) << onFrame.status;

  auto field = std::make_shared<RadiationMeasurement>();
  CurvedIllumination batched;
  beginCurved(batched, field);
  StudyBatch batch;
  EXPECT_GT(playFrames(batch, [&] { return curvedWork(batched, field.get()); },
                       Window::takesImage),
            0);
  EXPECT_FALSE(studyBatchHolds(batch, &batched));
  ASSERT_TRUE(batched.complete) << batched.status;

  EXPECT_EQ(batched.resolved, onFrame.resolved);
  EXPECT_EQ(batched.status, onFrame.status);
  EXPECT_EQ(field->step, onFrameField->step);
  EXPECT_TRUE(sameBits(field->surfaceFields, onFrameField->surfaceFields));
  EXPECT_TRUE(sameBits(field->probeFields, onFrameField->probeFields));
  EXPECT_TRUE(sameBits(batched.energy, onFrame.energy));
  for (int s = 0; s < 3; ++s) {
    EXPECT_TRUE(sameBits(batched.exterior.channel0[s], onFrame.exterior.channel0[s]));
    EXPECT_TRUE(sameBits(batched.exterior.channel1[s], onFrame.exterior.channel1[s]));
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

// Where a study steps is its stepper's to say, through the one call every study makes: on the
// CPU engine it is queued on the batch and not stepped on this frame, on the GL engine it steps
// its frame's steps here. A study its batch holds goes on there without its stepper being asked.
TEST(GpuStudyBatches, AStudyStepsOnTheBatchOrOnTheFrameAsItsStepperSays) {
  struct Case {
    const char* name;
    ComputeEngine engine;
    bool offFrame;
  };
  const Case cases[] = {{"CPU engine", ComputeEngine::cpu, true},
                        {"GL engine", ComputeEngine::gpu, false}};
  const float d = cellSize(), centre = kCells / 2 * d;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RadiationMeasurement m;
    m.begin(&sharedHeadlessGlContext(), c.engine, smallDipole(), quickSettings(),
            {{centre + 3.0f * d, centre, centre}});
    EXPECT_EQ(stepsOffFrame(m.stepper), c.offFrame);
    StudyBatch batch;
    EXPECT_TRUE(stepStudy(batch, &m.stepper, measurementWork(m), 2, kStudyBatchSeconds));
    EXPECT_EQ(studyBatchHolds(batch, &m), c.offFrame);
    EXPECT_EQ(m.step, c.offFrame ? 0u : 2u);

    EXPECT_EQ(stepStudy(batch, nullptr, measurementWork(m), 2, kStudyBatchSeconds), !c.offFrame);
    EXPECT_EQ(batch.runner.busy(), c.offFrame);
    settleStudyBatch(batch);
    if (c.offFrame)
      EXPECT_GE(m.step, kSettlingBatchSteps);  // its batch's first tick
    else
      EXPECT_EQ(m.step, 4u);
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

// A tick holds about its seconds of steps at the measured cost, within the study's least and
// largest tick: a settling measurement's tick is never shorter than its longest call.
TEST(StudyBatches, ATickHoldsItsSecondsOfStepsWithinTheStudysBounds) {
  struct Case {
    const char* name;
    double secondsPerStep;
    uint32_t least, limit;
    uint32_t steps;
  };
  const Case cases[] = {
      {"unmeasured", 0.0, 32, 128, 32},
      {"unmeasured, one at least", 0.0, 1, 128, 1},
      {"cheap steps", 0.0001, 32, 128, 128},
      {"40 ms of steps", 0.001, 32, 128, 40},
      {"costly steps", 0.05, 32, 128, 32},
      {"costly steps, one at least", 0.05, 1, 128, 1},
      {"least beyond the limit", 0.05, 32, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(studyTickSteps(c.secondsPerStep, c.least, c.limit, kStudyBatchSeconds), c.steps);
  }
  RadiationMeasurement settling;
  EXPECT_EQ(measurementWork(settling).least, 32u);
}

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
