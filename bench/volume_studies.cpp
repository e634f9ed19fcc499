// The local volume's studies on the CPU engine at the apartment's default study settings (the
// scattering capture and the curved illumination's solve under CPML, which they need): each
// study's cell updates per second as the window stepped it before (its per-frame step budget on
// the frame's thread, at 60 frames per second) and in batches off the frame (ticking back to
// back between the frames, which only take the figures), against the engine's own figure on
// the same grid and threads. The studies are timed past their warm-up, in the sampling that
// takes most of their time; the split says how much of a batch's time went to the steps at the
// engine's rate and how much to the sampling, the settling checks and the short calls between
// samples. The App steps them all in batches off the frame; the two that show their field are
// also timed with the window asking for the field's image every quarter second, which their
// batch draws between two ticks. "compare" runs another build's bench beside this one.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "app/app.hpp"
#include "app/app_volume_accuracy.hpp"
#include "app/app_volume_ports.hpp"
#include "app/app_volume_radiation.hpp"
#include "app/app_volume_scattering.hpp"
#include "app/app_volume_wavefront.hpp"
#include "app/local_volume_state.hpp"
#include "app/study_batch.hpp"
#include "app/study_figures.hpp"
#include "files/builtin_projects.hpp"
#include "model/antenna_pattern.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/worker_pool.hpp"
#include "solver/current_mode_measurement.hpp"
#include "solver/pulse_comparison.hpp"
#include "solver/radiation_results.hpp"
#include "solver/radiation_measurement.hpp"
#include "solver/receive_measurement.hpp"
#include "solver/settling_schedule.hpp"
#include "studies/curved_illumination.hpp"
#include "studies/incident_waves.hpp"
#include "studies/scattering_study.hpp"
#include "studies/wavefront_fit.hpp"
#include "volume/illumination.hpp"
#include "volume/volume_build_task.hpp"

#include "bench_timing.hpp"
#include "coupled_studies.hpp"
#include "guided_blocks.hpp"
#include "studies_comparison.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kRoundSeconds = 1.0;
constexpr int kRounds = 5;
constexpr double kEngineSeconds = 2.0;
constexpr double kRefreshSeconds = 1.0 / 60.0;

double seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double mcells(uint64_t steps, uint64_t cells, double run) {
  return double(steps) * double(cells) / run * 1e-6;
}

// One study as the bench drives it: its record, its steps so far and its batch work.
struct Study {
  std::string name;
  std::function<uint64_t()> steps;
  std::function<pelk::StudyBatchWork()> work;
  std::function<void(uint32_t)> tick;
  std::function<bool()> running;
};

void waitFrame(Clock::time_point frameStart) {
  const double frame = seconds(frameStart);
  if (frame < kRefreshSeconds)
    std::this_thread::sleep_for(std::chrono::duration<double>(kRefreshSeconds - frame));
}

// Steps and seconds as the window stepped the study: its frame budget on the frame's thread.
void onTheFrame(const Study& s, uint32_t frameSteps, uint64_t& steps, double& run) {
  const uint64_t before = s.steps();
  const auto start = Clock::now();
  while (seconds(start) < kRoundSeconds && s.running()) {
    const auto frameStart = Clock::now();
    s.tick(frameSteps);
    waitFrame(frameStart);
  }
  steps += s.steps() - before;
  run += seconds(start);
}

// Steps and seconds in batches off the frame, and the batches' busy seconds; with `image`, the
// window's ask for the shown field's image each frame, as it draws a running study.
void offTheFrame(const Study& s, bool image, uint64_t& steps, double& run, double& busy,
                 int& images) {
  pelk::StudyBatch batch;
  const uint64_t before = s.steps();
  const auto start = Clock::now();
  const pelk::VolumeImageSettings settings{660, 400, 0.6f, 0.35f, 1.0f, 3,
                                           pelk::VolumeFieldView::stored};
  pelk::VolumeImagePixels pixels;
  while (seconds(start) < kRoundSeconds && s.running()) {
    const auto frameStart = Clock::now();
    const pelk::StudyBatchWork work = s.work();
    if (pelk::advanceStudyBatch(batch, work, pelk::kStudyBatchSeconds)) busy += batch.seconds;
    if (image && pelk::askStudyImage(batch, work.field, settings, pelk::kStudyImageSeconds, pixels))
      ++images;
    pelk::launchQueuedStudyBatch(batch);
    waitFrame(frameStart);
  }
  pelk::settleStudyBatch(batch);
  busy += batch.seconds;
  steps += s.steps() - before;
  run += seconds(start);
}

// Rounds of each way in turn, so that the settling checks fall evenly on all.
void report(const Study& s, uint64_t cells, uint32_t frameSteps, double engineRate) {
  const bool showsField = s.work().field != nullptr;
  uint64_t frameSteps_ = 0, batchSteps = 0, imageSteps = 0;
  double frameRun = 0.0, batchRun = 0.0, busy = 0.0, imageRun = 0.0, imageBusy = 0.0;
  int images = 0;
  for (int round = 0; round < kRounds && s.running(); ++round) {
    onTheFrame(s, frameSteps, frameSteps_, frameRun);
    offTheFrame(s, false, batchSteps, batchRun, busy, images);
    if (showsField) offTheFrame(s, true, imageSteps, imageRun, imageBusy, images);
  }
  const double before = mcells(frameSteps_, cells, frameRun);
  const double after = mcells(batchSteps, cells, batchRun);
  const double busyShare = busy / batchRun;
  fmt::print("{}: on the frame {:.1f} Mcell/s ({:.0f} % of the engine), off the frame {:.1f} "
             "Mcell/s ({:.0f} % of the engine, batches busy {:.0f} % of the run; steps at the "
             "engine's rate would take {:.0f} % of the batches' time)\n",
             s.name, before, 100.0 * before / engineRate, after, 100.0 * after / engineRate,
             100.0 * busyShare, busyShare > 0.0 ? 100.0 * after / engineRate / busyShare : 0.0);
  if (showsField && imageRun > 0.0) {
    const double shown = mcells(imageSteps, cells, imageRun);
    fmt::print("{}: off the frame with its image shown {:.1f} Mcell/s ({:.0f} % of the engine, "
               "{:.1f} images a second)\n",
               s.name, shown, 100.0 * shown / engineRate, double(images) / imageRun);
  }
}

// Ticks of the largest budget until the measurement samples (past its warm-up).
void warmUp(pelk::RadiationMeasurement& m) {
  while (m.running && m.step < m.firstSampleStep) m.tick(pelk::kMaxRadiationTickSteps);
}

Study measurementStudy(std::string name, pelk::RadiationMeasurement& m) {
  return {std::move(name), [&m] { return m.step; }, [&m] { return pelk::measurementWork(m); },
          [&m](uint32_t budget) { m.tick(budget); }, [&m] { return m.running; }};
}

// A study of source responses (the receive and the coupling measurements), with the batch work
// the App gives it.
template <typename Measurement>
Study responseStudy(std::string name, Measurement& m,
                    std::function<pelk::StudyBatchWork()> work) {
  return {std::move(name), [&m] { return m.windows.step; }, std::move(work),
          [&m](uint32_t budget) { m.tick(budget); }, [&m] { return m.running; }};
}

pelk::VolumeScene buildScene(const pelk::Project& project, const pelk::VolumeStudySettings& settings) {
  std::stop_source stop;
  std::future<pelk::VolumeScene> task = pelk::launchVolumeBuild(project, settings, stop.get_token());
  while (!pelk::volumeBuildFinished(task)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return task.get();
}

// The grid of a capture: the built one without its sources, under CPML.
pelk::VolumeGrid silenced(const pelk::VolumeScene& scene) {
  pelk::VolumeGrid g = scene.grid;
  g.sources.clear();
  g.illuminationEnabled = false;
  g.compositeWaves.clear();
  return g;
}

// The engine's own figure on the grid, in calls of `callSteps` steps.
double engineRate(const pelk::VolumeGrid& grid, uint32_t callSteps = 16) {
  pelk::VolumeStepper engine;
  engine.attach(nullptr, pelk::ComputeEngine::cpu);
  engine.configure(grid);
  uint64_t steps = 0;
  const auto start = Clock::now();
  while (seconds(start) < kEngineSeconds) {
    engine.step(callSteps);
    steps += callSteps;
  }
  return mcells(steps, grid.cells.size(), seconds(start));
}

// The guide's quick preview over the guided chapter's two small blocks on object cubes of 84
// intervals, the fewest its blocks and energy surfaces allow, then the coupled regions it built;
// each through `iterations` exchange iterations (0: to its end), which hold every kind of tick.
void reportGuidedAndCoupled(pelk::GlContext& device, int32_t intervals = 84,
                            uint32_t iterations = 2) {
  pelk::App app;
  app.renderer.context = &device;
  app.renderer.computeEngine = pelk::ComputeEngine::cpu;
  app.document.project = pelk::guidedBlocksProject();
  pelk::reportGuidedAndCoupled(
      app,
      [intervals](pelk::GuidedFieldState& g) {
        pelk::guideOverBlocks(g, pelk::GuideDetail::quickPreview, intervals);
      },
      [](const pelk::VolumeGrid& grid, uint32_t callSteps) { return engineRate(grid, callSteps); },
      iterations);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it comes
  // "compare BEFORE [ARGUMENT...]": the bench BEFORE (another build's) and this one in turn,
  // three times each with the same arguments, their medians side by side.
  if (argc > 2 && std::string(argv[1]) == "compare")
    return pelk::compareStudiesBenches(argv[2], "/proc/self/exe",
                                       std::vector<std::string>(argv + 3, argv + argc), 3)
               ? 0
               : 1;
  // "coupled": only the guided field and the coupled regions, on object cubes of `argv[2]`
  // intervals, each through `argv[3]` exchange iterations (0: to its end).
  if (argc > 1 && std::string(argv[1]) == "coupled") {
    pelk::GlContext device = pelk::createHeadlessGlContext(64, 64);
    pelk::makeGlContextCurrent(device);
    fmt::print("{} threads, load average {}\n", pelk::sharedWorkerPoolSize().threads,
               pelk::loadAverage());
    reportGuidedAndCoupled(device, argc > 2 ? std::atoi(argv[2]) : 84,
                           argc > 3 ? uint32_t(std::atoi(argv[3])) : 2u);
    fmt::print("load average {}\n", pelk::loadAverage());
    return 0;
  }
  const pelk::Project project = pelk::apartmentSample();
  const pelk::VolumeStudySettings settings;
  const pelk::VolumeScene scene = buildScene(project, settings);
  const uint64_t cells = volumeCellCount(scene.grid);
  const uint32_t frameSteps = pelk::stepsPerFrame(cells, 32);
  fmt::print("grid {} x {} x {} ({} cells), {} threads, the window's budget {} steps a frame, "
             "load average {}\n",
             scene.grid.size[0], scene.grid.size[1], scene.grid.size[2], cells,
             pelk::sharedWorkerPoolSize().threads, frameSteps, pelk::loadAverage());
  const double engineRate = ::engineRate(scene.grid);
  fmt::print("engine: {:.1f} Mcell/s (16 steps a call)\n", engineRate);

  {
    pelk::RadiationMeasurement m;
    m.begin(nullptr, pelk::ComputeEngine::cpu, scene.grid,
            pelk::volumeRadiationSettings(false, false), {});
    warmUp(m);
    report(measurementStudy("pattern capture", m), cells, frameSteps, engineRate);
  }
  {
    // The building feedback's local solve, with its loss audit.
    pelk::RadiationMeasurement m;
    m.begin(nullptr, pelk::ComputeEngine::cpu, scene.grid,
            pelk::RadiationSettings{.tolerance = 0.001, .lossAudit = true}, {});
    warmUp(m);
    report(measurementStudy("building feedback solve", m), cells, frameSteps, engineRate);
  }
  {
    // The receiving measurement: the default incoming wave on the silenced grid.
    pelk::VolumeGrid g = scene.grid;
    const double frequency = double(g.sources.front().frequency);
    g.illumination = pelk::receiveIncidentWave(g, pelk::IncidentWaveSettings{}, frequency);
    g.illuminationEnabled = true;
    g.cpml = true;
    g.cpmlFrequency = float(frequency);
    std::vector<double> lengths;
    for (pelk::VolumeSource& s : g.sources) {
      s.amplitude = 0.0f;
      s.pulseCycles = 0.0f;
      lengths.push_back(0.03);
    }
    pelk::ReceiveMeasurement m;
    m.begin(nullptr, pelk::ComputeEngine::cpu, g, std::move(lengths));
    report(responseStudy("receive", m,
                         [&m] {
                           pelk::StudyBatchWork work{&m, pelk::kMaxResponseTickSteps,
                                                     [&m](uint32_t budget) { m.tick(budget); },
                                                     [&m] { return m.running; },
                                                     [] { return pelk::StudyFigures{}; }};
                           work.least = pelk::kSettlingBatchSteps;
                           return work;
                         }),
           cells, frameSteps, engineRate);
  }
  // The pulse comparison and the curved illumination ask for a device; their steps run on the
  // CPU engine.
  pelk::GlContext device = pelk::createHeadlessGlContext(64, 64);
  pelk::makeGlContextCurrent(device);
  {
    // The pulse comparison's first run (the domain-size comparison over 10 ns), which
    // steps a grid of its own.
    pelk::PulseComparison c;
    try {
      pelk::Project pulsed = project;
      pulsed.primarySource.fieldPulseCycles = 4.0f;
      c.begin(&device, pelk::ComputeEngine::cpu, pulsed, settings, 10.0, {},
              pelk::PulseComparisonMode::DomainSize);
      // Only the first run counts: the next one starts its count again on a grid of its own
      // (steps a batch takes past the first run's end are not counted).
      const uint64_t firstRun = c.runSteps;
      const Study study{"pulse comparison",
                        [&c, firstRun] { return c.run == 0 ? uint64_t(c.stepsDone) : firstRun; },
                        [&c] { return pelk::pulseWork(c); },
                        [&c](uint32_t budget) { c.tick(budget); },
                        [&c] { return c.running && c.run == 0; }};
      const uint64_t pulseCells = pelk::volumeCellCount(c.scene.grid);
      fmt::print("pulse comparison: {} cells, {} steps a run\n", pulseCells, c.runSteps);
      report(study, pulseCells, pelk::stepsPerFrame(pulseCells, 32), ::engineRate(c.scene.grid));
    } catch (const std::exception& refused) {
      fmt::print("pulse comparison refused: {}\n", refused.what());
    }
  }
  {
    // The current-mode coupling of the volume's emitters, each driven in turn.
    pelk::VolumeGrid g = scene.grid;
    g.illuminationEnabled = false;
    g.compositeWaves.clear();
    std::vector<double> lengths;
    for (const pelk::VolumeSource& source : g.sources)
      lengths.push_back(pelk::volumeModeLength(g, source));
    pelk::CurrentModeMeasurement m;
    try {
      m.begin(nullptr, pelk::ComputeEngine::cpu, g, std::move(lengths));
      fmt::print("coupling: {} modes\n", m.modeLengths.size());
      report(responseStudy("coupling", m, [&m] { return pelk::portsWork(m); }), cells,
             frameSteps, engineRate);
    } catch (const std::exception& refused) {
      fmt::print("coupling refused: {}\n", refused.what());
    }
  }
  // The captures need the absorber: the same volume under CPML.
  pelk::VolumeStudySettings absorbed = settings;
  absorbed.cpml = true;
  const pelk::VolumeScene cpml = buildScene(project, absorbed);
  const double frequency = double(cpml.grid.sources.front().frequency);
  const double cpmlRate = ::engineRate(cpml.grid);
  const uint32_t cpmlFrameSteps = pelk::stepsPerFrame(cpml.grid.cells.size(), 32);
  fmt::print("under CPML: {} cells, engine {:.1f} Mcell/s, the window's budget {} steps a frame\n",
             cpml.grid.cells.size(), cpmlRate, cpmlFrameSteps);
  const glm::dvec3 centre{0.5 * double(cpml.grid.size[0] - 1) * cpml.grid.spacing[0],
                          0.5 * double(cpml.grid.size[1] - 1) * cpml.grid.spacing[1],
                          0.5 * double(cpml.grid.size[2] - 1) * cpml.grid.spacing[2]};
  {
    // The scattering capture's first polarization, past its warm-up.
    auto m = std::make_shared<pelk::RadiationMeasurement>();
    pelk::ScatteringStudy s;
    try {
      s.begin(pelk::scatteringMeasurementOn(m, nullptr, pelk::ComputeEngine::cpu),
              silenced(cpml), frequency, centre, {1.0, 0.0, 0.0}, pelk::patternDirections(12, 24),
              pelk::studyMeasurementSettings(52));
      warmUp(*m);
      const Study study{"scattering capture", [m] { return m->step; },
                        [&s, m] { return pelk::scatteringWork(s, m.get()); },
                        [&s](uint32_t budget) { s.tick(budget); }, [&s] { return s.running; }};
      report(study, cpml.grid.cells.size(), cpmlFrameSteps, cpmlRate);
    } catch (const std::exception& refused) {
      fmt::print("scattering capture refused: {}\n", refused.what());
    }
  }
  {
    // The curved illumination of a dielectric block in the volume's middle by a fitted plane
    // wave, which costs what a fitted curved wave costs per step.
    pelk::VolumeGrid g = silenced(cpml);
    for (pelk::VolumeCellMaterial& cell : g.cells) cell = pelk::VolumeCellMaterial{};
    std::array<int32_t, 3> first{}, last{};
    glm::dvec3 low, high;
    for (int a = 0; a < 3; ++a) {
      first[size_t(a)] = 2 * g.size[a] / 5;
      last[size_t(a)] = 3 * g.size[a] / 5;
      low[a] = double(first[size_t(a)] - 1) * double(g.spacing[a]);
      high[a] = double(last[size_t(a)] + 1) * double(g.spacing[a]);
    }
    for (int32_t z = first[2]; z <= last[2]; ++z)
      for (int32_t y = first[1]; y <= last[1]; ++y)
        for (int32_t x = first[0]; x <= last[0]; ++x)
          g.cells[(uint64_t(z) * uint64_t(g.size[1]) + uint64_t(y)) * uint64_t(g.size[0]) +
                  uint64_t(x)]
              .epsilon = {2.0f, 2.0f, 2.0f};
    try {
      pelk::VolumeWavefrontFit wave;
      wave.components.push_back(pelk::makeClosedIllumination(
          g, {1.0, 0.3, 0.2}, {0.0, 0.0, std::complex<double>(1.0, 0.5)}, frequency));
      const pelk::WavefrontTarget field = [&](const glm::dvec3& x) {
        return pelk::wavefrontField(g, wave, x);
      };
      const pelk::VolumeWavefrontFit fit = pelk::fitVolumeWavefront(
          g, frequency, {1.0, 0.3, 0.2}, low, high, field, false, false, false);
      auto m = std::make_shared<pelk::RadiationMeasurement>();
      pelk::CurvedIllumination curved;
      curved.solve = pelk::harmonicSolveOn(m, &device, pelk::ComputeEngine::cpu);
      pelk::RadiationSettings radiation = pelk::studyMeasurementSettings(20);
      curved.begin(&device, g, fit, radiation);
      warmUp(*m);
      const Study study{"curved illumination", [m] { return m->step; },
                        [&curved, m] { return pelk::curvedWork(curved, m.get()); },
                        [&curved](uint32_t budget) { curved.tick(budget); },
                        [&curved] { return curved.running; }};
      report(study, cpml.grid.cells.size(), cpmlFrameSteps, cpmlRate);
    } catch (const std::exception& refused) {
      fmt::print("curved illumination refused: {}\n", refused.what());
    }
  }
  reportGuidedAndCoupled(device);
  fmt::print("load average {}\n", pelk::loadAverage());
  return 0;
}
