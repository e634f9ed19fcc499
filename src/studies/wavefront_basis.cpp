#include "studies/wavefront_basis.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace pelk {

namespace {

using Complex = std::complex<double>;

// The loops below work on the interleaved (re, im) doubles of a column: the products stay plain
// multiply-adds, without the library's special-value branches of a complex product.
struct Cx {
  double re = 0.0;
  double im = 0.0;
};

// <x, y> = sum conj(x_i) y_i over n complex entries, in four interleaved partial sums (a fixed
// order, so the result does not depend on the machine) that keep the multipliers busy.
Cx innerProduct(const double* x, const double* y, std::size_t n) {
  double re[4] = {0.0, 0.0, 0.0, 0.0}, im[4] = {0.0, 0.0, 0.0, 0.0};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (std::size_t l = 0; l < 4; ++l) {
      const double* a = x + 2 * (i + l);
      const double* b = y + 2 * (i + l);
      re[l] += a[0] * b[0] + a[1] * b[1];
      im[l] += a[0] * b[1] - a[1] * b[0];
    }
  for (; i < n; ++i) {
    re[0] += x[2 * i] * y[2 * i] + x[2 * i + 1] * y[2 * i + 1];
    im[0] += x[2 * i] * y[2 * i + 1] - x[2 * i + 1] * y[2 * i];
  }
  return {(re[0] + re[1]) + (re[2] + re[3]), (im[0] + im[1]) + (im[2] + im[3])};
}

// y -= r x.
void subtractMultiple(double* y, const double* x, Cx r, std::size_t n) {
  for (std::size_t i = 0; i < 2 * n; i += 2) {
    y[i] -= r.re * x[i] - r.im * x[i + 1];
    y[i + 1] -= r.re * x[i + 1] + r.im * x[i];
  }
}

double squaredNorm(const double* x, std::size_t n) {
  double s[4] = {0.0, 0.0, 0.0, 0.0};
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2)
    for (std::size_t l = 0; l < 4; ++l) s[l] += x[2 * i + l] * x[2 * i + l];
  for (; i < n; ++i) s[0] += x[2 * i] * x[2 * i] + x[2 * i + 1] * x[2 * i + 1];
  return (s[0] + s[1]) + (s[2] + s[3]);
}

[[noreturn]] void rankDeficient() { throw std::runtime_error("Wavefront basis is rank deficient"); }

}  // namespace

WavefrontSolution solveWavefrontBasis(const WavefrontBasis& basis,
                                      std::span<const Complex> target) {
  const std::size_t m = basis.rows, n = basis.columns;
  if (m == 0 || n == 0 || target.size() != m || basis.values.size() != m * n)
    throw std::invalid_argument("Wavefront basis and target sizes differ");

  // The working copy is orthogonalised in place, column k becoming q_k.
  std::vector<Complex> work = basis.values;
  double* w = reinterpret_cast<double*>(work.data());
  const double* b = reinterpret_cast<const double*>(target.data());
  auto column = [&](std::size_t j) { return w + 2 * j * m; };

  std::vector<Cx> r(n * n);  // R, row k at k x n
  std::vector<Cx> qb(n);     // Q^H b
  std::vector<double> norms2(n);
  std::vector<std::size_t> permutation(n);
  std::iota(permutation.begin(), permutation.end(), std::size_t(0));
  for (std::size_t j = 0; j < n; ++j) norms2[j] = squaredNorm(column(j), m);

  double firstPivot = 0.0, smallestPivot = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t p = k;
    for (std::size_t j = k + 1; j < n; ++j)
      if (norms2[j] > norms2[p]) p = j;
    const double g = std::sqrt(norms2[p]);
    if (k == 0) firstPivot = g;
    if (!std::isfinite(g) || !(g > kWavefrontRankTolerance * firstPivot)) rankDeficient();
    smallestPivot = std::min(smallestPivot, g);
    if (p != k) {
      std::swap_ranges(column(k), column(k) + 2 * m, column(p));
      std::swap(norms2[k], norms2[p]);
      std::swap(permutation[k], permutation[p]);
      for (std::size_t i = 0; i < k; ++i) std::swap(r[i * n + k], r[i * n + p]);
    }
    double* q = column(k);
    const double inverse = 1.0 / g;
    for (std::size_t i = 0; i < 2 * m; ++i) q[i] *= inverse;
    r[k * n + k] = {g, 0.0};
    qb[k] = innerProduct(q, b, m);
    for (std::size_t j = k + 1; j < n; ++j) {
      double* a = column(j);
      Cx& rkj = r[k * n + j];
      for (int pass = 0; pass < 2; ++pass) {
        const Cx s = innerProduct(q, a, m);
        subtractMultiple(a, q, s, m);
        rkj.re += s.re;
        rkj.im += s.im;
      }
      norms2[j] = squaredNorm(a, m);
    }
  }

  // R x = Q^H b from the last row; R_kk is the real pivot norm.
  std::vector<Cx> x(n);
  for (std::size_t k = n; k-- > 0;) {
    Cx s = qb[k];
    for (std::size_t j = k + 1; j < n; ++j) {
      const Cx a = r[k * n + j], c = x[j];
      s.re -= a.re * c.re - a.im * c.im;
      s.im -= a.re * c.im + a.im * c.re;
    }
    const double d = r[k * n + k].re;
    x[k] = std::isfinite(d) && d != 0.0 ? Cx{s.re / d, s.im / d}
                                        : Cx{std::numeric_limits<double>::quiet_NaN(),
                                             std::numeric_limits<double>::quiet_NaN()};
  }

  WavefrontSolution solution;
  solution.coefficients.resize(n);
  for (std::size_t k = 0; k < n; ++k)
    solution.coefficients[permutation[k]] = Complex(x[k].re, x[k].im);

  // The residual against the columns as given, not their orthogonalised copies.
  std::vector<Complex> rest(target.begin(), target.end());
  double* e = reinterpret_cast<double*>(rest.data());
  const double* a = reinterpret_cast<const double*>(basis.values.data());
  for (std::size_t j = 0; j < n; ++j) {
    const Complex c = solution.coefficients[j];
    subtractMultiple(e, a + 2 * j * m, {c.real(), c.imag()}, m);
  }
  solution.residual = std::sqrt(squaredNorm(e, m) / squaredNorm(b, m));
  solution.pivotRatio = firstPivot / smallestPivot;
  return solution;
}

}  // namespace pelk
