// The App around the receiving measurement of the local volume: the incoming waves on a copy of
// the built grid, begin and tick under the study protocol, the passive loads closing the modes,
// and the CSV table.
#include "app/app_volume_receive.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <exception>
#include <source_location>
#include <stdexcept>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_volume_ports.hpp"
#include "app/error_report.hpp"
#include "app/local_volume_state.hpp"
#include "app/study_batch.hpp"
#include "app/study_table.hpp"
#include "solver/settling_schedule.hpp"
#include "files/mode_csv.hpp"

namespace pelk {
namespace {

// An open-circuit measurement and a loaded preview share `receiveGrid` here. Begin fills it with
// incident waves and silenced sources, ticks advance the measurement through the study batch, and
// once it has completed and settled applyReceiveLoads solves its voltages against the impedance
// matrix held in `coupling.currentModes` and puts the resulting currents back on the grid. The CSV
// can be written from a completed measurement with or without loads. Status texts and results live
// in `LocalVolumeState::receiving`, and a new begin discards the earlier loads first.
constexpr const char* kMeasuring =
    "Measuring induced current-mode voltages from the incident wave. Local transmit currents are "
    "disabled.";
constexpr const char* kMeasured =
    "Open-circuit receiving response measured. The field and results use the frozen "
    "incident-wave settings.";
constexpr const char* kLoaded =
    "Incident illumination and induced load currents are now simulated together. Currents are a "
    "steady-state solution; the preview starts from cleared fields.";
constexpr const char* kNotSettled =
    "Settle both receiving voltages and the same-carrier current-mode matrix first.";
constexpr const char* kNoEmitter = "Place an emitter first.";
constexpr double kMeasuredReceivePeriods = 128.0;
// Absolute, in GHz, so the two measurements may differ by at most 1 kHz.
constexpr double kSameCarrierGHz = 1e-6;
// Floor for the summed strength: with all waves at zero the contrast becomes 10000 instead of a
// division by zero.
constexpr double kLeastContrastStrength = 0.0001;

}  // namespace

// Time times carrier frequency counts periods, so 64 periods read 0.5. A run that goes past the
// budget stays at 1.
double receiveProgress(const ReceiveMeasurement& m) {
  return std::min(1.0, m.time() * m.frequency / kMeasuredReceivePeriods);
}

// The batch is asked first, so `running` is not read while the batch still holds the measurement.
bool volumeReceiveRunning(const LocalVolumeState& localVolume) {
  const ReceiveMeasurement& m = localVolume.receiving.receive;
  return studyBatchHolds(*localVolume.studyBatch, &m) || m.running;
}

void beginVolumeReceive(App& app) {
  LocalVolumeState& v = app.localVolume;
  ReceivingState& r = v.receiving;
  if (!v.ready || v.constructing || localVolumeStudyRunning(app)) return;
  v.playing = false;
  r.openRequest = true;
  // Loads solved for earlier voltages would otherwise be exported by saveReceiveCsv next to the
  // new response.
  r.receiveLoads.reset();
  v.receiving.receiveComposite = false;
  v.receiving.incomingWaveView = false;
  r.receive.complete = false;
  // Past this check `sources.front()` below is valid.
  if (v.scene.grid.sources.empty()) {
    r.receive.reset();
    r.receiveStatus = kNoEmitter;
    return;
  }
  try {
    VolumeGrid& g = r.receiveGrid;
    // The assignment fills the receiving grid, so the waves and zeroed sources that follow leave
    // the scene's own grid as built.
    g = volumeSceneGrid(v.scene);
    g.compositeWaves.clear();
    // Each incident wave is built at the first source's carrier, whatever the other sources use.
    const double frequency = double(g.sources.front().frequency);
    g.illumination = receiveIncidentWave(g, r.incidentWave, frequency);
    g.illuminationEnabled = true;
    // Strengths add up to a bound on the combined wave for the display contrast: a main wave of 1
    // with two extras of 0.5 gives 2, hence a contrast of 0.5.
    double strength = double(r.incidentWave.strength);
    for (const IncidentWaveSettings& extra : r.extraWaves) {
      g.compositeWaves.push_back(receiveIncidentWave(g, extra, frequency));
      strength += double(extra.strength);
    }
    g.cpml = true;
    g.cpmlFrequency = float(frequency);
    std::vector<double> lengths;
    // Sources stay on the grid as ports but drive nothing. One length is stored per source, in
    // source order; applyReceiveLoads later compares this list with the one of the mode matrix.
    for (VolumeSource& s : g.sources) {
      s.amplitude = 0.0f;
      s.pulseCycles = 0.0f;
      lengths.push_back(volumeModeLength(g, s));
    }
    r.receive.begin(app.renderer.context, app.renderer.computeEngine, g, std::move(lengths));
    showStudyPreview(v, "receive");
    v.receiving.incomingContrast = float(1.0 / std::max(kLeastContrastStrength, strength));
    r.receiveStatus = kMeasuring;
  } catch (const std::exception& failure) {
    // A begin that failed part-way must not leave a measurement that looks running or complete.
    r.receive.reset();
    v.receiving.incomingWaveView = false;
    r.receiveStatus = reportError(failure.what(), std::source_location::current());
  }
}

void tickVolumeReceive(LocalVolumeState& localVolume) {
  ReceivingState& r = localVolume.receiving;
  if (!volumeReceiveRunning(localVolume)) return;
  try {
    ReceiveMeasurement& m = r.receive;
    // The lambdas refer to the measurement inside the receiving state, which therefore has to stay
    // in place while the batch holds this work.
    StudyBatchWork work{&m, kMaxResponseTickSteps, [&m](uint32_t budget) { m.tick(budget); },
                        [&m] { return m.running; },
                        [&m] { return StudyFigures{receiveProgress(m)}; }};
    work.least = kSettlingBatchSteps;
    if (!stepStudy(*localVolume.studyBatch, &m.stepper,
                   work, stepsPerFrame(volumeCellCount(localVolume.scene.grid), 32),
                   kStudyBatchSeconds))
      return;
    // Reached only when the batch has handed the step back; the finished text needs a run that
    // both stopped and completed.
    if (m.running || !m.complete) return;
    r.scrollRequest = true;
    r.receiveStatus = kMeasured;
  } catch (const std::exception& failure) {
    r.receive.running = false;
    r.receiveStatus = reportError(failure.what(), std::source_location::current());
  }
}

void cancelVolumeReceive(LocalVolumeState& localVolume, const char* status) {
  if (!volumeReceiveRunning(localVolume)) return;
  // The batch may still be working on the measurement, so it is settled before the cancel changes
  // it.
  settleStudyBatch(*localVolume.studyBatch);
  localVolume.receiving.receive.cancel();
  localVolume.receiving.receiveStatus = status;
}

void applyReceiveLoads(App& app) {
  LocalVolumeState& v = app.localVolume;
  ReceivingState& r = v.receiving;
  const ReceiveMeasurement& m = r.receive;
  const CurrentModeMeasurement& modes = v.coupling.currentModes;
  // Both measurements must describe the same ports: equal lengths in the same order and the same
  // carrier. The negated comparison also refuses a NaN frequency.
  if (localVolumeStudyRunning(app) || v.constructing || !m.complete || !m.settled ||
      !modes.complete || !modes.allSettled || m.modeLengths != modes.modeLengths ||
      !(std::abs(m.frequency - modes.frequency) <= kSameCarrierGHz))
    throw std::runtime_error(kNotSettled);
  const std::array<float, 2>& load = v.coupling.seriesLoad;
  // Every mode gets the same series load: 50 and 0 with two voltages gives two entries of 50+0i.
  const std::vector<std::complex<double>> loads(m.voltages.size(),
                                                {double(load[0]), double(load[1])});
  // Solving and configuring come before the state is replaced, so a throw up to that point leaves
  // `receiveGrid` and `receiveLoads` as they were.
  const ModeNetworkSolution solution = solveModeNetwork(modes.impedance, loads, m.voltages);
  VolumeGrid loaded = applyModeCurrents(r.receiveGrid, m.modeLengths, solution.currents);
  r.receiveStepper.attach(app.renderer.context, app.renderer.computeEngine);
  r.receiveStepper.configure(loaded);
  r.receiveGrid = std::move(loaded);
  r.receiveLoads = solution;
  v.receiving.receiveComposite = true;
  r.receiveLoadImpedance = {double(load[0]), double(load[1])};
  showStudyPreview(v, "receive");
  v.playing = true;
  r.receiveStatus = kLoaded;
}

void saveReceiveCsv(const LocalVolumeState& localVolume, const std::filesystem::path& path) {
  const LocalVolumeState& v = localVolume;
  const ReceivingState& r = v.receiving;
  const ReceiveMeasurement& m = r.receive;
  if (!m.complete) throw std::runtime_error("Complete a receiving measurement before exporting.");
  ReceiveTable t;
  t.frequencyGHz = m.frequency;
  t.settled = m.settled;
  t.drift = m.responseChange;
  t.unexplained = m.residualRatio;
  for (int a = 0; a < 3; ++a) t.phaseOrigin[a] = double(v.scene.origin[a]);
  t.lengthsM = m.modeLengths;
  t.voltages = m.voltages;
  // Sources and waves are read from the measurement's own grid, not from `receiveGrid`, which
  // applyReceiveLoads replaces. The flags follow source order, like the lengths.
  for (const VolumeSource& s : m.grid.sources)
    t.finiteGap.push_back(s.profile == VolumeCurrentProfile::FiniteBox);
  // The main wave is the first entry, followed by the extra waves in their order.
  t.waves.push_back(m.grid.illumination);
  t.waves.insert(t.waves.end(), m.grid.compositeWaves.begin(), m.grid.compositeWaves.end());
  if (r.receiveLoads)
    t.loads = ReceiveLoads{r.receiveLoads->currents, r.receiveLoadImpedance[0],
                           r.receiveLoadImpedance[1]};
  writeReceiveCsv(path, t);
}

}  // namespace pelk
