/*
 * Evaluates the vacuum far field of one emitter at one point. Settings, receiver, pattern carrier
 * and distance are all checked first, so a disabled emitter with bad settings still throws instead
 * of returning zero. A direction-dependent vector then comes from the stored pattern or the dipole
 * model, and one complex factor gives all its components their strength and phase. The magnetic
 * vector follows from the finished electric one.
 */
#include "studies/transmitter_field.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "model/physical_constants.hpp"
#include "model/antenna_pattern.hpp"
#include "radio/link_budget.hpp"

namespace pelk {

namespace {

constexpr double kFarZoneFloorM = 0.1;
constexpr double kPatternCarrierTolerance = 1e-6;
constexpr double kMinPortOhm = 1e-12;
constexpr double kMaxPortOhm = 1e12;

// False for NaN, since both comparisons fail, so the settings need no separate finiteness test.
bool within(double value, double low, double high) { return low <= value && value <= high; }

bool validParameters(const Source& s) {
  // The limit is the float 0.7 widened to double, about 0.69999999, so a setting stored as float
  // 0.7 still passes; the double 0.7 would refuse it.
  bool ok = within(s.frequency, double(0.7f), 7.0) && within(s.power, -150.0, 40.0) &&
            within(s.radiationEfficiency, double(0.001f), 1.0) &&
            within(s.feedLossDb, 0.0, 60.0) && within(s.fieldPhase, -180.0, 180.0) &&
            s.fieldPulseCycles == 0.0f && within(s.antennaAzimuth, -180.0, 180.0) &&
            within(s.antennaElevation, -90.0, 90.0) && within(s.pos.x, -100.0, 100.0) &&
            within(s.pos.y, -100.0, 100.0) && within(s.height, double(0.1f), 10.0);
  if (s.port.enabled)
    ok = ok && within(s.port.antennaResistance, kMinPortOhm, kMaxPortOhm) &&
         within(s.port.radioResistance, kMinPortOhm, kMaxPortOhm) &&
         within(s.port.antennaReactance, -kMaxPortOhm, kMaxPortOhm) &&
         within(s.port.radioReactance, -kMaxPortOhm, kMaxPortOhm);
  return ok;
}

// The real dipole field factor times the transverse part of the axis.
ComplexVector dipoleField(const Source& s, const glm::dvec3& direction) {
  const double az = double(s.antennaAzimuth) * std::numbers::pi / 180.0;
  const double el = double(s.antennaElevation) * std::numbers::pi / 180.0;
  const glm::dvec3 axis{std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};
  // c is the cosine between axis and direction. For a vertical axis and direction (0.6, 0, 0.8), c
  // = 0.8 and the transverse part is (-0.48, 0, 0.36), of length 0.6, the sine of the angle.
  const double c = glm::dot(axis, direction);
  const double g = dipoleFieldFactor(s.halfWaveDipole, float(c));
  const glm::dvec3 e = (axis - c * direction) * g;
  return {std::complex<double>(e.x), std::complex<double>(e.y), std::complex<double>(e.z)};
}

}  // namespace

VolumePhasor transmitterField(const Source& source, const glm::dvec3& receiver) {
  if (!validParameters(source)) throw std::invalid_argument("Invalid transmitter field parameters");
  for (int a = 0; a < 3; ++a)
    if (!std::isfinite(receiver[a])) throw std::invalid_argument("Nonfinite transmitter receiver");
  const glm::dvec3 r = receiver - glm::dvec3(source.pos.x, source.pos.y, source.height);
  const double distance = std::hypot(r.x, r.y, r.z);
  const double frequency = source.frequency;
  const double wavelength = freeSpaceWavelengthM(frequency);
  // At 2.4 GHz the wavelength of about 0.125 m sets the limit; at 5 GHz, with about 0.06 m, the
  // 0.1 m floor does. The limit also keeps the later divisions by distance away from zero.
  double farZone = std::max(wavelength, kFarZoneFloorM);
  const AntennaPattern* pattern = source.radiationPattern.get();
  if (pattern) {
    // The tolerance is relative: at 5 GHz the pattern may be off by 5 kHz.
    if (std::abs(pattern->data.frequencyGHz - frequency) > frequency * kPatternCarrierTolerance)
      throw std::invalid_argument("Transmitter pattern carrier mismatch");
    farZone = std::max(farZone, pattern->minimumDistance);
  }
  if (!std::isfinite(distance) || distance < farZone)
    throw std::invalid_argument("Transmitter vacuum field requires a far-zone receiver");

  VolumePhasor field;
  if (!source.enabled) return field;
  const glm::dvec3 direction = r / distance;
  ComplexVector e;
  if (pattern) {
    e = AntennaPattern::sample(pattern->data, direction);
    for (std::complex<double>& c : e) c *= pattern->normalization;
  } else {
    e = dipoleField(source, direction);
  }
  // Peak field times distance for an isotropic radiator, from |E|^2 / (2 Z0) = P / (4 pi r^2).
  // With 1 W it is about 7.74 V, so 0.774 V/m at 10 m when e has unit length.
  const double amplitude =
      std::sqrt(radiatedPowerW(source) * kFreeSpaceImpedanceOhm / (2.0 * std::numbers::pi));
  // The phase falls by one turn per wavelength travelled, matching exp(-i k r); half a wavelength
  // more flips the sign.
  const double phase = double(source.fieldPhase) * std::numbers::pi / 180.0 -
                       2.0 * std::numbers::pi * distance / wavelength;
  const std::complex<double> factor = std::polar(amplitude / distance, phase);
  for (int a = 0; a < 3; ++a) field.electric[a] = e[a] * factor;
  const ComplexVector& f = field.electric;
  // direction x E needs no impedance factor because H is stored scaled by it. This orientation
  // makes the Poynting vector point away from the emitter.
  field.magnetic = {direction.y * f[2] - direction.z * f[1], direction.z * f[0] - direction.x * f[2],
                    direction.x * f[1] - direction.y * f[0]};
  return field;
}

}  // namespace pelk
