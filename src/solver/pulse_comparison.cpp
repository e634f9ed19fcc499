/*
 * Runs one pulsed study three times in sequence and compares the probe waveforms of neighbouring
 * runs. `begin` validates the request and fills the per-run tables, `startRun` builds the scene
 * and stepper for the current `run`, and `tick` advances it, appends readings to that run's trace
 * and then either starts the next run or computes the comparisons. Run 0 fixes the time step,
 * window, probe positions, source ids and structure list; a later run that departs from the time
 * step, ids or structures is refused. An exception in `begin` or `tick` passes through `cancel`
 * first, so the caller finds the record stopped and without results.
 */
#include "solver/pulse_comparison.hpp"
#include "model/physical_constants.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "studies/pulse_domain.hpp"
#include "volume/volume_scene_build.hpp"
#include "volume/volume_sources.hpp"

namespace pelk {
namespace {

// Thickness mode doubles the width twice, so there the starting width can be at most 12 cells (12,
// 24, 48).
constexpr int32_t kMaxAbsorberCells = 48;
constexpr int32_t kMaxRunResolution = 512;
constexpr uint32_t kMaxObservationWindowSteps = 12500;  // four windows: T, 2T and 4T
constexpr uint32_t kSamplingInterval = 4;               // steps between probe readings
constexpr size_t kMinProbes = 8;

[[noreturn]] void refuse(const char* sentence) { throw std::runtime_error(sentence); }

bool observationMode(PulseComparisonMode m) { return m == PulseComparisonMode::ObservationTime; }

}  // namespace

void PulseComparison::begin(GlContext* gpuDevice, ComputeEngine computeEngine,
                            const Project& source, const VolumeStudySettings& settings,
                            double durationNs, std::vector<VolumeSource> frozen,
                            PulseComparisonMode comparisonMode) {
  cancel();
  try {
    if (!gpuDevice || settings.resolution < 32 || settings.resolution > 256 ||
        !std::isfinite(durationNs) || !(durationNs > 0.0) || durationNs > 100.0)
      refuse("Pulse comparison requires 32 to 256 points on the longest side and a duration in "
             "(0,100] ns.");
    if (settings.finiteDipoles) refuse("Finite-feed pulse domain comparison is not yet supported.");
    if (uint32_t(comparisonMode) > 2) refuse("Invalid pulse comparison mode.");
    if (settings.fixedAbsorberCells > kMaxAbsorberCells)
      refuse("Invalid initial absorber width for pulse comparison.");
    mode = comparisonMode;
    device = gpuDevice;
    engine = computeEngine;
    project = source;
    baseSettings = settings;
    frozenSources = std::move(frozen);
    const VolumeGridPlan plan = planVolumeGrid(settings);
    const int32_t a = plan.absorberCells;
    // Pins the planned width, so the run tables and scene builds below start from one known value.
    baseSettings.fixedAbsorberCells = a;
    std::copy(std::begin(plan.cells), std::end(plan.cells), baseCells.begin());
    // The fewest cells accepted on an axis, 2a + 11, leave 4 spacings between the first and last
    // probe candidates, which sit a + 3 cells in from each end.
    if (*std::min_element(baseCells.begin(), baseCells.end()) <= 2 * a + 10)
      refuse("Insufficient interior space for pulse observation points.");
    run = 0;
    observation = durationNs;
    aggregates = {};
    probeCount = 0;
    probePositions.clear();
    const int32_t r = baseSettings.resolution;
    const double s = baseSettings.span;
    for (int i = 0; i < 3; ++i) {
      // Thickness mode widens each border from a to 2a and 4a and adds those cells outside, so the
      // interior keeps its cell count: r = 128 and a = 8 give widths 8, 16, 32 and resolutions
      // 128, 144, 176. Domain mode keeps the border and gives 128, 160, 192.
      runAbsorberCells[i] = mode == PulseComparisonMode::AbsorberThickness ? a << i : a;
      runResolution[i] = observationMode(mode) ? r
                         : mode == PulseComparisonMode::AbsorberThickness
                             ? r + 2 * (runAbsorberCells[i] - a)
                             : r + 32 * i;
      if (runAbsorberCells[i] > kMaxAbsorberCells || runResolution[i] > kMaxRunResolution)
        refuse("Absorber doubling exceeds 48 absorbing-border points or 512 points on the longest "
               "side; start with a thinner absorber or smaller grid.");
      // The span grows with the number of intervals, which keeps the cell size: 101 points over 1
      // m are 0.01 m apart, and 133 points get 1.32 m. The equal time step demanded in `startRun`
      // relies on this.
      runSpan[i] = double(runResolution[i] - 1) * s / double(r - 1);
      traces[i].clear();
    }
    startRun();
    running = true;
  } catch (...) {
    cancel();
    throw;
  }
}

// Expects `run` to be set already and the tables from `begin` to be filled. Run 0 must come first,
// because its branches store the references that the other runs are checked against.
void PulseComparison::startRun() {
  const uint32_t k = run;
  VolumeStudySettings settings = baseSettings;
  const int32_t r = baseSettings.resolution, resolution = runResolution[k];
  settings.resolution = resolution;
  settings.span = float(runSpan[k]);
  settings.fixedAbsorberCells = runAbsorberCells[k];
  // Adds the same number of cells to each axis as to the longest one, instead of scaling the box.
  // With r = 128, a 64-cell axis and resolution 160, the ratio is (64 + 32 - 1) / 159, which is 95
  // intervals or 96 cells.
  if (!observationMode(mode))
    for (int a = 0; a < 3; ++a)
      settings.proportions[a] = float(baseCells[a] + resolution - r - 1) / float(resolution - 1);
  // The previous run's solver and grid are released before the next scene is built, so two runs'
  // fields are not held at once.
  stepper = VolumeStepper{};
  scene = VolumeScene{};
  scene = buildVolumeScene(project, settings);
  // Copied out of the scene because `reset` discards it, while the report still needs these
  // values.
  runBoundaryFaces[k] = scene.boundaryFaces;
  runCpml[k] = scene.grid.cpml;
  runCpmlStrength[k] = scene.grid.cpmlStrength;
  runCpmlShift[k] = scene.grid.cpmlShift;
  const VolumeGrid& grid = scene.grid;
  glm::dvec3 low, high;
  for (int a = 0; a < 3; ++a) {
    low[a] = scene.origin[a];
    high[a] = low[a] + double(grid.spacing[a]) * double(grid.size[a] - 1);
  }
  const PulseDomainStructures domain =
      pulseDomainStructures(project, low, high, observationMode(mode));
  if (k == 0) {
    structureList = domain.structures;
    clippedEntities = domain.clipped;
    sourceIds = scene.sourceIds;
  } else if (domain.structures != structureList || scene.sourceIds != sourceIds ||
             domain.clipped != clippedEntities) {
    refuse("Expanded domain includes different structures or sources; pulse comparison refused.");
  }
  if (!scene.wavelengthResolved || !scene.emitterResolved)
    refuse("Resolve pulse bandwidth and current radius before comparing boundaries.");
  // Frozen sources supply only amplitude and phase; the other properties must already agree.
  // Positions are compared in run 0 alone, since they are in the grid's own frame and a larger
  // domain may have another origin.
  if (!frozenSources.empty()) {
    if (grid.sources.size() != frozenSources.size()) refuse("Frozen pulse source count changed.");
    std::vector<VolumeSource> list = grid.sources;
    for (size_t i = 0; i < list.size(); ++i) {
      VolumeSource& copy = list[i];
      const VolumeSource& f = frozenSources[i];
      if (f.profile != VolumeCurrentProfile::Gaussian || copy.frequency != f.frequency ||
          copy.width != f.width || copy.orientation != f.orientation)
        refuse("Pulse comparison requires unchanged Gaussian current profiles.");
      if (k == 0)
        for (int a = 0; a < 3; ++a)
          if (!(std::abs(double(copy.position[a]) - double(f.position[a])) <= 1e-6))
            refuse("Frozen pulse source position differs from project.");
      copy.amplitude = f.amplitude;
      copy.phase = f.phase;
      if (copy.pulseCycles != f.pulseCycles) refuse("Frozen pulse duration differs from project.");
    }
    setVolumeSources(scene.grid, std::move(list));
  }
  if (k == 0) {
    dt = grid.dt;
    // Rounding up makes the window cover at least the requested time. For 1 ns at a step of 0.003
    // ns this gives 334 steps, and `observation` becomes 1.002 ns.
    const double n = std::ceil(observation / dt);
    if (!std::isfinite(n) || n > double(kMaxPulseRunSteps))
      refuse("Pulse comparison exceeds 50000 time steps; reduce duration.");
    windowSteps = uint32_t(n);
    if (observationMode(mode)) {
      // A whole number of sampling intervals puts the ends of T and 2T on regular readings, so a
      // shorter run's trace lines up with the start of a longer one. 334 steps become 336.
      windowSteps = (windowSteps + kSamplingInterval - 1) / kSamplingInterval * kSamplingInterval;
      if (windowSteps > kMaxObservationWindowSteps)
        refuse("Four observation windows exceed 50000 time steps; reduce duration.");
    }
    const double window = double(windowSteps) * dt;
    observation = window;
    runDuration = observationMode(mode) ? std::array<double, 3>{window, 2 * window, 4 * window}
                                        : std::array<double, 3>{window, window, window};
    double pulseEnd = 0.0;
    for (const VolumeSource& s : scene.grid.sources) {
      if (!(s.pulseCycles > 0.0f)) refuse("Every included source must have a finite pulse.");
      // A pulse of 3 cycles at 1.5 GHz ends after 2 ns; the latest end among the sources counts.
      pulseEnd = std::max(pulseEnd, double(s.pulseCycles) / double(s.frequency));
    }
    if (double(baseSettings.span) / kSpeedOfLightMPerNs + pulseEnd > window)
      refuse("Observe at least one domain transit after the final pulse ends.");
    // Candidates a + 3 cells inside the absorber, in the middle and at the far side, on each axis.
    const int32_t a = baseSettings.fixedAbsorberCells;
    // With 64 cells and a = 8 the candidates lie at 11, 31.5 and 52 cells, the outer two equally
    // far from the ends.
    std::array<std::array<float, 3>, 3> axis{};
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < 3; ++j)
        axis[c][j] =
            float(double(j) * double(grid.size[c] - 2 * a - 7) * 0.5 + a + 3) * grid.spacing[c];
    for (int z = 0; z < 3; ++z)
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
          const std::array<float, 3> p = {axis[0][x], axis[1][y], axis[2][z]};
          const bool inCurrent = std::any_of(
              scene.grid.sources.begin(), scene.grid.sources.end(), [&p](const VolumeSource& s) {
                double d2 = 0.0;
                for (int c = 0; c < 3; ++c) {
                  const double d = double(p[c]) - double(s.position[c]);
                  d2 += d * d;
                }
                // Rejects points within sqrt(18), about 4.24, source widths of a source centre,
                // where the driven current itself would dominate the reading.
                return d2 <= 18.0 * double(s.width) * double(s.width);
              });
          if (!inCurrent)
            probePositions.push_back(
                {p[0] + scene.origin[0], p[1] + scene.origin[1], p[2] + scene.origin[2]});
        }
    probeCount = probePositions.size();
    if (probeCount < kMinProbes) refuse("Too few observation points outside current support.");
  } else if (!(std::abs(double(grid.dt) / dt - 1.0) <= 1e-6)) {
    refuse("Pulse domain comparison changed the time step.");
  }
  runSteps = observationMode(mode) ? windowSteps << k : windowSteps;
  probeLocal.clear();
  for (const auto& p : probePositions)
    probeLocal.push_back(
        {p[0] - scene.origin[0], p[1] - scene.origin[1], p[2] - scene.origin[2]});
  stepsDone = 0;
  stepper = VolumeStepper{};
  stepper.pool = pool;
  stepper.attach(device, engine);
  stepper.configure(scene.grid);
}

// A call that finishes a run returns after setting up the next one, leaving any remaining budget
// unspent.
void PulseComparison::tick(uint32_t steps) {
  if (!running || steps == 0) return;
  try {
    uint32_t taken = 0;
    while (taken < steps && stepsDone < runSteps) {
      // No batch crosses a sampling point.
      const uint32_t batch = std::min({steps - taken, runSteps - stepsDone,
                                       kSamplingInterval - stepsDone % kSamplingInterval});
      stepper.step(batch);
      stepsDone += batch;
      taken += batch;
      // The final step is read even off the interval: 334 steps give 83 regular readings and one
      // more.
      if (stepsDone % kSamplingInterval != 0 && stepsDone != runSteps) continue;
      const std::vector<VolumePoint> field = stepper.sampleElectric(probeLocal);
      for (const VolumePoint& e : field)
        if (!std::isfinite(e[0]) || !std::isfinite(e[1]) || !std::isfinite(e[2]))
          refuse("Nonfinite transient comparison field.");
      // Each reading appends one point per probe, so the trace length divided by `probeCount` is
      // the number of readings.
      traces[run].insert(traces[run].end(), field.begin(), field.end());
    }
    if (stepsDone < runSteps) return;
    ++run;
    if (run < 3) {
      startRun();
      return;
    }
    const bool added = observationMode(mode);
    for (int i = 0; i < 2; ++i) {
      comparisons[i] = comparePulseTraces(traces[i], traces[i + 1], probeCount, added, 0);
      aggregates[i] = comparisons[i].aggregate;
      if (added) continue;
      // With 84 readings `half` is 42 and `lateStart` is the time of step 168.
      const uint64_t half = traces[i].size() / probeCount / 2;
      lateStart = double(kSamplingInterval * half) * dt;
      lateComparisons[i] = comparePulseTraces(traces[i], traces[i + 1], probeCount, false, half);
    }
    running = false;
    complete = true;
    // Must follow the comparisons, because it discards the traces they read.
    reset();
  } catch (...) {
    cancel();
    throw;
  }
}

void PulseComparison::reset() {
  stepper = VolumeStepper{};
  scene = VolumeScene{};
  // Assigning an empty trace drops the old contents along with their storage.
  for (PulseTrace& t : traces) t = PulseTrace{};
}

void PulseComparison::cancel() {
  running = complete = false;
  clippedEntities.clear();
  runBoundaryFaces = {};
  runCpml = {};
  runCpmlStrength = runCpmlShift = {};
  comparisons = lateComparisons = {};
  aggregates = {};
  lateStart = 0.0;
  reset();
}

bool PulseComparison::sampledSensitivitySmall() const {
  // `complete` is required because cleared comparisons hold default values that say nothing about
  // a run. Outside time mode the late half must pass as well.
  return complete && comparisons[0].smallAndDecreasing(comparisons[1]) &&
         (observationMode(mode) || lateComparisons[0].smallAndDecreasing(lateComparisons[1]));
}

bool PulseComparison::boundaryChecksRequired() const {
  return std::any_of(runBoundaryFaces.begin(), runBoundaryFaces.end(), [](const auto& faces) {
    return summarizeBoundaryFaces(faces).hasFeatures();
  });
}

double PulseComparison::progress() const {
  if (complete) return 1.0;
  if (observationMode(mode)) {
    // In run 2 with 2T done, progress is (3T + 2T) / 7T = 5/7.
    if (windowSteps == 0) return 0.0;
    // The windows T, 2T and 4T add up to 7T.
    return (double((1u << run) - 1) * windowSteps + stepsDone) / (7.0 * windowSteps);
  }
  if (runSteps == 0) return 0.0;
  // The runs have equal length here, so halfway through run 1 gives (0.5 + 1) / 3 = 0.5.
  return (double(stepsDone) / double(runSteps) + double(run)) / 3.0;
}

}  // namespace pelk
