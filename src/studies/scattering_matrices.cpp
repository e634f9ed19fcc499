/*
 * Recovers, for each observation direction, the 3x3 matrix that turns an incident field into the
 * scattered field, from two incidences with different polarizations. solveScatteringMatrices
 * normalises and checks the two polarizations, derives a pair of dual vectors from them once, and
 * combines these with both channels' fields at every direction. The small checking functions throw
 * std::invalid_argument on unusable input, and checkTransverse relies on fieldMagnitude to refuse
 * nonfinite vectors first.
 */
#include "studies/scattering_matrices.hpp"

#include <cmath>
#include <stdexcept>

namespace pelk {

namespace {

constexpr double kTransverseTolerance = 1e-8;
constexpr double kLeastDirectionNorm = 1e-12;
constexpr double kLeastChannelAmplitude = 1e-150;
constexpr double kGreatestChannelAmplitude = 1e150;
constexpr double kGreatestChannelCondition = 1e6;

[[noreturn]] void refuseArgument(const char* sentence) { throw std::invalid_argument(sentence); }

bool finiteVector(const ComplexVector& v) {
  for (const std::complex<double>& c : v)
    if (!std::isfinite(c.real()) || !std::isfinite(c.imag())) return false;
  return true;
}

}  // namespace

ComplexVector crossReal(const glm::dvec3& a, const ComplexVector& b) {
  return {a.y * b[2] - a.z * b[1], a.z * b[0] - a.x * b[2], a.x * b[1] - a.y * b[0]};
}

std::complex<double> dotReal(const glm::dvec3& d, const ComplexVector& v) {
  return d.x * v[0] + d.y * v[1] + d.z * v[2];
}

glm::dvec3 unitScatteringDirection(const glm::dvec3& d) {
  const double n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (!std::isfinite(n) || n < kLeastDirectionNorm) refuseArgument("Invalid scattering direction");
  return d / n;
}

double fieldMagnitude(const ComplexVector& v) {
  if (!finiteVector(v)) refuseArgument("Nonfinite scattering field");
  // hypot avoids the overflow that squaring components beyond about 1e154 would cause.
  const double m = std::hypot(std::abs(v[0]), std::abs(v[1]), std::abs(v[2]));
  if (!std::isfinite(m)) refuseArgument("Scattering field magnitude exceeds numerical range");
  return m;
}

// The limit is relative to the field's own size, so a zero field passes with 0 along the
// direction.
double checkTransverse(const ComplexVector& v, const glm::dvec3& d) {
  const double magnitude = fieldMagnitude(v);
  double re = 0.0, im = 0.0;
  for (int i = 0; i < 3; ++i) {
    re += d[i] * v[i].real();
    im += d[i] * v[i].imag();
  }
  const double along = std::hypot(re, im);
  if (!std::isfinite(re) || !std::isfinite(im) || along > kTransverseTolerance * magnitude)
    refuseArgument("Scattering field is not transverse to its declared direction");
  return along;
}

ScatteringMatrices solveScatteringMatrices(double wavelength, const glm::dvec3& phaseCenter,
                                           const glm::dvec3& direction,
                                           const std::array<ComplexVector, 2>& polarizations,
                                           std::vector<glm::dvec3> directions,
                                           const std::array<std::vector<VolumePhasor>, 2>& fields) {
  ScatteringMatrices result;
  result.direction = unitScatteringDirection(direction);
  result.phaseCenter = phaseCenter;
  result.wavelength = wavelength;
  result.directions = std::move(directions);
  if (!std::isfinite(wavelength) || wavelength <= 0.0)
    refuseArgument("Invalid scattering wavelength");
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(phaseCenter[i])) refuseArgument("Invalid scattering phase center");
  // Read from the result, because the parameter was moved from above.
  const std::size_t count = result.directions.size();
  if (count == 0 || count > kMaxScatteringDirections || fields[0].size() != count ||
      fields[1].size() != count)
    refuseArgument("Scattering observation count mismatch or budget exceeded");

  std::array<double, 2> amplitude{};
  std::array<ComplexVector, 2> u{};
  for (int j = 0; j < 2; ++j) {
    amplitude[j] = fieldMagnitude(polarizations[j]);
    if (!(amplitude[j] >= kLeastChannelAmplitude && amplitude[j] <= kGreatestChannelAmplitude))
      refuseArgument("Invalid incident channel amplitude");
    checkTransverse(polarizations[j], result.direction);
    // Unit polarizations keep e and f near 1 whatever the amplitude; the amplitude returns as a
    // divisor in w0 and w1.
    for (int i = 0; i < 3; ++i) u[j][i] = polarizations[j][i] / amplitude[j];
  }
  double e = 0.0, f = 0.0;
  std::complex<double> g{};
  for (int i = 0; i < 3; ++i) {
    e += std::norm(u[0][i]);
    f += std::norm(u[1][i]);
    g += std::conj(u[0][i]) * u[1][i];
  }
  const double det = e * f - std::norm(g);
  const double largest = (e + f + std::hypot(e - f, 2.0 * std::abs(g))) / 2.0;
  // det is the product of the Gram eigenvalues, so this is their ratio. With e = f = 1 and g =
  // 0.6, det is 0.64, largest 1.6 and the condition 4. Parallel polarizations drive det to 0 and
  // are refused.
  result.condition = largest * largest / det;
  if (det <= 0.0 || !std::isfinite(result.condition) ||
      result.condition > kGreatestChannelCondition)
    refuseArgument("Incident scattering channels are singular or ill-conditioned");
  // Dual functionals: w_j . p_k = delta_jk without conjugation.
  ComplexVector w0{}, w1{};
  // Each dual vector removes the other channel's part, so the polarizations need not be
  // orthogonal; for orthogonal ones w0 is just conj(u0) / amplitude.
  for (int i = 0; i < 3; ++i) {
    w0[i] = std::conj(f * u[0][i] - std::conj(g) * u[1][i]) / (det * amplitude[0]);
    w1[i] = std::conj(e * u[1][i] - g * u[0][i]) / (det * amplitude[1]);
  }
  result.matrices.assign(count, ComplexMatrix3{});
  for (std::size_t d = 0; d < count; ++d) {
    // A reference, so the normalised direction is what the result stores.
    glm::dvec3& r = result.directions[d];
    r = unitScatteringDirection(r);
    for (int j = 0; j < 2; ++j) {
      checkTransverse(fields[j][d].electric, r);
      // Called only for its checks; the magnetic field does not enter the matrix.
      fieldMagnitude(fields[j][d].magnetic);
    }
    const ComplexVector& e0 = fields[0][d].electric;
    const ComplexVector& e1 = fields[1][d].electric;
    for (int m = 0; m < 3; ++m)
      for (int j = 0; j < 3; ++j) {
        // Applied to the first polarization this gives e0, to the second e1, and for a field along
        // the incident direction practically zero.
        const std::complex<double> s = e0[m] * w0[j] + e1[m] * w1[j];
        if (!std::isfinite(s.real()) || !std::isfinite(s.imag()))
          throw std::runtime_error("Scattering response overflows numerical range");
        result.matrices[d][m][j] = s;
      }
  }
  return result;
}

}  // namespace pelk
