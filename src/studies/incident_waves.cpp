/*
 * Turns a wave given by angles in degrees into a propagation vector and a polarization vector, and
 * leaves the building and checking of the wave to makeEllipticalIllumination.
 */
#include "studies/incident_waves.hpp"

#include <cmath>
#include <numbers>

#include "volume/illumination.hpp"

namespace pelk {

VolumeIllumination receiveIncidentWave(const VolumeGrid& grid, const IncidentWaveSettings& s,
                                       double frequencyGHz) {
  constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
  const double az = double(s.azimuthDeg) * kRadiansPerDegree;
  const double el = double(s.elevationDeg) * kRadiansPerDegree;
  const double p = double(s.polarizationDeg) * kRadiansPerDegree;
  // Points where the wave travels to, not where it comes from. With the default angles it is (1,
  // 0, 0) and the reference below is (0, 0, 1); for any angles the two are perpendicular unit
  // vectors, up to rounding.
  const std::array<double, 3> direction{std::cos(el) * std::cos(az), std::cos(el) * std::sin(az),
                                        std::sin(el)};
  // At p = 0 perpendicular to the propagation in the horizontal plane; at p = 90 in the vertical
  // plane of the propagation.
  const std::array<double, 3> reference{
      -std::sin(el) * std::cos(az) * std::sin(p) - std::cos(p) * std::sin(az),
      -std::sin(el) * std::sin(az) * std::sin(p) + std::cos(p) * std::cos(az),
      std::cos(el) * std::sin(p)};
  return makeEllipticalIllumination(grid, direction, reference, frequencyGHz,
                                    double(s.ellipticityDeg), double(s.strength),
                                    double(s.phaseDeg));
}

}  // namespace pelk
