/*
 * Adds the field of an ideal dipole transmitter to the fields scattered by captured regions, and
 * fits that sum with waves over the support box of a further grid. makeExchangeCaptureSet
 * validates the captures and builds one current set for each, in the same order; sampling pairs
 * the two lists by index, so the currents must exist before a field is asked for. Sampling a point
 * and judging its error are separate steps, which lets the fit cache samples and also use the
 * field of one capture alone. World points are shifted by a capture's origin before its currents
 * are evaluated.
 */
#include "studies/field_exchange.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

#include "model/physical_constants.hpp"
#include "studies/ideal_dipole.hpp"
#include "studies/source_wavefront.hpp"
#include "studies/surface_projection.hpp"
#include "studies/wavefront_parts.hpp"

namespace pelk {

namespace {

// Bad input is std::invalid_argument, whereas unresolved sampling and cancellation are
// std::runtime_error. The fit relies on the difference: its catch takes only the latter.
[[noreturn]] void refuse(const char* sentence) { throw std::invalid_argument(sentence); }

// The relative error a projected exchange field may carry, as the placement audit allows.
constexpr double kExchangeSamplingTolerance = 0.005;

bool isFinitePoint(const glm::dvec3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

glm::dvec3 transmitterPosition(const Source& s) {
  return {double(s.pos.x), double(s.pos.y), double(s.height)};
}

// Points on a face count as inside. A NaN coordinate gives false, so positions are checked for
// finiteness first.
bool inBox(const glm::dvec3& p, const glm::dvec3& low, const glm::dvec3& high) {
  for (int a = 0; a < 3; ++a)
    if (!(low[a] <= p[a] && p[a] <= high[a])) return false;
  return true;
}

// Apart on at least one axis; boxes that touch are not apart.
bool apart(const glm::dvec3& lowA, const glm::dvec3& highA, const glm::dvec3& lowB,
           const glm::dvec3& highB) {
  for (int a = 0; a < 3; ++a)
    if (highA[a] < lowB[a] || lowA[a] > highB[a]) return true;
  return false;
}

// Orders positions by exact coordinates, without a tolerance: two points share a cache entry only
// if all three numbers are equal.
struct PositionLess {
  bool operator()(const glm::dvec3& a, const glm::dvec3& b) const {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.z < b.z;
  }
};

// Each capture's scattered field at a world point and the sampling errors of their sum, V/m.
struct InterRegionSample {
  // In the order of the captures, so that the fit can pick out the field of one of them by index.
  std::vector<VolumePhasor> fields;
  double electricError = 0.0, magneticError = 0.0;
};

InterRegionSample sampleInterRegion(const VolumeFieldExchange& x, const glm::dvec3& w) {
  if (!isFinitePoint(w)) refuse("Nonfinite field exchange position");
  requireExchangeCurrents(x);
  InterRegionSample sample;
  for (std::size_t i = 0; i < x.captures.size(); ++i) {
    const VolumeExchangeCapture& c = x.captures[i];
    const ExteriorPlacementAudit a =
        exteriorPlacementAudit(x.currents[i], freeSpaceWavelengthM(c.frequency), w - c.origin);
    // The larger relative error times the field strength gives an absolute error, and these add up
    // without cancelling: 1 % of 2 V/m and 0.4 % of 5 V/m make 0.04 V/m.
    sample.electricError += std::max(a.quadratureErrors[0], a.placementErrors[0]) *
                            exchangeVectorNorm(a.field.electric);
    sample.magneticError += std::max(a.quadratureErrors[1], a.placementErrors[1]) *
                            exchangeVectorNorm(a.field.magnetic);
    sample.fields.push_back(a.field);
  }
  return sample;
}

// Returns the scattered sum alone; the transmitter's field enters only the tolerance. With a
// coupled field of 10 V/m the electric error may reach 0.05 V/m, however weak the scattered part
// is.
VolumePhasor checkedInterRegionSum(const VolumeFieldExchange& x, const InterRegionSample& sample,
                                   const glm::dvec3& w) {
  VolumePhasor total;
  for (const VolumePhasor& f : sample.fields) total = addPhasors(total, f);
  checkExchangePhasor(total);
  // The sampling holds against the field there, the transmitter's included: a region's weak
  // backscatter may be sampled coarser than its own strength, not than what it adds to.
  const VolumePhasor coupled = addPhasors(idealDipolePhasor(x.transmitter, w), total);
  // Written as negated comparisons so that a NaN error or norm is refused too.
  if (!(sample.electricError <= kExchangeSamplingTolerance * exchangeVectorNorm(coupled.electric)) ||
      !(sample.magneticError <= kExchangeSamplingTolerance * exchangeVectorNorm(coupled.magnetic)))
    throw std::runtime_error("Inter-region E/H surface sampling is unresolved");
  return total;
}

glm::dvec3 boxCentre(const std::array<glm::dvec3, 2>& box) { return 0.5 * (box[0] + box[1]); }

}  // namespace

VolumePhasor addPhasors(const VolumePhasor& a, const VolumePhasor& b) {
  VolumePhasor out;
  for (int c = 0; c < 3; ++c) {
    out.electric[c] = a.electric[c] + b.electric[c];
    out.magnetic[c] = a.magnetic[c] + b.magnetic[c];
  }
  return out;
}

// hypot avoids the overflow and underflow of squared components. Moduli 3, 4 and 12 give 5 after
// two steps and 13 after the third.
double exchangeVectorNorm(const ComplexVector& v) {
  double n = 0.0;
  for (const std::complex<double>& c : v) n = std::hypot(n, std::hypot(c.real(), c.imag()));
  return n;
}

// Compares counts only. It stops bare captures, whose currents have not been built yet, before the
// sampling loop indexes into an empty list.
void requireExchangeCurrents(const VolumeFieldExchange& x) {
  if (x.currents.size() != x.captures.size())
    throw std::logic_error("Field exchange currents do not match its captures");
}

void checkExchangePhasor(const VolumePhasor& p) {
  if (!isFinitePhasor(p)) refuse("Nonfinite field exchange phasor");
}

// A reported thread count of 0, which the standard library uses for unknown, becomes 1 task; 16
// threads become 4.
uint32_t exchangeAuditTaskCount(uint32_t hardwareThreads) {
  return std::clamp<uint32_t>(hardwareThreads, 1u, 4u);
}

std::array<glm::dvec3, 2> exchangeCaptureBox(const VolumeExchangeCapture& c) {
  return {c.origin + c.fields.surfaces[1].low, c.origin + c.fields.surfaces[1].high};
}

VolumeFieldExchange makeExchangeCaptureSet(Source transmitter,
                                           std::vector<VolumeExchangeCapture> captures) {
  VolumeFieldExchange x{std::move(transmitter), std::move(captures), {}};
  if (x.captures.empty() || x.captures.size() > kMaxExchangeCaptures)
    refuse("Field exchange requires one to seven other captures");
  const glm::dvec3 tx = transmitterPosition(x.transmitter);
  // The result is dropped: the call is there to let an unusable transmitter fail now, not at the
  // first field evaluation. The point lies 1 m away because a dipole's field is singular at its
  // own position.
  idealDipolePhasor(x.transmitter, tx + glm::dvec3(1.0, 0.0, 0.0));
  const double carrier = double(x.transmitter.frequency);
  for (const VolumeExchangeCapture& c : x.captures) {
    if (!isFinitePoint(c.origin)) refuse("Nonfinite field exchange position");
    // The frequencies must be equal exactly, with no tolerance. The finiteness test matters for
    // two infinities, which would compare equal.
    if (!std::isfinite(c.frequency) || c.frequency != carrier)
      refuse("Field exchange carrier mismatch");
    for (int s = 0; s < 3; ++s) {
      // Each of the three surfaces needs one phasor per quadrature cell in both channels.
      const std::size_t cells = c.fields.surfaces[s].quadrature().size();
      if (c.fields.channel0[s].size() != cells || c.fields.channel1[s].size() != cells)
        refuse("Incomplete field exchange capture");
      for (const VolumePhasor& p : c.fields.channel0[s]) checkExchangePhasor(p);
      for (const VolumePhasor& p : c.fields.channel1[s]) checkExchangePhasor(p);
    }
    // Refuses surfaces that are no reference, finer and inward triple.
    const double lambda = freeSpaceWavelengthM(c.frequency);
    x.currents.push_back(exteriorCurrentSet(c.fields, c.channelWeights[0], c.channelWeights[1]));
    // A trial evaluation one wavelength beyond the high corner of surface 1 on every axis, in the
    // capture's own coordinates. Its result is dropped too; only a throw matters.
    exteriorPlacementAudit(x.currents.back(), lambda, c.fields.surfaces[1].high + glm::dvec3(lambda));
  }
  for (std::size_t i = 0; i < x.captures.size(); ++i) {
    const auto [low, high] = exchangeCaptureBox(x.captures[i]);
    if (!isFinitePoint(low) || !isFinitePoint(high)) refuse("Nonfinite field exchange position");
    if (inBox(tx, low, high)) refuse("External source is enclosed by an exchange capture");
    // Each pair is tested once, 21 pairs for seven captures.
    for (std::size_t j = 0; j < i; ++j) {
      const auto [lowJ, highJ] = exchangeCaptureBox(x.captures[j]);
      if (!apart(low, high, lowJ, highJ)) refuse("Duplicate or overlapping exchange captures");
    }
  }
  return x;
}

VolumeFieldExchange withExchangeCurrents(VolumeFieldExchange x) {
  // Existing currents are taken as they are; a wrong count shows up only when a field is sampled.
  if (!x.currents.empty()) return x;
  return makeExchangeCaptureSet(std::move(x.transmitter), std::move(x.captures));
}

VolumePhasor interRegionField(const VolumeFieldExchange& x, const glm::dvec3& w) {
  return checkedInterRegionSum(x, sampleInterRegion(x, w), w);
}

VolumePhasor exchangeFieldAt(const VolumeFieldExchange& x, const glm::dvec3& w) {
  const VolumePhasor direct = idealDipolePhasor(x.transmitter, w);
  const VolumePhasor total = addPhasors(direct, interRegionField(x, w));
  checkExchangePhasor(total);
  return total;
}

// Needs the currents built beforehand: with bare captures the first sample throws
// std::logic_error, which passes through the catch below.
VolumeWavefrontFit VolumeFieldExchange::fit(const VolumeGrid& grid, const glm::dvec3& origin,
                                            const glm::dvec3& supportLow,
                                            const glm::dvec3& supportHigh,
                                            std::stop_token stop) const {
  validateVolumeGrid(grid);
  if (!isFinitePoint(origin)) refuse("Nonfinite field exchange position");
  glm::dvec3 high = origin;
  // The box ends at the last node, so n nodes span n - 1 spacings: 101 nodes at 0.01 m reach 1 m
  // past the origin.
  for (int a = 0; a < 3; ++a) high[a] += double(grid.spacing[a]) * double(grid.size[a] - 1);
  if (!isFinitePoint(high)) refuse("Nonfinite field exchange position");
  const glm::dvec3 tx = transmitterPosition(transmitter);
  if (inBox(tx, origin, high)) refuse("External source lies in the receiving grid");
  for (const VolumeExchangeCapture& c : captures) {
    const auto [low, top] = exchangeCaptureBox(c);
    if (!isFinitePoint(low) || !isFinitePoint(top)) refuse("Exchange bounds overflow");
    if (!apart(low, top, origin, high)) refuse("Exchange capture overlaps the receiving grid");
  }
  const GridCarriedDipole direct =
      gridCarriedDipole(grid, transmitter, 0.5 * (supportLow + supportHigh) + origin);
  // One evaluation per position, shared by every try; the fit calls this from several threads.
  std::map<glm::dvec3, InterRegionSample, PositionLess> cache;
  std::mutex cacheMutex;
  // The lock is released while a sample is computed, so threads can work on different positions at
  // once. Two that miss the same position may both compute it; emplace keeps the first entry and
  // both return that one. The stop request is tested on every call, cached or not.
  const auto scattered = [&](const glm::dvec3& p) -> InterRegionSample {
    if (stop.stop_requested()) throw std::runtime_error("Field preparation cancelled");
    const glm::dvec3 w = p + origin;
    {
      std::lock_guard lock(cacheMutex);
      if (const auto it = cache.find(w); it != cache.end()) return it->second;
    }
    InterRegionSample sample = sampleInterRegion(*this, w);
    std::lock_guard lock(cacheMutex);
    return cache.emplace(w, std::move(sample)).first->second;
  };
  const WavefrontTarget incident = [&](const glm::dvec3& p) {
    const glm::dvec3 w = p + origin;
    // The other regions' scattered fields are weak beside the transmitter's: their own
    // numerical lag is left out.
    const VolumePhasor phasor =
        addPhasors(gridCarriedPhasor(direct, w), checkedInterRegionSum(*this, scattered(p), w));
    checkExchangePhasor(phasor);
    return phasor;
  };
  const glm::dvec3 centre = 0.5 * (supportLow + supportHigh) + origin;
  const double f = transmitter.frequency;
  struct Try {
    bool evanescent, wide, dense;
  };
  const Try tries[] = {{false, false, false}, {false, true, false}, {true, false, false},
                       {false, true, true}};
  VolumeWavefrontFit result;
  // There is no catch around these tries, so unresolved sampling at any requested position ends
  // the whole fit.
  for (const Try& t : tries) {
    result = fitVolumeWavefront(grid, f, centre - tx, supportLow, supportHigh, incident,
                                t.evanescent, t.wide, t.dense);
    if (result.resolved) return result;
  }
  // A neighbour's scattered field may arrive from the side opposite the transmitter, where no
  // set about the transmitter's direction reaches: each capture then adds a cone of directions
  // about the way its field comes, opened as its field alone asks, and the transmitter's sets
  // keep the directions left. A neighbour's echo bends across the region as a near source's
  // wave does, so a cone of 16 is tried where 8 do not follow it.
  for (const int captureWaves : {8, 16}) {
    // The captures take their waves first and the transmitter gets the rest: three captures use 24
    // at 8 waves each and 48 at 16.
    const int transmitterWaves =
        int(kMaxCompositeWaves + 1) - captureWaves * int(captures.size());
    // Leaving the loop is enough, since the larger cone size would leave the transmitter fewer
    // waves still.
    if (transmitterWaves < 8) break;
    std::vector<WavefrontCone> cones;
    try {
      for (std::size_t i = 0; i < captures.size(); ++i) {
        const glm::dvec3 axis = centre - boxCentre(exchangeCaptureBox(captures[i]));
        // Fits the field of capture i alone, without the error check on the sum. Only the opening
        // and the number of waves are taken from it, whether or not this fit is resolved; the
        // amplitudes come from the joined fit.
        const VolumeWavefrontFit alone = fitVolumeWavefrontWithin(
            grid, f, axis, supportLow, supportHigh,
            [&, i](const glm::dvec3& p) { return scattered(p).fields[i]; }, false,
            captureWaves > 8, false, captureWaves, {});
        cones.push_back({axis, alone.coneParameter, int(alone.components.size())});
      }
      // Five sets for each cone size, the last one decaying and dense. With the four tries above,
      // the full incident field is fitted at most 14 times.
      for (const Try& t : {tries[0], tries[1], tries[2], tries[3], Try{true, false, true}}) {
        VolumeWavefrontFit joined =
            fitVolumeWavefrontWithin(grid, f, centre - tx, supportLow, supportHigh, incident,
                                     t.evanescent, t.wide, t.dense, transmitterWaves, cones);
        if (joined.resolved) return joined;
      }
    } catch (const std::runtime_error&) {
      // A failed cone size gives way to the next one. Cancellation arrives as the same exception
      // type, so the stop token decides whether to pass it on.
      if (stop.stop_requested()) throw;
    }
  }
  // This is the last try about the transmitter's direction and it is unresolved; callers have to
  // look at `resolved` before using it.
  return result;
}

}  // namespace pelk
