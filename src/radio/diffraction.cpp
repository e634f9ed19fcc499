/*
 * Works out how a wave bends over a straight edge: where the path touches it, how strongly the
 * soft and hard parts carry over, and the vector field that results. Both screen models rest on
 * shadowSideFresnel; halfPlaneDiffraction reaches it through pecWedgeCoefficients and
 * utdCotangentTerm, while horizontalScreenDiffraction calls it directly. Their coefficients are in
 * the form wedgeDiffraction applies to a polarised field. Malformed numbers throw
 * std::invalid_argument, whereas a well-formed geometry without a usable diffraction point comes
 * back with valid = false. The functions share constants only and keep no state between calls.
 */
#include "radio/diffraction.hpp"

#include "model/physical_constants.hpp"
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <glm/geometric.hpp>

namespace pelk {

// Expansion coefficients of (nu + 1) G(nu) on [-1, 1], computed once to better than 1e-15 from
// Fresnel integrals at 50 digits (the tail beyond degree 32 is below 4e-12).
const std::array<std::complex<double>, kShadowSideFresnelTerms> kShadowSideFresnelSeries = {{
    {0.3367220722809359, -0.13947484908913726},
    {-0.19165570784609795, -0.07806085026352569},
    {-0.006023166093130391, 0.06779872550209139},
    {0.024310898775198327, -0.00192588693147088},
    {-0.0011978215723643278, -0.009146105293167207},
    {-0.0035901410433551587, 0.00037811596281245384},
    {2.8287431760193497e-05, 0.0014550281323006515},
    {0.0005964575079449114, 6.920141581729867e-05},
    {7.256573005674044e-05, -0.00024199480913061425},
    {-9.477068519275345e-05, -5.204489135530287e-05},
    {-3.179295221061931e-05, 3.4567521980460526e-05},
    {1.0960475242921307e-05, 1.752697416916516e-05},
    {8.882906415642973e-06, -2.4247138864966146e-06},
    {1.972236390493544e-07, -4.14139128708395e-06},
    {-1.7500063935249027e-06, -7.017125641154004e-07},
    {-5.790463973336177e-07, 6.429637390696052e-07},
    {1.8110048208266324e-07, 3.5717265573220187e-07},
    {1.8612152041167547e-07, -1.5953533160423876e-08},
    {2.6990478456390705e-08, -8.352978266389456e-08},
    {-3.111971734428037e-08, -2.7510185252221853e-08},
    {-1.8038323800924986e-08, 8.120680098600512e-09},
    {-1.1951828299855744e-10, 9.478676085671658e-09},
    {4.095483886425988e-09, 2.02556556316212e-09},
    {1.757074552591698e-09, -1.3477499677930192e-09},
    {-2.0081963020370366e-10, -1.0600675805013734e-09},
    {-5.063624027383226e-10, -1.5072184167687868e-10},
    {-1.818529733495094e-10, 1.8574605254587644e-10},
    {3.820721676317329e-11, 1.2267687274469226e-10},
    {6.251538612860489e-11, 1.2693275128753838e-11},
    {2.0740691144423298e-11, -2.411124156927158e-11},
    {-5.352087626946483e-12, -1.4994974187777828e-11},
    {-7.869556270185403e-12, -1.447838977772015e-12},
    {-2.6423061257096104e-12, 3.0515733610637927e-12},
}};

namespace {

using Complex = std::complex<double>;

constexpr double kMinEdgeLength = 1e-9;
constexpr double kMinDistance = 1e-9;
// Bounds a sum of two direction cosines, so the test is equally strict at every distance.
constexpr double kConeTolerance = 1e-8;
constexpr double kMinKL = 3.0;  // closer to the edge the asymptotic forms do not hold
constexpr double kUnitTolerance = 1e-10;
constexpr double kBoundaryAngle = 8.881784197001252e-16;
constexpr double kSeriesAngle = 1e-7;

bool finite(const glm::dvec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finite(Complex z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

// No conjugate is taken, so the phase of e passes unchanged into the projection.
Complex dot(const glm::dvec3& v, const ComplexVector& e) {
  return v.x * e[0] + v.y * e[1] + v.z * e[2];
}

// Angle about a horizontal edge from the downward vertical; false where it is undefined (on the
// screen itself, where 0 and 2 pi meet).
bool screenAngle(const glm::dvec3& edge, const glm::dvec3& v, double& angle) {
  // Horizontal component of v across the edge; its sign tells the two sides of the screen apart.
  // With edge (1, 0, 0), v = (0, -1, 0) gives across = 1 and the angle pi/2, v = (0, 1, 0) gives 3
  // pi/2, and straight up gives pi. Only edge.x and edge.y enter, hence the callers' demand for a
  // horizontal edge.
  const double across = edge.y * v.x - edge.x * v.y;
  if (across == 0.0 && v.z <= 0.0) return false;
  angle = std::atan2(across, -v.z);
  // atan2 yields -pi to pi; the shift moves the negative half up, as pecWedgeCoefficients accepts
  // only positive angles.
  if (angle <= 0.0) angle += 2.0 * kPi;
  return true;
}

bool onDiffractionCone(const glm::dvec3& vs, double sourceDistance, const glm::dvec3& vr,
                       double receiverDistance, const glm::dvec3& edge) {
  // Both vectors point away from the edge point, so on the cone their cosines with the edge are
  // opposite and the sum vanishes.
  return std::fabs(glm::dot(vr, edge) / receiverDistance + glm::dot(vs, edge) / sourceDistance) <=
         kConeTolerance;
}

}  // namespace

EdgeDiffraction edgeDiffraction(const glm::dvec3& source, const glm::dvec3& receiver,
                                const glm::dvec3& edgeStart, const glm::dvec3& edgeEnd,
                                double wavelengthM) {
  if (!finite(source) || !finite(receiver) || !finite(edgeStart) || !finite(edgeEnd) ||
      !std::isfinite(wavelengthM) || !(wavelengthM > 0.0)) {
    throw std::invalid_argument("Invalid edge geometry or wavelength");
  }
  glm::dvec3 e = edgeEnd - edgeStart;
  const double length = glm::length(e);
  if (length < kMinEdgeLength) throw std::invalid_argument("Degenerate diffraction edge");
  e /= length;

  EdgeDiffraction result;
  // gR and gS are positions along the edge measured from edgeStart, hR and hS the perpendicular
  // distances from its line. These four numbers are enough to unfold the two half planes into one.
  const double gR = glm::dot(e, receiver - edgeStart);
  const double gS = glm::dot(e, source - edgeStart);
  const double hS = glm::length(source - edgeStart - e * gS);
  const double hR = glm::length(receiver - edgeStart - e * gR);
  if (hS < kMinDistance || hR < kMinDistance) return result;
  // Where the unfolded path is straight (Keller's cone).
  const double along = (hS * gR + hR * gS) / (hR + hS);
  // The point is not clamped to an end: a path that would cross beyond the edge has no diffraction
  // point here. With hS = 1, hR = 3, gS = 0 and gR = 4, along is 1, and both legs then meet the
  // edge at 45 degrees.
  if (along < 0.0 || along > length) return result;

  const glm::dvec3 q = edgeStart + e * along;
  const double direct = glm::length(source - receiver);
  const glm::dvec3 a = q - source;
  const glm::dvec3 b = receiver - q;
  const double la = glm::length(a);
  const double lb = glm::length(b);
  const double ab = glm::dot(a, b);
  // |a| + |b| - |a + b| without cancellation.
  double excess;
  // Both branches equal 2 (|a||b| - a.b) / (|a| + |b| + |a + b|). When the legs point roughly the
  // same way, |a||b| and a.b nearly cancel, so the difference is rewritten as |a x b|^2 / (|a||b|
  // + a.b). For a = (4, 3, 0) and b = (4, -3, 0) this gives 2 * 576 / 32 / 18 = 2, which is 5 + 5
  // - 8.
  if (ab >= 0.0) {
    const glm::dvec3 c = glm::cross(a, b);
    excess = 2.0 * glm::dot(c, c) / std::max(ab + la * lb, 1e-300) / (la + lb + direct);
  } else {
    excess = 2.0 * (la * lb - ab) / (la + lb + direct);
  }
  excess = std::max(excess, 0.0);
  // A detour of a quarter wavelength gives nu = 1. The root is never negative, so nu does not tell
  // whether the edge blocks the direct line; a caller has to find that out separately.
  const double nu = 2.0 * std::sqrt(excess / wavelengthM);
  if (!std::isfinite(nu)) throw std::invalid_argument("Nonfinite diffraction parameter");

  result.point = q;
  result.d1 = std::hypot(hS, along - gS);
  result.d2 = std::hypot(hR, along - gR);
  result.excess = excess;
  result.nu = nu;
  // Single knife-edge approximation; it holds for nu > -0.78, which nu >= 0 always is.
  const double v = nu - 0.1;
  // At nu = 0 this gives about 6.0 dB, the loss of a path that just grazes the edge, and at nu = 1
  // about 13.9 dB.
  result.knifeEdgeLossDb = std::max(0.0, 6.9 + 20.0 * std::log10(std::sqrt(v * v + 1.0) + v));
  result.valid = true;
  return result;
}

std::complex<double> shadowSideFresnel(double nu) {
  if (!std::isfinite(nu) || nu < 0.0) {
    throw std::invalid_argument("Invalid shadow-side Fresnel parameter");
  }
  if (nu == 0.0) return {0.5, 0.0};  // exact, where the truncated series is off by 1e-12
  // Maps nu from 0 to infinity onto a from -1 to 1, the interval of the series: nu = 1 gives a =
  // 0, nu = 3 gives a = 0.5.
  const double a = (nu - 1.0) / (nu + 1.0);
  Complex b1 = 0.0;
  Complex b2 = 0.0;
  // Clenshaw's recurrence sums the Chebyshev series from the highest term down without evaluating
  // the polynomials. It has to stop at k = 1, because the constant term enters with a rather than
  // 2a in the last step.
  for (int k = kShadowSideFresnelTerms - 1; k >= 1; --k) {
    const Complex b0 = 2.0 * a * b1 - b2 + kShadowSideFresnelSeries[k];
    b2 = b1;
    b1 = b0;
  }
  // The series stands for (nu + 1) G, so the division recovers G. For nu = 1 the result is about
  // 0.171 - 0.109i, of magnitude 0.203, or 13.9 dB below the free field.
  return (kShadowSideFresnelSeries[0] + a * b1 - b2) / (nu + 1.0);
}

void checkWedgeDirection(const glm::dvec3& v) {
  if (!finite(v)) throw std::invalid_argument("Nonfinite wedge direction");
  // The squared length is compared, which spares a root and holds the length itself to about half
  // the tolerance.
  if (std::fabs(v.x * v.x + v.y * v.y + v.z * v.z - 1.0) > kUnitTolerance) {
    throw std::invalid_argument("Wedge directions must be unit vectors");
  }
}

DiffractionCoefficients halfPlaneDiffraction(const glm::dvec3& source, const glm::dvec3& receiver,
                                             const glm::dvec3& point, const glm::dvec3& edge,
                                             double wavenumber) {
  checkWedgeDirection(edge);
  if (std::fabs(edge.z) > kUnitTolerance || !std::isfinite(wavenumber) || !(wavenumber > 0.0)) {
    throw std::invalid_argument("Invalid half-plane axis or wavenumber");
  }
  if (!finite(source) || !finite(receiver) || !finite(point)) {
    throw std::invalid_argument("Nonfinite half-plane geometry");
  }
  const glm::dvec3 vs = source - point;
  const glm::dvec3 vr = receiver - point;
  const double sIn = glm::length(vs);
  const double sOut = glm::length(vr);
  if (!std::isfinite(sIn) || !std::isfinite(sOut)) {
    throw std::invalid_argument("Unrepresentable half-plane distance");
  }
  DiffractionCoefficients result;
  // From here on an unsuitable geometry returns the default result with valid = false and zero
  // coefficients; exceptions are kept for unusable numbers.
  if (sIn <= kMinDistance || sOut <= kMinDistance) return result;
  if (!onDiffractionCone(vs, sIn, vr, sOut, edge)) return result;
  // Removing the part along the edge leaves the directions in the plane across it, where the wedge
  // angles are measured.
  const glm::dvec3 vsp = vs - edge * glm::dot(vs, edge);
  const glm::dvec3 vrp = vr - edge * glm::dot(vr, edge);
  if (glm::length(vsp) <= kMinDistance || glm::length(vrp) <= kMinDistance) return result;

  const double sinBeta0 = std::clamp(glm::length(vsp) / sIn, 0.0, 1.0);
  // Distance parameter for a spherical wave, s s' / (s + s') sin^2(beta0). Two legs of 10 m square
  // to the edge give 5 m, and a wavenumber of 2 per metre then makes kL = 10.
  const double distance = sIn * sOut / (sOut + sIn) * sinBeta0 * sinBeta0;
  const double kL = wavenumber * distance;
  if (!std::isfinite(kL)) {
    throw std::invalid_argument("Unrepresentable half-plane diffraction parameter");
  }
  if (kL < kMinKL) return result;
  double phiIncident = 0.0;
  double phi = 0.0;
  if (!screenAngle(edge, vsp, phiIncident) || !screenAngle(edge, vrp, phi)) return result;

  // A half plane is the wedge with n = 2, whose exterior angle is the full 2 pi that screenAngle
  // covers. The assignment also sets valid.
  result = pecWedgeCoefficients(2.0, phi, phiIncident, wavenumber, distance, sinBeta0);
  // The wave reaches the edge as 1/s', spreads on by sqrt(s' / (s (s + s'))), and is compared with
  // 1/(s + s'). Together these make sqrt(1/s + 1/s'), or 0.447 for two legs of 10 m.
  const double scale = std::sqrt(1.0 / sOut + 1.0 / sIn);
  result.ds *= scale;
  result.dh *= scale;
  return result;
}

DiffractionCoefficients horizontalScreenDiffraction(const glm::dvec3& source,
                                                    const glm::dvec3& receiver,
                                                    const glm::dvec3& point, const glm::dvec3& edge,
                                                    double wavenumber) {
  checkWedgeDirection(edge);
  if (std::fabs(edge.z) > kUnitTolerance || !std::isfinite(wavenumber) || !(wavenumber > 0.0)) {
    throw std::invalid_argument("Invalid horizontal screen edge or wavenumber");
  }
  if (!finite(source) || !finite(receiver) || !finite(point)) {
    throw std::invalid_argument("Nonfinite screen geometry");
  }
  DiffractionCoefficients result;
  const glm::dvec3 vs = source - point;
  const glm::dvec3 vr = receiver - point;
  const double sIn = glm::length(vs);
  const double sOut = glm::length(vr);
  // Both ends must lie strictly below the edge. The two unit vectors summed later then both point
  // downwards, so neither sum can vanish and both Fresnel arguments stay above 0.
  if (!(sIn > kMinDistance) || !(sOut > kMinDistance) || !(vs.z < 0.0) || !(vr.z < 0.0)) {
    return result;
  }
  if (!onDiffractionCone(vs, sIn, vr, sOut, edge)) return result;
  const glm::dvec3 vsp = vs - edge * glm::dot(vs, edge);
  const glm::dvec3 vrp = vr - edge * glm::dot(vr, edge);
  const double kIn = glm::length(vsp);
  const double kOut = glm::length(vrp);
  if (!(kIn > kMinDistance) || !(kOut > kMinDistance)) return result;
  // Product of the two signed offsets from the screen's plane: negative for ends on opposite
  // sides, positive for the same side. Zero means that an end lies in the plane itself, where no
  // side can be chosen.
  const double side = (vrp.x * edge.y - vrp.y * edge.x) * (vsp.x * edge.y - vsp.y * edge.x);
  if (side == 0.0) return result;

  const double ratio = kIn / sIn;
  const double kL = wavenumber * sIn * sOut / (sOut + sIn) * (ratio * ratio);
  if (!std::isfinite(kL)) throw std::invalid_argument("Unrepresentable screen distance parameter");
  if (kL < kMinKL) return result;

  const glm::dvec3 uIn = vsp / kIn;
  const glm::dvec3 uOut = vrp / kOut;
  const double w = std::sqrt(kL / kPi);
  // The sum shrinks to zero as the two directions become opposite, which is the straight line past
  // the edge. With kL = pi, uIn = (0, -0.6, -0.8) and uOut = (0, 0.6, -0.8), nu1 is 1.6 and nu2
  // below is 2.
  const double nu1 = w * glm::length(uIn + uOut);
  // The receiver direction mirrored in the vertical plane of the edge.
  const double nu2 = w * glm::length(glm::dvec3(uIn.x - uOut.x, uIn.y - uOut.y, uIn.z + uOut.z));
  const Complex g1 = shadowSideFresnel(nu1);
  const Complex g2 = shadowSideFresnel(nu2);
  const double sign = side < 0.0 ? 1.0 : -1.0;  // +1: source and receiver on opposite sides
  // G is already a field ratio, so no spreading factor follows as it does in halfPlaneDiffraction.
  result.ds = sign * (g1 - g2);
  result.dh = sign * (g1 + g2);
  result.valid = true;
  return result;
}

std::complex<double> utdCotangentTerm(double beta, int sign, double n, double kL) {
  const double f = (sign * beta + kPi) / (2.0 * n);
  // The cotangent repeats every pi, so whole periods can be dropped; fmod keeps the sign of f,
  // which q needs.
  const double g = std::fmod(f, kPi);
  // The term jumps between opposite values as g passes through 0, and 0 is their mean. For
  // example, phi - phiIncident = pi with sign = -1 lands here.
  if (std::fabs(g) <= kBoundaryAngle) return 0.0;
  // q joins the pole of the cotangent to the zero of the Fresnel factor, so their product stays
  // finite. Close to g = 0 the quotient would tend to 0/0, and its series takes over: for n = 2, q
  // tends to 2 from above and to -2 from below.
  const double q = std::fabs(g) < kSeriesAngle
                       ? std::copysign(n * (1.0 + (1.0 - n * n) * g * g / 6.0), g)
                       : std::fabs(std::sin(n * g)) / std::sin(g);
  const double rootKL = std::sqrt(kL);
  // Equals sqrt(2 X / pi), where X = 2 kL sin^2(n g) is the argument of the transition function F.
  const double nu = (2.0 / std::sqrt(kPi)) * rootKL * std::fabs(std::sin(n * g));
  const Complex fresnel = shadowSideFresnel(nu);
  const double m = std::cos(g) * 2.0 * std::sqrt(kPi) * rootKL * q;
  return m * Complex(1.0, 1.0) * fresnel;
}

DiffractionCoefficients pecWedgeCoefficients(double n, double phi, double phiIncident,
                                             double wavenumber, double distanceParameter,
                                             double sinBeta0) {
  const double kL = wavenumber * distanceParameter;
  const bool valid = std::isfinite(n) && std::isfinite(phi) && std::isfinite(phiIncident) &&
                     std::isfinite(wavenumber) && std::isfinite(distanceParameter) &&
                     std::isfinite(sinBeta0) && n >= 1.0 && n <= 2.0 && phi > 0.0 &&
                     phi < n * kPi && phiIncident > 0.0 && phiIncident < n * kPi &&
                     wavenumber > 0.0 && distanceParameter > 0.0 && sinBeta0 > 0.0 &&
                     sinBeta0 <= 1.0 && std::isfinite(kL);
  if (!valid) throw std::invalid_argument("Invalid exterior PEC wedge parameters");
  DiffractionCoefficients result;
  result.valid = true;
  // The result is still valid here, with both coefficients zero, so callers can tell it from a
  // missing diffraction point.
  if (n == 1.0) return result;  // a flat face does not diffract

  // a holds the terms of the shadow boundaries, b those of the reflection boundaries. As phi nears
  // 0 the two terms of b become those of a in swapped order, so a - b vanishes and the soft field
  // dies out on the conducting face.
  const Complex a = utdCotangentTerm(phi - phiIncident, -1, n, kL) +
                    utdCotangentTerm(phi - phiIncident, +1, n, kL);
  const Complex b = utdCotangentTerm(phi + phiIncident, -1, n, kL) +
                    utdCotangentTerm(phi + phiIncident, +1, n, kL);
  const Complex c = -std::exp(Complex(0.0, -kPi / 4.0)) /
                    (2.0 * n * std::sqrt(2.0 * kPi) * std::sqrt(wavenumber) * sinBeta0);
  result.ds = c * (a - b);
  result.dh = c * (a + b);
  if (!finite(result.ds) || !finite(result.dh)) {
    throw std::invalid_argument("Unrepresentable wedge coefficient");
  }
  return result;
}

// Splits the incident field into a part in the plane of edge and ray and a part across it, scales
// them by ds and dh, and rebuilds them around the outgoing ray. Neither phase nor spreading along
// the path is added. The valid flag is not read, so the caller must test it first.
ComplexVector wedgeDiffraction(const DiffractionCoefficients& coefficients, const glm::dvec3& edge,
                               const glm::dvec3& si, const glm::dvec3& sd,
                               const ComplexVector& ei) {
  checkWedgeDirection(edge);
  checkWedgeDirection(si);
  checkWedgeDirection(sd);
  if (!finite(coefficients.ds) || !finite(coefficients.dh)) {
    throw std::invalid_argument("Nonfinite wedge coefficient");
  }
  const double coneIn = glm::dot(edge, si);
  const double coneOut = glm::dot(edge, sd);
  // si and sd both point along the direction of travel, so here the cosines must be equal, not
  // opposite as in onDiffractionCone.
  if (std::fabs(coneIn - coneOut) > kUnitTolerance) {
    throw std::invalid_argument("Directions do not share a diffraction cone");
  }
  const double sinIn = std::sqrt(std::max(1.0 - coneIn * coneIn, 0.0));
  const double sinOut = std::sqrt(std::max(1.0 - coneOut * coneOut, 0.0));
  if (sinIn < 1e-8 || sinOut < 1e-8) {
    throw std::invalid_argument("Axial diffraction direction is singular");
  }
  // Unit part of the edge direction across the ray; with its cross product it spans the transverse
  // plane. For edge (1, 0, 0) and si (0, 1, 0), bIn is (1, 0, 0) and fIn is (0, 0, -1).
  const glm::dvec3 bIn = (edge - si * coneIn) / sinIn;
  const glm::dvec3 fIn = glm::cross(si, bIn);
  const glm::dvec3 bOut = (edge - sd * coneOut) / sinOut;
  const glm::dvec3 fOut = glm::cross(sd, bOut);

  // Has to precede the search for the largest component, since std::max would pass over a NaN.
  if (!std::all_of(ei.begin(), ei.end(), [](Complex z) { return finite(z); })) {
    throw std::invalid_argument("Nonfinite incident wedge field");
  }
  double largest = 0.0;
  for (const Complex& z : ei) largest = std::max(largest, std::abs(z));
  ComplexVector out{};
  if (largest == 0.0) return out;
  ComplexVector e;
  // Scaling by the largest component makes the transverse test relative to the field strength and
  // keeps very large or small fields in range until the factor is put back at the end.
  for (int c = 0; c < 3; ++c) e[c] = ei[c] / largest;
  if (std::abs(dot(si, e)) > kUnitTolerance) {
    throw std::invalid_argument("Incident wedge field must be transverse");
  }
  const Complex soft = coefficients.ds * dot(bIn, e);
  const Complex hard = coefficients.dh * dot(fIn, e);
  for (int c = 0; c < 3; ++c) {
    out[c] = largest * (soft * bOut[c] + hard * fOut[c]);
    if (!finite(out[c])) throw std::invalid_argument("Unrepresentable diffracted field");
  }
  return out;
}

}  // namespace pelk
