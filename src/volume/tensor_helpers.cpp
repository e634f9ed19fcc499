/*
 * Computes symmetric 3 x 3 material tensors: one function turns principal values about an axis,
 * the other averages two media across a flat interface. Both normalise the direction they are
 * given, refuse bad input with std::invalid_argument before any arithmetic on the tensor, work on
 * full matrices and return the packed form.
 */
#include "volume/tensor_helpers.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace pelk {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;
using Vector = std::array<double, 3>;

constexpr double kShortestDirection = 1e-12;

Matrix fullMatrix(const CellTensor& t) {
  return {{{t.xx, t.xy, t.xz}, {t.xy, t.yy, t.yz}, {t.xz, t.yz, t.zz}}};
}

// Reads only the diagonal and the upper triangle, so the matrix must already be symmetric.
CellTensor packed(const Matrix& m) {
  return {m[0][0], m[1][1], m[2][2], m[0][1], m[0][2], m[1][2]};
}

Vector times(const Matrix& m, const Vector& v) {
  Vector r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

double dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The unit vector of `v`, or nothing usable (false) when its length is not finite or too short.
bool unitVector(const Vector& v, Vector& unit) {
  const double length = std::hypot(v[0], v[1], v[2]);
  if (!std::isfinite(length) || length < kShortestDirection) return false;
  unit = {v[0] / length, v[1] / length, v[2] / length};
  return true;
}

}  // namespace

CellTensor rotatePrincipalTensor(const std::array<double, 3>& values,
                                 const std::array<double, 3>& axis, double angleDeg) {
  Vector k{};
  if (!unitVector(axis, k) || !std::isfinite(angleDeg))
    throw std::invalid_argument("Invalid 3D tensor rotation");
  for (double v : values)
    if (!std::isfinite(v) || v < 0.0)
      throw std::invalid_argument("Invalid nonnegative principal tensor value");
  const double theta = angleDeg * std::numbers::pi / 180.0;
  const double c = std::cos(theta), s = std::sin(theta), u = 1.0 - c;
  // Rodrigues' rotation matrix for the unit axis k, right-handed for positive angles.
  const Matrix r{{{c + u * k[0] * k[0], u * k[0] * k[1] - s * k[2], u * k[0] * k[2] + s * k[1]},
                  {u * k[0] * k[1] + s * k[2], c + u * k[1] * k[1], u * k[1] * k[2] - s * k[0]},
                  {u * k[0] * k[2] - s * k[1], u * k[1] * k[2] + s * k[0], c + u * k[2] * k[2]}}};
  // Forms R diag(values) R^T. Values (2, 1, 1) turned by 90 degrees about z give xx = 1 and yy =
  // 2.
  Matrix t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int m = 0; m < 3; ++m) t[i][j] += r[i][m] * values[m] * r[j][m];
  return packed(t);
}

CellTensor averageInterfaceTensor(const CellTensor& first, const CellTensor& second,
                                  const std::array<double, 3>& normal, double fraction) {
  constexpr const char* kInvalid = "Invalid passive interface average";
  Vector n{};
  if (!unitVector(normal, n) || !std::isfinite(fraction) || fraction < 0.0 || fraction > 1.0)
    throw std::invalid_argument(kInvalid);
  // Positive definite media guarantee g > 0 below, which every division by g relies on.
  if (!(tensorEigenvalues(first)[0] > 0.0) || !(tensorEigenvalues(second)[0] > 0.0))
    throw std::invalid_argument(kInvalid);
  // The pure cases return their input unchanged, free of rounding, but only after both media have
  // passed the checks.
  if (fraction == 0.0) return second;
  if (fraction == 1.0) return first;
  double inverseNormal = 0.0;  // B: fraction-weighted mean of 1 / g
  Vector coupling{};           // a: mean of h / g
  Matrix tangential{};         // T
  const std::pair<const CellTensor*, double> media[2] = {{&first, fraction},
                                                         {&second, 1.0 - fraction}};
  for (const auto& [medium, w] : media) {
    const Matrix e = fullMatrix(*medium);
    const Vector v = times(e, n);
    const double g = dot(n, v);
    const Vector h{v[0] - g * n[0], v[1] - g * n[1], v[2] - g * n[2]};
    inverseNormal += w / g;
    for (int i = 0; i < 3; ++i) coupling[i] += w * h[i] / g;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        // Removes the normal direction from both sides of the tensor; the next line also takes out
        // the part coupled through the normal field.
        const double projected = e[i][j] - n[i] * v[j] - v[i] * n[j] + g * n[i] * n[j];
        tangential[i][j] += w * (projected - h[i] * h[j] / g);
      }
  }
  const Vector m{n[0] + coupling[0], n[1] + coupling[1], n[2] + coupling[2]};
  Matrix result{};
  // For isotropic media 1 and 4 in equal parts with normal x, the inverse mean is 0.5 + 0.125 =
  // 0.625, so xx = 1.6, the harmonic mean, while yy and zz are 2.5, the arithmetic mean.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) result[i][j] = tangential[i][j] + m[i] * m[j] / inverseNormal;
  const CellTensor average = packed(result);
  // Rounding at extreme contrasts can spoil the result, so it is tested again; the negated
  // comparison also catches NaN.
  if (!(tensorEigenvalues(average)[0] > 0.0))
    throw std::runtime_error("Interface average lost positive definiteness");
  return average;
}

}  // namespace pelk
