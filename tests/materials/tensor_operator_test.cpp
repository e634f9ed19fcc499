/*
 * Builds a periodic grid of 2 x 2 tensors with makeTensorOperatorGrid, checks the product that
 * apply forms on edge fields, and then solves (E + L) e = D with solveTensorConstitutive. The
 * operator is tested by its energy, symmetry, diagonal and wrap-around, the solver against
 * solutions known beforehand. Cells are numbered row * n + col, and each index holds one x edge
 * and one y edge. One solver test forms its right-hand side with apply, so it leans on the
 * operator tests.
 */
#include "materials/tensor_operator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

#include "message_of.hpp"

namespace pelk {
namespace {

TensorOperatorGrid grid(int32_t n, std::vector<PlanTensor> tensors,
                        std::vector<EdgeConstraint> mask = {}) {
  return makeTensorOperatorGrid(n, std::move(tensors), std::move(mask));
}

double dot(const EdgeVector& a, const EdgeVector& b) {
  double s = 0.0;
  for (size_t k = 0; k < a.size(); ++k) s += a[k].x * b[k].x + a[k].y * b[k].y;
  return s;
}

// A random anisotropic medium: eigenvalues 1..9 at random principal angles.
std::vector<PlanTensor> randomMedium(int32_t n, std::mt19937& rng) {
  std::uniform_real_distribution<double> value(1.0, 9.0), angle(0.0, 3.14159);
  std::vector<PlanTensor> t(static_cast<size_t>(n) * n);
  for (PlanTensor& e : t) {
    const double a = value(rng), b = value(rng), th = angle(rng);
    const double c = std::cos(th), s = std::sin(th);
    // R diag(a, b) R^T in the order xx, xy, yy: at th = 0 it is {a, 0, b}, and xx + yy stays a + b
    // at any angle. With a and b at least 1 the tensor is positive definite, as the grid requires.
    e = {a * c * c + b * s * s, (a - b) * s * c, a * s * s + b * c * c};
  }
  return t;
}

EdgeVector randomField(size_t cells, std::mt19937& rng) {
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  EdgeVector u(cells);
  for (EdgeValue& e : u) e = {d(rng), d(rng)};
  return u;
}

TEST(TensorOperator, EnergyIsTheCellAverageOfTheTensorForm) {
  // u.Au is, per cell, the mean over the four (x edge, y edge) pairs of the field energy e.E.e.
  std::mt19937 rng(7);
  const int32_t n = 5;
  const TensorOperatorGrid g = grid(n, randomMedium(n, rng));
  const EdgeVector u = randomField(n * n, rng), v = randomField(n * n, rng);
  double energy = 0.0;
  for (int32_t row = 0; row < n; ++row) {
    for (int32_t col = 0; col < n; ++col) {
      const PlanTensor& e = g.tensors[row * n + col];
      // A cell touches the x edges of its own row and the row before, and the y edges of its own
      // column and the column before. In row 0 with n = 5 the row before is (0 + 4) % 5 = 4, the
      // last one; adding n - 1 keeps the remainder from going negative.
      for (int32_t p : {row * n + col, ((row + n - 1) % n) * n + col}) {
        for (int32_t q : {row * n + col, row * n + (col + n - 1) % n}) {
          const double ex = u[p].x, ey = u[q].y;
          // The weight 0.25 averages the four edge pairs; xy counts twice because the tensor is
          // symmetric.
          energy += 0.25 * (e.xx * ex * ex + 2.0 * e.xy * ex * ey + e.yy * ey * ey);
        }
      }
    }
  }
  EXPECT_NEAR(dot(u, g.apply(u)), energy, 1e-12 * std::abs(energy));
  EXPECT_GT(energy, 0.0);
  EXPECT_NEAR(dot(u, g.apply(v)), dot(v, g.apply(u)), 1e-12);  // symmetric
}

TEST(TensorOperator, IdentityMediumIsTheIdentity) {
  const int32_t n = 4;
  // A default PlanTensor is the identity, which the tests below also use to fill grids.
  const TensorOperatorGrid g = grid(n, std::vector<PlanTensor>(n * n));
  std::mt19937 rng(1);
  const EdgeVector rhs = randomField(n * n, rng);
  const EdgeVector out = g.apply(rhs);
  for (size_t k = 0; k < out.size(); ++k) {
    EXPECT_DOUBLE_EQ(out[k].x, rhs[k].x);
    EXPECT_DOUBLE_EQ(out[k].y, rhs[k].y);
  }
  const TensorSolveResult s =
      solveTensorConstitutive(g, EdgeVector(n * n), rhs, 1e-10, 256);
  // Without loss the system is the identity too, so the first step already lands on the right-hand
  // side.
  EXPECT_EQ(s.iterations, 1);
  for (size_t k = 0; k < rhs.size(); ++k) EXPECT_NEAR(s.solution[k].x, rhs[k].x, 1e-15);
}

TEST(TensorOperator, NeighboursWrapAroundTheGrid) {
  // The x edge of the last row lies between the last and the first row.
  const int32_t n = 3;
  std::vector<PlanTensor> t(n * n);
  for (int32_t col = 0; col < n; ++col) t[col] = {3.0, 1.0, 2.0};  // first row only
  const TensorOperatorGrid g = grid(n, std::move(t));
  const EdgeVector m = g.preconditioner();
  const int32_t lastRow = (n - 1) * n + 1;
  // The preconditioner holds the operator's diagonal: the mean of xx over the two cells that share
  // an x edge, or of yy for a y edge. Edge 7 averages 1 from row 2 and 3 from row 0. The x edge of
  // cell 4 lies between rows 1 and 2, away from the changed row, and stays 1.
  EXPECT_DOUBLE_EQ(m[lastRow].x, 0.5 * (1.0 + 3.0));
  EXPECT_DOUBLE_EQ(m[1].y, 0.5 * (2.0 + 2.0));
  EXPECT_DOUBLE_EQ(m[4].x, 1.0);

  EdgeVector u(n * n);
  u[lastRow].x = 1.0;
  const EdgeVector out = g.apply(u);
  EXPECT_DOUBLE_EQ(out[lastRow].x, 0.5 * (1.0 + 3.0));
  // Only the first-row cell couples x to y: its two y edges receive a quarter of xy each.
  EXPECT_DOUBLE_EQ(out[1].y, 0.25);
  EXPECT_DOUBLE_EQ(out[0].y, 0.25);
  EXPECT_DOUBLE_EQ(out[lastRow].y, 0.0);
}

TEST(TensorSolve, UniformFieldInAUniformMediumIsTheLocalConstitutiveInverse) {
  // D = (E + L) e for a uniform e, so a uniform D gives e = (E + L)^-1 D in every cell.
  const int32_t n = 6;
  const PlanTensor e{4.0, 1.5, 2.0};
  const double lx = 0.3, ly = 0.7, dx = 1.0, dy = -2.0;
  const TensorOperatorGrid g = grid(n, std::vector<PlanTensor>(n * n, e));
  const EdgeVector loss(n * n, EdgeValue{lx, ly});
  const EdgeVector rhs(n * n, EdgeValue{dx, dy});
  const TensorSolveResult s = solveTensorConstitutive(g, loss, rhs, 1e-10, 256);
  // Here a = 4.3, b = 1.5 and d = 2.7, so det = 11.61 - 2.25 = 9.36 and the field is (5.7, -10.1)
  // / 9.36, about (0.609, -1.079).
  const double a = e.xx + lx, b = e.xy, d = e.yy + ly, det = a * d - b * b;
  for (const EdgeValue& v : s.solution) {
    EXPECT_NEAR(v.x, (d * dx - b * dy) / det, 1e-9);
    EXPECT_NEAR(v.y, (a * dy - b * dx) / det, 1e-9);
  }
  EXPECT_LE(s.residual, 2e-10);
}

TEST(TensorSolve, RandomMediumConvergesToItsKnownSolution) {
  std::mt19937 rng(42);
  const int32_t n = 16;
  std::vector<EdgeConstraint> mask(n * n);
  // Strides of 7 and 11 scatter the fixed components over the grid. The loops below that zero
  // truth and the right-hand side must use the same starts and strides.
  for (int32_t k = 0; k < n * n; k += 7) mask[k].xFree = 0;
  for (int32_t k = 3; k < n * n; k += 11) mask[k].yFree = 0;
  const TensorOperatorGrid g = grid(n, randomMedium(n, rng), std::move(mask));
  EdgeVector loss = randomField(n * n, rng);
  for (EdgeValue& l : loss) l = {std::abs(l.x), std::abs(l.y)};
  EdgeVector truth = randomField(n * n, rng);
  for (int32_t k = 0; k < n * n; k += 7) truth[k].x = 0.0;  // fixed components stay 0
  for (int32_t k = 3; k < n * n; k += 11) truth[k].y = 0.0;
  // The right-hand side is made from the known answer as (E + L) truth. The fixed components of
  // truth are zeroed before this step because the solver keeps them at zero; those of the
  // right-hand side are zeroed after it, since a fixed component has no equation to satisfy.
  EdgeVector rhs = g.apply(truth);
  for (size_t k = 0; k < rhs.size(); ++k) {
    rhs[k].x += loss[k].x * truth[k].x;
    rhs[k].y += loss[k].y * truth[k].y;
  }
  for (int32_t k = 0; k < n * n; k += 7) rhs[k].x = 0.0;
  for (int32_t k = 3; k < n * n; k += 11) rhs[k].y = 0.0;

  const TensorSolveResult s = solveTensorConstitutive(g, loss, rhs, 1e-10, 256);
  EXPECT_GT(s.iterations, 1);
  EXPECT_LE(s.residual, 2e-10);
  for (size_t k = 0; k < truth.size(); ++k) {
    EXPECT_NEAR(s.solution[k].x, truth[k].x, 1e-8);
    EXPECT_NEAR(s.solution[k].y, truth[k].y, 1e-8);
  }
  for (int32_t k = 0; k < n * n; k += 7) EXPECT_EQ(s.solution[k].x, 0.0);
}

TEST(TensorSolve, ZeroRightHandSideReturnsAtOnce) {
  const TensorOperatorGrid g = grid(2, std::vector<PlanTensor>(4, PlanTensor{2.0, 0.5, 3.0}));
  // One iteration is allowed and none may be used: zero is already the solution.
  const TensorSolveResult s = solveTensorConstitutive(g, EdgeVector(4), EdgeVector(4), 1e-10, 1);
  EXPECT_EQ(s.iterations, 0);
  EXPECT_EQ(s.residual, 0.0);
  for (const EdgeValue& v : s.solution) EXPECT_EQ(v.x, 0.0);
}

TEST(TensorSolve, NeverReportsATrueResidualAboveTwiceTheTolerance) {
  // Far below rounding, the recurrence can pass while the true residual cannot: the solve goes
  // on and finally fails instead of returning.
  std::mt19937 rng(3);
  const int32_t n = 8;
  const TensorOperatorGrid g = grid(n, randomMedium(n, rng));
  const EdgeVector rhs = randomField(n * n, rng);
  EXPECT_EQ(messageOf<std::runtime_error>(
                [&] { solveTensorConstitutive(g, EdgeVector(n * n), rhs, 1e-30, 300); }),
            "Tensor constitutive solve failed convergence");
  // Two iterations are too few for the 8 x 8 x 2 = 128 unknowns of a random medium; running out
  // must throw and not hand back the partial result.
  EXPECT_EQ(messageOf<std::runtime_error>(
                [&] { solveTensorConstitutive(g, EdgeVector(n * n), rhs, 1e-10, 2); }),
            "Tensor constitutive solve failed convergence");
}

TEST(TensorOperator, BadGridsAreRefused) {
  const PlanTensor id{};
  struct Case {
    const char* name;
    int32_t n;
    std::vector<PlanTensor> tensors;
    size_t maskSize;
    const char* message;
  };
  // The entry with n = 1 and two mask entries is wrong twice, and its message shows that the mask
  // size is checked first. In the singular tensor, xx yy - xy^2 = 4 - 4 = 0.
  const Case cases[] = {
      {"n = 1", 1, {id}, 0, "Invalid tensor operator grid"},
      {"n = 4097", 4097, std::vector<PlanTensor>(4, id), 0, "Invalid tensor operator grid"},
      {"n x n - 1 tensors", 3, std::vector<PlanTensor>(8, id), 0, "Invalid tensor operator grid"},
      {"mask size before grid size", 1, {id}, 2, "Tensor constraint size mismatch"},
      {"singular tensor", 2, {id, id, {2.0, 2.0, 2.0}, id}, 4,
       "Material tensor must be finite, symmetric and positive definite"},
      {"negative xx", 2, {id, {-1.0, 0.0, 1.0}, id, id}, 0,
       "Material tensor must be finite, symmetric and positive definite"},
      {"NaN xy", 2, {id, id, id, {1.0, NAN, 1.0}}, 0,
       "Material tensor must be finite, symmetric and positive definite"},
      {"valid", 2, std::vector<PlanTensor>(4, id), 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PlanTensor> tensors = c.tensors;
    std::vector<EdgeConstraint> mask(c.maskSize);
    EXPECT_EQ(messageOf<std::runtime_error>(
                  [&] { makeTensorOperatorGrid(c.n, std::move(tensors), std::move(mask)); }),
              c.message);
    // makeTensorOperatorGrid takes over the vector even when it refuses it, so a caller cannot
    // reuse the tensors after a failure.
    EXPECT_TRUE(tensors.empty());
  }
  const TensorOperatorGrid g = grid(2, std::vector<PlanTensor>(4));
  EXPECT_EQ(messageOf<std::runtime_error>([&] { g.apply(EdgeVector(3)); }),
            "Tensor vector size mismatch");
}

TEST(TensorSolve, BadArgumentsAreRefused) {
  const TensorOperatorGrid g = grid(2, std::vector<PlanTensor>(4));
  const EdgeVector four(4, EdgeValue{1.0, 1.0});
  EdgeVector negativeLoss = four;
  negativeLoss[2].y = -1.0;
  EdgeVector nanRhs = four;
  nanRhs[1].x = NAN;
  // Each entry is finite, so the check that stops NaN lets it through; its square, 1e600, does not
  // fit a double and makes the magnitude infinite.
  const EdgeVector huge(4, EdgeValue{1e300, 1e300});
  struct Case {
    const char* name;
    EdgeVector loss;
    EdgeVector rhs;
    double tolerance;
    int32_t iterations;
    const char* message;
  };
  // Each case spoils one argument and leaves the others valid, so the message can be tied to it.
  const Case cases[] = {
      {"short loss", EdgeVector(3), four, 1e-10, 10, "Invalid tensor solve arguments"},
      {"short rhs", four, EdgeVector(5), 1e-10, 10, "Invalid tensor solve arguments"},
      {"zero tolerance", four, four, 0.0, 10, "Invalid tensor solve arguments"},
      {"NaN tolerance", four, four, NAN, 10, "Invalid tensor solve arguments"},
      {"no iterations", four, four, 1e-10, 0, "Invalid tensor solve arguments"},
      {"negative loss", negativeLoss, four, 1e-10, 10, "Invalid tensor RHS or loss"},
      {"NaN rhs", four, nanRhs, 1e-10, 10, "Invalid tensor RHS or loss"},
      {"rhs overflow", four, huge, 1e-10, 10, "Tensor RHS magnitude overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf<std::runtime_error>(
                  [&] { solveTensorConstitutive(g, c.loss, c.rhs, c.tolerance, c.iterations); }),
              c.message);
  }
}

}  // namespace
}  // namespace pelk
