#pragma once
#include <glm/vec3.hpp>

#include <array>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "model/physical_constants.hpp"

namespace pelk {

// r E at one grid direction: the x, y and z components in volts, phasors of exp(+i omega t).
using PatternSample = std::array<std::complex<double>, 3>;

// Angular far field on a regular (theta, phi) grid in world axes: theta from +Z, phi from +X
// towards +Y. Row i lies at theta = i pi / N (rows 0 and N on the poles), column j at
// phi = j 2 pi / M; the grid wraps in phi.
struct AntennaPatternData {
  std::uint32_t polarIntervals = 0;  // N, 4..192
  std::uint32_t azimuthSamples = 0;  // M, 8..384
  double frequencyGHz = 0.0;
  glm::dvec3 phaseCenter{0.0, 0.0, 0.0};  // m
  std::vector<PatternSample> fields;      // (N + 1) x M, row-major
  std::string kind;                       // "", "measured", "simulated" or "analytic"
  std::string label;                      // at most 256 bytes
  std::string reference;                  // at most 2048 bytes
};

constexpr std::uint32_t kMinPolarIntervals = 4;
constexpr std::uint32_t kMaxPolarIntervals = 192;
constexpr std::uint32_t kMinAzimuthSamples = 8;
constexpr std::uint32_t kMaxAzimuthSamples = 384;
constexpr double kMaxPatternMinimumDistanceM = 1000.0;

// A validated pattern with its radiated power. Built once, then only shared as
// std::shared_ptr<const AntennaPattern>; never edited in place.
struct AntennaPattern {
  AntennaPatternData data;
  double power = 0.0;            // W radiated by the stored field
  double normalization = 0.0;    // |normalization x sample|^2 is the directivity
  double minimumDistance = 0.0;  // m; closer than this the field is taken as zero

  // Throws std::invalid_argument on invalid data, a power outside 1e-30..1e30 W or a minimum
  // distance outside 0..1000 m.
  AntennaPattern(AntennaPatternData&& patternData, double minimumDistanceM);

  static void validate(const AntennaPatternData& data);
  // Validates, then integrates |r E|^2 / (2 Z0) over the sphere.
  static double integratePower(const AntennaPatternData& data);
  // The interpolated transverse field in a direction of any length above 1e-12, not normalised.
  static PatternSample sample(const AntennaPatternData& data, const glm::dvec3& direction);
};

// The (N + 1) x M unit vectors of the grid in sample order.
std::vector<glm::dvec3> patternDirections(std::uint32_t polarIntervals,
                                          std::uint32_t azimuthSamples);

// Bilinear blend of cell (i, j) at fractions a (polar) and b (azimuth), with the radial part
// along the unit `direction` removed.
PatternSample interpolatePatternCell(const AntennaPatternData& data, std::uint32_t i,
                                     std::uint32_t j, double a, double b,
                                     const glm::dvec3& direction);

// The far field of the sample `rE` at `distanceM` along its direction, V/m: component 0..2 (x, y,
// z) as it stands when the carrier's phase at the phase centre is `carrierPhaseRad`, or for
// component 3 the amplitude |E|.
double farFieldValue(const PatternSample& rE, double distanceM, double wavelengthM,
                     double carrierPhaseRad, int component);

}  // namespace pelk
