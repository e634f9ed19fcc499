/*
 * Builds the effective material of a cell in which two isotropic Debye media are layered along a
 * normal. Both public builders validate their input, send cases without a true two-media mix to
 * simpler constructions and pass the rest to one shared modal routine. That routine adds the plain
 * mixtures and each intrinsic time's own term, then collects one mode per conduction or relaxation
 * process. The modes are coupled through a small symmetric matrix, whose eigenvectors and rates
 * give the strengths and times of the interfacial terms.
 */
#include "materials/modal_interface.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>

#include "materials/dispersive_interface.hpp"
#include "materials/interface_terms.hpp"

namespace pelk {
namespace {

constexpr double kRotationThreshold = 2.220446049250313e-16;
constexpr int kMaxSweeps = 40;
// Eight times plus one conduction mode fill the nine places of kMaxInterfaceModes, so raising this
// needs larger mode arrays.
constexpr size_t kMaxIntrinsicTimes = 8;

constexpr TermMessages kSpectrumTerms{"Nonpassive Debye spectrum residue",
                                      "Debye spectrum pole overflow"};
constexpr TermMessages kTwoTimeTerms{"Nonpassive two-time Debye residue",
                                     "Two-time Debye pole overflow"};

[[noreturn]] void invalid(const char* message) { throw std::invalid_argument(message); }

// One relaxation time of the two media with each one's strength there.
struct MergedTime {
  double tauNs = 0.0;
  double deltaA = 0.0;
  double deltaB = 0.0;
};

struct MergedTimes {
  std::array<MergedTime, kMaxIntrinsicTimes> entries{};
  size_t count = 0;

  // The span points into this object and must not outlive it.
  std::span<const MergedTime> used() const { return std::span(entries).first(count); }

  // Times merge by exact equality and repeated strengths add up: A with 2 and 3 at 0.1 ns and B
  // with 1 at 0.1 ns give one entry {0.1, 5, 1}. The limit of eight applies to the distinct times
  // of both media together.
  void add(double tauNs, double delta, bool mediumA) {
    size_t k = 0;
    while (k < count && entries[k].tauNs != tauNs) ++k;
    if (k == count) {
      if (count == entries.size()) invalid("Interface exceeds eight intrinsic times");
      entries[count++] = {tauNs, 0.0, 0.0};
    }
    (mediumA ? entries[k].deltaA : entries[k].deltaB) += delta;
  }
};

// The series mix of two isotropic media: the mixtures, each time's own term, then the
// interfacial terms of the conduction and relaxation modes.
CausalMaterial modalInterface(double epsA, double sigmaA, double epsB, double sigmaB,
                              std::span<const MergedTime> times, const glm::dvec3& n, double a,
                              const TermMessages& messages) {
  // Expects a strictly between 0 and 1 and, for each time, a positive strength in at least one
  // medium, because `l` is a divisor below.
  CausalMaterial r;
  setUniaxialMixture(r, n, epsA, sigmaA, epsB, sigmaB, a);
  // The fractions are swapped because this is the denominator of the series mix: a = 0.25, epsA =
  // 2, epsB = 6 gives w = 3 and epsA * epsB / w = 4.
  const double w = a * epsB + (1.0 - a) * epsA;
  const double s = (a * sigmaB + (1.0 - a) * sigmaA) * kInverseEpsilon0PerNs;
  const double dEps = epsA - epsB;
  InterfaceModes modes;
  std::array<double, kMaxInterfaceModes> gamma{};
  auto addMode = [&](double beta, double alphaSquared, double coupling) {
    const double alpha = std::sqrt(alphaSquared);
    modes.beta[modes.count] = beta;
    modes.alpha[modes.count] = alpha;
    gamma[modes.count] = coupling / alpha - dEps * alpha / w;
    ++modes.count;
  };
  // A mode with zero weight would divide by zero in addMode, so lossless pairs get no conduction
  // mode.
  if (s != 0.0) addMode(0.0, s, (sigmaA - sigmaB) * kInverseEpsilon0PerNs);
  for (const MergedTime& e : times) {
    const double l = (1.0 - a) * e.deltaA + a * e.deltaB;
    const double t = a * e.deltaA + (1.0 - a) * e.deltaB;
    // The time's own share across the layers vanishes if one medium lacks it: strengths 2 and 0 at
    // a = 0.5 give t = 1 and m = 0. Its effect across the layers then comes through the mode
    // alone.
    const double m = e.deltaA * e.deltaB / l;
    addUniaxialTerm(r, n, t, m, e.tauNs, messages);
    if (l != 0.0) addMode(1.0 / e.tauNs, l / e.tauNs, (e.deltaA - e.deltaB) / e.tauNs);
  }
  const InterfaceRelaxations relaxations = interfaceRelaxations(modes, w);
  for (int j = 0; j < modes.count; ++j) {
    double g = 0.0;
    // Projects the mode amplitudes on eigenvector j, which is a column. The strength below uses
    // the square, so the eigenvector's arbitrary sign does not matter.
    for (int i = 0; i < modes.count; ++i) g += relaxations.vectors[i][j] * gamma[i];
    const double lambda = relaxations.rate[j];
    addUniaxialTerm(r, n, 0.0, a * (1.0 - a) * g * g / lambda, 1.0 / lambda, messages);
  }
  return r;
}

// A time is checked only when there is a strength to go with it, so the default tauNs of 0 is
// accepted for a medium without relaxation.
bool validTwoTimeMedium(const SingleDebyeMedium& m) {
  return admissiblePermittivity(m.permittivity) && admissibleLoss(m.conductivity) &&
         admissibleLoss(m.delta) && (m.delta == 0.0 || admissibleTime(m.tauNs));
}

// One medium alone: its permittivity, conductivity and terms, all isotropic.
CausalMaterial pureSpectrumMedium(double eps, double sigma, std::span<const MergedTime> times,
                                  bool mediumA, const glm::dvec3& n) {
  CausalMaterial r;
  r.permittivity = isotropicTensor(eps);
  r.conductivity = isotropicTensor(sigma);
  for (const MergedTime& e : times) {
    // The list can hold times of the other medium, whose strength here is 0. Passing the same
    // strength twice makes the term isotropic whatever n is.
    const double delta = mediumA ? e.deltaA : e.deltaB;
    addUniaxialTerm(r, n, delta, delta, e.tauNs, kSpectrumTerms);
  }
  return r;
}

}  // namespace

InterfaceMatrix interfaceEigensystem(InterfaceMatrix& m, int k) {
  if (k < 0 || k > kMaxInterfaceModes) invalid("Invalid interface eigensystem size");
  InterfaceMatrix v{};
  for (int i = 0; i < kMaxInterfaceModes; ++i) v[i][i] = 1.0;
  for (int sweep = 1;; ++sweep) {
    bool rotated = false;
    for (int p = 0; p < k; ++p) {
      for (int q = p + 1; q < k; ++q) {
        const double mpq = m[p][q];
        // The bound is relative to the two diagonal entries, and clamping their product at zero
        // keeps the root real. An entry of exactly 0 is always skipped, so the division by mpq
        // below is defined.
        if (!(std::abs(mpq) > kRotationThreshold * std::sqrt(std::max(m[p][p] * m[q][q], 0.0)))) {
          continue;
        }
        const double theta = (m[q][q] - m[p][p]) / (2.0 * mpq);
        // Takes the smaller of the two possible tangents, a turn of at most 45 degrees. For the
        // block [[2, 1], [1, 2]] theta is 0 and t is 1, so the diagonal becomes 1 and 3.
        const double t =
            (theta < 0.0 ? -1.0 : 1.0) / (std::abs(theta) + std::sqrt(1.0 + theta * theta));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        m[p][p] -= t * mpq;
        m[q][q] += t * mpq;
        m[p][q] = m[q][p] = 0.0;
        for (int r = 0; r < k; ++r) {
          if (r == p || r == q) continue;
          const double rp = m[r][p], rq = m[r][q];
          m[r][p] = m[p][r] = c * rp - s * rq;
          m[r][q] = m[q][r] = s * rp + c * rq;
        }
        // The same rotation is applied to the columns of v, which keeps column p matched to
        // diagonal entry p.
        for (int r = 0; r < k; ++r) {
          const double rp = v[r][p], rq = v[r][q];
          v[r][p] = c * rp - s * rq;
          v[r][q] = s * rp + c * rq;
        }
        rotated = true;
      }
    }
    // Later rotations can refill entries zeroed earlier, so only a full sweep without a rotation
    // ends the loop.
    if (!rotated) return v;
    if (sweep == kMaxSweeps) {
      throw std::runtime_error("Dispersive interface eigensystem did not converge");
    }
  }
}

InterfaceRelaxations interfaceRelaxations(const InterfaceModes& modes, double w) {
  InterfaceMatrix m{};
  for (int j = 0; j < modes.count; ++j) {
    for (int l = 0; l < modes.count; ++l) m[j][l] = modes.alpha[j] * modes.alpha[l] / w;
    m[j][j] += modes.beta[j];
  }
  InterfaceRelaxations r;
  // This overwrites m, but its diagonal is not read afterwards; the rates are rebuilt from alpha
  // and beta.
  r.vectors = interfaceEigensystem(m, modes.count);
  // The Rayleigh quotient of each eigenvector, from the unrotated terms: accurate even for a
  // rate far below the matrix's largest.
  for (int j = 0; j < modes.count; ++j) {
    double coupling = 0.0, decay = 0.0;
    for (int i = 0; i < modes.count; ++i) {
      const double vi = r.vectors[i][j];
      coupling += vi * modes.alpha[i];
      decay += vi * vi * modes.beta[i];
    }
    r.rate[j] = coupling * coupling / w + decay;
  }
  return r;
}

CausalMaterial twoTimeDebyeInterface(const SingleDebyeMedium& mediumA,
                                     const SingleDebyeMedium& mediumB, glm::dvec3 n, double a) {
  if (!validTwoTimeMedium(mediumA) || !validTwoTimeMedium(mediumB)) {
    invalid("Invalid two-time Debye material");
  }
  if (!admissibleFraction(a)) invalid("Invalid interface fraction");
  if (!normalizeInterfaceNormal(n)) invalid("Invalid interface normal");
  // With at most one relaxation time in play the shared-time builder is enough, and modalInterface
  // is spared fractions of 0 and 1.
  if (mediumA.delta == 0.0 || mediumB.delta == 0.0 || mediumA.tauNs == mediumB.tauNs || a == 0.0 ||
      a == 1.0) {
    // At a = 0 both names refer to medium B and at a = 1 both to medium A, so the absent medium
    // cannot supply the shared time.
    const SingleDebyeMedium& A = a == 0.0 ? mediumB : mediumA;
    const SingleDebyeMedium& B = a == 1.0 ? mediumA : mediumB;
    const double shared = A.delta > 0.0 ? A.tauNs : B.delta > 0.0 ? B.tauNs : 1.0;
    return widenInterfaceTensor(sharedDebyeInterface(A.permittivity, A.conductivity, A.delta,
                                                     B.permittivity, B.conductivity, B.delta,
                                                     shared, n, a));
  }
  const std::array<MergedTime, 2> times{MergedTime{mediumA.tauNs, mediumA.delta, 0.0},
                                        MergedTime{mediumB.tauNs, 0.0, mediumB.delta}};
  return modalInterface(mediumA.permittivity, mediumA.conductivity, mediumB.permittivity,
                        mediumB.conductivity, times, n, a, kTwoTimeTerms);
}

CausalMaterial debyeSpectrumInterface(const DebyeSpectrumMedium& mediumA,
                                      const DebyeSpectrumMedium& mediumB, glm::dvec3 n, double a) {
  MergedTimes merged;
  for (bool first : {true, false}) {
    const DebyeSpectrumMedium& medium = first ? mediumA : mediumB;
    if (!admissiblePermittivity(medium.permittivity) || !admissibleLoss(medium.conductivity) ||
        medium.terms.size() > kMaxIntrinsicTimes) {
      invalid("Invalid Debye spectrum");
    }
    for (const DebyeTerm& term : medium.terms) {
      if (!admissibleLoss(term.delta) || (term.delta > 0.0 && !admissibleTime(term.tauNs))) {
        invalid("Invalid Debye spectrum relaxation");
      }
      // Zero-strength terms are not merged and take none of the eight distinct times, though they
      // do count towards the size limit above.
      if (term.delta > 0.0) merged.add(term.tauNs, term.delta, first);
    }
  }
  if (!admissibleFraction(a) || !normalizeInterfaceNormal(n)) {
    invalid("Invalid Debye spectrum interface geometry");
  }
  bool identical = mediumA.permittivity == mediumB.permittivity &&
                   mediumA.conductivity == mediumB.conductivity;
  // Comparing merged strengths ignores how the terms are listed: 1 and 2 at one time in A equal a
  // single 3 at that time in B.
  for (const MergedTime& e : merged.used()) identical = identical && e.deltaA == e.deltaB;
  if (a == 0.0 || a == 1.0 || identical) {
    const bool useA = a == 1.0 || identical;
    const DebyeSpectrumMedium& alone = useA ? mediumA : mediumB;
    return pureSpectrumMedium(alone.permittivity, alone.conductivity, merged.used(), useA, n);
  }
  return modalInterface(mediumA.permittivity, mediumA.conductivity, mediumB.permittivity,
                        mediumB.conductivity, merged.used(), n, a, kSpectrumTerms);
}

}  // namespace pelk
