/*
 * Builds exterior return paths of two kinds, a plane at normal incidence and a diffracting edge,
 * and checks and applies them. Both builders fill the transfer column by column, sending the
 * transverse part of each coordinate axis through the reflection or diffraction and scaling it by
 * the phase delay and spreading of the unfolded length. validateReturnPath undoes the spreading to
 * test the matrix as a gain; the builders do not call it, so the far-distance check is a separate
 * step.
 */
#include "studies/return_path.hpp"

#include <glm/geometric.hpp>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "model/physical_constants.hpp"
#include "radio/diffraction.hpp"
#include "volume/volume_constants.hpp"

namespace pelk {

namespace {

using Complex = std::complex<double>;

constexpr double kMinDirectionNorm = 1e-12;
constexpr double kMaxPassiveReflection = 1.0 + 1e-12;
// Since (1 + x)^2 is about 1 + 2x, a length may be off by about 5e-11.
constexpr double kUnitTolerance = 1e-10;  // on the squared norm
constexpr double kLegSlack = 1.000000000001;
constexpr double kMaxPassiveGain = 1.00000001;
constexpr double kTransverseTolerance = 1e-9;
constexpr double kMinEdgeLengthM = 1e-9;
constexpr double kHorizontalEdgeToleranceM = 1e-10;

bool finite(const glm::dvec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finite(Complex z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

bool unit(const glm::dvec3& v) { return std::fabs(glm::dot(v, v) - 1.0) <= kUnitTolerance; }

ComplexVector3 times(const ComplexMatrix3& m, const ComplexVector3& v) {
  ComplexVector3 out{};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) out[r] += m[r][k] * v[k];
  return out;
}

ComplexVector3 complexOf(const glm::dvec3& v) { return {v.x, v.y, v.z}; }

double squaredNorm(const ComplexVector3& v) {
  return std::norm(v[0]) + std::norm(v[1]) + std::norm(v[2]);
}

}  // namespace

// Subtracting u[axis] times u leaves a column that is zero when u lies along the axis and shorter
// than 1 when u is oblique to it.
ComplexVector3 transverseAxis(const glm::dvec3& u, int axis) {
  ComplexVector3 v{};
  for (int r = 0; r < 3; ++r) v[r] = (r == axis ? 1.0 : 0.0) - u[r] * u[axis];
  return v;
}

double feedbackWavenumber(double frequencyGHz) {
  // GHz times ns is 1, so metres per nanosecond fit without a factor: 2.4 GHz gives about 50.3
  // rad/m.
  return 2.0 * std::numbers::pi * frequencyGHz / kSpeedOfLightMPerNs;
}

glm::dvec3 unitFeedbackDirection(const glm::dvec3& v) {
  const double norm = glm::length(v);
  if (!std::isfinite(norm) || norm < kMinDirectionNorm)
    throw std::invalid_argument("Invalid feedback direction");
  return v / norm;
}

ExteriorReturnPath passiveNormalReflection(const glm::dvec3& direction, double length,
                                           double frequencyGHz, Complex reflection,
                                           std::string label) {
  if (!std::isfinite(frequencyGHz) || !(frequencyGHz > 0.0) || !std::isfinite(length) ||
      !(length > 0.0) || !finite(reflection) || !(std::abs(reflection) <= kMaxPassiveReflection))
    throw std::invalid_argument("Invalid passive normal reflection");
  const glm::dvec3 d = unitFeedbackDirection(direction);
  ExteriorReturnPath path;
  path.label = std::move(label);
  path.departure = d;
  path.arrival = -d;
  path.length = length;
  path.firstLeg = length / 2.0;
  path.secondLeg = length / 2.0;
  // A reflection of -0.5 over 4 m gives magnitude 0.125; the phase uses the full way out and back.
  const Complex scale =
      reflection * std::exp(Complex(0.0, -feedbackWavenumber(frequencyGHz) * length)) / length;
  // The matrix becomes scale times I - d d^T: for d along z, x and y fields return scaled and a z
  // field gives nothing.
  for (int j = 0; j < 3; ++j) {
    const ComplexVector3 column = transverseAxis(d, j);
    for (int r = 0; r < 3; ++r) path.transfer[r][j] = scale * column[r];
  }
  return path;
}

std::optional<ExteriorReturnPath> edgeReturnPath(const glm::dvec3& centre,
                                                 const glm::dvec3& edgeStart,
                                                 const glm::dvec3& edgeEnd, double frequencyGHz,
                                                 std::string label) {
  if (!std::isfinite(frequencyGHz) || !(frequencyGHz > 0.0))
    throw std::invalid_argument("Invalid edge-return frequency");
  if (!finite(centre) || !finite(edgeStart) || !finite(edgeEnd))
    throw std::invalid_argument("Nonfinite edge-return geometry");
  const glm::dvec3 span = edgeEnd - edgeStart;
  if (!(glm::length(span) > kMinEdgeLengthM) ||
      !(std::fabs(edgeStart.z - edgeEnd.z) <= kHorizontalEdgeToleranceM))
    throw std::invalid_argument("Edge return requires a finite horizontal segment");

  const double wavelength = freeSpaceWavelengthM(frequencyGHz);
  const double k = 2.0 * std::numbers::pi / wavelength;
  // The centre is both source and receiver, which is why the arrival below is the exact reverse of
  // the departure.
  const EdgeDiffraction edge = edgeDiffraction(centre, centre, edgeStart, edgeEnd, wavelength);
  if (!edge.valid) return std::nullopt;
  const glm::dvec3 e = span / glm::length(span);
  // Height relative to the diffraction point picks the model; a centre level with it takes the
  // horizontal-screen branch.
  const DiffractionCoefficients coefficients =
      centre.z > edge.point.z ? halfPlaneDiffraction(centre, centre, edge.point, e, k)
                              : horizontalScreenDiffraction(centre, centre, edge.point, e, k);
  if (!coefficients.valid) return std::nullopt;

  ExteriorReturnPath path;
  path.label = std::move(label);
  path.departure = (edge.point - centre) / edge.d1;
  path.arrival = -path.departure;
  path.length = edge.d1 + edge.d2;
  path.firstLeg = edge.d1;
  path.secondLeg = edge.d2;
  const Complex delay = std::exp(Complex(0.0, -k * path.length)) / path.length;
  for (int j = 0; j < 3; ++j) {
    const ComplexVector3 column = wedgeDiffraction(coefficients, e, path.departure, path.arrival,
                                                   transverseAxis(path.departure, j));
    for (int r = 0; r < 3; ++r) path.transfer[r][j] = delay * column[r];
  }
  return path;
}

void validateReturnPath(const ExteriorReturnPath& path, double farDistance) {
  if (!finite(path.departure) || !finite(path.arrival))
    throw std::invalid_argument("Nonfinite feedback direction");
  // With a far distance of 2 m, legs of 2 and 2 and a length of 4 pass. The slack absorbs rounding
  // in the sum; a NaN fails its isfinite test or a comparison.
  const bool legs = std::isfinite(path.length) && std::isfinite(path.firstLeg) &&
                    std::isfinite(path.secondLeg) && path.firstLeg >= farDistance &&
                    path.secondLeg >= farDistance &&
                    path.firstLeg + path.secondLeg <= path.length * kLegSlack &&
                    path.length >= 2.0 * farDistance && unit(path.departure) && unit(path.arrival);
  if (!legs)
    throw std::invalid_argument("Return path must have unit directions and two far-field legs");

  ComplexMatrix3 n{};
  for (int r = 0; r < 3; ++r)
    for (int j = 0; j < 3; ++j) {
      // Multiplying by the length removes the 1/L spreading and leaves a pure gain. One entry
      // above the limit already proves amplification; smaller entries can still combine to more,
      // hence the singular value below.
      n[r][j] = path.length * path.transfer[r][j];
      if (!finite(n[r][j]) || !(std::abs(n[r][j]) <= kMaxPassiveGain))
        throw std::invalid_argument("Passive exterior return path cannot amplify field");
    }

  // The transfer ignores a field along the departure and returns a field across the arrival.
  const ComplexVector3 alongDeparture = times(n, complexOf(path.departure));
  for (int j = 0; j < 3; ++j) {
    Complex alongArrival = 0.0;
    for (int k = 0; k < 3; ++k) alongArrival += path.arrival[k] * n[k][j];
    if (!(std::abs(alongDeparture[j]) <= kTransverseTolerance) ||
        !(std::abs(alongArrival) <= kTransverseTolerance))
      throw std::invalid_argument("Return transfer must be transverse on both legs");
  }

  // The largest singular value squared on the departure's transverse plane.
  const glm::dvec3 d = path.departure;
  // The helper axis must not be nearly parallel to d: below 0.9 the cross product with z is longer
  // than about 0.43, and from 0.9 on x gives at least about 0.9.
  const glm::dvec3 axis =
      std::fabs(d.z) >= 0.9 ? glm::dvec3(1.0, 0.0, 0.0) : glm::dvec3(0.0, 0.0, 1.0);
  const glm::dvec3 e1 = glm::normalize(glm::cross(axis, d));
  const glm::dvec3 e2 = glm::cross(d, e1);
  const ComplexVector3 n1 = times(n, complexOf(e1));
  const ComplexVector3 n2 = times(n, complexOf(e2));
  const double a = squaredNorm(n1);
  const double b = squaredNorm(n2);
  Complex c = 0.0;
  for (int r = 0; r < 3; ++r) c += std::conj(n1[r]) * n2[r];
  // Larger eigenvalue of the 2x2 Gram matrix of n1 and n2. With a = b = 0.8 and c = 0.4 it is 1.2,
  // refused although each basis field alone returns weaker than it left.
  const double largest = (a + b + std::sqrt((a - b) * (a - b) + 4.0 * std::norm(c))) / 2.0;
  if (!std::isfinite(largest) || !(largest <= kMaxPassiveGain))
    throw std::invalid_argument("Passive exterior return path cannot amplify field");
}

// Plain product without conjugation or checks; the spreading and delay are already in the
// transfer.
ComplexVector3 applyReturnTransfer(const ExteriorReturnPath& path, const ComplexVector3& outgoing) {
  return times(path.transfer, outgoing);
}

}  // namespace pelk
