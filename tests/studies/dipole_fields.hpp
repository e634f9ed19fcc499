#pragma once
// Analytic fields for the closed-surface tests: an ideal short electric dipole and a plane wave in
// free space, with the conventions of VolumePhasor (exp(+i omega t), H scaled by Z0). The dipole
// moment is in the units of E = k^2 p sin(theta) / (4 pi r) far away.
#include <glm/vec3.hpp>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "studies/surface_quadrature.hpp"

namespace pelk::test {

using Complex = std::complex<double>;

inline Complex dotOf(const glm::dvec3& n, const ComplexVector& v) {
  return n.x * v[0] + n.y * v[1] + n.z * v[2];
}

inline ComplexVector crossOf(const glm::dvec3& n, const ComplexVector& v) {
  return {n.y * v[2] - n.z * v[1], n.z * v[0] - n.x * v[2], n.x * v[1] - n.y * v[0]};
}

struct Dipole {
  ComplexVector moment{};
  glm::dvec3 position{0.0, 0.0, 0.0};
  double k = 0.0;  // rad/m

  VolumePhasor at(const glm::dvec3& point) const {
    const glm::dvec3 d = point - position;
    const double r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const glm::dvec3 n = d / r;
    const Complex g = std::exp(Complex(0.0, -k * r)) / (4.0 * std::numbers::pi);
    const Complex np = dotOf(n, moment);
    const Complex nearTerm = 1.0 / (r * r * r) + Complex(0.0, k / (r * r));
    const Complex magneticTerm = g * (k * k / r) * (1.0 - Complex(0.0, 1.0 / (k * r)));
    const ComplexVector nxp = crossOf(n, moment);
    VolumePhasor p;
    for (int a = 0; a < 3; ++a) {
      p.electric[a] =
          g * ((k * k / r) * (moment[a] - np * n[a]) + nearTerm * (3.0 * n[a] * np - moment[a]));
      p.magnetic[a] = magneticTerm * nxp[a];
    }
    return p;
  }

  // k^4 |p|^2 / (12 pi Z0), W.
  double radiatedPower() const {
    const double p2 = std::norm(moment[0]) + std::norm(moment[1]) + std::norm(moment[2]);
    return std::pow(k, 4) * p2 / (12.0 * std::numbers::pi * 376.730313668);
  }

  // r E exp(+i k r) far away in the unit direction d, about `center`.
  ComplexVector farField(const glm::dvec3& d, const glm::dvec3& center) const {
    const Complex dp = dotOf(d, moment);
    const glm::dvec3 offset = position - center;
    const Complex phase =
        std::exp(Complex(0.0, k * (d.x * offset.x + d.y * offset.y + d.z * offset.z)));
    ComplexVector f;
    for (int a = 0; a < 3; ++a)
      f[a] = k * k / (4.0 * std::numbers::pi) * (moment[a] - d[a] * dp) * phase;
    return f;
  }
};

// A plane wave E0 exp(-i k d . x) with H = d x E.
struct PlaneWave {
  ComplexVector amplitude{};
  glm::dvec3 direction{1.0, 0.0, 0.0};
  double k = 0.0;

  VolumePhasor at(const glm::dvec3& point) const {
    const Complex phase = std::exp(Complex(0.0, -k * (direction.x * point.x +
                                                       direction.y * point.y +
                                                       direction.z * point.z)));
    VolumePhasor p;
    const ComplexVector h = crossOf(direction, amplitude);
    for (int a = 0; a < 3; ++a) {
      p.electric[a] = amplitude[a] * phase;
      p.magnetic[a] = h[a] * phase;
    }
    return p;
  }
};

template <typename Field>
std::vector<VolumePhasor> sampleOn(const VolumeSurface& surface, const Field& field) {
  std::vector<VolumePhasor> out;
  for (const SurfaceCell& cell : surface.quadrature()) out.push_back(field.at(cell.position));
  return out;
}

inline double vectorNorm(const ComplexVector& v) {
  return std::sqrt(std::norm(v[0]) + std::norm(v[1]) + std::norm(v[2]));
}

inline double vectorDistance(const ComplexVector& a, const ComplexVector& b) {
  return std::sqrt(std::norm(a[0] - b[0]) + std::norm(a[1] - b[1]) + std::norm(a[2] - b[2]));
}

}  // namespace pelk::test
