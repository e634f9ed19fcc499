#pragma once
// The comparison of the probe waveforms of two pulse runs: the relative L2 change of the electric
// field over the same window, or the share of the sampled E-squared signal that a longer run adds.
#include <array>
#include <cstdint>
#include <vector>

namespace pelk {

// Every sampling event appends the electric field of all probes in probe order.
using PulseTrace = std::vector<std::array<float, 3>>;

struct PulseTraceComparison {
  double aggregate = 0.0;   // over all probes; 1 = 100 %
  double worstProbe = 0.0;  // the worst assessed probe; 0 when none is assessed
  uint64_t unassessedProbes = 0;  // reference signal too small to assess

  // Both results assess every probe, the later one (`second`) stays within 1 % and neither
  // figure grows from this one to the later one.
  bool smallAndDecreasing(const PulseTraceComparison& second) const;
};

// `earlier` against `later` for `probes` probes from sampling event `startEvent` on. With
// `added`, `later` is twice as long, must repeat `earlier` bit for bit and the result is the share
// of its signal after the end of `earlier`. Throws std::runtime_error.
PulseTraceComparison comparePulseTraces(const PulseTrace& earlier, const PulseTrace& later,
                                        uint64_t probes, bool added, uint64_t startEvent);

}  // namespace pelk
