/*
 * Computes the decibel terms, source field and wall composition from which a ray path's level is
 * built. The budget starts from one distance-independent term, and the free-space loss is
 * subtracted once the path length is known. Antenna directivity is not part of that budget: it
 * enters through the emitted field. The functions keep no state, so they can be called in any
 * order.
 */
#include "radio/link_budget.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "materials/wall_materials.hpp"
#include "model/physical_constants.hpp"
#include "model/antenna_pattern.hpp"
#include "radio/float_math.hpp"
#include "radio/indexed_walls.hpp"
#include "radio/ray_index.hpp"

namespace pelk {
namespace {

constexpr float kHalfWaveGain = 1.6409224f;
constexpr float kHalfPi = static_cast<float>(kPi / 2.0);
constexpr float kQuarterPi = static_cast<float>(kPi / 4.0);
constexpr float kShortDipoleGain = 1.5f;
// In metres; it widens an opening on each side so that a point rounded just past an edge still
// falls inside.
constexpr float kOpeningTolerance = 1e-5f;

// Byte equality of two identifiers, inlined: materialAt compares every opening's host at every
// wall crossing, and a library call per comparison dominated the ray model's time.
bool sameId(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

float linkTerm(const Source& source, const Receiver& receiver) {
  const float mismatch = static_cast<float>(portMismatchFactor(source.port)) *
                         static_cast<float>(portMismatchFactor(receiver.port));
  // The linear factors are multiplied first and share one logarithm: a product of 0.5 costs 3.01
  // dB.
  return 10.0f * decimalLog(source.radiationEfficiency * receiver.efficiency * mismatch) +
         source.power - source.feedLossDb - receiver.lossDb;
}

}  // namespace

glm::vec3 antennaAxis(float azimuthDeg, float elevationDeg) {
  const float az = azimuthDeg * kDegreesToRadiansF;
  const float el = elevationDeg * kDegreesToRadiansF;
  return {std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};
}

double portMismatchFactor(const ImpedancePort& port) {
  if (!port.enabled) return 1.0;
  const double ra = port.antennaResistance;
  const double rr = port.radioResistance;
  const double x = static_cast<double>(port.antennaReactance) + port.radioReactance;
  // Resistances of 50 and 100 with cancelling reactances give 20000 / 22500 = 0.889; equal ones
  // would give 1.
  return 4.0 * ra * rr / ((ra + rr) * (ra + rr) + x * x);
}

double radiatedPowerW(const Source& source) {
  return milliwattsOfDbm(double(source.power) - double(source.feedLossDb)) * 0.001 *
         double(source.radiationEfficiency) * portMismatchFactor(source.port);
}

// `std::max` returns its first argument on a tie, so 0.0 must stay in front to win over -0.0.
double portMismatchLossDb(const ImpedancePort& port) {
  // Never below zero: a matched port reads "0.00 dB", not the rounding's "-0.00 dB".
  return std::max(0.0, -10.0 * std::log10(portMismatchFactor(port)));
}

float emitterLinkBudget(const Source& source, const Receiver& receiver) {
  return linkTerm(source, receiver);
}

float freeSpacePathLossDb(float lengthM, float frequencyGHz) {
  // The floor keeps the logarithm finite at zero length. For 10 m at 1 GHz the ratio is 419.2, a
  // loss of 52.4 dB.
  return 20.0f * decimalLog(std::max(lengthM, kFreeSpaceFloorM) * kFourPiF * frequencyGHz * 1e9f /
                            kSpeedOfLightMPerSF);
}

float pathBudget(const Project& project, float lengthM) {
  const Source& source = project.primarySource;
  return linkTerm(source, project.currentReceiver) - freeSpacePathLossDb(lengthM, source.frequency);
}

float dipoleFieldFactor(bool halfWave, float cosine) {
  if (!halfWave) return std::sqrt(kShortDipoleGain);
  // Rounding can push the dot product of two unit vectors slightly beyond 1.
  const float c = std::clamp(cosine, -1.0f, 1.0f);
  const float d = std::max(1.0f - c * c, 0.0f);
  // Along the axis the cosine below and `d` both go to zero; their ratio tends to pi/4, which is
  // returned instead of 0/0.
  if (d < 1e-5f) return std::sqrt(kHalfWaveGain) * kQuarterPi;
  // `d` is sin squared, not sin: the caller's projection multiplies one sin theta back in.
  return std::sqrt(kHalfWaveGain) * std::cos(kHalfPi * c) / d;
}

RadioField emittedField(const Source& source, const glm::vec3& direction, float distanceM) {
  RadioField field{};
  if (const AntennaPattern* pattern = source.radiationPattern.get()) {
    // Closer than the pattern's minimum distance the field is zero, not an extrapolation.
    if (distanceM < pattern->minimumDistance) return field;
    const PatternSample s = AntennaPattern::sample(pattern->data, glm::dvec3(direction));
    for (int c = 0; c < 3; ++c) {
      const std::complex<double> v = s[c] * pattern->normalization;
      field[c] = {static_cast<float>(v.real()), static_cast<float>(v.imag())};
    }
    return field;
  }
  const glm::vec3 axis = antennaAxis(source.antennaAzimuth, source.antennaElevation);
  const float c = glm::dot(direction, axis);
  // The bracket is the axis without its part along the ray, of length sin theta. A short dipole
  // therefore gives a squared magnitude of 1.5 broadside and 0 along its axis.
  const glm::vec3 e = (axis - direction * c) * dipoleFieldFactor(source.halfWaveDipole, c);
  for (int k = 0; k < 3; ++k) field[k] = {e[k], 0.0f};
  return field;
}

glm::vec3 unitDirection(const glm::vec3& from, const glm::vec3& to) {
  const glm::vec3 d = to - from;
  // Coincident points give the zero vector rather than NaN.
  return d / std::max(std::sqrt(glm::dot(d, d)), 1e-20f);
}

double pointDistance(const glm::vec3& from, const glm::vec3& to) {
  const double dx = static_cast<double>(to.x) - from.x;
  const double dy = static_cast<double>(to.y) - from.y;
  const double dz = static_cast<double>(to.z) - from.z;
  return std::hypot(std::hypot(dx, dy), dz);
}

bool regionOwnsWall(const HybridRegion& region, const Wall& wall) {
  return std::find(region.walls.begin(), region.walls.end(), wall.id) != region.walls.end();
}

WallPointMaterial materialAt(const Project& project, int32_t wallIndex, float fraction,
                             float height, const RayModelIndex* index) {
  const Wall& wall = project.walls[static_cast<std::size_t>(wallIndex)];
  WallPointMaterial point{wall.material, wall.thickness, true};
  const float length = wallLength(project, index, wallIndex);
  // The first of the wall's openings, in project order, that holds the point.
  const auto holds = [&](const Opening& opening) {
    // Fractions become metres before the comparison: on a 4 m wall, 0.6 lies 0.4 m from a centre
    // at 0.5, inside an opening 1 m wide.
    const bool along =
        std::fabs(fraction - opening.center) * length <= opening.width / 2.0f + kOpeningTolerance;
    const bool within = opening.bottom - kOpeningTolerance <= height &&
                        height <= opening.bottom + opening.height + kOpeningTolerance;
    if (!along || !within) return false;
    point.solid = false;
    const OpeningFill fill = openingFill(opening);
    point.thickness = fill.thicknessM;
    point.material = fill.material;
    return true;
  };
  if (index) {
    const auto w = static_cast<std::size_t>(wallIndex);
    // A wall's openings end where the next wall's begin, so `openingStart` needs one entry more
    // than there are walls.
    for (int32_t k = index->openingStart[w]; k < index->openingStart[w + 1]; ++k) {
      if (holds(project.openings[static_cast<std::size_t>(index->openingList[k])])) return point;
    }
    return point;
  }
  for (const Opening& opening : project.openings) {
    if (sameId(opening.wall, wall.id) && holds(opening)) return point;
  }
  return point;
}

}  // namespace pelk
