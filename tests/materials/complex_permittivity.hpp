#pragma once
// Complex permittivity tensors evaluated straight from their definitions, for checking the
// interface builders' term representations against the mixing laws at real frequencies.
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

#include "materials/symmetric_tensor.hpp"

namespace pelk::testing {

using Complex = std::complex<double>;
using ComplexMatrix = std::array<std::array<Complex, 3>, 3>;

constexpr double kPi = 3.14159265358979323846;
// sigma / (i w eps0) with sigma in S/m and w in rad/ns: 1 / (8.8541878128e-12 F/m x 1e9 /s).
constexpr double kInverseEps0PerNs = 1.0 / 8.8541878128e-3;

inline double omegaAtGHz(double f) { return 2.0 * kPi * f; }

// Ten frequencies from 0.1 to 10 GHz, evenly on a log scale.
inline std::vector<double> decadeFrequenciesGHz() {
  std::vector<double> f;
  for (int k = 0; k < 10; ++k) f.push_back(0.1 * std::pow(100.0, k / 9.0));
  return f;
}

inline ComplexMatrix realMatrix(const SymmetricTensor& t, Complex scale = 1.0) {
  return {{{scale * t.xx, scale * t.xy, scale * t.xz},
           {scale * t.xy, scale * t.yy, scale * t.yz},
           {scale * t.xz, scale * t.yz, scale * t.zz}}};
}

inline void addInto(ComplexMatrix& sum, const ComplexMatrix& m) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) sum[i][j] += m[i][j];
  }
}

inline Complex conductionFactor(double omega) {
  return kInverseEps0PerNs / Complex(0.0, omega);
}
inline Complex debyeFactor(double omega, double tauNs) {
  return 1.0 / Complex(1.0, omega * tauNs);
}

// eps(w) of any record with permittivity, conductivity and poleCount terms.
template <typename Record>
  requires requires(Record r) { r.poleCount; }
ComplexMatrix complexPermittivity(const Record& r, double omega) {
  ComplexMatrix m = realMatrix(r.permittivity);
  addInto(m, realMatrix(r.conductivity, conductionFactor(omega)));
  for (uint32_t k = 0; k < r.poleCount; ++k) {
    addInto(m, realMatrix(r.susceptibility[k], debyeFactor(omega, r.tauNs[k])));
  }
  return m;
}

// A conducting interface's single term counts when its time is positive.
template <typename Conducting>
  requires requires(Conducting c) { c.tauNs + 0.0; }
ComplexMatrix complexPermittivity(const Conducting& c, double omega) {
  ComplexMatrix m = realMatrix(c.permittivity);
  addInto(m, realMatrix(c.conductivity, conductionFactor(omega)));
  if (c.tauNs > 0.0) addInto(m, realMatrix(c.susceptibility, debyeFactor(omega, c.tauNs)));
  return m;
}

// An isotropic medium's eps(w) from its permittivity, conductivity and (delta, tau) terms.
struct ScalarMedium {
  double eps = 1.0;
  double sigma = 0.0;
  std::vector<std::array<double, 2>> terms;  // (delta, tau ns)

  Complex at(double omega) const {
    Complex e = eps + sigma * conductionFactor(omega);
    for (const auto& t : terms) e += t[0] * debyeFactor(omega, t[1]);
    return e;
  }
};

// The laminate of two isotropic media: parallel along the plane, series along the unit normal.
inline ComplexMatrix uniaxialLaminate(Complex epsA, Complex epsB, glm::dvec3 n, double a) {
  n = glm::normalize(n);
  const Complex t = a * epsA + (1.0 - a) * epsB;
  const Complex m = 1.0 / (a / epsA + (1.0 - a) / epsB);
  const double v[3] = {n.x, n.y, n.z};
  ComplexMatrix r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r[i][j] = (m - t) * v[i] * v[j] + (i == j ? t : 0.0);
  }
  return r;
}

// The laminate of two full tensors, in a frame whose first axis is the unit normal.
inline ComplexMatrix tensorLaminate(const ComplexMatrix& epsA, const ComplexMatrix& epsB,
                                    glm::dvec3 n, double a) {
  n = glm::normalize(n);
  const glm::dvec3 helper = std::abs(n.x) < 0.9 ? glm::dvec3(1, 0, 0) : glm::dvec3(0, 1, 0);
  const glm::dvec3 t1 = glm::normalize(glm::cross(n, helper)), t2 = glm::cross(n, t1);
  const glm::dvec3 axes[3] = {n, t1, t2};
  auto toFrame = [&](const ComplexMatrix& e) {
    ComplexMatrix f{};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        for (int p = 0; p < 3; ++p) {
          for (int q = 0; q < 3; ++q) f[i][j] += axes[i][p] * e[p][q] * axes[j][q];
        }
      }
    }
    return f;
  };
  const ComplexMatrix fa = toFrame(epsA), fb = toFrame(epsB);
  auto mean = [&](auto value) { return a * value(fa) + (1.0 - a) * value(fb); };
  ComplexMatrix f{};
  f[0][0] = 1.0 / mean([](const ComplexMatrix& e) { return 1.0 / e[0][0]; });
  for (int t = 1; t < 3; ++t) {
    f[0][t] = f[t][0] = f[0][0] * mean([t](const ComplexMatrix& e) { return e[0][t] / e[0][0]; });
  }
  for (int s = 1; s < 3; ++s) {
    for (int t = 1; t < 3; ++t) {
      const Complex inner = mean([s, t](const ComplexMatrix& e) {
        return e[s][t] - e[s][0] * e[0][t] / e[0][0];
      });
      const Complex left = mean([s](const ComplexMatrix& e) { return e[s][0] / e[0][0]; });
      const Complex right = mean([t](const ComplexMatrix& e) { return e[0][t] / e[0][0]; });
      f[s][t] = inner + left * f[0][0] * right;
    }
  }
  ComplexMatrix r{};
  for (int p = 0; p < 3; ++p) {
    for (int q = 0; q < 3; ++q) {
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r[p][q] += axes[i][p] * f[i][j] * axes[j][q];
      }
    }
  }
  return r;
}

// Largest component difference over the largest reference component.
inline double relativeDifference(const ComplexMatrix& m, const ComplexMatrix& reference) {
  double diff = 0.0, scale = 0.0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      diff = std::max(diff, std::abs(m[i][j] - reference[i][j]));
      scale = std::max(scale, std::abs(reference[i][j]));
    }
  }
  return diff / scale;
}

}  // namespace pelk::testing
