/*
 * Projects a structure's scattered contour field to a ring of distant receivers, turns the values
 * into levels and writes them as a table. outgoingScatteringPattern sizes the ring from the
 * contour and the wavelength, and patternLevelsDb reduces complex values to decibels below the
 * strongest. scatteredPatternCsv reads both results back from the measurement's state, so the
 * values, levels, centre and radius stored there must belong to the same projection.
 */
#include "field2d/scattering_pattern.hpp"

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "field2d/scattering_study.hpp"
#include "model/physical_constants.hpp"

namespace pelk {
namespace {

constexpr double kMinRadiusWavelengths = 10.0;
constexpr const char* kCsvLineEnd = "\r\n";
constexpr const char* kPatternHeader =
    "angle_deg,receiver_x_m,receiver_y_m,scalar_real,scalar_imag,relative_db,radius_m,"
    "wavelength_m,model,polarization,scalar_units,time_convention,field_drift,unexplained_ac";

std::string number(double v) { return fmt::format("{:.12g}", v); }

}  // namespace

glm::vec2 patternReceiver(glm::vec2 centre, double radius, int32_t j, int32_t directions) {
  const double theta = double(j) * kTwoPi / double(directions);
  return centre + float(radius) * glm::vec2(float(std::cos(theta)), float(std::sin(theta)));
}

OutgoingPattern outgoingScatteringPattern(const std::vector<ContourSample>& contour,
                                          const std::vector<ContourPhasor>& scattered,
                                          double wavelength) {
  glm::vec2 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
  for (const ContourSample& s : contour) {
    low = glm::min(low, glm::vec2(s.x, s.y));
    high = glm::max(high, glm::vec2(s.x, s.y));
  }
  OutgoingPattern pattern;
  // With no samples the bounds still hold their start values, whose difference overflows a float
  // and would make the radius infinite.
  if (contour.empty()) low = high = glm::vec2(0.0f);
  pattern.centre = (low + high) * 0.5f;
  const double diagonal = glm::length(glm::dvec2(high - low));
  // The last term is the far-field distance 2 D^2 / wavelength. For a diagonal of 1 m and a
  // wavelength of 0.125 m the three are 1.25, 2 and 16 m, so the radius is 16 m.
  pattern.radius = std::max({kMinRadiusWavelengths * wavelength, 2.0 * diagonal,
                             2.0 * diagonal * diagonal / wavelength});
  double power = 0.0;
  for (int32_t j = 0; j < kPatternDirections; ++j) {
    const glm::vec2 receiver = patternReceiver(pattern.centre, pattern.radius, j, kPatternDirections);
    const std::complex<double> u =
        projectExteriorField(contour, scattered, wavelength, glm::dvec2(receiver));
    pattern.values.push_back(u);
    power += std::norm(u);
  }
  // Sums |u|^2 (std::norm is already squared) times the arc that each direction stands for.
  pattern.farCircleFlux = pattern.radius * kHalfLightSpeed * (kTwoPi / kPatternDirections) * power;
  return pattern;
}

std::vector<float> patternLevelsDb(const std::vector<std::complex<double>>& values) {
  double strongest = 0.0;
  for (const std::complex<double>& u : values) strongest = std::max(strongest, std::abs(u));
  std::vector<float> levels;
  // A value at half the strongest gives about -6 dB; the 0.001 floor on the ratio is what sets -60
  // dB.
  for (const std::complex<double>& u : values)
    levels.push_back(float(20.0 * std::log10(std::max(std::abs(u) / strongest, 0.001))));
  if (!levels.empty()) levels.push_back(levels.front());
  return levels;
}

std::string scatteredPatternCsv(const FieldScatteringState& s) {
  std::string text = std::string(kPatternHeader) + kCsvLineEnd;
  const int32_t n = int32_t(s.pattern.size());
  for (int32_t i = 0; i < n; ++i) {
    // The receivers are computed again with the projection's own function, so n must equal its
    // direction count for the positions to match.
    const glm::vec2 receiver = patternReceiver(s.patternCentre, s.patternRadius, i, n);
    const std::complex<double> u = s.pattern[size_t(i)];
    text += fmt::format("{},{},{},{},{},{},{},{},2D_air_scattered,{},{},exp_minus_i_omega_t,{},{}{}",
                        number(double(i) * 360.0 / double(n)), number(receiver.x),
                        number(receiver.y), number(u.real()), number(u.imag()),
                        number(s.patternDb[size_t(i)]), number(s.patternRadius),
                        number(s.settings.wavelength), s.settings.transverseElectric ? "TEz" : "TMz",
                        s.settings.calibratedLine ? "V_per_m" : "relative", number(s.fieldDrift),
                        number(s.unexplainedAc), kCsvLineEnd);
  }
  return text;
}

}  // namespace pelk
