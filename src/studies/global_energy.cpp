/*
 * Audits a field by setting the power through three surfaces against the work put in and the loss
 * inside. Both entry points run checkInput first and finish in energyFigures; they differ in
 * whether the powers are integrated here from summed fields or handed in. Input that cannot
 * support the audit throws, whereas a field that misses the limits comes back with `passed` false.
 */
#include "studies/global_energy.hpp"

#include <cmath>
#include <stdexcept>

namespace pelk {

namespace {

constexpr int32_t kMaxReferenceSubdivisions = 52;
constexpr int32_t kMinDoubledSubdivisions = 8;

void checkInput(const GlobalEnergyInput& in, bool withFields) {
  const std::array<VolumeSurface, 3>& s = in.surfaces;
  if (!std::isfinite(in.sourceWork) || in.sourceWork <= 0.0 || !std::isfinite(in.passiveLoss) ||
      in.passiveLoss < 0.0 ||
      (withFields &&
       (in.contributions.empty() || in.contributions.size() > kMaxGlobalContributions)))
    throw std::invalid_argument(
        "Global energy needs independent positive source work, passive loss and complete fields");
  if (s[0].subdivisions < kMinSurfaceSubdivisions ||
      s[0].subdivisions > kMaxReferenceSubdivisions)
    throw std::invalid_argument("Global energy quadrature exceeds supported bounds");
  for (int k = 1; k < 3; ++k)
    if (s[k].subdivisions < kMinDoubledSubdivisions || s[k].subdivisions > kMaxSurfaceSubdivisions)
      throw std::invalid_argument("Global energy quadrature exceeds supported bounds");
  // Surfaces 0 and 1 differ in sampling alone, surfaces 1 and 2 in placement alone, so each spread
  // has a single cause. Subdivisions of 8, 16 and 16 are accepted.
  if (s[0].low != s[1].low || s[0].high != s[1].high ||
      s[1].subdivisions != 2 * s[0].subdivisions || s[2].subdivisions != s[1].subdivisions)
    throw std::invalid_argument(
        "Global energy requires doubled quadrature and an independent outer surface");
  for (int a = 0; a < 3; ++a) {
    const double lo = in.supportLow[a];
    const double hi = in.supportHigh[a];
    bool enclosed = std::isfinite(lo) && std::isfinite(hi) && lo <= hi;
    // Surface 0 needs no test of its own, since its box was just found equal to that of surface 1.
    // The comparisons are strict: support touching a surface is refused.
    for (int k = 1; k < 3; ++k) enclosed = enclosed && s[k].low[a] < lo && hi < s[k].high[a];
    if (!enclosed)
      throw std::invalid_argument("Every audit surface must enclose all source and material support");
  }
  bool inside = true;
  bool outside = true;
  for (int a = 0; a < 3; ++a) {
    inside = inside && s[2].low[a] > s[1].low[a] && s[2].high[a] < s[1].high[a];
    outside = outside && s[2].low[a] < s[1].low[a] && s[2].high[a] > s[1].high[a];
  }
  // A box larger on x but smaller on y is neither inside nor outside and is refused.
  if (!inside && !outside)
    throw std::invalid_argument("Placement surface must be strictly nested on every axis");
}

GlobalEnergyResult energyFigures(const GlobalEnergyInput& input,
                                 const std::array<double, 3>& powers) {
  GlobalEnergyResult result;
  result.powers = powers;
  const double p0 = powers[0];
  const double p1 = powers[1];
  const double p2 = powers[2];
  // With 2.0 W of work, 0.5 W of loss and 1.47 W outward this is 0.03 / 2.0 = 0.015, within the
  // limit of 0.02.
  result.balance = std::abs(p1 + input.passiveLoss - input.sourceWork) / input.sourceWork;
  result.quadratureSpread = std::abs(p1 - p0) / input.sourceWork;
  result.placementSpread = std::abs(p1 - p2) / input.sourceWork;
  // A net inward power fails even when the three figures are within their limits.
  result.passed = p1 >= 0.0 && result.balance <= kGlobalBalanceTolerance &&
                  result.quadratureSpread <= kGlobalSpreadTolerance &&
                  result.placementSpread <= kGlobalSpreadTolerance;
  return result;
}

}  // namespace

GlobalEnergyResult globalEnergyFromSurfaces(const GlobalEnergyInput& input) {
  checkInput(input, true);
  std::array<double, 3> powers{};
  for (int s = 0; s < 3; ++s) {
    const std::size_t cells = input.surfaces[s].quadrature().size();
    // The fields are added before the power is taken. Power is quadratic in the field, so adding
    // each contribution's own power would lose the interference between them.
    std::vector<VolumePhasor> total(cells);
    for (const SurfaceContribution& contribution : input.contributions) {
      const std::vector<VolumePhasor>& field = contribution.fields[s];
      if (field.size() != cells)
        throw std::invalid_argument("Incomplete global surface contribution");
      for (std::size_t i = 0; i < cells; ++i) {
        if (!isFinitePhasor(field[i])) throw std::invalid_argument("Nonfinite global surface field");
        for (int c = 0; c < 3; ++c) {
          total[i].electric[c] += field[i].electric[c];
          total[i].magnetic[c] += field[i].magnetic[c];
        }
      }
    }
    powers[s] = surfacePower(input.surfaces[s], total);
    // Finite samples can still overflow in the sums or products, so the integral is tested again.
    if (!std::isfinite(powers[s])) throw std::overflow_error("Global power integral overflow");
  }
  return energyFigures(input, powers);
}

GlobalEnergyResult globalEnergyFromPowers(const GlobalEnergyInput& input,
                                          const std::array<double, 3>& powers) {
  checkInput(input, false);
  for (const double p : powers)
    if (!std::isfinite(p)) throw std::overflow_error("Global power integral overflow");
  return energyFigures(input, powers);
}

}  // namespace pelk
