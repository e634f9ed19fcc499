#pragma once
// The settling schedule of a measurement that reads one response per current source: 24 warm-up
// carrier periods, then two adjacent windows of 4 periods sampled every third step, compared at
// each window end and slid on by 4 periods up to 128 periods.
#include <cstdint>
#include <optional>

#include "solver/volume_stepper.hpp"
#include "studies/harmonic_monitor.hpp"

namespace pelk {

constexpr uint32_t kMaxResponseTickSteps = 128;

struct SourceResponseWindows {
  std::optional<HarmonicMonitor> a;  // the earlier window
  std::optional<HarmonicMonitor> b;  // the later window
  uint64_t step = 0;
  uint64_t firstSampleStep = 0;
  uint64_t windowSplitStep = 0;  // last step of window a
  uint64_t windowEndStep = 0;    // last step of window b
  uint64_t maxStep = 0;
  uint32_t windowEndPeriods = 0;
  uint32_t passes = 0;  // consecutive passing checks
  double frequency = 0.0;  // GHz
  double timeStep = 0.0;   // ns
  size_t modes = 0;        // points of each monitor

  // At step 0 with fresh monitors of `modes` points.
  void start(double frequencyGHz, double dt, size_t modes);
  // One batch of at most `budget` steps toward the next sample or window end, sampling the
  // source responses when it reaches a sample step; true when it reached the window end.
  bool advance(VolumeStepper& stepper, uint32_t& budget);
  // Window b becomes a; a fresh b ends 4 periods later (at most at maxStep).
  void shift();
};

// Whether 128 periods stay within the step limit and a window of 4 periods holds 24 steps.
bool withinResponseSamplingRange(double frequencyGHz, double dt);

// The first electric component of every point of a fit.
std::vector<std::complex<double>> firstComponents(const std::vector<VolumePhasor>& fit);

}  // namespace pelk
