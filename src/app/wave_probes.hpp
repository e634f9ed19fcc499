#pragma once
#include <cstddef>
#include <optional>
#include <vector>

namespace pelk {

// One sample of the wave probes: the main field's simulated time and its value at probes A and
// B, NaN for a probe outside the simulated area.
struct ProbeSample {
  double timeNs = 0.0;
  float a = 0.0f;
  float b = 0.0f;
};

// The trace keeps the newest samples of at most this span and count.
constexpr double kProbeTraceNs = 30.0;
constexpr std::size_t kMaxProbeSamples = 1200;

// The span the trace plot shows, from max(newest - 30, 0) to the newest time (0 and 0 without
// samples), and its shared vertical scale: the largest finite |value| of A (and of B when
// compared), at least 0.001.
struct ProbeTraceFrame {
  double start = 0.0;  // ns
  double end = 0.0;
  float scale = 0.001f;
};
ProbeTraceFrame probeTraceFrame(const std::vector<ProbeSample>& trace, bool second);

// What the panel says of one probe (0 A, 1 B): its newest value (NaN outside the simulated area
// or without samples), and over its finite samples the RMS and the time of the first whose
// magnitude reaches the threshold.
struct ProbeSummary {
  float newest = 0.0f;
  std::optional<double> rms;
  std::optional<double> firstAboveNs;
};
ProbeSummary summarizeProbe(const std::vector<ProbeSample>& trace, int probe, float threshold);

float probeSampleValue(const ProbeSample& sample, int probe);

}  // namespace pelk
