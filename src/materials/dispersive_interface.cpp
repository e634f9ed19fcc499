/*
 * Computes the effective medium of a cell cut by a plane from closed-form rates and strengths:
 * tangential values are fraction-weighted sums, while the normal direction gains relaxations of
 * its own. The mixing builders check their inputs, normalise their own copy of n, and then deal
 * with degenerate cases first, because the general formulas divide by quantities that vanish
 * there. Rejected inputs throw std::invalid_argument, whereas a derived term that is not passive
 * throws std::runtime_error from addUniaxialTerm.
 */
#include "materials/dispersive_interface.hpp"

#include <cmath>
#include <stdexcept>

#include "materials/interface_terms.hpp"

namespace pelk {
namespace {

constexpr TermMessages kSharedTerms{"Nonpassive shared-Debye residue",
                                    "Shared-Debye pole overflow"};
constexpr TermMessages kSingleTerms{"Nonpassive dispersive interface realization",
                                    "Dispersive interface pole overflow"};

[[noreturn]] void invalid(const char* message) { throw std::invalid_argument(message); }


}  // namespace

CompactCausalMaterial compactFrom(const ConductingInterface& c) {
  CompactCausalMaterial r;
  r.permittivity = c.permittivity;
  r.conductivity = c.conductivity;
  if (c.tauNs > 0.0) {
    r.susceptibility[0] = c.susceptibility;
    r.tauNs[0] = c.tauNs;
    r.poleCount = 1;
  }
  return r;
}

void initInterfaceTensor(CausalMaterial& material) { material = CausalMaterial{}; }

CausalMaterial widenInterfaceTensor(const CompactCausalMaterial& compact) {
  // The count is checked before the loop because it indexes the three-slot arrays.
  if (compact.poleCount > compact.tauNs.size()) invalid("Invalid interface pole count");
  CausalMaterial wide;
  wide.permittivity = compact.permittivity;
  wide.conductivity = compact.conductivity;
  wide.poleCount = compact.poleCount;
  for (uint32_t k = 0; k < compact.poleCount; ++k) {
    wide.tauNs[k] = compact.tauNs[k];
    wide.susceptibility[k] = compact.susceptibility[k];
  }
  return wide;
}

// The normal values come from the two layers in series. For epsA 4, sigmaA 0, epsB 1, sigmaB 1 and
// a 0.5, d is 2.5 and s is 0.5, so en is 1.6, q is 8 and delta is 6.4; en + delta is then 8, the
// static value epsA / a of the insulating layer alone.
ConductingInterface scalarConductingInterface(double epsA, double sigmaA, double epsB,
                                              double sigmaB, glm::dvec3 n, double a) {
  if (!admissiblePermittivity(epsA) || !admissibleLoss(sigmaA) || !admissiblePermittivity(epsB) ||
      !admissibleLoss(sigmaB) || !admissibleFraction(a)) {
    invalid("Invalid passive conducting interface");
  }
  if (!normalizeInterfaceNormal(n)) invalid("Invalid interface normal");
  const double et = (1.0 - a) * epsB + a * epsA, st = (1.0 - a) * sigmaB + a * sigmaA;
  double en = et, sn = st, delta = 0.0, tau = 0.0;
  if (a != 0.0 && a != 1.0) {
    const double d = (1.0 - a) * epsA + a * epsB, s = (1.0 - a) * sigmaA + a * sigmaB;
    en = epsA * epsB / d;
    sn = 0.0;
    if (s > 0.0) {
      // Charge piles up on the boundary: one relaxation at the series time D / (S / eps0).
      sn = sigmaA * sigmaB / s;
      const double q = (sigmaB / s) * epsA - (sigmaA / s) * epsB;
      delta = a * (1.0 - a) * q * q / d;
      // Media with equal ratios of permittivity to conductivity give q = 0, rounding aside, and
      // collect no charge; tau 0 then makes compactFrom add no term.
      tau = delta == 0.0 ? 0.0 : d / (s * kInverseEpsilon0PerNs);
    }
  }
  // A tiny s can push tau out of range even when every input is admissible.
  if (!std::isfinite(delta) || !std::isfinite(tau)) {
    invalid("Conducting interface coefficients exceed range");
  }
  return {uniaxialTensor(n, et, en), uniaxialTensor(n, st, sn), uniaxialTensor(n, 0.0, delta), tau};
}

CompactCausalMaterial sharedDebyeInterface(double epsA, double sigmaA, double deltaA, double epsB,
                                           double sigmaB, double deltaB, double tauNs,
                                           glm::dvec3 n, double a) {
  if (!admissiblePermittivity(epsA) || !admissibleLoss(sigmaA) || !admissibleLoss(deltaA) ||
      !admissiblePermittivity(epsB) || !admissibleLoss(sigmaB) || !admissibleLoss(deltaB) ||
      !admissibleTime(tauNs) || !admissibleFraction(a)) {
    invalid("Invalid shared-Debye interface");
  }
  if (!normalizeInterfaceNormal(n)) invalid("Invalid shared-Debye normal");
  // The second medium is absent at fraction 0, so its permittivity 1.0 only has to pass the range
  // check.
  if (a == 1.0) return singleDebyeConductingInterface(epsA, sigmaA, deltaA, tauNs, 1.0, n, 0.0);
  if (a == 0.0) return singleDebyeConductingInterface(epsB, sigmaB, deltaB, tauNs, 1.0, n, 0.0);
  // The general path divides by l, which is 0 when neither medium has a Debye strength.
  if (deltaA == 0.0 && deltaB == 0.0) {
    return compactFrom(scalarConductingInterface(epsA, sigmaA, epsB, sigmaB, n, a));
  }
  CompactCausalMaterial r;
  setUniaxialMixture(r, n, epsA, sigmaA, epsB, sigmaB, a);
  const double l = (1.0 - a) * deltaA + a * deltaB;
  addUniaxialTerm(r, n, a * deltaA + (1.0 - a) * deltaB, deltaA * deltaB / l, tauNs, kSharedTerms);

  // The series denominator's conduction and relaxation rates couple into two new relaxations.
  const double d = (1.0 - a) * epsA + a * epsB;
  const double s = ((1.0 - a) * sigmaA + a * sigmaB) * kInverseEpsilon0PerNs;
  const double g = s / d, rate = 1.0 / tauNs, h = rate * l / d;
  const double root = std::sqrt(2.0 * h * (g + rate) + (rate - g) * (rate - g) + h * h);
  const double gap = h + g - rate;
  // The two rates have the sum g + rate + h and the product g rate; the smaller comes from the
  // product because subtracting root would lose digits. With rate 1, g 1 and h 0.5, root is 1.5,
  // lambda1 is 2 and lambda2 is 0.5.
  const double lambda1 = 0.5 * (g + rate + h + root);
  const double lambda2 = (g / lambda1) * rate;
  // y2 is rate - lambda2 and y1 is lambda1 - rate, 0.5 and 1 in the same example. As root squared
  // minus gap squared is 4 rate h, each has two equal forms, and the sign of gap picks the one
  // without cancellation.
  const double y2 = gap <= 0.0 ? 0.5 * (root - gap) : 2.0 * rate * h / (gap + root);
  const double y1 = gap >= 0.0 ? 0.5 * (gap + root) : 2.0 * rate * h / (root - gap);
  const double dSigma = (sigmaA - sigmaB) * kInverseEpsilon0PerNs;
  auto relaxation = [&](double x, double y) {
    const double e = (deltaA - deltaB) * rate * x + (epsA - epsB) * x * y - dSigma * y;
    const double m = a * (1.0 - a) * e * e / ((rate * l * x * x + s * y * y) * x);
    addUniaxialTerm(r, n, 0.0, m, 1.0 / x, kSharedTerms);
  };
  // Without conduction lambda2 is 0 and its time 1 / x would be infinite. With both relaxations
  // the record holds at most three terms, which is its capacity.
  if (lambda2 > 0.0) relaxation(lambda2, y2);
  relaxation(lambda1, -y1);
  return r;
}

CompactCausalMaterial singleDebyeConductingInterface(double epsD, double sigmaD, double deltaD,
                                                     double tauNs, double epsC, glm::dvec3 n,
                                                     double f) {
  if (!admissiblePermittivity(epsD) || !admissibleLoss(sigmaD) || !admissibleLoss(deltaD) ||
      !admissibleTime(tauNs) || !admissiblePermittivity(epsC) || !admissibleFraction(f)) {
    invalid("Invalid single-Debye conducting interface");
  }
  if (!normalizeInterfaceNormal(n)) invalid("Invalid dispersive interface normal");
  CompactCausalMaterial r;
  // At f = 1 both strengths are 0, so addUniaxialTerm adds nothing.
  if (f == 0.0 || f == 1.0) {
    r.permittivity = isotropicTensor(f == 0.0 ? epsD : epsC);
    r.conductivity = isotropicTensor((1.0 - f) * sigmaD);
    addUniaxialTerm(r, n, (1.0 - f) * deltaD, (1.0 - f) * deltaD, tauNs, kSingleTerms);
    return r;
  }
  if (deltaD == 0.0) return compactFrom(scalarConductingInterface(epsC, 0.0, epsD, sigmaD, n, f));

  const double d2 = f * epsD + (1.0 - f) * epsC;
  r.permittivity = uniaxialTensor(n, f * epsC + (1.0 - f) * epsD, epsC * epsD / d2);
  // In series with an insulator the normal direction carries no conduction current.
  r.conductivity = uniaxialTensor(n, (1.0 - f) * sigmaD, 0.0);
  addUniaxialTerm(r, n, (1.0 - f) * deltaD, 0.0, tauNs, kSingleTerms);
  // The general branch cannot serve here, since g = 0 would make one time infinite. With epsD 3,
  // epsC 1, deltaD 2 and f 0.5, d2 is 2 and slowed is 3, which gives a strength of 1/6 at two
  // thirds of tauNs.
  if (sigmaD == 0.0) {
    const double slowed = f * deltaD + d2;
    addUniaxialTerm(r, n, 0.0, epsC * epsC * deltaD * (1.0 - f) / (slowed * d2),
                    d2 * tauNs / slowed, kSingleTerms);
    return r;
  }
  const double x = f * deltaD / (d2 * tauNs), rate = 1.0 / tauNs;
  const double g = f * sigmaD * kInverseEpsilon0PerNs / d2;
  const double root = std::sqrt(2.0 * x * (g + rate) + (rate - g) * (rate - g) + x * x);
  const double gap = x + g - rate;
  const double lambda1 = 0.5 * (g + rate + x + root);
  const double y2 = gap <= 0.0 ? 0.5 * (root - gap) : 2.0 * rate * x / (root + gap);
  const double y1 = gap >= 0.0 ? 0.5 * (root + gap) : 2.0 * rate * x / (root - gap);
  // y1 + y2 equals root, so the two strengths sum to k, and the static normal permittivity becomes
  // epsC / f, that of the insulating layer alone.
  const double k = epsC * epsC * (1.0 - f) / (f * d2);
  addUniaxialTerm(r, n, 0.0, k * y2 / root, 1.0 / ((g / lambda1) * rate), kSingleTerms);
  addUniaxialTerm(r, n, 0.0, k * y1 / root, 1.0 / lambda1, kSingleTerms);
  return r;
}

}  // namespace pelk
