/*
 * Validates, integrates and samples an antenna's far field stored on a polar and azimuth grid. The
 * AntennaPattern constructor takes the data over, has integratePower validate it and sum the
 * radiated power, and derives the directivity scale from that power. The integration and sample
 * both go through interpolatePatternCell, so the power belongs to the same interpolated field that
 * callers later read. farFieldValue then turns a sample into a field strength at a distance.
 */
#include "model/antenna_pattern.hpp"

#include "model/physical_constants.hpp"
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelk {
namespace {

constexpr std::size_t kMaxLabelBytes = 256;
constexpr std::size_t kMaxReferenceBytes = 2048;
constexpr double kPatternTolerance = 2e-5;  // of the largest field component
constexpr double kMinSampleDirection = 1e-12;
constexpr double kMinPatternPowerW = 1e-30;
constexpr double kMaxPatternPowerW = 1e30;
// 8 Z0: 4 for the two half-interval Gauss rules, 2 Z0 for the power of a peak-amplitude field.
constexpr double kPowerDivisor = 3013.842509344;

bool dimensionsSupported(std::uint32_t n, std::uint32_t m) {
  return n >= kMinPolarIntervals && n <= kMaxPolarIntervals && m >= kMinAzimuthSamples &&
         m <= kMaxAzimuthSamples;
}

void requireDimensions(std::uint32_t n, std::uint32_t m) {
  if (!dimensionsSupported(n, m)) {
    throw std::invalid_argument("Angular pattern dimensions exceed supported bounds");
  }
}

// Both poles have a row of their own, hence n + 1 rows: the smallest grid, 4 by 8, has 40 samples.
std::size_t sampleCount(std::uint32_t n, std::uint32_t m) {
  return (static_cast<std::size_t>(n) + 1) * m;
}

// The poles are returned as exact constants because sin(pi) is not exactly zero in floating point.
// Every column of a pole row therefore has the same direction.
glm::dvec3 gridDirection(std::uint32_t n, std::uint32_t m, std::uint32_t i, std::uint32_t j) {
  if (i == 0) return {0.0, 0.0, 1.0};
  if (i == n) return {0.0, 0.0, -1.0};
  const double theta = i * kPi / n;
  const double phi = j * 2.0 * kPi / m;
  return {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
}

bool hasControlByte(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, UTF-8 bytes from 128 up are negative and would count as below 32
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127;
  });
}

bool knownKind(const std::string& kind) {
  return kind.empty() || kind == "measured" || kind == "simulated" || kind == "analytic";
}

bool finiteSample(const PatternSample& s) {
  return std::all_of(s.begin(), s.end(), [](const std::complex<double>& c) {
    return std::isfinite(c.real()) && std::isfinite(c.imag());
  });
}

}  // namespace

std::vector<glm::dvec3> patternDirections(std::uint32_t polarIntervals,
                                          std::uint32_t azimuthSamples) {
  requireDimensions(polarIntervals, azimuthSamples);
  std::vector<glm::dvec3> directions;
  directions.reserve(sampleCount(polarIntervals, azimuthSamples));
  for (std::uint32_t i = 0; i <= polarIntervals; ++i) {
    for (std::uint32_t j = 0; j < azimuthSamples; ++j) {
      directions.push_back(gridDirection(polarIntervals, azimuthSamples, i, j));
    }
  }
  return directions;
}

// The caller must pass i below polarIntervals, j below azimuthSamples and a full field array,
// since row i + 1 is read without a check.
PatternSample interpolatePatternCell(const AntennaPatternData& data, std::uint32_t i,
                                     std::uint32_t j, double a, double b,
                                     const glm::dvec3& direction) {
  const std::uint32_t m = data.azimuthSamples;
  // The last column's neighbour is column 0, which closes the grid in azimuth.
  const std::uint32_t j1 = (j + 1) % m;
  const PatternSample& s00 = data.fields[static_cast<std::size_t>(i) * m + j];
  const PatternSample& s01 = data.fields[static_cast<std::size_t>(i) * m + j1];
  const PatternSample& s10 = data.fields[static_cast<std::size_t>(i + 1) * m + j];
  const PatternSample& s11 = data.fields[static_cast<std::size_t>(i + 1) * m + j1];
  const double w00 = (1.0 - a) * (1.0 - b);
  const double w01 = (1.0 - a) * b;
  const double w10 = a * (1.0 - b);
  const double w11 = a * b;
  PatternSample f;
  for (int c = 0; c < 3; ++c) f[c] = w00 * s00[c] + w01 * s01[c] + w10 * s10[c] + w11 * s11[c];
  // Each corner is transverse to its own direction, so their blend can point slightly along the
  // requested one. Subtracting that projection, for the real and imaginary parts alike, restores a
  // transverse field.
  const double radialRe =
      direction.x * f[0].real() + direction.y * f[1].real() + direction.z * f[2].real();
  const double radialIm =
      direction.x * f[0].imag() + direction.y * f[1].imag() + direction.z * f[2].imag();
  for (int c = 0; c < 3; ++c) {
    f[c] -= std::complex<double>(direction[c] * radialRe, direction[c] * radialIm);
  }
  return f;
}

void AntennaPattern::validate(const AntennaPatternData& data) {
  const std::uint32_t n = data.polarIntervals;
  const std::uint32_t m = data.azimuthSamples;
  // The order matters: the bounds limit the grid, and the field count is checked below before the
  // loops index the array.
  requireDimensions(n, m);
  if (hasControlByte(data.kind) || hasControlByte(data.label) || hasControlByte(data.reference)) {
    throw std::invalid_argument("Control character in antenna provenance");
  }
  if (data.label.size() > kMaxLabelBytes || data.reference.size() > kMaxReferenceBytes ||
      !knownKind(data.kind)) {
    throw std::invalid_argument("Invalid antenna provenance");
  }
  if (data.fields.size() != sampleCount(n, m) || !std::isfinite(data.frequencyGHz) ||
      data.frequencyGHz <= 0.0) {
    throw std::invalid_argument("Invalid angular pattern dimensions or frequency");
  }
  if (!std::isfinite(data.phaseCenter.x) || !std::isfinite(data.phaseCenter.y) ||
      !std::isfinite(data.phaseCenter.z)) {
    throw std::invalid_argument("Nonfinite angular pattern phase center");
  }
  if (!std::all_of(data.fields.begin(), data.fields.end(), finiteSample)) {
    throw std::invalid_argument("Nonfinite angular pattern field");
  }

  // The limits scale with the field: a largest component of 10 V allows 2e-4 V of radial part. All
  // samples in a pole row share one direction, so each is compared with the first.
  double largest = 0.0;
  double radial = 0.0;
  double pole = 0.0;
  for (std::uint32_t i = 0; i <= n; ++i) {
    const PatternSample& first = data.fields[static_cast<std::size_t>(i) * m];
    for (std::uint32_t j = 0; j < m; ++j) {
      const PatternSample& s = data.fields[static_cast<std::size_t>(i) * m + j];
      const glm::dvec3 d = gridDirection(n, m, i, j);
      radial = std::max(radial, std::abs(d.x * s[0] + d.y * s[1] + d.z * s[2]));
      for (int c = 0; c < 3; ++c) {
        largest = std::max(largest, std::abs(s[c]));
        if (i == 0 || i == n) pole = std::max(pole, std::abs(s[c] - first[c]));
      }
    }
  }
  const double tolerance = largest * kPatternTolerance;
  // Finite parts can still overflow in std::abs, and an infinite largest value would make the
  // tolerance meaningless. An all-zero field passes here; the constructor's minimum power rejects
  // it.
  if (!std::isfinite(largest) || radial > tolerance || pole > tolerance) {
    throw std::invalid_argument("Pattern must be transverse with consistent pole samples");
  }
}

double AntennaPattern::integratePower(const AntennaPatternData& data) {
  validate(data);
  // Three-point Gauss-Legendre nodes and weights on -1..1, applied along both axes of each cell.
  // The nodes are mapped to cell fractions 0..1 below, so the middle one becomes 0.5.
  constexpr double kNodes[3] = {-0.7745966692414834, 0.0, 0.7745966692414834};
  constexpr double kWeights[3] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};
  const std::uint32_t n = data.polarIntervals;
  const std::uint32_t m = data.azimuthSamples;
  double sum = 0.0;
  for (std::uint32_t i = 0; i < n; ++i) {
    for (std::uint32_t j = 0; j < m; ++j) {
      for (int k = 0; k < 3; ++k) {
        const double a = (kNodes[k] + 1.0) / 2.0;
        const double theta = (i + a) * (kPi / n);
        for (int l = 0; l < 3; ++l) {
          const double b = (kNodes[l] + 1.0) / 2.0;
          const double phi = (j + b) * (2.0 * kPi / m);
          const glm::dvec3 d{std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta),
                             std::cos(theta)};
          const PatternSample f = interpolatePatternCell(data, i, j, a, b, d);
          // The sine is the area factor of the sphere, which shrinks cells near the poles.
          sum += std::sin(theta) * (std::norm(f[0]) + std::norm(f[1]) + std::norm(f[2])) *
                 kWeights[k] * kWeights[l];
        }
      }
    }
  }
  const double power = (kPi / n) * sum * (2.0 * kPi / m) / kPowerDivisor;
  // Finite samples can still overflow once squared and summed.
  if (!std::isfinite(power)) throw std::invalid_argument("Angular pattern power overflow");
  return power;
}

AntennaPattern::AntennaPattern(AntennaPatternData&& patternData, double minimumDistanceM)
    : data(std::move(patternData)), minimumDistance(minimumDistanceM) {
  // Reads the member, because patternData has already been moved from.
  power = integratePower(data);
  // The negated comparison also rejects a NaN power, and the lower bound keeps the division below
  // away from zero.
  if (!std::isfinite(minimumDistance) || minimumDistance < 0.0 ||
      minimumDistance > kMaxPatternMinimumDistanceM || !(power >= kMinPatternPowerW) ||
      power > kMaxPatternPowerW) {
    throw std::invalid_argument("Invalid antenna pattern power or minimum distance");
  }
  // Directivity is 4 pi |r E|^2 / (2 Z0 P), so the factor on the field is the root of 2 pi / (P
  // Z0), about 0.129 for 1 W.
  normalization = std::sqrt(2.0 * kPi / (power * kFreeSpaceImpedanceOhm));
}

PatternSample AntennaPattern::sample(const AntennaPatternData& data, const glm::dvec3& direction) {
  const std::uint32_t n = data.polarIntervals;
  const std::uint32_t m = data.azimuthSamples;
  requireDimensions(n, m);
  if (data.fields.size() != sampleCount(n, m)) {
    throw std::invalid_argument("Invalid angular pattern field count");
  }
  const double length =
      std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  if (!std::isfinite(length) || length < kMinSampleDirection) {
    throw std::invalid_argument("Invalid pattern sample direction");
  }
  const glm::dvec3 d = direction / length;
  // Rounding can leave d.z just beyond 1, where acos would return NaN.
  const double theta = std::acos(std::clamp(d.z, -1.0, 1.0));
  const double u = theta * n / kPi;
  // At the south pole u equals n, so the minimum selects the last cell with a = 1 instead of a row
  // past the end. With n = 4, a horizontal direction gives u = 2, hence row 2 and a = 0.
  const std::uint32_t i = std::min(n - 1, static_cast<std::uint32_t>(u));
  const double a = u - i;
  double phi = std::atan2(d.y, d.x);
  // atan2 returns -pi..pi while columns count from 0 to 2 pi. With m = 8, the -Y direction becomes
  // 3 pi / 2 and lands on column 6.
  if (phi < 0.0) phi += 2.0 * kPi;
  const double v = (m / (2.0 * kPi)) * phi;
  // A tiny negative angle can round to a full turn, giving v = m; the minimum then keeps the last
  // column with b = 1.
  const std::uint32_t j = std::min(m - 1, static_cast<std::uint32_t>(v));
  const double b = v - j;
  return interpolatePatternCell(data, i, j, a, b, d);
}

// Distance and wavelength must be above zero, as both are divisors.
double farFieldValue(const PatternSample& rE, double distanceM, double wavelengthM,
                     double carrierPhaseRad, int component) {
  if (component == 3)
    return std::sqrt(std::norm(rE[0]) + std::norm(rE[1]) + std::norm(rE[2])) / distanceM;
  // The phase falls by one turn per wavelength travelled, so at half a wavelength the field has
  // the opposite sign to the carrier-phase value.
  const double psi = carrierPhaseRad - kTwoPi * distanceM / wavelengthM;
  return (rE[std::size_t(component)] * std::polar(1.0, psi)).real() / distanceM;
}

}  // namespace pelk
