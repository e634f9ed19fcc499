/*
 * Fits one Debye pole, a constant permittivity and a conductivity to a reference material between
 * 1 and 7 GHz. For each trial relaxation time the model is linear in its three unknowns, so the
 * fit is a grid search over time with a small least-squares problem at each step. Candidates
 * outside the parameter limits are dropped and the one with the lowest residual is kept. The
 * rounded single-precision layer is then compared with the reference on a denser frequency grid to
 * record its worst relative errors.
 */
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <stdexcept>

#include "materials/wall_materials.hpp"
#include "model/physical_constants.hpp"

namespace pelk {
namespace {

// The exponents in fitReferencePole divide by 31, 120 and 200, one less than the sample, trial and
// check counts. A changed count needs its divisor changed too, or the grid no longer ends at its
// upper limit.
constexpr int kSampleCount = 32;
constexpr int kEquationCount = 2 * kSampleCount;
constexpr int kTrialTimeCount = 121;
constexpr int kCheckCount = 201;
constexpr double kPivotFloor = 1e-14;
// Upper bounds of epsilonInf - 1, debyeDelta and sigma: the layer's valid ranges.
constexpr std::array<double, 3> kParameterLimits{19.0, 80.0, 1.0};

struct Equation {
  std::array<double, 3> a{};
  double b = 0.0;
};

// The reference at one sample, evaluated once for every trial time.
struct Sample {
  double omega = 0.0;
  double inverseA = 0.0;     // 1 / a, formed in single precision
  double relativeGap = 0.0;  // (a - 1) / a, formed in single precision
  double lossRef = 0.0;      // reference loss part
  double a = 0.0;
};

// Solves the normal equations of the columns in `mask`; false when a pivot is too small.
bool solveSubset(const std::array<Equation, kEquationCount>& equations, int mask,
                 std::array<double, 3>& x) {
  std::array<int, 3> columns{};
  int m = 0;
  for (int p = 0; p < 3; ++p) {
    // Packs the chosen unknowns to the front: mask 5 (binary 101) gives columns {0, 2} and m = 2,
    // so a 2 x 2 system is built.
    if (mask & (1 << p)) columns[m++] = p;
  }
  double n[3][4] = {};
  for (const Equation& e : equations) {
    for (int r = 0; r < m; ++r) {
      for (int c = 0; c < m; ++c) n[r][c] += e.a[columns[r]] * e.a[columns[c]];
      n[r][m] += e.a[columns[r]] * e.b;
    }
  }
  // Gauss-Jordan elimination with row pivoting. The right-hand side sits in column m and takes
  // part in every row operation, so it ends up holding the solution.
  for (int col = 0; col < m; ++col) {
    int pivot = col;
    for (int r = col + 1; r < m; ++r) {
      if (std::abs(n[r][col]) > std::abs(n[pivot][col])) pivot = r;
    }
    if (std::abs(n[pivot][col]) < kPivotFloor) return false;
    if (pivot != col) {
      for (int c = 0; c <= m; ++c) std::swap(n[pivot][c], n[col][c]);
    }
    const double diagonal = n[col][col];
    for (int c = 0; c <= m; ++c) n[col][c] /= diagonal;
    for (int r = 0; r < m; ++r) {
      if (r == col) continue;
      const double factor = n[r][col];
      for (int c = 0; c <= m; ++c) n[r][c] -= factor * n[col][c];
    }
  }
  // Unknowns left out of the mask stay exactly zero.
  x = {0.0, 0.0, 0.0};
  for (int r = 0; r < m; ++r) x[columns[r]] = n[r][m];
  return true;
}

}  // namespace

ReferencePoleFit fitReferencePole(int32_t index) {
  std::array<Sample, kSampleCount> samples{};
  for (int i = 0; i < kSampleCount; ++i) {
    const double f = std::pow(7.0, i / 31.0);
    const WallMaterial ref = referenceMaterial(index, static_cast<float>(f));
    Sample& s = samples[i];
    s.omega = 2.0 * kPi * f;
    s.a = ref.epsilon;
    s.inverseA = 1.0f / ref.epsilon;
    s.relativeGap = (ref.epsilon - 1.0f) / ref.epsilon;
    s.lossRef = kInverseEpsilon0PerNs * ref.sigma / s.omega;
  }

  ReferencePoleFit result;
  result.layer.thickness = 0.05f;
  result.layer.epsilon = 2.5f;
  result.layer.sigma = 0.015f;
  double best = std::numeric_limits<double>::infinity();

  std::array<Equation, kEquationCount> equations{};
  for (int k = 0; k < kTrialTimeCount; ++k) {
    // The times run from 1e-3 to 10 ns in equal ratios, 30 steps to a decade: k = 0 gives 0.001, k
    // = 90 gives 1, k = 120 gives 10.
    const double tau = std::pow(10.0, 4.0 * k / 120.0 - 3.0);
    for (int i = 0; i < kSampleCount; ++i) {
      const Sample& s = samples[i];
      const double w = s.omega * tau;
      const double u = 1.0 + w * w;
      // Real part over a: 1 + x0 + x1 / u = a. Loss part over the reference loss.
      equations[2 * i] = {{s.inverseA, 1.0 / (u * s.a), 0.0}, s.relativeGap};
      equations[2 * i + 1] = {
          {0.0, (w / u) / s.lossRef, (kInverseEpsilon0PerNs / s.omega) / s.lossRef}, 1.0};
    }
    // A negative unknown is not clamped, because that would leave the others unadjusted. If the
    // full solution (mask 7) has a negative conductivity, mask 3 solves again with it fixed at
    // zero.
    for (int mask = 1; mask <= 7; ++mask) {
      std::array<double, 3> x{};
      if (!solveSubset(equations, mask, x)) continue;
      bool passive = true;
      for (int p = 0; p < 3; ++p) passive = passive && x[p] >= 0.0 && x[p] <= kParameterLimits[p];
      if (!passive) continue;
      double residual = 0.0;
      for (const Equation& e : equations) {
        const double r = e.a[0] * x[0] + e.a[1] * x[1] + e.a[2] * x[2] - e.b;
        residual += r * r;
      }
      // Written so that a NaN residual is rejected as well; on a tie the earlier candidate stays.
      if (!(residual < best)) continue;
      best = residual;
      WallLayer& layer = result.layer;
      layer.thickness = 0.05f;
      layer.epsilon = static_cast<float>(1.0 + x[0]);
      layer.sigma = static_cast<float>(x[2]);
      layer.debyeDelta = static_cast<float>(x[1]);
      layer.debyeTauNs = static_cast<float>(tau);
      layer.epsilonX = 0.0f;
      layer.epsilonY = 0.0f;
      layer.tensorAngle = 0.0f;
      layer.reference = "ITU-R P.2040-1 (2015) passive 1-pole fit, 1-7 GHz";
      // Both kinds of equation are scaled by the reference, so this is a root mean square of
      // relative errors, taken before the parameters are rounded to float.
      result.rms = std::sqrt(residual / kEquationCount);
    }
  }
  if (!std::isfinite(best)) throw std::runtime_error("No passive material fit found");

  // This fit's model runs on exp(-j omega t): the Debye term is delta / (1 - j omega tau).
  const WallLayer& layer = result.layer;
  for (int j = 0; j < kCheckCount; ++j) {
    const double f = std::pow(7.0, j / 200.0);
    const double omega = 2.0 * kPi * f;
    // The imaginary part is delta * w / (1 + w^2) with w = omega tau, positive in this sign
    // convention, so it adds to the conduction loss below.
    const std::complex<double> chi =
        static_cast<double>(layer.debyeDelta) /
        std::complex<double>(1.0, -omega * static_cast<double>(layer.debyeTauNs));
    const WallMaterial ref = referenceMaterial(index, static_cast<float>(f));
    const double epsilonError = std::abs((layer.epsilon + chi.real()) / ref.epsilon - 1.0);
    const double loss = kInverseEpsilon0PerNs * layer.sigma / omega + chi.imag();
    const double lossError = std::abs(loss / (kInverseEpsilon0PerNs * ref.sigma / omega) - 1.0);
    result.maxEpsilonError = std::max(result.maxEpsilonError, epsilonError);
    result.maxLossError = std::max(result.maxLossError, lossError);
  }
  return result;
}

}  // namespace pelk
