/*
 * Places receivers on two circles around the surface centre, projects the surface phasors onto
 * them and converts the squared field magnitudes to decibels. Receivers, samples and levels share
 * the order set by farFieldCutDirections, which lets the level loop split the cuts by index alone.
 */
#include "studies/radiation_cuts.hpp"

#include <algorithm>
#include <cmath>

#include "model/physical_constants.hpp"
#include "studies/surface_projection.hpp"

namespace pelk {

namespace {

constexpr double kCutFloorDb = -60.0;
constexpr double kLeastCutRadiusM = 1.0;

}  // namespace

std::vector<glm::dvec3> farFieldCutDirections() {
  std::vector<glm::dvec3> directions;
  directions.reserve(kFarFieldCutDirections);
  for (int cut = 0; cut < 2; ++cut)
    for (int j = 0; j <= 180; ++j) {
      // Two-degree steps: j = 45 gives 90 degrees, and j = 180 repeats the first direction to
      // close the circle.
      const double a = 2.0 * kPi * double(j) / 180.0;
      directions.push_back(cut == 0 ? glm::dvec3(std::cos(a), std::sin(a), 0.0)
                                    : glm::dvec3(std::cos(a), 0.0, std::sin(a)));
    }
  return directions;
}

RadiationCuts radiationCuts(const VolumeSurface& surface, const std::vector<VolumePhasor>& fields,
                            double frequencyGHz) {
  RadiationCuts cuts;
  const glm::dvec3 centre = (surface.low + surface.high) * 0.5, span = surface.high - surface.low;
  const double diagonal2 = span.x * span.x + span.y * span.y + span.z * span.z;
  const double wavelength = freeSpaceWavelengthM(frequencyGHz);
  // Far-field distance 2 D^2 / wavelength with D the box diagonal: 0.5 m at a 0.125 m wavelength
  // gives 4 m.
  cuts.radius = std::max(2.0 * diagonal2 / wavelength, kLeastCutRadiusM);
  for (const glm::dvec3& direction : farFieldCutDirections())
    cuts.receivers.push_back(centre + cuts.radius * direction);
  cuts.samples = exteriorReceiverFields(surface, fields, wavelength, cuts.receivers);
  double peak = 0.0;
  std::vector<double> values;
  for (const VolumePhasor& p : cuts.samples) {
    const double v = std::norm(p.electric[0]) + std::norm(p.electric[1]) + std::norm(p.electric[2]);
    values.push_back(double(float(v)));
    peak = std::max(peak, values.back());
  }
  // Keeps the division and logarithm below finite when no receiver has signal.
  peak = std::max(peak, 1e-30);
  for (size_t i = 0; i < values.size(); ++i) {
    const float db = float(std::max(kCutFloorDb, 10.0 * std::log10(std::max(values[i], 1e-30) / peak)));
    (i < size_t(kRadiationCutSamples) ? cuts.xy : cuts.xz).push_back(db);
  }
  return cuts;
}

}  // namespace pelk
