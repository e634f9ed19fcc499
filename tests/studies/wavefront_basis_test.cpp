/*
 * Exercises solveWavefrontBasis, which solves a complex system in the least-squares sense and
 * reports a residual and a pivot ratio beside the coefficients. The accepted systems are built
 * backwards: a basis times known coefficients gives the right-hand side, so the answer can be
 * compared with the coefficients it came from. The refused ones differ in what is wrong with their
 * columns but share one error message.
 */
#include "studies/wavefront_basis.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "message_of.hpp"

namespace pelk {
namespace {

using Complex = std::complex<double>;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Values are appended column after column. The seed repeats them within one build, but the
// library's normal distribution and the unspecified evaluation order of the two draws may change
// them elsewhere, so checks should not depend on particular entries.
WavefrontBasis randomBasis(std::size_t rows, std::size_t columns, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g;
  WavefrontBasis a{rows, columns, {}};
  for (std::size_t i = 0; i < rows * columns; ++i) a.values.emplace_back(g(rng), g(rng));
  return a;
}

// Entry (i, j) sits at j * rows + i: with 4 rows, row 3 of column 2 is value 11.
std::vector<Complex> product(const WavefrontBasis& a, const std::vector<Complex>& x) {
  std::vector<Complex> b(a.rows);
  for (std::size_t j = 0; j < a.columns; ++j)
    for (std::size_t i = 0; i < a.rows; ++i) b[i] += a.values[j * a.rows + i] * x[j];
  return b;
}

// Relative to b, so the reference goes second, must not be zero and needs at least as many entries
// as a.
double distance(const std::vector<Complex>& a, const std::vector<Complex>& b) {
  double s = 0.0, r = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    s += std::norm(a[i] - b[i]);
    r += std::norm(b[i]);
  }
  return std::sqrt(s / r);
}

TEST(WavefrontBasis, SolvesLeastSquaresWithItsResidualAndPivotRatio) {
  // Orthogonal columns of norms 1, 100 and 10 (the largest not first): their pivot norms are
  // their own norms, and a target part orthogonal to all of them is the residual.
  WavefrontBasis orthogonal{4, 3, {}};
  orthogonal.values = {1.0, 0.0,
                       0.0, 0.0,  // e0
                       0.0, Complex(0.0, 100.0),
                       0.0, 0.0,  // 100 i e1
                       0.0, 0.0,
                       6.0, Complex(0.0, 8.0)};  // 10 (0.6 e2 + 0.8 i e3)
  const std::vector<Complex> known{Complex(2.0, -1.0), Complex(0.5, 0.25), Complex(-3.0, 0.0)};
  std::vector<Complex> withRest = product(orthogonal, known);
  // (0, 0, 0.8, -0.6 i) x 5 is orthogonal to the third column.
  withRest[2] += 4.0;
  // The added rest is (0, 0, 4, -3i), of norm 5. Its inner product with the third column is 6 * 4
  // + (-8i)(-3i) = 24 - 24 = 0, so the best coefficients stay the known ones.
  withRest[3] += Complex(0.0, -3.0);
  // The residual is expected as a share of the right-hand side's norm: the squares 5 + 3125 + 196
  // + 729 make 4055, so 5 / 63.7 is about 0.079.
  const double restShare = 5.0 / std::sqrt([&] {
                             double s = 0.0;
                             for (const Complex& z : withRest) s += std::norm(z);
                             return s;
                           }());

  // A tall random system with an exact solution, one with more columns than a cone set has, and
  // the same with one column scaled far down (still independent).
  const WavefrontBasis tall = randomBasis(162, 16, 1);
  WavefrontBasis wide = randomBasis(750, 64, 2);
  WavefrontBasis scaled = randomBasis(60, 8, 3);
  for (std::size_t i = 0; i < scaled.rows; ++i) scaled.values[5 * scaled.rows + i] *= 1e-6;
  std::vector<Complex> x16(16), x64(64), x8(8);
  for (std::size_t j = 0; j < 64; ++j) x64[j] = Complex(std::cos(0.3 * j), std::sin(0.7 * j));
  for (std::size_t j = 0; j < 16; ++j) x16[j] = x64[j];
  for (std::size_t j = 0; j < 8; ++j) x8[j] = x64[j + 3];

  struct Case {
    const char* name;
    // Points at the matrices above, which must outlive the table.
    const WavefrontBasis* a;
    std::vector<Complex> b;
    std::vector<Complex> x;
    double residual;
    double pivotRatio;  // 0: not checked
    double tolerance;
  };
  const Case cases[] = {
      {"orthogonal, exact", &orthogonal, product(orthogonal, known), known, 0.0, 100.0, 1e-14},
      {"orthogonal, with a rest", &orthogonal, withRest, known, restShare, 100.0, 1e-14},
      {"162 x 16", &tall, product(tall, x16), x16, 0.0, 0.0, 1e-12},
      {"750 x 64", &wide, product(wide, x64), x64, 0.0, 0.0, 1e-12},
      {"one column 1e-6 of the others", &scaled, product(scaled, x8), x8, 0.0, 0.0, 1e-8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WavefrontSolution s = solveWavefrontBasis(*c.a, c.b);
    // Must stop the test on a mismatch, since distance indexes both vectors by the first one's
    // size.
    ASSERT_EQ(s.coefficients.size(), c.x.size());
    EXPECT_LT(distance(s.coefficients, c.x), c.tolerance);
    // An absolute bound, because most of the expected residuals are zero.
    EXPECT_NEAR(s.residual, c.residual, 1e-13);
    if (c.pivotRatio > 0.0) { EXPECT_NEAR(s.pivotRatio, c.pivotRatio, 1e-10 * c.pivotRatio); }
    EXPECT_GE(s.pivotRatio, 1.0);
  }
  // A column 1e-6 of the others shows in the pivot ratio.
  EXPECT_GT(solveWavefrontBasis(scaled, product(scaled, x8)).pivotRatio, 1e5);
}

TEST(WavefrontBasis, RefusesADependentBasis) {
  const WavefrontBasis base = randomBasis(30, 4, 4);
  // Replaces column j in a copy of the base, so the other three columns stay independent random
  // ones; value receives the row index.
  auto withColumn = [&](std::size_t j, auto value) {
    WavefrontBasis a = base;
    for (std::size_t i = 0; i < a.rows; ++i) a.values[j * a.rows + i] = value(i);
    return a;
  };
  // With 30 rows, v[i] reads column 0, v[30 + i] column 1 and v[90 + i] column 3.
  const auto& v = base.values;
  struct Case {
    const char* name;
    WavefrontBasis a;
  };
  const Case cases[] = {
      {"a repeated column", withColumn(3, [&](std::size_t i) { return v[i]; })},
      {"a combination of two others",
       withColumn(2, [&](std::size_t i) { return 2.0 * v[i] - Complex(0.0, 3.0) * v[30 + i]; })},
      {"a zero column", withColumn(1, [](std::size_t) { return Complex(0.0); })},
      {"a column 1e-11 of another",
       withColumn(2, [&](std::size_t i) { return 1e-11 * v[90 + i]; })},
      {"a non-finite column", withColumn(0, [](std::size_t) { return Complex(kNan, 0.0); })},
      {"all zero", WavefrontBasis{30, 4, std::vector<Complex>(120)}},
      {"more columns than rows", randomBasis(5, 6, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sized from the case's own basis, as the last one has 5 rows instead of 30; a length mismatch
    // would be a different error.
    const std::vector<Complex> b(c.a.rows, Complex(1.0, 0.5));
    EXPECT_EQ(refusalOf([&] { solveWavefrontBasis(c.a, b); }),
              "runtime: Wavefront basis is rank deficient");
  }
}

}  // namespace
}  // namespace pelk
