/*
 * Computes the effective material of a cell cut by a plane between two anisotropic media. Inputs
 * are checked first, and Debye poles of both media are merged by relaxation time. The
 * instantaneous permittivity and the static conductivity come from the non-dispersive laminate
 * formula. The dispersive part then has one term for each intrinsic time and one for each
 * relaxation that the boundary creates by coupling conduction and Debye processes along the
 * normal. Residues are tested for passivity before they enter the result, and only negative values
 * of rounding size are corrected.
 */
#include "materials/tensor_interface.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>

#include "materials/interface_terms.hpp"
#include "materials/modal_interface.hpp"

namespace pelk {
namespace {

constexpr double kPassiveTolerance = 1e-12;
constexpr double kUnresolvedConductivity = 1e-14;
constexpr double kTinyConductivityScale = 1e-300;
// Rounding allowances: a conductivity diagonal within 2^-46 and a residue eigenvalue within
// 2^-45 of their scales below zero are rounding, not loss of passivity.
constexpr double kConductivityRounding = 1.4210854715202004e-14;
constexpr double kResidueRounding = 2.842170943040401e-14;
constexpr size_t kMaxIntrinsicTimes = 8;

[[noreturn]] void invalid(const char* message) { throw std::invalid_argument(message); }

// Relies on tensorEigenvalues returning its values in ascending order.
double largestEigenvalue(const SymmetricTensor& t) { return tensorEigenvalues(t)[2]; }

// Eigenvalues in [lower, 1e6], allowing a relative 1e-12 below lower.
bool passiveWithin(const SymmetricTensor& t, double lower) {
  const std::array<double, 3> values = tensorEigenvalues(t);
  return values[0] >= lower - kPassiveTolerance * std::max(values[2], 1.0) &&
         values[2] <= kMaxInterfaceValue;
}

void checkDebyeCoefficient(const SymmetricTensor& t, double lower) {
  // Has to come before the eigenvalue test, where a non-finite tensor would be reported with the
  // message of tensorEigenvalues instead.
  if (!allFinite(t)) invalid("Nonfinite tensor Debye coefficient");
  if (!passiveWithin(t, lower)) invalid("Nonpassive tensor Debye coefficient");
}

// The susceptibilities of both media at one relaxation time. A medium without a pole at that time
// keeps the zero tensor, so mixtures and differences need no special case.
struct TensorTime {
  double tauNs = 0.0;
  SymmetricTensor chiA = kZeroTensor;
  SymmetricTensor chiB = kZeroTensor;
};

// Distinct relaxation times in order of first appearance; only the first count entries are in use.
struct TensorTimes {
  std::array<TensorTime, kMaxIntrinsicTimes> entries{};
  size_t count = 0;

  std::span<const TensorTime> used() const { return std::span(entries).first(count); }

  void add(const DebyePole& pole, bool mediumA) {
    // Times are matched by exact equality, and poles of one medium that share a time are summed.
    // Poles at 0.1 and 0.5 ns in A and one at 0.5 ns in B give two entries, the second with both
    // tensors filled.
    size_t k = 0;
    while (k < count && entries[k].tauNs != pole.tauNs) ++k;
    if (k == count) {
      // The limit holds for both media together: five distinct times in each with only one in
      // common make nine and are refused.
      if (count == entries.size()) invalid("Interface exceeds eight intrinsic times");
      entries[count++] = {pole.tauNs, kZeroTensor, kZeroTensor};
    }
    addScaled(mediumA ? entries[k].chiA : entries[k].chiB, pole.susceptibility, 1.0);
  }
};

void checkTensorMedium(const TensorDebyeMedium& medium, bool mediumA, TensorTimes& times) {
  checkDebyeCoefficient(medium.permittivity, 1.0);
  checkDebyeCoefficient(medium.conductivity, 0.0);
  if (medium.terms.size() > kMaxIntrinsicTimes) invalid("Too many tensor Debye terms");
  for (const DebyePole& pole : medium.terms) {
    checkDebyeCoefficient(pole.susceptibility, 0.0);
    // A pole with no strength is dropped before its time is looked at, so that time may hold any
    // value and takes up no entry.
    if (largestEigenvalue(pole.susceptibility) == 0.0) continue;
    if (!admissibleTime(pole.tauNs)) invalid("Invalid tensor Debye time");
    times.add(pole, mediumA);
  }
}

// sum over eigenvectors v of max(v^T r v, 0) v v^T: the nearest positive semidefinite tensor.
SymmetricTensor positivePart(const SymmetricTensor& r) {
  InterfaceMatrix m{};
  m[0][0] = r.xx, m[1][1] = r.yy, m[2][2] = r.zz;
  m[0][1] = m[1][0] = r.xy, m[0][2] = m[2][0] = r.xz, m[1][2] = m[2][1] = r.yz;
  // The eigenvectors are the columns of v. The eigenvalue for each is recovered below as v^T r v
  // and cut off at zero.
  const InterfaceMatrix v = interfaceEigensystem(m, 3);
  SymmetricTensor sum = kZeroTensor;
  for (int j = 0; j < 3; ++j) {
    const glm::dvec3 axis{v[0][j], v[1][j], v[2][j]};
    addScaled(sum, outerProduct(axis), std::max(normalComponent(r, axis), 0.0));
  }
  return sum;
}

// Adds a full-tensor term; z is the scale its rounding is measured against.
void addTensorTerm(CausalMaterial& material, SymmetricTensor r, double tauNs, double z) {
  const std::array<double, 3> values = tensorEigenvalues(r);
  const double scale = std::max(z, largestAbsComponent(r));
  // A smallest eigenvalue slightly below zero is accepted as rounding: at scale 1, -1e-14 passes
  // and is clipped further down, while -1e-13 throws.
  if (!std::isfinite(values[2]) || values[0] < -kResidueRounding * scale || !std::isfinite(tauNs) ||
      !(tauNs > 0.0)) {
    throw std::runtime_error("Tensor interface residue lost passivity");
  }
  // A term without strength is left out of the material, but only after its time has passed the
  // test above.
  if (!(values[2] > 0.0)) return;
  if (values[0] < 0.0 || r.xx < 0.0 || r.yy < 0.0 || r.zz < 0.0) r = positivePart(r);
  addTermAtTime(material, r, tauNs, "Tensor Debye pole overflow");
}

// The processes that the laminate's normal direction couples, with their coupling vectors.
struct TensorModes {
  // Entry k of gamma belongs to entry k of modes; addTensorMode writes both together. There are at
  // most nine: one for conduction and one for each of eight intrinsic times.
  InterfaceModes modes;
  std::array<glm::dvec3, kMaxInterfaceModes> gamma{};
};

// A mode from rate beta, weight tensor p and coupling tensor q; none when p has no normal part.
void addTensorMode(TensorModes& t, double beta, const SymmetricTensor& p, const SymmetricTensor& q,
                   const glm::dvec3& n, const glm::dvec3& dEps, double w) {
  const double s = normalComponent(p, n);
  const glm::dvec3 qn = tensorTimesVector(q, n);
  // Without a normal part there is nothing to relax across the boundary, and the division by alpha
  // below would fail. The coupling q n must then vanish too, up to rounding; otherwise the input
  // is rejected rather than the coupling silently lost.
  if (!(s > 0.0)) {
    if (!(s >= -kPassiveTolerance * std::max(largestEigenvalue(p), 1.0)) ||
        !(glm::length(qn) <= kPassiveTolerance * std::max(largestEigenvalue(q), 1.0))) {
      invalid("Ill-conditioned normal tensor relaxation");
    }
    return;
  }
  const double alpha = std::sqrt(s);
  const int k = t.modes.count++;
  t.modes.beta[k] = beta;
  t.modes.alpha[k] = alpha;
  t.gamma[k] = qn / alpha - alpha * dEps / w;
}

}  // namespace

void checkConductingTensor(const SymmetricTensor& tensor, double lower) {
  if (!allFinite(tensor)) invalid("Nonfinite conducting-interface tensor");
  const std::array<double, 3> values = tensorEigenvalues(tensor);
  // The allowance grows with the largest eigenvalue: a permittivity whose largest is 4 may have a
  // smallest of 1 - 4e-12.
  if (values[0] < lower - kPassiveTolerance * std::max(values[2], 1.0)) {
    invalid("Nonpassive conducting-interface tensor");
  }
  if (values[2] > kMaxInterfaceValue) invalid("Conducting-interface tensor exceeds range");
}

ConductingInterface conductingInterfaceTensor(const SymmetricTensor& epsA,
                                              const SymmetricTensor& sigmaA,
                                              const SymmetricTensor& epsB,
                                              const SymmetricTensor& sigmaB, glm::dvec3 n,
                                              double a) {
  checkConductingTensor(epsA, 1.0);
  checkConductingTensor(epsB, 1.0);
  checkConductingTensor(sigmaA, 0.0);
  checkConductingTensor(sigmaB, 0.0);
  // The formulas below take n as a unit vector, so this step must precede them. As n is a by-value
  // parameter, the caller's vector is not changed.
  if (!admissibleFraction(a) || !normalizeInterfaceNormal(n)) {
    invalid("Invalid conducting-interface geometry");
  }
  // The tolerance of the checks can let through a value just below its bound. The scalar route is
  // taken only when the bounds hold exactly; otherwise the tensor formula is used.
  if (isIsotropic(epsA) && isIsotropic(epsB) && isIsotropic(sigmaA) && isIsotropic(sigmaB) &&
      epsA.xx >= 1.0 && epsB.xx >= 1.0 && sigmaA.xx >= 0.0 && sigmaB.xx >= 0.0) {
    return scalarConductingInterface(epsA.xx, sigmaA.xx, epsB.xx, sigmaB.xx, n, a);
  }
  // A cell filled by one medium returns that medium's tensors untouched, with no interfacial term.
  if (a == 0.0) return {epsB, sigmaB, kZeroTensor, 0.0};
  if (a == 1.0) return {epsA, sigmaA, kZeroTensor, 0.0};

  const glm::dvec3 dEps = tensorTimesVector(tensorDifference(epsA, epsB), n);
  const glm::dvec3 dSig = tensorTimesVector(tensorDifference(sigmaA, sigmaB), n);
  // The weights are crossed on purpose: the fraction of A multiplies B. Along the normal,
  // permittivities 4 and 1 with a = 0.5 give normalEps = 2.5, and the result 2.5 - 0.25 * 3^2 /
  // 2.5 = 1.6 is their harmonic mean.
  const double normalEps = normalComponent(tensorMixture(epsB, a, epsA, 1.0 - a), n);
  double normalSig = normalComponent(tensorMixture(sigmaB, a, sigmaA, 1.0 - a), n);
  const double c = std::max(largestEigenvalue(sigmaA), largestEigenvalue(sigmaB));
  if (normalSig < c * kUnresolvedConductivity) {
    // No conduction across the boundary: the media must then conduct alike along the normal.
    if (glm::length(dSig) > std::max(kTinyConductivityScale, c) * kPassiveTolerance) {
      invalid("Interface normal conductivity is numerically unresolved");
    }
    // An exact zero makes the code below skip the divisions by normalSig.
    normalSig = 0.0;
  }
  const double h = a * (1.0 - a);
  ConductingInterface r;
  r.permittivity = tensorMixture(epsB, 1.0 - a, epsA, a);
  addScaled(r.permittivity, outerProduct(dEps), -h / normalEps);
  r.conductivity = tensorMixture(sigmaA, a, sigmaB, 1.0 - a);
  if (normalSig > 0.0) {
    addScaled(r.conductivity, outerProduct(dSig), -h / normalSig);
    // q vanishes when permittivity and conductivity jump in the same proportion, and then no
    // interfacial term arises. Continuing with normal conductivities 0.3 and 0.1: normalSig = 0.2,
    // q = 3 - 0.2 * 12.5 = 0.5 and the normal susceptibility is 0.25 * 0.25 / 2.5 = 0.025.
    const glm::dvec3 q = dEps - dSig * (normalEps / normalSig);
    r.susceptibility = scaledTensor(outerProduct(q), h / normalEps);
  }
  if (!allFinite(r.permittivity) || !allFinite(r.conductivity) || !allFinite(r.susceptibility)) {
    invalid("Conducting-interface tensor exceeds range");
  }
  for (double SymmetricTensor::*diagonal :
       {&SymmetricTensor::xx, &SymmetricTensor::yy, &SymmetricTensor::zz}) {
    // The subtraction above can leave a diagonal entry a little below zero. Within the rounding
    // allowance it is set to zero; beyond it the call fails.
    double& v = r.conductivity.*diagonal;
    if (v < -c * kConductivityRounding) {
      throw std::runtime_error("Conducting-interface loss lost passivity");
    }
    if (v < 0.0) v = 0.0;
  }
  if (r.susceptibility.xx + r.susceptibility.yy + r.susceptibility.zz > 0.0) {
    r.tauNs = normalEps / (normalSig * kInverseEpsilon0PerNs);
    if (!std::isfinite(r.tauNs) || !(r.tauNs > 0.0)) {
      invalid("Conducting-interface relaxation exceeds range");
    }
  }
  return r;
}

CausalMaterial tensorDebyeInterface(const TensorDebyeMedium& mediumA,
                                    const TensorDebyeMedium& mediumB, glm::dvec3 n, double a) {
  TensorTimes times;
  checkTensorMedium(mediumA, true, times);
  checkTensorMedium(mediumB, false, times);
  if (!admissibleFraction(a) || !normalizeInterfaceNormal(n)) {
    invalid("Invalid tensor Debye interface geometry");
  }
  CausalMaterial r;
  initInterfaceTensor(r);
  bool identical = equalTensors(mediumA.permittivity, mediumB.permittivity) &&
                   equalTensors(mediumA.conductivity, mediumB.conductivity);
  // Compared after merging, so media that list the same poles in a different order still count as
  // identical.
  for (const TensorTime& e : times.used()) identical = identical && equalTensors(e.chiA, e.chiB);
  if (a == 0.0 || a == 1.0 || identical) {
    const bool useA = a == 1.0 || identical;
    const TensorDebyeMedium& alone = useA ? mediumA : mediumB;
    r.permittivity = alone.permittivity;
    r.conductivity = alone.conductivity;
    // Times that only the other medium has carry a zero tensor here, and addTensorTerm leaves them
    // out.
    for (const TensorTime& e : times.used()) {
      const SymmetricTensor& chi = useA ? e.chiA : e.chiB;
      addTensorTerm(r, chi, e.tauNs, largestEigenvalue(chi));
    }
    return r;
  }

  const ConductingInterface mix = conductingInterfaceTensor(
      mediumA.permittivity, mediumA.conductivity, mediumB.permittivity, mediumB.conductivity, n, a);
  // Only these two tensors are taken from mix. Its single relaxation is not, because conduction
  // enters the coupled modes below together with the Debye terms, and adding both would count it
  // twice.
  r.permittivity = mix.permittivity;
  r.conductivity = mix.conductivity;
  const SymmetricTensor& epsA = mediumA.permittivity;
  const SymmetricTensor& epsB = mediumB.permittivity;
  const SymmetricTensor& sigmaA = mediumA.conductivity;
  const SymmetricTensor& sigmaB = mediumB.conductivity;
  const double w = normalComponent(tensorMixture(epsA, 1.0 - a, epsB, a), n);
  const glm::dvec3 dEps = tensorTimesVector(tensorDifference(epsA, epsB), n);
  const double h = a * (1.0 - a);
  TensorModes t;
  const SymmetricTensor conductionWeight =
      scaledTensor(tensorMixture(sigmaB, a, sigmaA, 1.0 - a), kInverseEpsilon0PerNs);
  // Conduction joins as the process with rate zero. Scaled by kInverseEpsilon0PerNs, its weight is
  // in 1/ns like the chi / tau weights of the Debye processes.
  addTensorMode(t, 0.0, conductionWeight,
                scaledTensor(tensorDifference(sigmaA, sigmaB), kInverseEpsilon0PerNs), n, dEps, w);
  for (const TensorTime& e : times.used()) {
    const SymmetricTensor x = tensorMixture(e.chiA, 1.0 - a, e.chiB, a);
    const SymmetricTensor dChi = tensorDifference(e.chiA, e.chiB);
    const double s = normalComponent(x, n);
    SymmetricTensor own = tensorMixture(e.chiA, a, e.chiB, 1.0 - a);
    // The same laminate correction as for the permittivity, applied to this pole alone; the test
    // keeps a pole with no normal part from dividing by zero.
    if (s > 0.0) addScaled(own, outerProduct(tensorTimesVector(dChi, n)), -h / s);
    addTensorTerm(r, own, e.tauNs, std::max(largestEigenvalue(e.chiA), largestEigenvalue(e.chiB)));
    const double rate = 1.0 / e.tauNs;
    addTensorMode(t, rate, scaledTensor(x, rate), scaledTensor(dChi, rate), n, dEps, w);
  }
  const InterfaceRelaxations relaxations = interfaceRelaxations(t.modes, w);
  for (int j = 0; j < t.modes.count; ++j) {
    const double lambda = relaxations.rate[j];
    if (!std::isfinite(lambda) || !(lambda > 0.0)) {
      throw std::runtime_error("Invalid tensor interface relaxation rate");
    }
    glm::dvec3 g{0.0};
    // Column j of vectors holds the share of each process i in relaxation j.
    for (int i = 0; i < t.modes.count; ++i) g += relaxations.vectors[i][j] * t.gamma[i];
    // The residue is a multiple of g g^T, so it can fall below zero only by rounding; passing 0 as
    // z measures that against the residue's own largest component.
    addTensorTerm(r, scaledTensor(outerProduct(g), h / lambda), 1.0 / lambda, 0.0);
  }
  return r;
}

}  // namespace pelk
