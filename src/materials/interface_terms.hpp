#pragma once
// What the interface builders share: the admissible input ranges and the adding of terms.
#include <glm/geometric.hpp>

#include <cmath>
#include <stdexcept>

#include "materials/symmetric_tensor.hpp"
#include "model/physical_constants.hpp"

namespace pelk {

constexpr double kMaxInterfaceValue = 1e6;
constexpr double kMinInterfaceTimeNs = 1e-8;
constexpr double kMaxInterfaceTimeNs = 1e8;
constexpr double kMinNormalLengthSquared = 1e-24;

inline bool admissiblePermittivity(double e) {
  return std::isfinite(e) && e >= 1.0 && e <= kMaxInterfaceValue;
}
// A conductivity or a Debye strength.
inline bool admissibleLoss(double v) {
  return std::isfinite(v) && v >= 0.0 && v <= kMaxInterfaceValue;
}
inline bool admissibleTime(double tauNs) {
  return std::isfinite(tauNs) && tauNs >= kMinInterfaceTimeNs && tauNs <= kMaxInterfaceTimeNs;
}
inline bool admissibleFraction(double a) { return std::isfinite(a) && a >= 0.0 && a <= 1.0; }

// Scales n to unit length; false when its length is not finite or below 1e-12.
inline bool normalizeInterfaceNormal(glm::dvec3& n) {
  const double lengthSquared = glm::dot(n, n);
  if (!std::isfinite(lengthSquared) || lengthSquared < kMinNormalLengthSquared) return false;
  n /= std::sqrt(lengthSquared);
  return true;
}

// The messages one builder gives when a term it creates is not passive or finds its record full.
struct TermMessages {
  const char* nonpassive;
  const char* overflow;
};

// Adds a susceptibility into the slot of the first term at exactly tauNs, or into a new slot;
// throws std::runtime_error `overflow` when the record is full.
template <typename Record>
void addTermAtTime(Record& record, const SymmetricTensor& chi, double tauNs, const char* overflow) {
  uint32_t slot = 0;
  while (slot < record.poleCount && record.tauNs[slot] != tauNs) ++slot;
  if (slot == record.poleCount) {
    if (slot == record.tauNs.size()) throw std::runtime_error(overflow);
    record.tauNs[slot] = tauNs;
    record.susceptibility[slot] = kZeroTensor;
    ++record.poleCount;
  }
  addScaled(record.susceptibility[slot], chi, 1.0);
}

// Adds the uniaxial term U(n; t, m) at tauNs, once it is known to be passive.
template <typename Record>
void addUniaxialTerm(Record& record, const glm::dvec3& n, double t, double m, double tauNs,
                     const TermMessages& messages) {
  if (t == 0.0 && m == 0.0) return;
  if (!std::isfinite(t) || !std::isfinite(m) || !std::isfinite(tauNs) || t < 0.0 || m < 0.0 ||
      !(tauNs > 0.0)) {
    throw std::runtime_error(messages.nonpassive);
  }
  addTermAtTime(record, uniaxialTensor(n, t, m), tauNs, messages.overflow);
}

// The parallel and series mixtures of two isotropic media's permittivity and conductivity, for
// 0 < a < 1 (a the fraction of A); the series conductivity is 0 when the mixture has none.
template <typename Record>
void setUniaxialMixture(Record& record, const glm::dvec3& n, double epsA, double sigmaA,
                        double epsB, double sigmaB, double a) {
  const double w = a * epsB + (1.0 - a) * epsA;
  const double s = a * sigmaB + (1.0 - a) * sigmaA;
  record.permittivity = uniaxialTensor(n, a * epsA + (1.0 - a) * epsB, epsA * epsB / w);
  record.conductivity =
      uniaxialTensor(n, a * sigmaA + (1.0 - a) * sigmaB, s == 0.0 ? 0.0 : sigmaA * sigmaB / s);
}

}  // namespace pelk
