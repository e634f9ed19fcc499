// The App around the current-mode matrix of the local volume's sources: begin and tick under the
// study protocol, the steady-state coupled currents applied to the live field, and the CSV table.
#include "app/app_volume_ports.hpp"

#include <complex>
#include <exception>
#include <source_location>
#include <stdexcept>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_live_field.hpp"
#include "app/error_report.hpp"
#include "app/local_volume_state.hpp"
#include "app/study_batch.hpp"
#include "app/study_figures.hpp"
#include "app/study_table.hpp"
#include "files/mode_csv.hpp"
#include "solver/settling_schedule.hpp"

namespace pelk {
namespace {

// Measures how the sources of the local volume act on one another, one driven mode at a time, and
// can put the resulting currents back into the scene. beginVolumePorts starts the measurement with
// one length for each source, tickVolumePorts steps it through the shared study batch, and
// applyCoupledCurrents solves the network from the finished matrix. Source order is the common
// index of lengths, matrix, loads, drives and currents. The address of the measurement identifies
// it to the batch, so it has to stay in place while the batch holds it.
constexpr const char* kDriving =
    "Driving each source current mode separately; up to 128 periods per mode.";
constexpr const char* kMeasured =
    "Generalized current-mode impedance in ohms. Finite modes use the gap length; Gaussian modes "
    "use twice their radius. This is not a measured device feed impedance.";
constexpr const char* kApplied =
    "Applied steady-state coupled currents to this local study. Source 1 is voltage driven; other "
    "modes are passive loads. Turn-on transients use the existing current ramp.";
constexpr const char* kNoEmitter = "Place an emitter first.";

}  // namespace

StudyFigures portsFigures(const CurrentModeMeasurement& m) {
  return {m.progress(), double(m.drivenSource + 1), double(m.modeLengths.size())};
}

// On the CPU engine the switch to the next driven mode configures a CPU stepper inside the
// tick, which the batch may do off the interface thread; the GL engine's measurement ticks on
// the frame.
StudyBatchWork portsWork(CurrentModeMeasurement& m) {
  // The callbacks capture the measurement by reference, so it must outlive the work. Its address
  // is also the key that studyBatchHolds and studyFigures are asked with.
  StudyBatchWork work{&m, kMaxResponseTickSteps, [&m](uint32_t budget) { m.tick(budget); },
                      [&m] { return m.running; }, [&m] { return portsFigures(m); }};
  work.least = kSettlingBatchSteps;
  work.field = &m.stepper;
  work.fieldTimeNs = [&m] { return volumeTime(m.windows.step, m.grid.dt); };
  return work;
}

// The batch is asked first. If it holds the measurement the answer is already true, and `running`,
// which a worker may be changing, is not read.
bool volumePortsRunning(const LocalVolumeState& localVolume) {
  const CurrentModeMeasurement& m = localVolume.coupling.currentModes;
  return studyBatchHolds(*localVolume.studyBatch, &m) || m.running;
}

StudyFigures volumePortsFigures(const LocalVolumeState& localVolume) {
  const CurrentModeMeasurement& m = localVolume.coupling.currentModes;
  return studyFigures(*localVolume.studyBatch, &m, [&m] { return portsFigures(m); });
}

double volumeModeLength(const VolumeGrid& grid, const VolumeSource& source) {
  return currentModeLength(grid, source);
}

void beginVolumePorts(App& app) {
  LocalVolumeState& v = app.localVolume;
  SourceCouplingState& c = v.coupling;
  // The study protocol: a begin that may not run now does nothing and says nothing.
  if (!v.ready || v.constructing || localVolumeStudyRunning(app)) return;
  v.playing = false;
  c.openRequest = true;
  // The section has already been asked to open, so the user sees this message. The return also
  // keeps an empty matrix from arising, and applyCoupledCurrents relies on that when it sets the
  // first drive.
  if (v.scene.grid.sources.empty()) {
    c.currentModes.reset();
    c.currentModeStatus = kNoEmitter;
    return;
  }
  try {
    std::vector<double> lengths;
    for (const VolumeSource& s : v.scene.grid.sources)
      lengths.push_back(volumeModeLength(v.scene.grid, s));
    c.currentModes.begin(app.renderer.context, app.renderer.computeEngine,
                         volumeSceneGrid(v.scene), std::move(lengths));
    showStudyPreview(v, "ports");
    c.currentModeStatus = kDriving;
  } catch (const std::exception& failure) {
    // The reset leaves no partly started measurement that the tick would step or the export would
    // accept.
    c.currentModes.reset();
    v.coupling.preview = false;
    c.currentModeStatus = reportError(failure.what(), std::source_location::current());
  }
}

void tickVolumePorts(LocalVolumeState& localVolume) {
  SourceCouplingState& c = localVolume.coupling;
  if (!volumePortsRunning(localVolume)) return;
  try {
    CurrentModeMeasurement& m = c.currentModes;
    // False until the measurement has come to its end, which ends this frame's work. The step
    // count per frame depends on the number of cells, with 32 passed as the limit.
    if (!stepStudy(*localVolume.studyBatch, &m.stepper, portsWork(m),
                   stepsPerFrame(volumeCellCount(localVolume.scene.grid), 32), kStudyBatchSeconds))
      return;
    // Stopped without a full matrix: the status stays as it is and nothing is announced as
    // measured.
    if (!m.complete) return;
    c.scrollRequest = true;
    c.currentModeStatus = kMeasured;
  } catch (const std::exception& failure) {
    // Clearing the flag keeps the next frame from stepping a measurement that has just failed.
    c.currentModes.running = false;
    c.currentModeStatus = reportError(failure.what(), std::source_location::current());
  }
}

void cancelVolumePorts(LocalVolumeState& localVolume, const char* status) {
  if (!volumePortsRunning(localVolume)) return;
  // The batch is settled first, so no worker is still in the measurement when its flag is cleared.
  settleStudyBatch(*localVolume.studyBatch);
  localVolume.coupling.currentModes.running = false;
  localVolume.coupling.currentModeStatus = status;
}

// Solves the network for the currents, writes them into a copy of the scene's grid and installs
// that copy as the new scene. What can fail in the solution comes before the live field is
// touched, so an error there leaves the old scene running.
void applyCoupledCurrents(App& app) {
  LocalVolumeState& v = app.localVolume;
  SourceCouplingState& c = v.coupling;
  const CurrentModeMeasurement& m = c.currentModes;
  // A complete matrix may still hold modes that did not settle, so both flags are required.
  if (localVolumeStudyRunning(app) || v.constructing || !m.complete || !m.allSettled)
    throw std::runtime_error("Complete and settle the current-mode matrix first");
  const size_t n = m.modeLengths.size();
  // Every mode gets the same series load, as resistance and reactance.
  const std::vector<std::complex<double>> loads(
      n, {double(c.seriesLoad[0]), double(c.seriesLoad[1])});
  std::vector<std::complex<double>> drives(n);
  // The other drives start at zero, which makes those modes passive. Three sources and 1 V give
  // the drives 1, 0, 0.
  drives[0] = double(c.sourceVoltage);
  const ModeNetworkSolution solution = solveModeNetwork(m.impedance, loads, drives);
  VolumeGrid driven =
      applyModeCurrents(volumeSceneGrid(v.scene), m.modeLengths, solution.currents);
  settleLiveField(app.localVolume);
  // The stepper is configured before the grid is moved into the scene; after the move `driven` no
  // longer holds it.
  v.liveStepper.configure(driven);
  v.scene.grid = std::move(driven);
  // The packed cells must follow the grid just installed.
  packSceneCells(v.scene);
  ++v.installs;  // a new field: the images of the old one are stale
  c.appliedCurrents = solution;
  // Everything computed from the old sources is gone.
  hideStudyPreviews(v);
  v.feedbackStudy.preview = false;
  // Marked incomplete instead of dropped: the record stays, but buildRadiationPattern and
  // applyRadiationPattern now refuse it.
  if (v.radiationStudy.measurement) v.radiationStudy.measurement->complete = false;
  v.radiationStudy.pattern.reset();
  v.accuracy.gridComparison.stop();
  v.accuracy.accuracyStatus.clear();
  v.playing = true;
  c.currentModeStatus = kApplied;
}

void saveCurrentModesCsv(const LocalVolumeState& localVolume, const std::filesystem::path& path) {
  const CurrentModeMeasurement& m = localVolume.coupling.currentModes;
  if (volumePortsRunning(localVolume) || !m.complete)
    throw std::runtime_error("Complete the current-mode measurement before exporting");
  const std::array<float, 3>& origin = localVolume.scene.origin;
  CurrentModeTable t;
  t.frequencyGHz = m.frequency;
  t.testingCurrentA = m.testingCurrent;
  t.reciprocity = m.reciprocityError();
  t.lengthsM = m.modeLengths;
  // Taken from the measured grid, not the scene's, because applyCoupledCurrents replaces the
  // sources there while the matrix still belongs to the old ones.
  for (const VolumeSource& s : m.grid.sources) {
    ModeSourceRow row;
    for (int a = 0; a < 3; ++a) {
      // Source positions are relative to the box. A source at 0.25 in a box with origin 3.0 is
      // written as 3.25, with both values widened to double before the sum.
      row.positionM[a] = double(s.position[a]) + double(origin[a]);
      row.axis[a] = double(s.orientation[a]);
    }
    row.radiusM = double(s.width);
    row.finiteGap = s.profile == VolumeCurrentProfile::FiniteBox;
    t.sources.push_back(row);
  }
  t.impedance = m.impedance;
  t.settled = m.modeSettled;
  t.settling = m.modeChange;
  t.unexplained = m.modeResidual;
  writeCurrentModesCsv(path, t);
}

}  // namespace pelk
