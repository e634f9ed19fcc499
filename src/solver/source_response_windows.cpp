/*
 * Drives a volume stepper through a warm-up and then through pairs of adjacent windows, feeding
 * the sampled source responses to one harmonic monitor per window. start() sets the step bounds
 * and advance() runs one batch at a time. When advance() returns true, the caller compares the
 * fits and calls shift() before going on, since at the window end the next batch would be 0 steps
 * long.
 */
#include "solver/source_response_windows.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "solver/settling_schedule.hpp"

namespace pelk {
namespace {

constexpr uint32_t kWarmupPeriods = 24;
constexpr uint32_t kWindowPeriods = 4;
constexpr uint32_t kMaxPeriods = 128;
constexpr double kMaxSteps = 1000000.0;
constexpr double kLeastWindowSteps = 24.0;

uint64_t stepsOf(double periods, double frequency, double dt) {
  return uint64_t(std::ceil(periods / (frequency * dt)));
}

}  // namespace

bool withinResponseSamplingRange(double frequencyGHz, double dt) {
  // Both limits bound frequency * dt: from 128 / 1000000 = 0.000128 up to 4 / 24, about 0.167. At
  // 0.01 the whole run is 12800 steps and a window 400. A zero product gives infinity and is
  // refused.
  const double whole = double(kMaxPeriods) / (frequencyGHz * dt);
  const double window = double(kWindowPeriods) / (frequencyGHz * dt);
  return std::isfinite(whole) && whole <= kMaxSteps && window >= kLeastWindowSteps;
}

void SourceResponseWindows::start(double frequencyGHz, double dt, size_t modeCount) {
  modes = modeCount;
  frequency = frequencyGHz;
  timeStep = dt;
  step = 0;
  passes = 0;
  windowEndPeriods = kWarmupPeriods + 2 * kWindowPeriods;
  firstSampleStep = stepsOf(kWarmupPeriods, frequency, dt);
  windowSplitStep = stepsOf(kWarmupPeriods + kWindowPeriods, frequency, dt);
  windowEndStep = stepsOf(windowEndPeriods, frequency, dt);
  maxStep = stepsOf(kMaxPeriods, frequency, dt);
  a.emplace(modes, frequency);
  b.emplace(modes, frequency);
}

bool SourceResponseWindows::advance(VolumeStepper& stepper, uint32_t& budget) {
  const uint32_t chunk =
      settlingBatch({step, firstSampleStep, windowSplitStep, windowEndStep}, budget);
  stepper.step(chunk);
  step += chunk;
  budget -= chunk;
  if (settlingSampleStep({step, firstSampleStep, windowSplitStep, windowEndStep})) {
    const std::vector<double> responses = stepper.sampleSourceFields();
    std::vector<glm::vec3> electric(responses.size(), glm::vec3(0.0f));
    const std::vector<glm::vec3> magnetic(responses.size(), glm::vec3(0.0f));
    // The monitor takes field vectors, so each scalar response travels as the x component, and
    // firstComponents() picks it out of the fit again.
    for (size_t i = 0; i < responses.size(); ++i) electric[i].x = float(responses[i]);
    const double t = double(step) * timeStep;
    (step <= windowSplitStep ? *a : *b).addSamples(t, t, electric, magnetic);
  }
  return step == windowEndStep;
}

void SourceResponseWindows::shift() {
  // After the move b still holds a moved-from monitor; emplace() replaces it with a fresh one.
  a = std::move(b);
  b.emplace(modes, frequency);
  windowSplitStep = windowEndStep;
  windowEndPeriods += kWindowPeriods;
  windowEndStep = std::min(stepsOf(windowEndPeriods, frequency, timeStep), maxStep);
}

std::vector<std::complex<double>> firstComponents(const std::vector<VolumePhasor>& fit) {
  std::vector<std::complex<double>> values;
  values.reserve(fit.size());
  for (const VolumePhasor& p : fit) values.push_back(p.electric[0]);
  return values;
}

}  // namespace pelk
