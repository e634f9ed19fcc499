/*
 * Fills the impedance matrix one column at a time. begin checks its input, copies the grid and
 * calls startMode, which configures the stepper with a single live source. tick then spends its
 * step budget through the response windows and calls check when a pair of windows is ready. check
 * asks for another window or writes the column and starts the next mode. drivenSource ties these
 * together: it picks the live source, the column and the slot of the per-mode figures.
 */
#include "solver/current_mode_measurement.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelk {
namespace {

using Complex = std::complex<double>;

constexpr double kSharedFrequencyTolerance = 1e-6;
constexpr double kMaxModeLengthM = 1.0;
constexpr double kSettlingTolerance = 0.01;
constexpr double kChangeFloor = 0.001;
constexpr double kLeastResponse = 1e-20;

bool validLength(double l) { return std::isfinite(l) && l > 0.0 && l <= kMaxModeLengthM; }

}  // namespace

void CurrentModeMeasurement::reset() {
  running = complete = allSettled = false;
  drivenSource = 0;
  windows = SourceResponseWindows{};
  frequency = 0.0;
  modeLengths.clear();
  modeChange.clear();
  modeResidual.clear();
  modeSettled.clear();
  impedance.clear();
}

void CurrentModeMeasurement::begin(GlContext* gpuDevice, ComputeEngine gpuEngine,
                                   const VolumeGrid& measured, std::vector<double> lengths) {
  // Clearing comes before the checks, so input refused below leaves no earlier matrix behind.
  reset();
  validateVolumeGrid(measured);
  if (measured.illuminationEnabled)
    throw std::invalid_argument(
        "Impedance extraction requires external illumination to be disabled");
  if (!std::isfinite(testingCurrent) || testingCurrent <= 0.0 || testingCurrent > 1.0)
    throw std::invalid_argument("Invalid testing current");
  const bool anyPeriodic = periodicFlags(measured) != std::array<bool, 3>{false, false, false};
  if ((!gpuDevice && gpuEngine == ComputeEngine::gpu) || anyPeriodic || measured.sources.empty() ||
      lengths.size() != measured.sources.size())
    throw std::invalid_argument("Current-mode measurement requires one length per local source");
  if (!std::all_of(lengths.begin(), lengths.end(), validLength))
    throw std::invalid_argument("Invalid current-mode length");
  const double f = double(measured.sources.front().frequency);
  // The negated comparison also refuses NaN, for which a plain > would be false. The tolerance is
  // relative: at 2.4 GHz the sources may differ by 2.4e-6 GHz, or 2.4 kHz.
  for (const VolumeSource& s : measured.sources)
    if (!(std::abs(double(s.frequency) - f) <= kSharedFrequencyTolerance * f))
      throw std::invalid_argument("Current-mode measurement requires one shared frequency");
  if (!withinResponseSamplingRange(f, double(measured.dt)))
    throw std::invalid_argument("Current-mode measurement exceeds its bounded sampling range");

  device = gpuDevice;
  engine = gpuEngine;
  grid = measured;
  frequency = f;
  modeLengths = std::move(lengths);
  const size_t n = modeLengths.size();
  impedance.assign(n * n, Complex{});
  modeChange.assign(n, 0.0);
  modeResidual.assign(n, 0.0);
  modeSettled.assign(n, false);
  // running is set only after this call, so a throw while the stepper is configured leaves the
  // record stopped.
  startMode();
  running = true;
}

void CurrentModeMeasurement::startMode() {
  VolumeGrid driven = grid;
  for (size_t i = 0; i < driven.sources.size(); ++i) {
    VolumeSource& s = driven.sources[i];
    // The amplitude is length times current: 0.01 m at 0.001 A gives 1e-5 A m. The other sources
    // stay in the list at zero, which keeps its order and count.
    s.amplitude = i == drivenSource ? float(modeLengths[i] * testingCurrent) : 0.0f;
    // The factor -i in check assumes a drive of zero phase.
    s.phase = 0.0f;
    s.pulseCycles = 0.0f;
  }
  stepper.attach(device, engine);
  stepper.configure(driven);
  windows.start(frequency, double(grid.dt), modeLengths.size());
}

void CurrentModeMeasurement::tick(uint32_t budget) {
  if (budget == 0 || budget > kMaxResponseTickSteps)
    throw std::invalid_argument("Invalid current-mode work budget");
  try {
    // check may start the next mode inside this loop, so one call can end one mode and begin
    // another.
    while (running && budget > 0)
      if (windows.advance(stepper, budget)) check();
  } catch (...) {
    running = complete = allSettled = false;
    impedance.clear();
    throw;
  }
}

void CurrentModeMeasurement::check() {
  SourceResponseWindows& w = windows;
  HarmonicFitQuality quality;
  const std::vector<Complex> later = firstComponents(w.b->fit(&quality));
  const std::vector<Complex> earlier = firstComponents(w.a->fit());
  modeResidual[drivenSource] = quality.relativeResidual;
  double largest = 0.0;
  for (const Complex& v : later) largest = std::max(largest, std::abs(v));
  if (largest < kLeastResponse) throw std::runtime_error("No measurable current-mode response");
  double change = 0.0;
  // Components below a thousandth of the largest are judged against that thousandth, so a barely
  // coupled mode cannot hold up settling. With a largest value of 1, a component of 1e-5 that
  // moves by 1e-6 counts as 0.001, not 0.1.
  for (size_t j = 0; j < later.size(); ++j)
    change = std::max(change, std::abs(later[j] - earlier[j]) /
                                  std::max(kChangeFloor * largest, std::abs(later[j])));
  modeChange[drivenSource] = change;
  // Two good checks in a row are needed: changes of 0.004, 0.02, 0.006 and 0.003 with small
  // residuals give passes 1, 0, 1, 2.
  if (std::max(quality.relativeResidual, change) <= kSettlingTolerance)
    ++w.passes;
  else
    w.passes = 0;
  const bool settled = w.passes >= 2;
  // At the step limit the column is written all the same, so complete can be true while allSettled
  // is false.
  if (!settled && w.windowEndStep < w.maxStep) {
    w.shift();
    return;
  }
  modeSettled[drivenSource] = settled;
  // The open-circuit voltage -L E of mode j over the driving current phasor; the sine drive of
  // the testing current has the phasor -i I.
  const size_t n = modeLengths.size();
  // With three modes and drivenSource 1 this fills entries 1, 4 and 7.
  for (size_t j = 0; j < n; ++j)
    impedance[j * n + drivenSource] =
        Complex(0.0, -1.0) * (modeLengths[j] / testingCurrent) * later[j];
  ++drivenSource;
  if (drivenSource < n) {
    startMode();
    return;
  }
  running = false;
  complete = true;
  allSettled = std::all_of(modeSettled.begin(), modeSettled.end(), [](bool s) { return s; });
}

double CurrentModeMeasurement::progress() const {
  if (complete) return 1.0;
  if (modeLengths.empty()) return 0.0;
  const double fraction =
      windows.maxStep == 0 ? 0.0 : double(windows.step) / double(windows.maxStep);
  return (double(drivenSource) + fraction) / double(modeLengths.size());
}

// Each off-diagonal pair counts twice and the diagonal adds no difference. Diagonal entries of 50
// with 3 and 4 beside them give sqrt(2 / 5025), about 0.02. The floor of 1e-300 makes an all-zero
// matrix give 0 instead of NaN.
double CurrentModeMeasurement::reciprocityError() const {
  if (!complete) throw std::runtime_error("Complete the current-mode matrix first");
  const size_t n = modeLengths.size();
  double difference = 0.0, total = 0.0;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      difference += std::norm(impedance[i * n + j] - impedance[j * n + i]);
      total += std::norm(impedance[i * n + j]);
    }
  return std::sqrt(difference / std::max(1e-300, total));
}

}  // namespace pelk
