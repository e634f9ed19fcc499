/*
 * Solves a small loaded port network for its mode currents and writes such currents back into a
 * grid as source drives. solveModeNetwork checks its input, tests the impedance for passivity
 * through the eigenvalues of its Hermitian part, eliminates, and then verifies the result against
 * the untouched matrix. currentModeLength supplies the length by which applyModeCurrents turns a
 * mode current into a source amplitude.
 */
#include "studies/mode_network.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace pelk {
namespace {

using Complex = std::complex<double>;

constexpr double kMaxNetworkMagnitude = 1e100;
constexpr double kJacobiTolerance = 1e-13;
constexpr int kMaxJacobiRotations = 4096;
constexpr double kPassivityTolerance = 1e-6;
constexpr double kSingularPivot = 1e-12;
constexpr double kMaxResidual = 1e-9;
constexpr double kMaxModeAmplitude = 1e30;
// Cosine limit for the orientation, about 2.6 degrees off a grid axis.
constexpr float kAxisAligned = 0.999f;

bool finite(const Complex& z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

// The eigenvalues of a real symmetric matrix (row-major, n x n) by classical Jacobi rotations
// on the largest off-diagonal element; `scale` sets the convergence threshold.
std::vector<double> symmetricEigenvalues(std::vector<double> a, size_t n, double scale) {
  // Works on the by-value copy, so the caller's matrix survives the rotations.
  const auto at = [&](size_t r, size_t c) -> double& { return a[r * n + c]; };
  for (int rotation = 0; rotation < kMaxJacobiRotations; ++rotation) {
    size_t p = 0, q = 1;
    // Starts below any modulus, so the first pair is taken even when all off-diagonal entries are
    // zero.
    double largest = -1.0;
    for (size_t r = 0; r < n; ++r)
      for (size_t c = r + 1; c < n; ++c)
        if (std::abs(at(r, c)) > largest) {
          largest = std::abs(at(r, c));
          p = r;
          q = c;
        }
    if (largest <= kJacobiTolerance * scale) break;
    // The angle that makes the new (p, q) entry zero. For [[2, 1], [1, 2]] it is pi / 4, and one
    // rotation leaves 1 and 3 on the diagonal.
    const double theta = 0.5 * std::atan2(2.0 * at(p, q), at(q, q) - at(p, p));
    const double c = std::cos(theta), s = std::sin(theta);
    // Columns p and q become c e_p - s e_q and s e_p + c e_q, then the rows alike.
    for (size_t k = 0; k < n; ++k) {
      // Both old values are read before either is overwritten; the second update needs the
      // original one.
      const double kp = at(k, p), kq = at(k, q);
      at(k, p) = c * kp - s * kq;
      at(k, q) = s * kp + c * kq;
    }
    for (size_t k = 0; k < n; ++k) {
      const double pk = at(p, k), qk = at(q, k);
      at(p, k) = c * pk - s * qk;
      at(q, k) = s * pk + c * qk;
    }
  }
  std::vector<double> diagonal(n);
  for (size_t k = 0; k < n; ++k) diagonal[k] = at(k, k);
  return diagonal;
}

// Refuses Z unless its Hermitian part (Z + Z^H) / 2, as the real form [[Re, -Im], [Im, Re]],
// has no eigenvalue below -1e-6 of its largest entry.
void checkPassive(const std::vector<Complex>& z, size_t n) {
  // The real form has twice the size and repeats each eigenvalue, which does not affect a test for
  // the lowest. Only the Hermitian part matters because it alone sets the power 0.5 Re(I^H Z I): Z
  // = 5i passes, while Z = -1 + 50i has the eigenvalue -1 and is refused.
  const size_t m = 2 * n;
  std::vector<double> real(m * m);
  // The tiny start keeps the thresholds above zero for a purely reactive Z, whose Hermitian part
  // vanishes.
  double largest = 1e-300;
  for (size_t r = 0; r < n; ++r)
    for (size_t c = 0; c < n; ++c) {
      const Complex h = 0.5 * (z[r * n + c] + std::conj(z[c * n + r]));
      largest = std::max(largest, std::abs(h));
      real[r * m + c] = real[(r + n) * m + c + n] = h.real();
      real[r * m + c + n] = -h.imag();
      real[(r + n) * m + c] = h.imag();
    }
  for (double eigenvalue : symmetricEigenvalues(std::move(real), m, largest))
    if (eigenvalue < -kPassivityTolerance * largest)
      throw std::runtime_error(
          "Measured mode impedance is not passive; refine or settle the measurement");
}

// Gaussian elimination with partial pivoting on the largest modulus.
std::vector<Complex> solveLinear(std::vector<Complex> a, std::vector<Complex> b, size_t n) {
  // Taken before elimination changes the entries, so each pivot is judged against the size of the
  // original matrix.
  double scale = 0.0;
  for (const Complex& x : a) scale = std::max(scale, std::abs(x));
  for (size_t col = 0; col < n; ++col) {
    size_t pivot = col;
    for (size_t r = col + 1; r < n; ++r)
      if (std::abs(a[r * n + col]) > std::abs(a[pivot * n + col])) pivot = r;
    // Written as a negation so that a NaN pivot and an all-zero matrix are refused too.
    if (!(std::abs(a[pivot * n + col]) > kSingularPivot * scale))
      throw std::runtime_error("Current-mode network is singular or ill-conditioned");
    if (pivot != col) {
      for (size_t c = 0; c < n; ++c) std::swap(a[col * n + c], a[pivot * n + c]);
      std::swap(b[col], b[pivot]);
    }
    for (size_t r = col + 1; r < n; ++r) {
      const Complex factor = a[r * n + col] / a[col * n + col];
      for (size_t c = col; c < n; ++c) a[r * n + c] -= factor * a[col * n + c];
      b[r] -= factor * b[col];
    }
  }
  std::vector<Complex> x(n);
  // The decrement sits in the condition because r is unsigned; a test for r >= 0 would never end.
  for (size_t r = n; r-- > 0;) {
    Complex sum = b[r];
    for (size_t c = r + 1; c < n; ++c) sum -= a[r * n + c] * x[c];
    x[r] = sum / a[r * n + r];
    if (!finite(x[r])) throw std::runtime_error("Nonfinite loaded mode current");
  }
  return x;
}

}  // namespace

ModeNetworkSolution solveModeNetwork(const std::vector<Complex>& impedance,
                                     const std::vector<Complex>& loads,
                                     const std::vector<Complex>& voltages) {
  const size_t n = loads.size();
  if (n < 1 || n > kMaxModeNetworkSize || impedance.size() != n * n || voltages.size() != n)
    throw std::invalid_argument("Invalid current-mode network size");
  double largest = 0.0;
  for (const Complex& z : impedance) {
    if (!finite(z)) throw std::invalid_argument("Nonfinite mode impedance");
    largest = std::max(largest, std::abs(z));
  }
  // The bound keeps the squares of the inputs, at most 1e200, well inside the range of double.
  if (largest > kMaxNetworkMagnitude)
    throw std::invalid_argument("Mode impedance magnitude exceeds supported range");
  // Only the resistance of a load must be nonnegative; its reactance may have either sign.
  for (size_t i = 0; i < n; ++i)
    if (!finite(loads[i]) || loads[i].real() < 0.0 || std::abs(loads[i]) > kMaxNetworkMagnitude ||
        !finite(voltages[i]) || std::abs(voltages[i]) > kMaxNetworkMagnitude)
      throw std::invalid_argument("Current-mode loads must be passive and finite");
  checkPassive(impedance, n);

  ModeNetworkSolution solution;
  solution.currents.assign(n, Complex{});
  // Without a drive the currents, powers and residual are zero. Returning here avoids a relative
  // residual with no drive to compare with, and a singular network is accepted in this case.
  if (std::all_of(voltages.begin(), voltages.end(), [](const Complex& v) { return v == 0.0; }))
    return solution;
  // The loads go into a copy, since the bare impedance is needed below to separate the network's
  // power from the loads'.
  std::vector<Complex> a = impedance;
  for (size_t i = 0; i < n; ++i) a[i * n + i] += loads[i];
  solution.currents = solveLinear(a, voltages, n);

  const std::vector<Complex>& current = solution.currents;
  double error = 0.0, drive = 0.0;
  for (size_t r = 0; r < n; ++r) {
    Complex zi = 0.0;
    for (size_t c = 0; c < n; ++c) zi += impedance[r * n + c] * current[c];
    error += std::norm(zi + loads[r] * current[r] - voltages[r]);
    drive += std::norm(voltages[r]);
    // Source power equals network plus load power up to the residual. One mode with Z = 50, load
    // 50 and V = 10 has I = 0.1: 0.5 W delivered, 0.25 W into the network and 0.25 W into the
    // load.
    solution.sourcePower += 0.5 * (voltages[r] * std::conj(current[r])).real();
    solution.networkPower += 0.5 * (zi * std::conj(current[r])).real();
    solution.loadPower += 0.5 * std::norm(current[r]) * loads[r].real();
  }
  solution.residual = std::sqrt(error / std::max(1e-300, drive));
  if (!std::isfinite(solution.residual) || solution.residual > kMaxResidual ||
      !std::isfinite(solution.sourcePower) || !std::isfinite(solution.networkPower) ||
      !std::isfinite(solution.loadPower))
    throw std::runtime_error("Loaded mode solve failed residual or power checks");
  return solution;
}

VolumeGrid applyModeCurrents(const VolumeGrid& grid, const std::vector<double>& lengths,
                             const std::vector<Complex>& currents) {
  validateVolumeGrid(grid);
  const size_t n = grid.sources.size();
  if (n == 0 || lengths.size() != n || currents.size() != n)
    throw std::invalid_argument("Current-mode drive count mismatch");
  VolumeGrid driven = grid;
  for (size_t i = 0; i < n; ++i) {
    VolumeSource& s = driven.sources[i];
    const double length = lengths[i], amplitude = std::abs(currents[i]) * length;
    // The product of amplitude and largest normalisation is held to 1e30, below the float limit of
    // about 3.4e38, because the amplitude is stored as float.
    const double normalisation =
        double(*std::max_element(s.normalisation.begin(), s.normalisation.end()));
    if (!std::isfinite(length) || length <= 0.0 || !std::isfinite(amplitude) ||
        !std::isfinite(amplitude * normalisation) || amplitude * normalisation > kMaxModeAmplitude)
      throw std::invalid_argument("Loaded current-mode amplitude is invalid");
    s.amplitude = float(amplitude);
    // A sin(omega t + phase) has the phasor A exp(i (phase - pi / 2)).
    s.phase = float(std::arg(currents[i]) + std::numbers::pi / 2.0);
    s.pulseCycles = 0.0f;
  }
  // The sources have changed since the first validation, so the copy is checked again before it is
  // returned.
  validateVolumeGrid(driven);
  return driven;
}

double currentModeLength(const VolumeGrid& grid, const VolumeSource& source) {
  // The orientation is not consulted for the other profiles, so only a finite box can be refused
  // for its direction.
  if (source.profile != VolumeCurrentProfile::FiniteBox) return 2.0 * double(source.width);
  for (int a = 0; a < 3; ++a)
    if (std::abs(source.orientation[a]) > kAxisAligned)
      return double(source.boxHigh[a] - source.boxLow[a]) * double(grid.spacing[a]);
  throw std::runtime_error("Finite-gap current modes require an axis-aligned antenna");
}

}  // namespace pelk
