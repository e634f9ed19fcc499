/*
 * Measures the voltages that an incident wave induces on the current modes of a local volume.
 * begin() checks the input, silences the sources and starts the stepper and the windows. Repeated
 * tick() calls advance them, and at each window end check() compares the two windows and either
 * slides them on or finishes the run. Once complete, resetPreview() and stepPreview() reuse the
 * same stepper and step count to play the field on.
 */
#include "solver/receive_measurement.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelk {
namespace {

using Complex = std::complex<double>;

constexpr double kMaxModeLengthM = 1.0;
constexpr double kSettlingTolerance = 0.001;

double norm3(const std::array<Complex, 3>& v) {
  return std::sqrt(std::norm(v[0]) + std::norm(v[1]) + std::norm(v[2]));
}

}  // namespace

void ReceiveMeasurement::reset() {
  running = complete = settled = false;
  voltages.clear();
  modeLengths.clear();
  windows = SourceResponseWindows{};
  frequency = responseChange = residualRatio = 0.0;
  incidentAmplitude = 0.0;
}

void ReceiveMeasurement::begin(GlContext* device, ComputeEngine engine, const VolumeGrid& measured,
                               std::vector<double> lengths) {
  // Runs ahead of the checks, and `running` is set last, so a throw anywhere below leaves the
  // record idle.
  reset();
  validateVolumeGrid(measured);
  if ((!device && engine == ComputeEngine::gpu) || !measured.illuminationEnabled ||
      !measured.illumination.closed || measured.sources.empty() ||
      lengths.size() != measured.sources.size())
    throw std::invalid_argument(
        "Receive measurement requires closed illumination and one length per current mode");
  for (double l : lengths)
    if (!std::isfinite(l) || l <= 0.0 || l > kMaxModeLengthM)
      throw std::invalid_argument("Invalid receiving mode length");
  const double f = measured.illumination.frequency;
  if (!withinResponseSamplingRange(f, double(measured.dt)))
    throw std::invalid_argument("Receive measurement exceeds its work limit");

  frequency = f;
  grid = measured;
  modeLengths = std::move(lengths);
  incidentAmplitude = norm3(grid.illumination.polarization);
  for (const VolumeIllumination& w : grid.compositeWaves) incidentAmplitude += norm3(w.polarization);
  // The sources stay in the grid at zero amplitude: they drive nothing, yet each still gives a
  // mode whose response is read.
  for (VolumeSource& s : grid.sources) {
    s.amplitude = 0.0f;
    s.pulseCycles = 0.0f;
  }
  stepper.attach(device, engine);
  stepper.configure(grid);
  windows.start(frequency, double(grid.dt), modeLengths.size());
  running = true;
}

void ReceiveMeasurement::tick(uint32_t budget) {
  if (budget == 0 || budget > kMaxResponseTickSteps)
    throw std::invalid_argument("Invalid receiving work budget");
  try {
    // advance() takes its steps off `budget`, and check() at a window end either moves that end on
    // or stops the run, so the loop can't stall.
    while (running && budget > 0)
      if (windows.advance(stepper, budget)) check();
  } catch (...) {
    running = complete = settled = false;
    voltages.clear();
    throw;
  }
}

void ReceiveMeasurement::check() {
  SourceResponseWindows& w = windows;
  HarmonicFitQuality quality;
  const std::vector<Complex> later = firstComponents(w.b->fit(&quality));
  const std::vector<Complex> earlier = firstComponents(w.a->fit());
  residualRatio = quality.residualRms / std::max(1e-6 * incidentAmplitude, quality.signalRms);
  voltages.resize(later.size());
  double change = 0.0, signal = 0.0;
  for (size_t i = 0; i < later.size(); ++i) {
    voltages[i] = modeLengths[i] * later[i];
    change += std::norm(later[i] - earlier[i]);
    signal += std::norm(later[i]);
  }
  // Squares are compared here, so 1e-12 under the root equals the 1e-6 amplitude floor of the
  // residual. Modes that barely respond are measured against the incident wave instead of being
  // divided by almost zero.
  responseChange =
      std::sqrt(change / std::max(1e-12 * incidentAmplitude * incidentAmplitude, signal));
  if (!std::isfinite(responseChange) || !std::isfinite(residualRatio))
    throw std::runtime_error("Nonfinite receiving response");
  if (std::max(responseChange, residualRatio) <= kSettlingTolerance)
    ++w.passes;
  else
    w.passes = 0;
  // Two passes in a row are needed, so the earliest end is the second check, at 36 periods after
  // the first at 32. At maxStep the run completes anyway, with `settled` false unless that check
  // brings the second pass.
  const bool ended = w.passes >= 2;
  if (!ended && w.windowEndStep < w.maxStep) {
    w.shift();
    return;
  }
  running = false;
  complete = true;
  settled = ended;
}

void ReceiveMeasurement::resetPreview() {
  if (!complete || running)
    throw std::logic_error("Complete the receiving measurement before resetting its preview");
  stepper.clear();
  // time() reads this count, so the preview clock restarts at 0 together with the field.
  windows.step = 0;
}

void ReceiveMeasurement::stepPreview(uint32_t steps) {
  if (!previewAvailable())
    throw std::logic_error("Complete the receiving measurement before playing its preview");
  stepper.step(steps);
  windows.step += steps;
}

double ReceiveMeasurement::time() const { return double(windows.step) * double(grid.dt); }

}  // namespace pelk
