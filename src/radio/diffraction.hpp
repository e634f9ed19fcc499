#pragma once
#include <glm/vec3.hpp>

#include <array>
#include <complex>

namespace pelk {

// A complex 3-vector (x, y, z) in double precision.
using ComplexVector = std::array<std::complex<double>, 3>;

// Where the shortest path from a source to a receiver over a straight edge touches it.
struct EdgeDiffraction {
  glm::dvec3 point{0.0, 0.0, 0.0};
  double d1 = 0.0;      // source to point, m
  double d2 = 0.0;      // point to receiver, m
  double excess = 0.0;  // d1 + d2 - |source - receiver|, at least 0
  double nu = 0.0;      // Fresnel-Kirchhoff parameter
  double knifeEdgeLossDb = 0.0;
  bool valid = false;  // false: no diffraction point, the other members mean nothing
};

// Soft (s) and hard (h) diffraction coefficients.
struct DiffractionCoefficients {
  std::complex<double> ds{0.0, 0.0};
  std::complex<double> dh{0.0, 0.0};
  bool valid = false;
};

// Chebyshev series of (nu + 1) G(nu) in a = (nu - 1) / (nu + 1); the GPU kernels carry the same
// values in shaders/diffraction_coefficients.glsl.
constexpr int kShadowSideFresnelTerms = 33;
extern const std::array<std::complex<double>, kShadowSideFresnelTerms> kShadowSideFresnelSeries;

EdgeDiffraction edgeDiffraction(const glm::dvec3& source, const glm::dvec3& receiver,
                                const glm::dvec3& edgeStart, const glm::dvec3& edgeEnd,
                                double wavelengthM);

// G(nu) = ((1 + i) / 2) e^(i pi nu^2 / 2) times the integral from nu to infinity of
// e^(-i pi t^2 / 2): the knife-edge field ratio with its fast phase removed.
std::complex<double> shadowSideFresnel(double nu);

// Thin conducting half plane hanging below a horizontal edge through q, uniform-theory form,
// scaled by sqrt(1/|s - q| + 1/|r - q|) into a ratio to the free-space field over the path.
DiffractionCoefficients halfPlaneDiffraction(const glm::dvec3& source, const glm::dvec3& receiver,
                                             const glm::dvec3& point, const glm::dvec3& edge,
                                             double wavenumber);

// The same screen from Fresnel integrals, for source and receiver below its top edge.
DiffractionCoefficients horizontalScreenDiffraction(const glm::dvec3& source,
                                                    const glm::dvec3& receiver,
                                                    const glm::dvec3& point, const glm::dvec3& edge,
                                                    double wavenumber);

// Exterior perfectly conducting wedge of exterior angle n pi.
DiffractionCoefficients pecWedgeCoefficients(double n, double phi, double phiIncident,
                                             double wavenumber, double distanceParameter,
                                             double sinBeta0);

// cot((pi + sign beta) / (2n)) F(kL a(beta)), exactly 0 on a shadow or reflection boundary.
std::complex<double> utdCotangentTerm(double beta, int sign, double n, double kL);

// Throws unless the vector is finite and of unit length within 1e-10.
void checkWedgeDirection(const glm::dvec3& v);

// The field diffracted into `sd` by an incident field `ei` travelling along `si`.
ComplexVector wedgeDiffraction(const DiffractionCoefficients& coefficients, const glm::dvec3& edge,
                               const glm::dvec3& si, const glm::dvec3& sd, const ComplexVector& ei);

}  // namespace pelk
