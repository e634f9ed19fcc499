/*
 * Finds the factor between the power a local volume's currents radiate and the power the project's
 * emitters should radiate, and applies it to a captured pattern. capturedPowerScale yields a power
 * ratio, which scaledPattern turns into a field factor.
 */
#include "studies/captured_power.hpp"

#include <cmath>
#include <stdexcept>

#include "model/physical_constants.hpp"
#include "radio/link_budget.hpp"
#include "studies/ideal_dipole.hpp"

namespace pelk {

double freeSpaceCurrentPower(const VolumeSource& current) {
  // The profile exp(-r^2 / 2 w^2) radiates its transform at the wavenumber: exp(-(k w)^2 / 2)
  // of the moment's field.
  const double k = kTwoPi * double(current.frequency) / kSpeedOfLightMPerNs;
  // Power goes with the square of the field, so the field factor exp(-(kw)^2 / 2) becomes
  // exp(-(kw)^2). At kw = 0.5 the field keeps about 88 % and the power about 78 %.
  const double kw = k * double(current.width);
  return currentMomentPower(double(current.amplitude), double(current.frequency)) *
         std::exp(-kw * kw);
}

double capturedPowerScale(const VolumeGrid& grid, const Project& project,
                          const std::vector<std::string>& emitterIds,
                          std::optional<double> suppliedW) {
  if (grid.sources.empty() || grid.sources.size() != emitterIds.size())
    throw std::runtime_error("The local volume's currents do not match its emitters");
  double radiated = 0.0, reference = 0.0;
  bool fed = false;
  for (std::size_t i = 0; i < emitterIds.size(); ++i) {
    const VolumeSource& current = grid.sources[i];
    radiated += radiatedPowerW(project.emitterById(emitterIds[i]));
    reference += freeSpaceCurrentPower(current);
    // A single finite box replaces the summed reference for all currents.
    fed = fed || current.profile == VolumeCurrentProfile::FiniteBox;
  }
  if (fed) {
    // The negated comparison also rejects NaN.
    if (!suppliedW || !(*suppliedW > 0.0))
      throw std::runtime_error(
          "Turn on Check enclosed energy balance to transfer the radiated power of finite "
          "dipoles");
    reference = *suppliedW;
  }
  const double scale = radiated / reference;
  // Catches a zero reference too, since the division then gives infinity or NaN.
  if (!std::isfinite(scale) || !(scale > 0.0))
    throw std::runtime_error("The local volume's currents do not match its emitters");
  return scale;
}

AntennaPatternData scaledPattern(AntennaPatternData data, double powerScale) {
  // A power scale of 4 doubles each field component.
  const double field = std::sqrt(powerScale);
  for (PatternSample& sample : data.fields)
    for (std::complex<double>& c : sample) c *= field;
  return data;
}

}  // namespace pelk
