/*
 * Moves Debye relaxation terms onto a short list of relaxation times and bounds the error this
 * causes. makeCausalPalette checks that a material is passive, asks debyePaletteEntry for the one
 * or two listed times that replace each term, and adds the term's susceptibility to their slots.
 * debyePaletteEntry keeps a per-thread cache in front of computeDebyePaletteEntry, which finds the
 * neighbouring times and leaves a true pair to twoTimeEntry. allocateInterfacePoles is separate:
 * it extends a list until each material time is on it.
 */
#include "materials/causal_palette.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace pelk {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The bisection of r^3 - r = c stops within 2^-47 of the root.
constexpr double kRootTolerance = 7.105427357601002e-15;
// Sixty halvings of [1, 2] go below the spacing of doubles there, so the loop ends even if the
// tolerance is never met.
constexpr int kMaxBisections = 60;
// Upward roundings of the error bounds: they must never come out below the true difference.
constexpr double kBoundScale = 1.0000000000002274;
constexpr double kBoundFloor = 8.881784197001252e-16;
constexpr double kSingleTimeScale = 1.0000000000000018;
// Tested before an insertion, so the cache can reach 512 entries.
constexpr size_t kMaxCachedEntries = 511;
constexpr size_t kCacheBuckets = 8;
constexpr double kConductivityTolerance = 1e-12;
constexpr double kSusceptibilityTolerance = 1e-10;

[[noreturn]] void invalid(const char* message) { throw std::invalid_argument(message); }

// The step to the next double makes the result larger even where the scaling is lost to rounding.
// It would also turn an exact 0 into a tiny positive number.
double roundedUp(double bound) { return std::nextafter(bound * kSingleTimeScale, kInfinity); }

// Spreads tau over its listed neighbours lo < tau < hi, or keeps the better of the two alone.
DebyePaletteEntry twoTimeEntry(double x, double lo, double hi, uint32_t lower, uint32_t upper) {
  // Needs lo < x < hi strictly, as the logarithms of a and b are taken below. The weights 1 - q
  // and q keep the mean time: for tau 2 between 1 and 4, q = 1/3 and 2/3 * 1 + 1/3 * 4 = 2.
  const double a = x - lo, b = hi - x, q = a / (hi - lo);
  // A ceiling that holds at every frequency: the difference never exceeds a * b / (lo * hi), nor
  // 1.
  const double cap = std::min((b / hi) * (a / lo), 1.0);
  // Times are measured against the geometric mean of the neighbours, which leaves a cubic without
  // units for the worst frequency.
  const double m = std::sqrt(lo * hi);
  const double o = (x / m) * (x / m);
  const double s = lo / hi + hi / lo + o;
  const double v = std::sqrt(s / o);
  const double c = 2.0 * std::sqrt(o / s) / s;
  // The worst frequency follows from the root of r^3 - r = c in [1, 2].
  double lowRoot = 1.0, highRoot = 2.0;
  for (int i = 0; i < kMaxBisections; ++i) {
    const double mid = 0.5 * (lowRoot + highRoot);
    const double f = (mid * mid - 1.0) * mid - c;
    if (std::abs(f) <= kRootTolerance) {
      lowRoot = std::max(mid - kRootTolerance, 1.0);
      highRoot = mid + kRootTolerance;
      break;
    }
    (f > 0.0 ? highRoot : lowRoot) = mid;
  }
  const double logM = std::log(m);
  const double lowLog = 0.5 * std::log(lowRoot * v) - logM;
  const double highLog = 0.5 * std::log(highRoot * v) - logM;
  // k is the logarithm of w^2 * a * b divided by the square roots of 1 + (w * y)^2 for y = lo, tau
  // and hi, the size of the difference at angular frequency w. The numerator uses the upper end of
  // the root's bracket and the divisors the lower end, so an inexact root can only raise the
  // bound. For tau 2 between 1 and 4 the result is about 0.16.
  double k = std::log(a) + std::log(b) + 2.0 * highLog;
  for (double y : {lo, x, hi}) {
    // The next line forms log(1 + e^l) in a way that cannot overflow for a large l.
    const double l = 2.0 * (std::log(y) + lowLog);
    k -= 0.5 * (std::max(l, 0.0) + std::log1p(std::exp(-std::abs(l))));
  }
  const double twoTimeError = std::min(std::exp(k) * kBoundScale + kBoundFloor, cap);
  // Against a single time t the largest difference is |tau - t| / (tau + t): for tau 2 it is 1/3
  // with either 1 or 4, so there the pair wins.
  const double lowAlone = roundedUp(a / (x + lo));
  const double highAlone = roundedUp(b / (x + hi));
  if (twoTimeError > lowAlone && highAlone >= lowAlone) return {lower, lower, 1.0, 0.0, lowAlone};
  if (twoTimeError > highAlone) return {upper, upper, 1.0, 0.0, highAlone};
  return {lower, upper, 1.0 - q, q, twoTimeError};
}

void checkRequest(double tau, std::span<const float> times) {
  if (!std::isfinite(tau) || !(tau > 0.0) || times.empty()) {
    invalid("Invalid Debye palette request");
  }
}

// The entries hold indices into the list stored here, so list and entries must be replaced
// together.
struct PaletteCache {
  std::array<float, kMaxGridRelaxationTimes> times{};
  size_t count = 0;
  std::unordered_map<double, DebyePaletteEntry> entries;

  PaletteCache() : entries(kCacheBuckets) { entries.max_load_factor(1.0f); }

  // Compares the values and their order, not the address, so a copy of the same list still hits.
  bool holds(std::span<const float> list) const {
    return list.size() == count && std::equal(list.begin(), list.end(), times.begin());
  }
};

// A double out of single-precision range has no single value (the cast would be undefined).
float singlePrecision(double x) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  // A NaN fails both comparisons and stays NaN through the cast; the caller's finiteness test then
  // refuses it like the infinities.
  if (x > kLargest) return std::numeric_limits<float>::infinity();
  if (x < -kLargest) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(x);
}

}  // namespace

DebyePaletteEntry computeDebyePaletteEntry(double tau, std::span<const float> times) {
  checkRequest(tau, times);
  int64_t lower = -1, upper = -1;
  for (size_t i = 0; i < times.size(); ++i) {
    const double t = times[i];
    if (!std::isfinite(t) || !(t > 0.0)) invalid("Nonpositive or nonfinite Debye palette time");
    // Finds the nearest time on each side in one pass over an unsorted list; the strict comparison
    // keeps the first of equal times. For tau 2 and the times 4, 1, 8, lower becomes 1 and upper
    // 0.
    if (t <= tau && (lower < 0 || t > times[lower])) lower = static_cast<int64_t>(i);
    if (t >= tau && (upper < 0 || t < times[upper])) upper = static_cast<int64_t>(i);
  }
  // Equal times mean that tau itself is listed, and a missing side that tau lies beyond the list's
  // range; both use one time alone.
  if (lower >= 0 && upper >= 0 && times[lower] != times[upper]) {
    return twoTimeEntry(tau, times[lower], times[upper], static_cast<uint32_t>(lower),
                        static_cast<uint32_t>(upper));
  }
  const uint32_t k = static_cast<uint32_t>(lower >= 0 ? lower : upper);
  const double g = times[k];
  const double m = std::max(g, tau);
  // Equals |tau - g| / (tau + g), divided through by the larger so that the sum cannot overflow.
  // For tau 10 and a longest time of 8 it is 0.2 / 1.8, about 0.11. An exact match keeps the error
  // 0.
  double e = (std::abs(tau - g) / m) / (g / m + tau / m);
  if (e > 0.0) e = roundedUp(e);
  return {k, k, 1.0, 0.0, e};
}

DebyePaletteEntry debyePaletteEntry(double tau, std::span<const float> times) {
  checkRequest(tau, times);
  if (times.size() > kMaxGridRelaxationTimes) return computeDebyePaletteEntry(tau, times);
  thread_local PaletteCache cache;
  const bool sameList = cache.holds(times);
  if (sameList) {
    const auto found = cache.entries.find(tau);
    if (found != cache.entries.end()) return found->second;
  }
  // Computed before the cache changes, so an invalid list throws while the earlier list and its
  // entries still belong together.
  const DebyePaletteEntry entry = computeDebyePaletteEntry(tau, times);
  if (!sameList) {
    std::copy(times.begin(), times.end(), cache.times.begin());
    cache.count = times.size();
    cache.entries.clear();
  }
  if (cache.entries.size() > kMaxCachedEntries) cache.entries.clear();
  cache.entries.emplace(tau, entry);
  return entry;
}

CausalPalette makeCausalPalette(const CausalMaterial& material, std::span<const float> times) {
  if (material.poleCount > kMaxCausalPoles || times.size() > kMaxGridRelaxationTimes) {
    invalid("Invalid causal palette size");
  }
  // Element 0 is used as the smallest eigenvalue and, further down, element 2 as the largest. The
  // error is divided by epsMin, hence the check that it is positive.
  const double epsMin = tensorEigenvalues(material.permittivity)[0];
  if (!std::isfinite(epsMin) || !(epsMin > 0.0)) {
    invalid("Causal palette needs positive instantaneous permittivity");
  }
  if (tensorEigenvalues(material.conductivity)[0] < -kConductivityTolerance) {
    invalid("Causal palette needs passive conductivity");
  }
  CausalPalette palette;
  palette.permittivity = material.permittivity;
  palette.conductivity = material.conductivity;
  for (uint32_t i = 0; i < material.poleCount; ++i) {
    const SymmetricTensor& chi = material.susceptibility[i];
    const std::array<double, 3> values = tensorEigenvalues(chi);
    const double chiMax = values[2];
    if (!std::isfinite(chiMax) || chiMax < 0.0 ||
        values[0] < -kSusceptibilityTolerance * std::max(chiMax, 1.0)) {
      invalid("Causal palette needs passive susceptibility");
    }
    // A zero term is left out before its time is read, so that time need not be valid.
    if (chiMax == 0.0) continue;
    const DebyePaletteEntry e = debyePaletteEntry(material.tauNs[i], times);
    // A single-time entry names one slot twice with weights 1 and 0, so it needs no special case.
    addScaled(palette.susceptibility[e.firstIndex], chi, e.firstWeight);
    addScaled(palette.susceptibility[e.secondIndex], chi, e.secondWeight);
    // The bounds of the terms add up: an entry error of 0.1 with chiMax 3 and epsMin 2 contributes
    // 0.15.
    palette.error += e.error * chiMax / epsMin;
  }
  return palette;
}

bool allocateInterfacePoles(std::span<float> list, uint32_t& count,
                            std::span<const double> materialTimes, std::span<uint32_t> indices,
                            int32_t* status) {
  if (status) *status = kPolesPlaced;
  if (list.size() < count || indices.size() < materialTimes.size()) {
    invalid("Invalid interface pole allocation");
  }
  // A refusal leaves the caller's list untouched, so the placing runs on a copy (a grid's list
  // of eight fits on the stack).
  std::array<float, kMaxGridRelaxationTimes> fixedCopy{};
  std::vector<float> largeCopy;
  std::span<float> working = fixedCopy;
  if (list.size() > fixedCopy.size()) {
    largeCopy.resize(list.size());
    working = largeCopy;
  }
  working = working.first(list.size());
  std::copy(list.begin(), list.end(), working.begin());
  uint32_t used = count;
  for (double time : materialTimes) {
    const float e = singlePrecision(time);
    if (!std::isfinite(e) || !(e > 0.0f)) {
      if (status) *status = kPoleNotRepresentable;
      return false;
    }
    // Compared after rounding to single precision, so times that round to the same value share a
    // slot. The search precedes the test for a full list, so a time already present is accepted
    // even then.
    if (std::find(working.begin(), working.begin() + used, e) != working.begin() + used) continue;
    if (used == working.size()) {
      if (status) *status = kPoleListFull;
      return false;
    }
    working[used++] = e;
  }
  std::copy(working.begin(), working.end(), list.begin());
  count = used;
  // The first exact match in the final list is the index the placing found.
  std::fill(indices.begin(), indices.end(), 0u);
  // With the list 1, 4 and room for more, the times 4, 2, 2 leave 1, 4, 2 and the indices 1, 2, 2.
  for (size_t i = 0; i < materialTimes.size(); ++i) {
    const float e = singlePrecision(materialTimes[i]);
    const auto match = std::find(list.begin(), list.begin() + used, e);
    indices[i] = static_cast<uint32_t>(match - list.begin());
  }
  return true;
}

}  // namespace pelk
