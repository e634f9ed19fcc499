/*
 * Accumulates the squared field per probe and in total over the chosen window, then turns the sums
 * into ratios. comparePulseTraces checks lengths and window before any indexing, and
 * smallAndDecreasing judges two of its results, taken in order, for convergence.
 */
#include "studies/pulse_traces.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace pelk {
namespace {

constexpr double kNoSignal = 1e-30;

[[noreturn]] void refuse(const char* sentence) { throw std::runtime_error(sentence); }

bool usable(double v) { return std::isfinite(v) && v >= 0.0; }

}  // namespace

bool PulseTraceComparison::smallAndDecreasing(const PulseTraceComparison& second) const {
  // A result with unassessed probes fails at once; otherwise its zero figures could pass as
  // perfect agreement.
  return unassessedProbes == 0 && second.unassessedProbes == 0 && usable(aggregate) &&
         usable(worstProbe) && usable(second.aggregate) && usable(second.worstProbe) &&
         second.aggregate <= 0.01 && aggregate >= second.aggregate &&
         second.worstProbe <= 0.01 && worstProbe >= second.worstProbe;
}

PulseTraceComparison comparePulseTraces(const PulseTrace& a, const PulseTrace& b, uint64_t probes,
                                        bool added, uint64_t start) {
  const uint64_t na = a.size(), nb = b.size();
  if (probes < 1 || na == 0 || na % probes != 0 || nb % probes != 0 ||
      nb != (added ? 2 * na : na))
    refuse("Pulse trace length changed.");
  if (start >= nb / probes || (added && start != 0)) refuse("Invalid pulse comparison window.");
  std::vector<double> probeEnergy(probes, 0.0), probeChange(probes, 0.0);
  double energy = 0.0, change = 0.0;
  for (uint64_t i = start * probes; i < nb; ++i) {
    const uint64_t p = i % probes;
    for (int c = 0; c < 3; ++c) {
      const float bf = b[i][c];
      if (!std::isfinite(bf)) refuse("Nonfinite pulse trace.");
      const double bv = bf;
      // A sample past the end of the earlier trace has no partner, so its whole energy counts as
      // change.
      double delta = bv * bv;
      if (i < na) {
        const float af = a[i][c];
        if (!std::isfinite(af)) refuse("Nonfinite pulse trace.");
        // Comparing bits rather than values also catches a change between 0.0 and -0.0.
        if (added && std::bit_cast<uint32_t>(af) != std::bit_cast<uint32_t>(bf))
          refuse("Repeated observation prefix changed.");
        delta = added ? 0.0 : (double(af) - bv) * (double(af) - bv);
      }
      energy += bv * bv;
      probeEnergy[p] += bv * bv;
      change += delta;
      probeChange[p] += delta;
    }
  }
  PulseTraceComparison r;
  // A later window may have decayed to nothing, which is reported as unassessed; from event 0 the
  // same silence is an error.
  if (start > 0 && energy <= kNoSignal && std::isfinite(change)) {
    r.unassessedProbes = probes;
    return r;
  }
  if (!std::isfinite(energy) || !(energy > kNoSignal) || !std::isfinite(change))
    refuse("Insufficient finite pulse signal at observation points.");
  // Added energy is already a share, 1 of 100 giving 0.01; a difference is taken as amplitude, so
  // the same sums give 0.1.
  const auto ratio = [added](double num, double den) {
    return added ? num / den : std::sqrt(num / den);
  };
  r.aggregate = ratio(change, energy);
  for (uint64_t p = 0; p < probes; ++p) {
    if (probeEnergy[p] > kNoSignal)
      r.worstProbe = std::max(r.worstProbe, ratio(probeChange[p], probeEnergy[p]));
    else
      ++r.unassessedProbes;
  }
  return r;
}

}  // namespace pelk
