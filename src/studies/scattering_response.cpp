/*
 * Turns two captured scattering channels into a linear response that can be queried for other
 * incident waves. makeScatteringPatternSet reduces the channels to quadratic power forms, and
 * makeScatteringResponse adds the region, a tightened support box, dual vectors and optional
 * exterior fields. A receiver query checks that the project geometry still matches, maps the
 * incident wave to two complex coefficients, and applies them either to the far patterns or to the
 * exterior surface fields. Unsuitable input is refused by exception, not adjusted.
 */
#include "studies/scattering_response.hpp"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <numbers>
#include <stdexcept>

#include "model/physical_constants.hpp"
#include "studies/building_feedback.hpp"
#include "studies/scattering_matrices.hpp"
#include "studies/surface_projection.hpp"
#include "volume/volume_constants.hpp"

namespace pelk {

namespace {

constexpr double kResolvedPatternError = 0.005;
constexpr double kCarrierTolerance = 1e-10;
constexpr double kIncidenceTolerance = 1e-10;
constexpr double kContinuumTransverse = 1e-8;
constexpr double kMappingTolerance = 0.005;
constexpr double kModesIncidenceTolerance = 1e-12;
// Each step halves the bracket, so 24 steps reduce a 10 m span to about 0.6 micrometres, less than
// the 1 micrometre padding added afterwards.
constexpr int kSupportBisections = 24;
constexpr double kSupportPaddingM = 1e-6;

[[noreturn]] void refuseArgument(const char* sentence) { throw std::invalid_argument(sentence); }

bool finite(std::complex<double> c) { return std::isfinite(c.real()) && std::isfinite(c.imag()); }

double wavenumber(double frequencyGHz) {
  return 2.0 * std::numbers::pi * frequencyGHz / kSpeedOfLightMPerNs;
}

// Tells whether a trial box still yields the geometry state of the full region. An exception
// counts as no, so the support search may try boxes that describeLocalRegion refuses.
bool ownsStructure(const Project& project, const glm::dvec3& low, const glm::dvec3& high,
                   const std::string& geometry) {
  try {
    return describeLocalRegion(project, low, high).geometryState == geometry;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

double incidentFieldNorm(const ComplexVector& field) {
  for (const std::complex<double>& c : field)
    if (!finite(c)) refuseArgument("Nonfinite incident field");
  const double n = std::hypot(std::abs(field[0]), std::abs(field[1]), std::abs(field[2]));
  if (!std::isfinite(n)) refuseArgument("Incident field must be finite");
  return n;
}

// Superposes samples index by index and copies the frame from channel 0, so both channels must
// share grid, carrier and phase centre, as makeScatteringPatternSet checks.
AntennaPatternData ScatteringPatternSet::combine(std::complex<double> c0,
                                                 std::complex<double> c1) const {
  const AntennaPatternData& a = channels[0].pattern;
  const AntennaPatternData& b = channels[1].pattern;
  AntennaPatternData out;
  out.polarIntervals = a.polarIntervals;
  out.azimuthSamples = a.azimuthSamples;
  out.frequencyGHz = a.frequencyGHz;
  out.phaseCenter = a.phaseCenter;
  out.fields.resize(a.fields.size());
  for (std::size_t i = 0; i < a.fields.size() && i < b.fields.size(); ++i)
    for (int c = 0; c < 3; ++c) out.fields[i][c] = c0 * a.fields[i][c] + c1 * b.fields[i][c];
  out.kind = "simulated";
  out.label = "Coherent scattered field";
  out.reference = "Two incident channels on one immutable scattering study";
  AntennaPattern::validate(out);
  return out;
}

// Evaluates the forms on coefficients scaled so that the larger has magnitude 1, which keeps the
// squares in range. The error ratios do not depend on scale, and power regains it as s squared:
// for c0 = 3 and c1 = 4i, s is 4, the forms see 0.75 and i, and power is 16 t.
ScatteringAssessment ScatteringPatternSet::assess(std::complex<double> c0,
                                                  std::complex<double> c1) const {
  if (!finite(c0) || !finite(c1)) refuseArgument("Non-finite scattering preview coefficient");
  const double s = std::max(std::abs(c0), std::abs(c1));
  if (!std::isfinite(s) || !(s > 0.0))
    refuseArgument("Scattering preview needs a finite nonzero incident field");
  const std::complex<double> a0 = c0 / s, a1 = c1 / s;
  const double m = gramForm.value(a0, a1);
  const double t = patternPower.value(a0, a1);
  const double u = measuredPower.value(a0, a1);
  if (!(m > 0.0) || !(t > 0.0) || !(u > 0.0))
    throw std::runtime_error("Scattering preview has unresolved dark power");
  ScatteringAssessment out;
  // Each channel's relative error is weighted by its pattern norm, the two are added without
  // cancellation, and the sum is divided by the norm of the combined pattern. With q0 = q1 = 1,
  // scaled magnitudes of 1, errors of 0.002 and m = 2, this gives about 0.0028. Destructive
  // interference lowers m and so raises the error.
  out.angularError = (std::sqrt(gramForm.q0) * std::abs(a0) * channels[0].angularError +
                      std::sqrt(gramForm.q1) * std::abs(a1) * channels[1].angularError) /
                     std::sqrt(m);
  out.fluxError = std::fabs(t - u) / u;
  out.power = t * s * s;
  if (!(out.power > 0.0) || !std::isfinite(out.power))
    throw std::overflow_error("Scattering preview power outside representable range");
  out.resolved =
      out.angularError <= kResolvedPatternError && out.fluxError <= kResolvedPatternError;
  return out;
}

ScatteringPreview ScatteringPatternSet::preview(std::complex<double> c0,
                                                std::complex<double> c1) const {
  const ScatteringAssessment a = assess(c0, c1);
  return {a.power, a.angularError, a.fluxError, a.resolved, combine(c0, c1)};
}

ComplexVector ScatteringPatternSet::sample(std::complex<double> c0, std::complex<double> c1,
                                           const glm::dvec3& direction) const {
  // Called for its refusals; the result is dropped. A dark or nonfinite combination throws before
  // either pattern is sampled.
  assess(c0, c1);
  const PatternSample e0 = AntennaPattern::sample(channels[0].pattern, direction);
  const PatternSample e1 = AntennaPattern::sample(channels[1].pattern, direction);
  ComplexVector e{};
  for (int i = 0; i < 3; ++i) {
    e[i] = c0 * e0[i] + c1 * e1[i];
    if (!finite(e[i])) throw std::overflow_error("Scattering sample overflow");
  }
  return e;
}

ScatteringPatternSet makeScatteringPatternSet(const std::array<PatternCapture, 2>& channels,
                                              const ChannelPowerForm& measuredPower) {
  ScatteringPatternSet set;
  set.channels = channels;
  set.measuredPower = measuredPower;
  for (const PatternCapture& c : channels) {
    AntennaPattern::validate(c.pattern);
    if (!std::isfinite(c.angularError) || c.angularError < 0.0)
      refuseArgument("Invalid scattering angular error");
  }
  const AntennaPatternData& a = channels[0].pattern;
  const AntennaPatternData& b = channels[1].pattern;
  // Equality is exact because samples are later combined by index without resampling. The negated
  // == also refuses NaN.
  if (a.polarIntervals != b.polarIntervals || a.azimuthSamples != b.azimuthSamples ||
      !(a.frequencyGHz == b.frequencyGHz) || !(a.phaseCenter.x == b.phaseCenter.x) ||
      !(a.phaseCenter.y == b.phaseCenter.y) || !(a.phaseCenter.z == b.phaseCenter.z))
    refuseArgument("Scattering pattern channels have different frames or carriers");
  const double q0 = AntennaPattern::integratePower(a);
  const double q1 = AntennaPattern::integratePower(b);
  // Four integrals fix the form: each channel alone, then sums at relative phases of 0 and 90
  // degrees, which expose the real and imaginary interference. If q0 = 2, q1 = 3 and the in-phase
  // sum carries 7, interference supplies the remaining 2.
  set.patternPower = channelPowerForm(q0, q1, AntennaPattern::integratePower(set.combine(1.0, 1.0)),
                                      AntennaPattern::integratePower(set.combine(1.0, {0.0, 1.0})));
  ChannelPowerForm& g = set.gramForm;
  for (std::size_t i = 0; i < a.fields.size(); ++i) {
    // Integer division recovers the polar row from the flat index: with 360 azimuth samples and
    // 180 polar intervals, sample 32400 is row 90, with weight sin(pi/2) = 1. The constant angular
    // step is left out because assess uses this form in a ratio, where it cancels.
    const double w =
        std::sin(double(i / a.azimuthSamples) * std::numbers::pi / double(a.polarIntervals));
    for (int c = 0; c < 3; ++c) {
      const std::complex<double> cross = b.fields[i][c] * std::conj(a.fields[i][c]);
      g.q0 += w * std::norm(a.fields[i][c]);
      g.q1 += w * std::norm(b.fields[i][c]);
      g.cr += w * cross.real();
      g.ci += w * cross.imag();
    }
  }
  // The returned bounds are discarded; the calls let coherentEnergyBound refuse a form that cannot
  // serve as the energy reference.
  const ChannelPowerForm none;
  for (const ChannelPowerForm* f : {&set.patternPower, &set.gramForm, &set.measuredPower})
    coherentEnergyBound(none, *f);
  return set;
}

ScatteringResponse makeScatteringResponse(
    const Project& project, const glm::dvec3& low, const glm::dvec3& high,
    const std::array<PatternCapture, 2>& captures, const ChannelPowerForm& measuredPower,
    const std::array<ComplexVector, 2>& polarizations, const glm::dvec3& incidence,
    const glm::dvec3& gridIncidence, double farLimit,
    std::shared_ptr<const VolumeScatteringExteriorModes> modes) {
  ScatteringResponse r;
  r.region = describeLocalRegion(project, low, high);
  r.patterns = makeScatteringPatternSet(captures, measuredPower);
  r.phaseCenter = captures[0].pattern.phaseCenter;
  r.incidence = unitScatteringDirection(incidence);
  r.gridIncidence = unitScatteringDirection(gridIncidence);
  r.supportLow = low;
  r.supportHigh = high;
  r.polarizations = polarizations;
  r.frequency = captures[0].pattern.frequencyGHz;
  r.farLimit = farLimit;
  if (r.region.walls.empty() && r.region.furniture.empty())
    refuseArgument("Scattering response must own a complete structure");

  const std::string& geometry = r.region.geometryState;
  for (int a = 0; a < 3; ++a)
    for (int face = 0; face < 2; ++face) {
      // Bisects one face inward: w stays where ownership holds, opposite moves to where it fails.
      // The reference writes the tightened face back, so later faces are searched against the
      // already reduced box. For a span of 0 to 4 whose low face must stay below 1.2, midpoints 2,
      // 1 and 1.5 fail, pass and fail, leaving the bracket 1 to 1.5.
      double& moving = face == 0 ? r.supportLow[a] : r.supportHigh[a];
      double w = moving;
      double opposite = face == 0 ? r.supportHigh[a] : r.supportLow[a];
      for (int step = 0; step < kSupportBisections; ++step) {
        const double mid = 0.5 * (w + opposite);
        glm::dvec3 testLow = r.supportLow, testHigh = r.supportHigh;
        (face == 0 ? testLow : testHigh)[a] = mid;
        if (ownsStructure(project, testLow, testHigh, geometry))
          w = mid;
        else
          opposite = mid;
      }
      moving = face == 0 ? std::max(w - kSupportPaddingM, low[a])
                         : std::min(w + kSupportPaddingM, high[a]);
    }
  if (!ownsStructure(project, r.supportLow, r.supportHigh, geometry))
    throw std::logic_error("Scattering material support lost ownership");

  double reach = 0.0, diagonal = 0.0;
  for (int a = 0; a < 3; ++a) {
    const double c = r.phaseCenter[a];
    if (!(low[a] < c && c < high[a]))
      refuseArgument("Scattering phase center must be inside its region");
    reach += std::pow(std::max(high[a] - c, c - low[a]), 2);
    diagonal += std::pow(high[a] - low[a], 2);
  }
  const double wavelength = freeSpaceWavelengthM(r.frequency);
  // The range must meet both the 2 D^2 / wavelength far-field distance and the sphere reaching the
  // farthest corner. A centred 1 m cube at a 0.1 m wavelength has D^2 = 3, giving 60 m and about
  // 0.87 m, so 60 m governs.
  if (!std::isfinite(farLimit) ||
      !(farLimit >= std::max(2.0 * diagonal / wavelength, std::sqrt(reach))))
    refuseArgument("Scattering receiver range must enclose the region and far-field bound");

  // Gets the dual vectors from the general solver by posing an artificial result along +z:
  // polarization 0 scatters to unit x, polarization 1 to unit y. Row x of the matrix then yields 1
  // on polarization 0 and 0 on polarization 1, and row y the reverse, which is what
  // incidentCoefficients relies on.
  std::array<std::vector<VolumePhasor>, 2> unit{std::vector<VolumePhasor>(1),
                                                std::vector<VolumePhasor>(1)};
  unit[0][0].electric[0] = 1.0;
  unit[1][0].electric[1] = 1.0;
  const ScatteringMatrices dual = solveScatteringMatrices(
      wavelength, r.phaseCenter, r.gridIncidence, polarizations, {glm::dvec3(0.0, 0.0, 1.0)}, unit);
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 3; ++j) r.duals[k][j] = dual.matrices[0][k][j];

  if (modes) {
    double off = 0.0;
    for (int a = 0; a < 3; ++a) off += std::fabs(modes->incidence[a] - r.incidence[a]);
    // Incidence has a small tolerance summed over the axes; the rest must be equal, because
    // coefficients from this response's duals are applied directly to the exterior fields.
    bool same = std::isfinite(off) && off <= kModesIncidenceTolerance &&
                modes->phaseCenter == r.phaseCenter && modes->frequency == r.frequency;
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < 3; ++i)
        same = same && modes->polarizations[c][i].real() == polarizations[c][i].real() &&
               modes->polarizations[c][i].imag() == polarizations[c][i].imag();
    if (!same) refuseArgument("Exterior capture does not match the scattering frame");
    for (const VolumeSurface& s : modes->fields.surfaces) {
      s.quadrature();
      // The order is region, surface, support. The inner comparisons are strict, so a surface
      // cannot touch the support box, though it may lie on the region boundary.
      for (int a = 0; a < 3; ++a)
        if (!(low[a] <= s.low[a] && s.low[a] < r.supportLow[a] && r.supportHigh[a] < s.high[a] &&
              s.high[a] <= high[a]))
          refuseArgument("Exterior surface must enclose the owned material inside its region");
    }
    r.exteriorModes = std::make_shared<const VolumeScatteringExteriorModes>(*modes);
  }
  return r;
}

void ScatteringResponse::checkFresh(const Project& project) const {
  if (describeLocalRegion(project, region.low, region.high).geometryState != region.geometryState)
    refuseArgument("Scattering response is stale after a local geometry/material change");
}

ChannelCoefficients ScatteringResponse::incidentCoefficients(const ScatteringIncidence& in) const {
  if (!std::isfinite(in.frequency) ||
      !(std::fabs(in.frequency - frequency) <= frequency * kCarrierTolerance))
    refuseArgument("Scattering carrier does not match capture");
  const glm::dvec3 d = unitScatteringDirection(in.direction);
  for (int a = 0; a < 3; ++a)
    if (!(std::fabs(d[a] - incidence[a]) <= kIncidenceTolerance))
      refuseArgument("Scattering incidence does not match capture");
  const double g = incidentFieldNorm(in.field);
  for (int a = 0; a < 3; ++a)
    if (!std::isfinite(in.position[a])) refuseArgument("Nonfinite scattering world position");
  // Signed distance along the propagation direction from the point where the field is given to the
  // phase centre. It becomes the phase -k s below, so a quarter wavelength of travel turns the
  // coefficients by -90 degrees.
  const double s = glm::dot(d, phaseCenter - in.position);
  if (!std::isfinite(s)) refuseArgument("Scattering phase origin out of range");
  if (!(std::abs(dotReal(d, in.field)) <= kContinuumTransverse * g))
    refuseArgument("Incident field is not continuum-transverse");
  ChannelCoefficients out;
  // The field is transverse to the continuum direction, while the captured polarizations belong to
  // the slightly different grid direction. The part along the grid direction is removed before
  // projection, and its share of the norm is the mapping error: 0.003 is accepted, 0.006 refused.
  const std::complex<double> along = dotReal(gridIncidence, in.field);
  out.mappingError = g == 0.0 ? 0.0 : std::abs(along) / g;
  if (out.mappingError > kMappingTolerance)
    refuseArgument("Incident polarization mapping needs a finer capture grid");
  if (g == 0.0) return out;
  const double phi = -wavenumber(frequency) * s;
  if (!std::isfinite(phi)) throw std::overflow_error("Scattering incident phase overflow");
  const std::complex<double> turn = std::polar(1.0, phi);
  for (int m = 0; m < 2; ++m) {
    std::complex<double> sum{};
    for (int j = 0; j < 3; ++j) sum += duals[m][j] * (in.field[j] - gridIncidence[j] * along);
    out.coefficients[m] = turn * sum;
  }
  return out;
}

ScatteredReceiverField ScatteringResponse::farReceiverField(const Project& project,
                                                            const ScatteringIncidence& incident,
                                                            const glm::dvec3& receiver) const {
  checkFresh(project);
  const ChannelCoefficients c = incidentCoefficients(incident);
  ScatteredReceiverField out;
  out.receiver = receiver;
  out.mappingError = c.mappingError;
  for (int a = 0; a < 3; ++a)
    if (!std::isfinite(receiver[a])) refuseArgument("Nonfinite scattering world position");
  const glm::dvec3 r = receiver - phaseCenter;
  const double distance = glm::length(r);
  if (!std::isfinite(distance) || distance < farLimit)
    refuseArgument("Receiver is inside the scattering far-field limit or out of range");
  // A zero field must leave here because assess rejects two zero coefficients. Power stays zero
  // and resolved stays false.
  if (incidentFieldNorm(incident.field) == 0.0) return out;
  const ScatteringAssessment a = patterns.assess(c.coefficients[0], c.coefficients[1]);
  const glm::dvec3 unit = r / distance;
  const ComplexVector far = patterns.sample(c.coefficients[0], c.coefficients[1], unit);
  const std::complex<double> spread = std::polar(1.0, -wavenumber(frequency) * distance) / distance;
  for (int i = 0; i < 3; ++i) {
    out.field.electric[i] = far[i] * spread;
    if (!finite(out.field.electric[i]))
      throw std::overflow_error("Scattered receiver field overflow");
  }
  // There is no division by an impedance, so magnetic carries the same units as electric.
  out.field.magnetic = crossReal(unit, out.field.electric);
  out.power = a.power;
  out.angularError = a.angularError;
  out.fluxError = a.fluxError;
  out.resolved = a.resolved;
  return out;
}

// Works from the retained surface fields and does not apply farLimit. The audit supplies both the
// field and the verdict, so angularError and fluxError keep their zero defaults.
ScatteredReceiverField ScatteringResponse::exteriorReceiverField(
    const Project& project, const ScatteringIncidence& incident, const glm::dvec3& receiver) const {
  checkFresh(project);
  if (!exteriorModes) throw std::logic_error("This capture has no retained full exterior fields");
  const ChannelCoefficients c = incidentCoefficients(incident);
  const double wavelength = freeSpaceWavelengthM(frequency);
  const ExteriorPlacementAudit audit = exteriorPlacementAudit(
      exteriorModes->fields, wavelength, c.coefficients[0], c.coefficients[1], receiver);
  ScatteredReceiverField out;
  out.field = audit.field;
  out.receiver = receiver;
  out.mappingError = c.mappingError;
  out.resolved = audit.passed;
  out.fromExteriorFields = true;
  out.surfaceErrors = {audit.quadratureErrors[0], audit.quadratureErrors[1],
                       audit.placementErrors[0], audit.placementErrors[1]};
  // assess throws when both coefficients are zero, so a zero incident wave keeps the default
  // power.
  if (c.coefficients[0] != 0.0 || c.coefficients[1] != 0.0)
    out.power = patterns.assess(c.coefficients[0], c.coefficients[1]).power;
  return out;
}

}  // namespace pelk
