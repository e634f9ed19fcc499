/*
 * Reduces an emitter to the dipole moment that reproduces its far field, then computes the
 * dipole's field, radiated power and delivered work from that moment. The moment is derived anew
 * on each call, so nothing is shared between calls, and an emitter the model refuses is refused
 * before the point or returned field is looked at. Frequencies in GHz over a light speed in metres
 * per nanosecond give wavenumbers in radians per metre.
 */
#include "studies/ideal_dipole.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "model/physical_constants.hpp"
#include "model/antenna_pattern.hpp"
#include "studies/transmitter_field.hpp"
#include "volume/volume_constants.hpp"

namespace pelk {

namespace {

using std::numbers::pi;
using Complex = std::complex<double>;

constexpr double kSingularityM = 1e-8;

double wavenumber(const Source& source) {
  return 2.0 * pi * double(source.frequency) / kSpeedOfLightMPerNs;
}

glm::dvec3 positionOf(const Source& source) {
  return {double(source.pos.x), double(source.pos.y), double(source.height)};
}

bool isFiniteVector(const ComplexVector& v) {
  for (const Complex& z : v)
    if (!std::isfinite(z.real()) || !std::isfinite(z.imag())) return false;
  return true;
}

}  // namespace

// Divides the emitter's field at one metre by k^2 exp(-i k) / (4 pi), the factor
// idealDipolePhasor's far term applies at r = 1, which leaves p with its phase.
ComplexVector idealDipoleMoment(const Source& source) {
  if (source.halfWaveDipole || source.radiationPattern)
    throw std::invalid_argument(
        "Curved source field requires the ideal short electric dipole model");
  const double az = double(source.antennaAzimuth) * pi / 180.0;
  const double el = double(source.antennaElevation) * pi / 180.0;
  const glm::dvec3 u{std::cos(az) * std::cos(el), std::sin(az) * std::cos(el), std::sin(el)};
  // One metre broadside, where the emitter's far-zone field has no angular factor to undo.
  int axis = 0;
  // The smallest component of a unit vector is at most 1/sqrt(3), so w is at least sqrt(2/3) long
  // before it is normalised. For azimuth and elevation 0, u = (1, 0, 0), axis becomes 1 and w =
  // (0, 1, 0).
  for (int i = 1; i < 3; ++i)
    if (std::fabs(u[i]) < std::fabs(u[axis])) axis = i;
  glm::dvec3 w = -u[axis] * u;
  w[axis] += 1.0;
  w /= std::hypot(w.x, w.y, w.z);
  const ComplexVector e = transmitterField(source, positionOf(source) + w).electric;
  const double k = wavenumber(source);
  const Complex scale = 4.0 * pi / (k * k) * std::exp(Complex(0.0, k));
  return {e[0] * scale, e[1] * scale, e[2] * scale};
}

VolumePhasor idealDipolePhasor(const Source& source, const glm::dvec3& point) {
  const ComplexVector p = idealDipoleMoment(source);
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
    throw std::invalid_argument("Nonfinite dipole receiver");
  const glm::dvec3 d = point - positionOf(source);
  const double r = std::hypot(d.x, d.y, d.z);
  // Must precede the divisions by r below; a distance that overflows is refused here too.
  if (!std::isfinite(r) || r < kSingularityM)
    throw std::invalid_argument("Receiver is at the ideal dipole singularity");
  const glm::dvec3 n = d / r;
  const double k = wavenumber(source);
  const Complex g = std::exp(Complex(0.0, -k * r)) / (4.0 * pi);
  const Complex np = n.x * p[0] + n.y * p[1] + n.z * p[2];
  const double far = k * k / r;
  // At k r = 1 both parts equal k^3, as does `far`.
  const Complex near(1.0 / (r * r * r), k / (r * r));
  const Complex magnetic = g * far * Complex(1.0, -1.0 / (k * r));
  const ComplexVector nxp{n.y * p[2] - n.z * p[1], n.z * p[0] - n.x * p[2],
                          n.x * p[1] - n.y * p[0]};
  VolumePhasor field;
  for (int a = 0; a < 3; ++a) {
    // Along the axis n (n . p) = p, so the far part vanishes and 2 near p remains; broadside n . p
    // = 0 leaves (far - near) p.
    field.electric[a] = g * (far * (p[a] - np * n[a]) + near * (3.0 * n[a] * np - p[a]));
    field.magnetic[a] = magnetic * nxp[a];
  }
  if (!isFinitePhasor(field))
    throw std::overflow_error("Ideal dipole field exceeds numerical range");
  return field;
}

double currentMomentPower(double momentAm, double frequencyGHz) {
  const double k = 2.0 * pi * frequencyGHz / kSpeedOfLightMPerNs;
  return kFreeSpaceImpedanceOhm * k * k * momentAm * momentAm / (12.0 * pi);
}

double dipoleSuppliedWork(const Source& source, const ComplexVector& returnedField) {
  const ComplexVector p = idealDipoleMoment(source);
  if (!isFiniteVector(returnedField))
    throw std::invalid_argument("Nonfinite returned electric field at the dipole");
  const double k = wavenumber(source);
  const double p2 = std::norm(p[0]) + std::norm(p[1]) + std::norm(p[2]);
  // The conjugate leaves the field's phase relative to p: a field in phase with p has no imaginary
  // part and does no work.
  const Complex reaction = std::conj(p[0]) * returnedField[0] + std::conj(p[1]) * returnedField[1] +
                           std::conj(p[2]) * returnedField[2];
  // The moment p of E = k^2 p / (4 pi r) is Z0 I l / k.
  const double radiated =
      currentMomentPower(std::sqrt(p2) * k / kFreeSpaceImpedanceOhm, double(source.frequency));
  // pi f is omega / 2 with the 1e9 taking GHz to Hz, and the permittivity brings p to C m.
  const double work =
      radiated - pi * double(source.frequency) * 1e9 * kVacuumPermittivityFPerM * reaction.imag();
  if (!std::isfinite(work))
    throw std::overflow_error("Dipole supplied work exceeds numerical range");
  return work;
}

}  // namespace pelk
