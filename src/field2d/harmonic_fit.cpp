/*
 * Fits a constant plus a cosine and a sine per carrier to time samples taken at many locations, by
 * least squares. addSample keeps running sums, so the samples themselves are not stored; the
 * matrix of sums depends on the sample times and carriers alone and serves the whole set of
 * locations. fitCarrierHarmonics inverts it once, after at least twice as many samples as
 * unknowns, and applies the inverse to each location. compareConvergenceSamples stands apart and
 * measures how far one set of complex samples lies from another.
 */
#include "field2d/harmonic_fit.hpp"

#include "model/physical_constants.hpp"
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelk {
namespace {

constexpr double kDuplicateCarrier = 1e-10;  // relative
constexpr double kMinPivot = 1e-10;
constexpr double kMaxCondition = 1e8;
constexpr double kSilentDeviation = 1e-24;
constexpr double kSilentReferenceSquares = 1e-24;
constexpr double kSilentReferencePeak = 1e-12;

// Infinity norm of the m by m block that begins at column0; the fit takes it of the matrix and of
// its inverse.
double largestRowSum(const std::vector<double>& matrix, size_t m, size_t stride, size_t column0) {
  double largest = 0.0;
  for (size_t r = 0; r < m; ++r) {
    double sum = 0.0;
    for (size_t c = 0; c < m; ++c) sum += std::abs(matrix[r * stride + column0 + c]);
    largest = std::max(largest, sum);
  }
  return largest;
}

}  // namespace

HarmonicFit::HarmonicFit(uint64_t locations, const std::vector<double>& carriersGHz) {
  if (locations < 1 || locations > kMaxHarmonicLocations || carriersGHz.empty() ||
      carriersGHz.size() > kMaxHarmonicCarriers)
    throw std::invalid_argument("Invalid harmonic spectrum size");
  for (const double f : carriersGHz) {
    const double omega = kTwoPi * f;
    if (!std::isfinite(omega) || !(f > 0.0)) throw std::invalid_argument("Invalid harmonic carrier");
    for (const double accepted : carriers) {
      // The tolerance is relative: near 2.4 GHz, omega is about 15.08 rad/ns and carriers closer
      // than 1.5e-9 rad/ns are refused, since their columns would nearly coincide.
      if (std::max(omega, accepted) * kDuplicateCarrier >= std::abs(accepted - omega))
        throw std::invalid_argument("Duplicate harmonic carriers");
    }
    carriers.push_back(omega);
  }
  locationCount = locations;
  // Order of the unknowns: the constant, then cosine and sine per carrier, so two carriers make 5.
  basisSize = 2 * carriers.size() + 1;
  normalMatrix.assign(basisSize * basisSize, 0.0);
  rightHandSides.assign(basisSize * locationCount, 0.0);
  means.assign(locationCount, 0.0);
  squaredDeviations.assign(locationCount, 0.0);
}

void HarmonicFit::addSample(double timeNs, std::span<const float> values) {
  if (values.size() != locationCount || !std::isfinite(timeNs) || sampleCount >= kMaxHarmonicSamples)
    throw std::invalid_argument("Invalid harmonic spectrum sample");
  // The checks come before the sums are touched, so a refused sample leaves the fit as it was.
  for (const float v : values) {
    if (!std::isfinite(v)) throw std::invalid_argument("Nonfinite harmonic spectrum sample");
  }
  const size_t m = basisSize;
  std::vector<double> basis(m, 1.0);
  for (size_t k = 0; k < carriers.size(); ++k) {
    const double phase = carriers[k] * timeNs;
    if (!std::isfinite(phase)) throw std::invalid_argument("Harmonic phase overflow");
    basis[2 * k + 1] = std::cos(phase);
    basis[2 * k + 2] = std::sin(phase);
  }
  for (size_t j = 0; j < m; ++j) {
    for (size_t k = 0; k < m; ++k) normalMatrix[j * m + k] += basis[k] * basis[j];
  }
  const double previous = double(sampleCount);
  for (size_t i = 0; i < locationCount; ++i) {
    const double s = double(values[i]);
    double* rhs = &rightHandSides[i * m];
    for (size_t j = 0; j < m; ++j) rhs[j] += s * basis[j];
    // Welford: the updated mean in the first factor, the old one in d.
    const double d = s - means[i];
    // Values 2 and then 4: d = 2, the mean becomes 3 and the sum grows by (4 - 3) * 2 = 2, which
    // equals 1 + 1 about the mean.
    means[i] += d / (previous + 1.0);
    squaredDeviations[i] += (s - means[i]) * d;
  }
  ++sampleCount;
}

std::vector<std::complex<double>> fitCarrierHarmonics(const HarmonicFit& fit, double* condition,
                                                      double* relativeResidual) {
  const size_t m = fit.basisSize;
  const size_t n = fit.locationCount;
  if (fit.sampleCount < 2 * m)
    throw std::runtime_error("Not enough samples to separate the carriers");
  const double count = double(fit.sampleCount);
  // [A | I] with A the normal matrix per sample.
  const size_t width = 2 * m;
  std::vector<double> work(m * width, 0.0);
  for (size_t r = 0; r < m; ++r) {
    // Dividing by the count keeps the entries at about 1 or below in size, so the fixed pivot
    // limit suits short and long windows alike.
    for (size_t c = 0; c < m; ++c) work[r * width + c] = fit.normalMatrix[r * m + c] / count;
    work[r * width + m + r] = 1.0;
  }
  // Taken now, because the elimination turns the left half into the identity.
  const double normA = largestRowSum(work, m, width, 0);
  for (size_t j = 0; j < m; ++j) {
    size_t pivot = j;
    for (size_t r = j + 1; r < m; ++r) {
      if (std::abs(work[r * width + j]) > std::abs(work[pivot * width + j])) pivot = r;
    }
    // Even the largest remaining entry of the column is tiny, so the basis functions are nearly
    // dependent over the sampled times.
    if (std::abs(work[pivot * width + j]) < kMinPivot)
      throw std::runtime_error("Observation window cannot distinguish these carriers");
    if (pivot != j) {
      for (size_t c = 0; c < width; ++c) std::swap(work[j * width + c], work[pivot * width + c]);
    }
    const double diagonal = work[j * width + j];
    for (size_t c = 0; c < width; ++c) work[j * width + c] /= diagonal;
    for (size_t r = 0; r < m; ++r) {
      if (r == j) continue;
      const double factor = work[r * width + j];
      if (factor == 0.0) continue;
      for (size_t c = 0; c < width; ++c) work[r * width + c] -= factor * work[j * width + c];
    }
  }
  // The right half now holds the inverse, so the product is the condition number in the infinity
  // norm.
  const double cond = normA * largestRowSum(work, m, width, m);
  if (!std::isfinite(cond) || cond > kMaxCondition)
    throw std::runtime_error("Observation window cannot reliably distinguish these carriers");
  if (condition) *condition = cond;

  const size_t carriers = fit.carriers.size();
  std::vector<std::complex<double>> amplitudes(carriers * n);
  std::vector<double> coefficients(m);
  double residualSum = 0.0;
  double deviationSum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double* rhs = &fit.rightHandSides[i * m];
    for (size_t r = 0; r < m; ++r) {
      double c = 0.0;
      for (size_t k = 0; k < m; ++k) c += work[r * width + m + k] * (rhs[k] / count);
      if (!std::isfinite(c)) throw std::runtime_error("Nonfinite harmonic spectrum fit");
      coefficients[r] = c;
    }
    // a cos + b sin is the real part of (a - ib) exp(i omega t), hence the minus sign: 3 and 4
    // give 3 - 4i. Values are stored carrier by carrier.
    for (size_t k = 0; k < carriers; ++k)
      amplitudes[k * n + i] = {coefficients[2 * k + 1], -coefficients[2 * k + 2]};
    // What the carriers explain of the sum of squares about the mean; normal(0, j) = sum b_j.
    double explained = 0.0;
    for (size_t j = 1; j < m; ++j)
      explained += coefficients[j] * (rhs[j] - fit.means[i] * fit.normalMatrix[j]);
    // Rounding can push the explained part slightly above the total, so the difference is cut off
    // at 0.
    residualSum += std::max(fit.squaredDeviations[i] - explained, 0.0);
    deviationSum += fit.squaredDeviations[i];
  }
  // An unexplained share of 0.01 gives 0.1; constant signals report 0 instead of dividing by
  // almost zero.
  if (relativeResidual)
    *relativeResidual = deviationSum > kSilentDeviation ? std::sqrt(residualSum / deviationSum) : 0.0;
  return amplitudes;
}

ConvergenceComparison compareConvergenceSamples(std::span<const std::complex<double>> reference,
                                                std::span<const std::complex<double>> test) {
  if (reference.empty() || reference.size() != test.size())
    throw std::runtime_error("Mismatched convergence samples");
  double differenceSquares = 0.0, referenceSquares = 0.0;
  double differencePeak = 0.0, referencePeak = 0.0;
  for (size_t k = 0; k < reference.size(); ++k) {
    const std::complex<double> r = reference[k], t = test[k];
    if (!std::isfinite(r.real()) || !std::isfinite(r.imag()) || !std::isfinite(t.real()) ||
        !std::isfinite(t.imag()))
      throw std::runtime_error("Nonfinite convergence sample");
    const double d = std::hypot(r.real() - t.real(), r.imag() - t.imag());
    const double a = std::hypot(r.real(), r.imag());
    differenceSquares += d * d;
    referenceSquares += a * a;
    differencePeak = std::max(differencePeak, d);
    referencePeak = std::max(referencePeak, a);
  }
  // Finite samples can still overflow when squared, as 1e200 does.
  if (!std::isfinite(differenceSquares) || !std::isfinite(referenceSquares) ||
      !std::isfinite(differencePeak))
    throw std::runtime_error("Convergence norm overflow");
  if (referenceSquares < kSilentReferenceSquares || referencePeak < kSilentReferencePeak)
    return {};
  // The two peaks may come from different samples. A single reference 3 + 4i against 3 + i gives 3
  // / 5 = 0.6 for both ratios.
  return {std::sqrt(differenceSquares / referenceSquares), differencePeak / referencePeak, true};
}

}  // namespace pelk
