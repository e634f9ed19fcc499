// The local volume's studies on the CPU engine at the apartment's default study settings: each
// study's cell updates per second as the window stepped it before (its per-frame step budget on
// the frame's thread, at 60 frames per second) and in batches off the frame (ticking back to
// back between the frames, which only take the figures), against the engine's own figure on
// the same grid and threads. The studies are timed past their warm-up, in the sampling that
// takes most of their time; the split says how much of a batch's time went to the steps at the
// engine's rate and how much to the sampling, the settling checks and the short calls between
// samples.
#include <fmt/format.h>

#include <chrono>
#include <functional>
#include <future>
#include <stop_token>
#include <string>
#include <thread>

#include "app/local_volume_state.hpp"
#include "app/study_batch.hpp"
#include "files/builtin_projects.hpp"
#include "solver/radiation_measurement.hpp"
#include "solver/receive_measurement.hpp"
#include "studies/incident_waves.hpp"
#include "volume/volume_build_task.hpp"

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

// Steps and seconds in batches off the frame, and the batches' busy seconds.
void offTheFrame(const Study& s, uint64_t& steps, double& run, double& busy) {
  pelk::StudyBatch batch;
  const uint64_t before = s.steps();
  const auto start = Clock::now();
  while (seconds(start) < kRoundSeconds && s.running()) {
    const auto frameStart = Clock::now();
    if (pelk::advanceStudyBatch(batch, s.work(), pelk::kStudyBatchSeconds)) busy += batch.seconds;
    pelk::launchQueuedStudyBatch(batch);
    waitFrame(frameStart);
  }
  pelk::settleStudyBatch(batch);
  busy += batch.seconds;
  steps += s.steps() - before;
  run += seconds(start);
}

// Rounds of each way in turn, so that the settling checks fall evenly on both.
void report(const Study& s, uint64_t cells, uint32_t frameSteps, double engineRate) {
  uint64_t frameSteps_ = 0, batchSteps = 0;
  double frameRun = 0.0, batchRun = 0.0, busy = 0.0;
  for (int round = 0; round < kRounds && s.running(); ++round) {
    onTheFrame(s, frameSteps, frameSteps_, frameRun);
    offTheFrame(s, batchSteps, batchRun, busy);
  }
  const double before = mcells(frameSteps_, cells, frameRun);
  const double after = mcells(batchSteps, cells, batchRun);
  const double busyShare = busy / batchRun;
  fmt::print("{}: on the frame {:.1f} Mcell/s ({:.0f} % of the engine), off the frame {:.1f} "
             "Mcell/s ({:.0f} % of the engine, batches busy {:.0f} % of the run; steps at the "
             "engine's rate would take {:.0f} % of the batches' time)\n",
             s.name, before, 100.0 * before / engineRate, after, 100.0 * after / engineRate,
             100.0 * busyShare, busyShare > 0.0 ? 100.0 * after / engineRate / busyShare : 0.0);
}

// Ticks of the largest budget until the measurement samples (past its warm-up).
void warmUp(pelk::RadiationMeasurement& m) {
  while (m.running && m.step < m.firstSampleStep) m.tick(pelk::kMaxRadiationTickSteps);
}

Study measurementStudy(std::string name, pelk::RadiationMeasurement& m) {
  return {std::move(name), [&m] { return m.step; }, [&m] { return pelk::measurementWork(m); },
          [&m](uint32_t budget) { m.tick(budget); }, [&m] { return m.running; }};
}

}  // namespace

int main() {
  const pelk::Project project = pelk::apartmentSample();
  const pelk::VolumeStudySettings settings;
  std::stop_source stop;
  std::future<pelk::VolumeScene> task = pelk::launchVolumeBuild(project, settings, stop.get_token());
  while (!pelk::volumeBuildFinished(task)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const pelk::VolumeScene scene = task.get();
  const uint64_t cells = scene.grid.cells.size();
  const uint32_t frameSteps = pelk::stepsPerFrame(cells, 32);
  fmt::print("grid {} x {} x {} ({} cells), {} threads, the window's budget {} steps a frame\n",
             scene.grid.size[0], scene.grid.size[1], scene.grid.size[2], cells,
             std::thread::hardware_concurrency(), frameSteps);

  pelk::VolumeStepper engine;
  engine.attach(nullptr, pelk::ComputeEngine::cpu);
  engine.configure(scene.grid);
  uint64_t engineSteps = 0;
  const auto engineStart = Clock::now();
  while (seconds(engineStart) < kEngineSeconds) {
    engine.step(16);
    engineSteps += 16;
  }
  const double engineRate = mcells(engineSteps, cells, seconds(engineStart));
  fmt::print("engine: {:.1f} Mcell/s (16 steps a call)\n", engineRate);
  engine = pelk::VolumeStepper{};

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
            pelk::RadiationSettings{24, 4, 128, 0.001, false, false, true, 20}, {});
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
    const Study study{"receive", [&m] { return m.windows.step; },
                      [&m] {
                        return pelk::StudyBatchWork{&m, pelk::kMaxResponseTickSteps,
                                                    [&m](uint32_t budget) { m.tick(budget); },
                                                    [&m] { return m.running; },
                                                    [] { return pelk::StudyFigures{}; }};
                      },
                      [&m](uint32_t budget) { m.tick(budget); }, [&m] { return m.running; }};
    report(study, cells, frameSteps, engineRate);
  }
  return 0;
}
