/*
 * Reduces the recorded probe trace to the numbers its plot and panel show, reading the samples
 * without changing them. Non-finite values, such as the NaN of a probe outside the simulated area,
 * are left out of the scale and the RMS but can still be reported as the newest value.
 */
#include "app/wave_probes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelk {

float probeSampleValue(const ProbeSample& sample, int probe) {
  return probe == 0 ? sample.a : sample.b;
}

ProbeTraceFrame probeTraceFrame(const std::vector<ProbeSample>& trace, bool second) {
  ProbeTraceFrame f;
  if (trace.empty()) return f;
  f.end = trace.back().timeNs;
  f.start = std::max(f.end - kProbeTraceNs, 0.0);
  for (const ProbeSample& s : trace) {
    for (int probe = 0; probe < (second ? 2 : 1); ++probe) {
      const float v = probeSampleValue(s, probe);
      if (std::isfinite(v)) f.scale = std::max(f.scale, std::fabs(v));
    }
  }
  return f;
}

ProbeSummary summarizeProbe(const std::vector<ProbeSample>& trace, int probe, float threshold) {
  ProbeSummary summary;
  summary.newest =
      trace.empty() ? std::numeric_limits<float>::quiet_NaN() : probeSampleValue(trace.back(), probe);
  double squares = 0.0;
  size_t finite = 0;
  for (const ProbeSample& s : trace) {
    const float v = probeSampleValue(s, probe);
    if (!std::isfinite(v)) continue;
    squares += double(v) * double(v);
    ++finite;
    // The optional is empty until a sample reaches the threshold, so later ones cannot replace the
    // time.
    if (!summary.firstAboveNs && std::fabs(v) >= threshold) summary.firstAboveNs = s.timeNs;
  }
  if (finite > 0) summary.rms = std::sqrt(squares / double(finite));
  return summary;
}

}  // namespace pelk
