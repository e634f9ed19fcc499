/*
 * Drives a field stepper through a warm-up and then through pairs of adjoining sampling windows,
 * fits a harmonic to each window and stops once the two agree twice running or the step limit is
 * reached. `begin` plans everything from the grid before the stepper is configured. Each `tick`
 * then advances in batches, samples where the schedule asks and runs a check at the window end. A
 * check either finishes the record or turns the later window into the earlier one and opens a new
 * one. The sample order fixed in `plan` is shared state: the check slices the fitted fields by it.
 */
#include "solver/radiation_measurement.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>

#include "solver/settling_schedule.hpp"
#include "volume/construction_stop.hpp"


namespace pelk {

namespace {

constexpr uint64_t kLeastWindowSteps = 24;
// The check surfaces double the subdivisions, so this limit allows them up to 104.
constexpr int32_t kMaxCheckedSubdivisions = 52;
// Relative to the shared frequency: at 10 GHz a source may be off by 10 kHz.
constexpr double kSharedFrequencyTolerance = 1e-6;

[[noreturn]] void refuse(const char* sentence) { throw std::runtime_error(sentence); }

// Rounds up, so a window never ends before its periods are over: 4 periods of 0.1 ns at a step of
// 0.0003 ns are 1333.3 steps and give 1334.
uint64_t stepsOf(double periods, double period, double dt) {
  return uint64_t(std::ceil(periods * period / dt));
}

// Keeps the order of the quadrature cells, so the fitted field at index i belongs to cell i of the
// surface.
std::vector<VolumePoint> pointsOf(const VolumeSurface& surface) {
  std::vector<VolumePoint> points;
  for (const SurfaceCell& cell : surface.quadrature())
    points.push_back({float(cell.position.x), float(cell.position.y), float(cell.position.z)});
  return points;
}

bool inside(double x, int32_t absorber, int32_t cells, double d) {
  return std::isfinite(x) && double(absorber + 2) * d < x && x < double(cells - absorber - 3) * d;
}

}  // namespace

SampleChunk::SampleChunk(std::vector<VolumePoint> chunkPoints, double frequencyGHz)
    : points(std::move(chunkPoints)),
      a(points.size(), frequencyGHz),
      b(points.size(), frequencyGHz) {}

bool validRadiationSettings(const RadiationSettings& s) {
  if (s.warmupPeriods < 4 || s.warmupPeriods > 512) return false;
  if (s.windowPeriods < 2 || s.windowPeriods > 32) return false;
  // Three windows are the least that allow two checks, and settling takes two passes. With warm-up
  // 8 and window 4 the checks fall at periods 16 and 20, so 20 is the smallest limit.
  if (s.maxPeriods > 1024 || s.maxPeriods < s.warmupPeriods + 3 * s.windowPeriods) return false;
  // Whole windows make the last one end on the step limit at full length. The tests above have
  // already ruled out a zero divisor and a limit below the warm-up.
  if ((s.maxPeriods - s.warmupPeriods) % s.windowPeriods != 0) return false;
  return std::isfinite(s.tolerance) && s.tolerance >= 1e-8 && s.tolerance <= 0.1;
}

// Clears all state of an earlier run except `settings`, which `plan` overwrites once the new ones
// have been validated.
void RadiationMeasurement::reset() {
  stepper = VolumeStepper{};
  supportBoxReady = false;
  supportLow = supportHigh = {};
  samplePoints.clear();
  sourceWorkMonitors.clear();
  chunks.clear();
  sourceCurrents.clear();
  lossModels.clear();
  lossChunks.clear();
  step = firstSampleStep = windowSplitStep = windowEndStep = maxStep = 0;
  windowEndPeriods = passes = 0;
  timeStep = 0.0;
  surfaceSampleCount = probeCount = 0;
  checkSurfaces = {};
  checkSurfaceStart = {};
  checkSurfaceFields = {};
  running = complete = settled = surfacesCompared = sourceWorkDone = lossDone = false;
  materialLoss = materialLossAlt = lossFieldChange = lossChange = lossFitResidual = 0.0;
  lossConventionSpread = 0.0;
  lossSampleCount = 0;
  lossFields.clear();
  sourceWork = sourceFieldChange = sourceWorkChange = sourceFitResidual = 0.0;
  sourceResponses.clear();
  sourcePowers.clear();
  surfaceCheckChange = checkPowerSpread = insetPowerSpread = 0.0;
  checkFarFieldSpread = insetFarFieldSpread = 0.0;
  checkSurfacePower = {};
  settlingChecks = 0;
  surface = VolumeSurface{};
  surfaceFields.clear();
  probeFields.clear();
  frequency = outwardPower = surfaceChange = probeChange = fitResidual = 0.0;
  for (std::vector<LatticeFluxSample>& b : fluxBoxes) b.clear();
  fluxSamples.clear();
  fluxChunks.clear();
  for (std::vector<LatticeFluxValue>& v : fluxValues) v.clear();
}

namespace {

// The stepper attached and configured by `configure`; the record runs from step 0, or not at
// all when either throws.
void startMeasurement(RadiationMeasurement& m, GlContext* device, ComputeEngine engine,
                      const std::function<void()>& configure) {
  try {
    m.stepper.attach(device, engine);
    configure();
  } catch (...) {
    m.running = false;
    throw;
  }
  m.step = 0;
  m.running = true;
}

}  // namespace

void RadiationMeasurement::begin(GlContext* device, ComputeEngine engine, const VolumeGrid& grid,
                                 const RadiationSettings& measurement,
                                 std::vector<VolumePoint> probes, const std::stop_token& stop) {
  // Planning comes first, so a grid or setting it refuses never reaches the device.
  plan(grid, measurement, std::move(probes), stop);
  startMeasurement(*this, device, engine, [&] { stepper.configure(grid, stop); });
}

void RadiationMeasurement::begin(GlContext* device, ComputeEngine engine, VolumeGrid&& grid,
                                 const RadiationSettings& measurement,
                                 std::vector<VolumePoint> probes, const std::stop_token& stop) {
  // `plan` only reads the grid; the move happens later, inside the configure call, so the two must
  // stay in this order.
  plan(grid, measurement, std::move(probes), stop);
  startMeasurement(*this, device, engine, [&] { stepper.configure(std::move(grid), stop); });
}

// Everything but the stepper: the surfaces, the sample chunks and the audits.
void RadiationMeasurement::plan(const VolumeGrid& grid, const RadiationSettings& measurement,
                                std::vector<VolumePoint> probes, const std::stop_token& stop) {
  reset();
  try {
    if (!validRadiationSettings(measurement)) refuse("Invalid radiation settling settings");
    if (measurement.sourceWorkAudit && grid.sources.empty())
      refuse("Source-work audit requires prescribed currents");
    settings = measurement;
    const int32_t most = settings.surfaceCheck ? kMaxCheckedSubdivisions : kMaxSurfaceSubdivisions;
    if (settings.surfaceSubdivisions < kMinSurfaceSubdivisions ||
        settings.surfaceSubdivisions > most)
      throw std::invalid_argument("Invalid requested exterior surface quadrature");
    surface = checkMeasurementSurface(grid, settings.surfaceSubdivisions, 0);
    pollSolveSetUpStop(stop);

    // Illumination takes precedence over the sources. With neither, the frequency is 0, the period
    // infinite, and the work limit below refuses the run.
    frequency = grid.illuminationEnabled ? grid.illumination.frequency
                : grid.sources.empty()   ? 0.0
                                         : double(grid.sources.front().frequency);
    // Applies under illumination too, where the sources must match its frequency. The negated
    // comparison also refuses a NaN frequency.
    for (const VolumeSource& s : grid.sources)
      if (s.pulseCycles > 0.0f ||
          !(std::abs(double(s.frequency) - frequency) <= kSharedFrequencyTolerance * frequency))
        refuse("Radiation measurement requires continuous sources at one shared frequency");

    const double period = 1.0 / frequency, dt = double(grid.dt);
    timeStep = dt;
    // Kept as a double until it is known to be finite and within the limit, since converting an
    // oversized value to an integer is undefined.
    const double work = double(settings.maxPeriods) * period / dt;
    if (!std::isfinite(work) || work > double(kMaxRadiationSteps))
      refuse("Radiation measurement exceeds its work limit");
    // At 2 GHz with a step of 1/1024 ns a period is 512 steps. Warm-up 8, window 4 and limit 20
    // then give first sample 4096, split 6144, window end 8192 and limit 10240.
    firstSampleStep = stepsOf(settings.warmupPeriods, period, dt);
    windowSplitStep = stepsOf(settings.warmupPeriods + settings.windowPeriods, period, dt);
    windowEndPeriods = settings.warmupPeriods + 2 * settings.windowPeriods;
    windowEndStep = stepsOf(windowEndPeriods, period, dt);
    maxStep = uint64_t(std::ceil(work));
    if (windowEndStep > kMaxRadiationSteps || windowSplitStep - firstSampleStep < kLeastWindowSteps)
      refuse("Radiation measurement timestep is outside its bounded sampling range");

    samplePoints = pointsOf(surface);
    surfaceSampleCount = samplePoints.size();
    // The first test keeps the subtraction in the second from wrapping, and subtracting avoids an
    // overflow in the sum.
    if (surfaceSampleCount > kMaxRadiationSamples ||
        kMaxRadiationSamples - surfaceSampleCount < probes.size())
      refuse("Measurement exceeds 262144 combined surface/interior samples");
    for (const VolumePoint& p : probes)
      for (int a = 0; a < 3; ++a)
        if (!inside(p[a], grid.pmlCells, grid.size[a], grid.spacing[a]))
          refuse("Interior measurement probe reaches the absorber");
    // settlingCheck relies on this order: surface points, then probes, then check surfaces up to
    // the end.
    samplePoints.insert(samplePoints.end(), probes.begin(), probes.end());
    probeCount = probes.size();

    if (settings.surfaceCheck) {
      const int32_t n = surface.subdivisions;
      if (n > kMaxCheckedSubdivisions)
        refuse("Surface check exceeds the quadrature limit; reduce the study span");
      for (int32_t s = 0; s < 2; ++s) {
        pollSolveSetUpStop(stop);
        // The loop index is also the inset: surface 0 refines the same box and surface 1 lies
        // further in.
        checkSurfaces[s] = checkMeasurementSurface(grid, 2 * n, s);
        checkSurfaceStart[s] = samplePoints.size();
        const std::vector<VolumePoint> points = pointsOf(checkSurfaces[s]);
        samplePoints.insert(samplePoints.end(), points.begin(), points.end());
      }
      if (samplePoints.size() > kMaxRadiationSamples)
        refuse("Surface check exceeds 262144 samples; reduce the study span or carrier");
      // The support box is set only when both energy audits run and the prescribed sources are the
      // sole drive.
      if (settings.sourceWorkAudit && settings.lossAudit && !grid.illuminationEnabled &&
          grid.compositeWaves.empty()) {
        for (int a = 0; a < 3; ++a) {
          // One cell inside the inset surface on every side: a low face at 0.010 m with 0.001 m
          // cells gives 0.011 m.
          supportLow[a] = checkSurfaces[1].low[a] + grid.spacing[a];
          supportHigh[a] = checkSurfaces[1].high[a] - grid.spacing[a];
        }
        supportBoxReady = true;
      }
    }

    // Consecutive slices, so joining the chunks' fits end to end restores the order of
    // `samplePoints`.
    for (size_t first = 0; first < samplePoints.size(); first += kMaxVolumeSamplePoints) {
      const size_t last = std::min(samplePoints.size(), first + kMaxVolumeSamplePoints);
      chunks.emplace_back(std::vector<VolumePoint>(samplePoints.begin() + first,
                                                   samplePoints.begin() + last),
                          frequency);
    }
    // Has to follow the surface check block, because it reads the inset check surface.
    planFlux(grid);
    if (settings.sourceWorkAudit) {
      // Amplitude 2 at phase 0 becomes -2i, and the real part of -2i exp(iwt) is 2 sin(wt). The
      // order follows the grid's sources, as do the monitor points.
      for (const VolumeSource& s : grid.sources)
        sourceCurrents.push_back(
            double(s.amplitude) *
            std::exp(std::complex<double>(0.0, double(s.phase) - std::numbers::pi / 2.0)));
      sourceWorkMonitors.assign(2, HarmonicMonitor(grid.sources.size(), frequency));
    }
    pollSolveSetUpStop(stop);
    if (settings.lossAudit) configureLossAudit(grid, stop);
    pollSolveSetUpStop(stop);
  } catch (...) {
    running = false;
    throw;
  }
}

void RadiationMeasurement::tick(uint32_t budget) {
  // Thrown outside the try block, so a bad budget leaves a running record and its results as they
  // were.
  if (budget == 0 || budget > kMaxRadiationTickSteps)
    refuse("Invalid radiation measurement work budget");
  try {
    while (running && budget > 0) advance(budget);
  } catch (...) {
    dropResults();
    throw;
  }
}

// Takes the budget by reference and lowers it by the steps done, so one tick can run several
// batches and go on past a window end.
void RadiationMeasurement::advance(uint32_t& budget) {
  const uint32_t chunk =
      settlingBatch({step, firstSampleStep, windowSplitStep, windowEndStep}, budget);
  stepper.step(chunk);
  step += chunk;
  budget -= chunk;
  // Sampling comes before the check so that a sample due on the end step still counts. The check
  // tests for equality, so a batch must not step over the window end.
  if (settlingSampleStep({step, firstSampleStep, windowSplitStep, windowEndStep})) sampleAll();
  if (step == windowEndStep) settlingCheck();
}

// The monitors hold each sample until several are taken, and then add them in one pass over
// their sums.
void RadiationMeasurement::sampleAll() {
  // The split step itself belongs to window a.
  const bool windowA = step <= windowSplitStep;
  // The magnetic field lives half a step before the electric one: at step 100 with 0.001 ns the
  // times are 0.1 and 0.0995 ns. Fitting both at one time would skew their relative phase and so
  // the power.
  const double tE = double(step) * timeStep, tH = (double(step) - 0.5) * timeStep;
  if (stepper.stepCount != step) refuse("Measurement sample tick mismatch");
  std::vector<VolumeSampleSet> sets;
  for (SampleChunk& chunk : chunks)
    sets.push_back({&chunk.points, (windowA ? chunk.a : chunk.b).nextHeldSlot()});
  // The samples go straight into the monitors' next held slots, which are taken up by holdSlot
  // only after the whole read has succeeded.
  if (!stepper.sampleFieldSets(sets)) refuse("Nonfinite volume monitor sample");
  for (SampleChunk& chunk : chunks) (windowA ? chunk.a : chunk.b).holdSlot(tE, tH, true);
  sampleFlux(windowA, tE, tH);
  if (settings.lossAudit) sampleLossEdges(windowA);
  if (settings.sourceWorkAudit) {
    const std::vector<double> work = stepper.sampleSourceFields();
    // Each source yields one scalar, so it travels in the x component of a point and the rest,
    // with the magnetic part, stays zero.
    std::vector<glm::vec3> values(work.size(), glm::vec3(0.0f)), zero(work.size(), glm::vec3(0.0f));
    for (size_t i = 0; i < work.size(); ++i) values[i].x = float(work[i]);
    sourceWorkMonitors[windowA ? 0 : 1].addSamples(tE, tE, values, zero);
  }
}

namespace {

double squaredModulus(const VolumePhasor& p) {
  double sum = 0.0;
  for (int c = 0; c < 3; ++c) sum += std::norm(p.electric[c]) + std::norm(p.magnetic[c]);
  return sum;
}

VolumePhasor difference(const VolumePhasor& b, const VolumePhasor& a) {
  VolumePhasor d;
  for (int c = 0; c < 3; ++c) {
    d.electric[c] = b.electric[c] - a.electric[c];
    d.magnetic[c] = b.magnetic[c] - a.magnetic[c];
  }
  return d;
}

struct ChangeSums {
  double change = 0.0;
  double signal = 0.0;
};

// Measured against the later window: a component going from 2.97 to 3 gives change 0.0009 and
// signal 9, a relative change of 0.01.
ChangeSums changeOver(const std::vector<VolumePhasor>& b, const std::vector<VolumePhasor>& a,
                      size_t first, size_t last) {
  ChangeSums sums;
  for (size_t i = first; i < last; ++i) {
    sums.change += squaredModulus(difference(b[i], a[i]));
    sums.signal += squaredModulus(b[i]);
  }
  return sums;
}

// The floor turns two silent windows into 0 instead of NaN; a field that dies out in the later
// window gives a huge value and fails the check.
double flooredChange(const ChangeSums& s) { return std::sqrt(s.change / std::max(1e-30, s.signal)); }

}  // namespace

void RadiationMeasurement::addHeldSamples() {
  for (SampleChunk& chunk : chunks)
    for (HarmonicMonitor* m : {&chunk.a, &chunk.b}) m->addHeldSamples();
  for (FluxChunk& chunk : fluxChunks)
    for (HarmonicMonitor* m : {&chunk.a, &chunk.b}) m->addHeldSamples();
  for (LossChunk& chunk : lossChunks)
    for (HarmonicMonitor* m : {&chunk.samples.a, &chunk.samples.b}) m->addHeldSamples();
}

// Fits both windows, derives every diagnostic and decides whether to stop. Held samples must be
// added first, as the fits work on the monitors' sums.
void RadiationMeasurement::settlingCheck() {
  addHeldSamples();
  std::vector<VolumePhasor> b, a;
  // Restarted at each check, then raised to the worst residual of any chunk; evaluateFlux goes on
  // raising it, so it has to run before the diagnostics are gathered.
  fitResidual = 0.0;
  for (const SampleChunk& chunk : chunks) {
    HarmonicFitQuality qb, qa;
    const std::vector<VolumePhasor> fb = chunk.b.fit(&qb), fa = chunk.a.fit(&qa);
    fitResidual = std::max({fitResidual, qb.relativeResidual, qa.relativeResidual});
    b.insert(b.end(), fb.begin(), fb.end());
    a.insert(a.end(), fa.begin(), fa.end());
  }
  surfaceFields.assign(b.begin(), b.begin() + surfaceSampleCount);
  probeFields.assign(b.begin() + surfaceSampleCount,
                     b.begin() + surfaceSampleCount + probeCount);
  const ChangeSums surfaceSums = changeOver(b, a, 0, surfaceSampleCount);
  // Without this the division below could be by zero. A silent surface is an error here, while
  // probes may lie in a quiet spot and use the floored form.
  if (surfaceSampleCount == 0 || surfaceSums.signal < 1e-30) refuse("No measurable radiation signal");
  surfaceChange = std::sqrt(surfaceSums.change / surfaceSums.signal);
  probeChange = probeCount == 0 ? 0.0
                                : flooredChange(changeOver(b, a, surfaceSampleCount,
                                                           surfaceSampleCount + probeCount));
  if (!std::isfinite(surfaceChange) || !std::isfinite(probeChange))
    refuse("Nonfinite measurement settling diagnostic");
  if (settings.surfaceCheck) {
    // The check surfaces are the tail of the sample list, so the range from the first one to the
    // end covers both.
    surfaceCheckChange = flooredChange(changeOver(b, a, checkSurfaceStart[0], b.size()));
    if (!std::isfinite(surfaceCheckChange))
      refuse("Nonfinite surface-check settling diagnostic");
  }
  evaluateFlux();
  if (settings.sourceWorkAudit) evaluateSourceWork();
  if (settings.lossAudit) evaluateMaterialLoss();
  ++settlingChecks;

  // Diagnostics of audits that are switched off keep the zero from `reset` and so pass.
  const double diagnostics[] = {surfaceChange,     probeChange,      fitResidual,
                                surfaceCheckChange, sourceFieldChange, sourceWorkChange,
                                sourceFitResidual, lossFieldChange,  lossChange,
                                lossFitResidual};
  bool pass = true;
  for (double v : diagnostics) pass = pass && std::isfinite(v) && v <= settings.tolerance;
  if (pass) {
    ++passes;
    // One failing check sets the count back to zero, so the two passes must be consecutive.
    settled = passes >= 2;
  } else {
    passes = 0;
    settled = false;
  }
  // At the step limit the record completes even if unsettled; readers have to look at `settled` as
  // well as `complete`.
  if (!settled && windowEndStep < maxStep) {
    shiftWindows();
    return;
  }
  if (settings.surfaceCheck) compareSurfaces(b);
  running = false;
  complete = true;
  sourceWorkDone = settings.sourceWorkAudit;
  lossDone = settings.lossAudit;
}

// Reuses the later window as the next earlier one, so each further check costs one new window
// instead of two.
void RadiationMeasurement::shiftWindows() {
  for (SampleChunk& chunk : chunks) {
    chunk.a = std::move(chunk.b);
    chunk.b = HarmonicMonitor(chunk.points.size(), frequency);
    chunk.a.swapHeldSlots(chunk.b);
  }
  if (!sourceWorkMonitors.empty()) {
    sourceWorkMonitors[0] = std::move(sourceWorkMonitors[1]);
    sourceWorkMonitors[1] = HarmonicMonitor(sourceCurrents.size(), frequency);
  }
  shiftFluxWindows();
  shiftLossWindows();
  // With the split at 6144 and the end at 8192, the next window b runs from step 8193 to 10240.
  windowSplitStep = windowEndStep;
  windowEndPeriods += settings.windowPeriods;
  // Computed from the total period count instead of adding a window's steps, so the rounding up
  // does not accumulate.
  windowEndStep = std::min(stepsOf(windowEndPeriods, 1.0 / frequency, timeStep), maxStep);
}

// With `running` false a later tick does nothing; only a new `begin` starts the record again.
void RadiationMeasurement::dropResults() {
  running = complete = settled = surfacesCompared = sourceWorkDone = lossDone = false;
  sourceResponses.clear();
  sourcePowers.clear();
  lossFields.clear();
  surfaceFields.clear();
  probeFields.clear();
  for (std::vector<LatticeFluxValue>& v : fluxValues) v.clear();
  sourceWork = materialLoss = materialLossAlt = 0.0;
}

double RadiationMeasurement::progress() const {
  if (complete) return 1.0;
  if (maxStep == 0) return 0.0;
  // Measured against the step limit, so a run that settles at step 10240 of 20480 goes from 0.5
  // straight to 1.
  return double(step) / double(maxStep);
}

}  // namespace pelk
