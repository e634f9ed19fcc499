/*
 * Checks the symmetric 3 x 3 tensor helpers against closed-form results: the eigenvalues, the
 * rotation of principal values about an axis, and the average of two media across a plane
 * interface. Properties are tested by applying a result to a vector through times and comparing
 * with the multiple expected for an eigenvector. Eigenvalues also serve to check a rotation, which
 * must not change them. Bad input is compared by the text of its message, which fixes which check
 * speaks first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "message_of.hpp"
#include "volume/tensor_helpers.hpp"

namespace pelk {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A u for the full symmetric matrix of t.
std::array<double, 3> times(const CellTensor& t, const std::array<double, 3>& u) {
  // The six stored components stand for nine entries, so each off-diagonal one is used in two
  // rows.
  return {t.xx * u[0] + t.xy * u[1] + t.xz * u[2], t.xy * u[0] + t.yy * u[1] + t.yz * u[2],
          t.xz * u[0] + t.yz * u[1] + t.zz * u[2]};
}

TEST(TensorEigenvalues, AreTheSpectrumInAscendingOrder) {
  struct Case {
    const char* name;
    // In the braces the diagonal comes first and the fifth number is xz. The xz block thus couples
    // x and z into 2 and 4 and leaves the 7 of y alone.
    CellTensor t;
    std::array<double, 3> expected;
  };
  // 2 + the all-ones matrix has eigenvalues 2, 2, 5; a 2 x 2 block [[3, 1], [1, 3]] has 2 and 4.
  const Case cases[] = {
      {"diagonal", {2, 3, 5, 0, 0, 0}, {2, 3, 5}},
      {"diagonal out of order", {5, -1, 3, 0, 0, 0}, {-1, 3, 5}},
      {"zero", {0, 0, 0, 0, 0, 0}, {0, 0, 0}},
      {"two plus ones", {3, 3, 3, 1, 1, 1}, {2, 2, 5}},
      {"xz block", {3, 7, 3, 0, 1, 0}, {2, 4, 7}},
      {"tiny scale", {3e-200, 3e-200, 3e-200, 1e-200, 1e-200, 1e-200}, {2e-200, 2e-200, 5e-200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto e = tensorEigenvalues(c.t);
    // The tolerance scales with the last expected value, the largest in magnitude in every row. It
    // is 5e-213 for the tiny tensor, whose squared entries would underflow to zero in a double,
    // and 0 for the zero tensor, which must come out exact.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(e[i], c.expected[i], 1e-13 * std::fabs(c.expected[2]));
  }
}

TEST(TensorEigenvalues, OfARandomTensorHaveEigenvectors) {
  // The fixed seed repeats the same 50 tensors on every run with a given standard library.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  for (int trial = 0; trial < 50; ++trial) {
    const CellTensor t{u(rng), u(rng), u(rng), u(rng), u(rng), u(rng)};
    const auto e = tensorEigenvalues(t);
    EXPECT_LE(e[0], e[1]);
    EXPECT_LE(e[1], e[2]);
    // The eigenvalues sum to the trace. The determinant check alone would accept one correct
    // eigenvalue returned three times; this one would not.
    EXPECT_NEAR(e[0] + e[1] + e[2], t.xx + t.yy + t.zz, 1e-12);
    // det(T - lambda I) = 0 at each eigenvalue.
    for (double l : e) {
      const double a = t.xx - l, b = t.yy - l, c = t.zz - l;
      const double det = a * (b * c - t.yz * t.yz) - t.xy * (t.xy * c - t.yz * t.xz) +
                         t.xz * (t.xy * t.yz - b * t.xz);
      EXPECT_NEAR(det, 0.0, 1e-10);
    }
  }
}

TEST(TensorEigenvalues, RefuseNonfiniteComponents) {
  EXPECT_EQ(messageOf([] { tensorEigenvalues({1, 1, 1, kNaN, 0, 0}); }),
            "Nonfinite dielectric tensor");
  EXPECT_THROW(tensorEigenvalues({1, 1, INFINITY, 0, 0, 0}), std::invalid_argument);
}

// The axes used here have lengths 5 and sqrt 3, so only their direction may count; the angle is in
// degrees.
TEST(RotatePrincipalTensor, TurnsThePrincipalAxes) {
  // A quarter turn about z swaps the x and y principal values.
  const CellTensor quarter = rotatePrincipalTensor({2, 3, 4}, {0, 0, 5}, 90.0);
  EXPECT_NEAR(quarter.xx, 3.0, 1e-14);
  EXPECT_NEAR(quarter.yy, 2.0, 1e-14);
  EXPECT_NEAR(quarter.zz, 4.0, 1e-14);
  for (double off : {quarter.xy, quarter.xz, quarter.yz}) EXPECT_NEAR(off, 0.0, 1e-14);
  // About (1, 1, 1) by 30 degrees: the rotated x axis is an eigenvector of eigenvalue 2.
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6), k = 1.0 / std::sqrt(3.0);
  const std::array<double, 3> rx{c + (1 - c) * k * k, (1 - c) * k * k + s * k,
                                 (1 - c) * k * k - s * k};
  const CellTensor turned = rotatePrincipalTensor({2, 3, 4}, {1, 1, 1}, 30.0);
  const auto image = times(turned, rx);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(image[i], 2.0 * rx[i], 1e-13);
  // Turning moves the axes but keeps the principal values, so the smallest and largest are still 2
  // and 4.
  const auto e = tensorEigenvalues(turned);
  EXPECT_NEAR(e[0], 2.0, 1e-13);
  EXPECT_NEAR(e[2], 4.0, 1e-13);
}

TEST(RotatePrincipalTensor, RefusesInOrderAxisAngleValues) {
  struct Case {
    const char* name;
    std::array<double, 3> values, axis;
    double angle;
    const char* message;
  };
  // The second row breaks two rules at once, and its message shows that the axis is judged before
  // the values. Its length of 1e-13 is not zero but already too short to give a direction.
  const Case cases[] = {
      {"zero axis", {2, 3, 4}, {0, 0, 0}, 10.0, "Invalid 3D tensor rotation"},
      {"short axis before bad value",
       {-1, 3, 4},
       {1e-13, 0, 0},
       10.0,
       "Invalid 3D tensor rotation"},
      {"nonfinite axis", {2, 3, 4}, {kNaN, 0, 1}, 10.0, "Invalid 3D tensor rotation"},
      {"nonfinite angle", {2, 3, 4}, {0, 0, 1}, INFINITY, "Invalid 3D tensor rotation"},
      {"negative value",
       {2, -0.5, 4},
       {0, 0, 1},
       10.0,
       "Invalid nonnegative principal tensor value"},
      {"nonfinite value",
       {2, 3, kNaN},
       {0, 0, 1},
       10.0,
       "Invalid nonnegative principal tensor value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { rotatePrincipalTensor(c.values, c.axis, c.angle); }), c.message);
  }
  // Zero counts as nonnegative, and an angle beyond one turn is no reason to refuse.
  EXPECT_EQ(messageOf([] { rotatePrincipalTensor({0, 0, 0}, {1, 0, 0}, -720.0); }), "");
}

TEST(AverageInterfaceTensor, IsTheSeriesAndParallelMixOfALaminate) {
  // Normal z: the normal component is the harmonic mean, the tangential ones the arithmetic mean.
  const CellTensor two{2, 2, 2, 0, 0, 0}, four{4, 4, 4, 0, 0, 0};
  // At equal shares the harmonic mean is 1 / (0.5 / 2 + 0.5 / 4) = 8/3 and the arithmetic mean 3.
  const CellTensor mix = averageInterfaceTensor(two, four, {0, 0, 1}, 0.5);
  EXPECT_NEAR(mix.zz, 8.0 / 3.0, 1e-14);
  EXPECT_NEAR(mix.xx, 3.0, 1e-14);
  EXPECT_NEAR(mix.yy, 3.0, 1e-14);
  for (double off : {mix.xy, mix.xz, mix.yz}) EXPECT_NEAR(off, 0.0, 1e-14);
  // A tilted plane between isotropic media: a field along the normal sees the harmonic mean, one
  // in the plane the arithmetic mean, and neither couples into the other.
  const double f = 0.3, r = 1.0 / std::sqrt(14.0);
  // The function gets the normal as (1, 2, 3), and the check uses its unit vector, so the function
  // has to normalise by itself.
  const std::array<double, 3> n{1 * r, 2 * r, 3 * r};
  const CellTensor tilted = averageInterfaceTensor(two, four, {1, 2, 3}, f);
  const auto dn = times(tilted, n);
  // The fraction is the share of the first medium: 1 / (0.3 / 2 + 0.7 / 4) = 3.077 here, and 0.3 x
  // 2 + 0.7 x 4 = 3.4 for the arithmetic mean below.
  const double harmonic = 1.0 / (f / 2.0 + (1.0 - f) / 4.0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(dn[i], harmonic * n[i], 1e-13);
  // Its product with the normal is 2 x 1 - 1 x 2 = 0.
  const std::array<double, 3> t{2.0 / std::sqrt(5.0), -1.0 / std::sqrt(5.0), 0.0};  // in the plane
  const auto dt = times(tilted, t);
  const double arithmetic = f * 2.0 + (1.0 - f) * 4.0;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(dt[i], arithmetic * t[i], 1e-13);
}

TEST(AverageInterfaceTensor, EndFractionsReturnTheMediaAndBadInputsAreRefused) {
  const CellTensor a{2, 3, 4, 0.5, 0.1, -0.2}, b{5, 5, 6, 0, 1, 0};
  // Compared exactly, with no tolerance: at either end the medium must come back unchanged, not as
  // a mix that carries rounding.
  EXPECT_EQ(averageInterfaceTensor(a, b, {0, 1, 0}, 0.0), b);
  EXPECT_EQ(averageInterfaceTensor(a, b, {0, 1, 0}, 1.0), a);
  struct Case {
    const char* name;
    CellTensor first;
    std::array<double, 3> normal;
    double fraction;
    const char* message;
  };
  // A fraction barely above one is refused, not clamped, and the indefinite medium fails by its
  // eigenvalue of -1. A NaN component is reported with the message tensorEigenvalues gives, not
  // with that of the interface average.
  const Case cases[] = {
      {"fraction above one", a, {0, 0, 1}, 1.0000001, "Invalid passive interface average"},
      {"fraction NaN", a, {0, 0, 1}, kNaN, "Invalid passive interface average"},
      {"short normal", a, {1e-13, 0, 0}, 0.5, "Invalid passive interface average"},
      {"indefinite medium",
       {1, -1, 1, 0, 0, 0},
       {0, 0, 1},
       0.5,
       "Invalid passive interface average"},
      {"nonfinite medium", {1, kNaN, 1, 0, 0, 0}, {0, 0, 1}, 0.5, "Nonfinite dielectric tensor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { averageInterfaceTensor(c.first, b, c.normal, c.fraction); }),
              c.message);
  }
}

}  // namespace
}  // namespace pelk
