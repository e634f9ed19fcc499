#pragma once
// A small scatterer whose far field is known in closed form, for the response, link and network
// tests: under a unit plane wave E0 at its centre it radiates F(r) = A (E0 - r (r . E0)), so at
// distance R the field is F exp(-i k R) / R. A 5 cm cube of furniture is the structure it owns.
#include <cmath>
#include <complex>
#include <glm/geometric.hpp>
#include <numbers>
#include <string>

#include "model/project.hpp"
#include "studies/scattering_response.hpp"

namespace pelk::test {

constexpr double kScatterGHz = 1.0;
constexpr double kScatterWavelengthM = 0.299792458 / kScatterGHz;
constexpr double kScatterK = 2.0 * std::numbers::pi / kScatterWavelengthM;
constexpr float kCubeM = 0.05f;
constexpr double kRegionHalfM = 0.06;
constexpr double kFarLimitM = 0.3;

inline ComplexVector transverse(const ComplexVector& e, const glm::dvec3& r) {
  const std::complex<double> along = e[0] * r.x + e[1] * r.y + e[2] * r.z;
  return {e[0] - along * r.x, e[1] - along * r.y, e[2] - along * r.z};
}

// A furniture cube of 5 cm with its lower corner at `corner`.
inline FurnitureObject cube(const std::string& id, const glm::dvec3& corner) {
  FurnitureObject f;
  f.id = id;
  f.name = id;
  f.pos = {float(corner.x), float(corner.y)};
  f.size = {kCubeM, kCubeM};
  f.height = kCubeM;
  f.elevation = float(corner.z);
  f.epsilon = 4.0f;
  f.sigma = 0.0f;
  return f;
}

inline glm::dvec3 cubeCentre(const FurnitureObject& f) {
  return {double(f.pos.x) + 0.5 * double(f.size.x), double(f.pos.y) + 0.5 * double(f.size.y),
          double(f.elevation) + 0.5 * double(f.height)};
}

// The two channel polarizations transverse to d, as the study picks them.
inline std::array<ComplexVector, 2> channelPolarizations(const glm::dvec3& d) {
  const glm::dvec3 m{std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)};
  int axis = m.x > m.y ? 1 : 0;
  if (m.z < m[axis]) axis = 2;
  glm::dvec3 e{0.0};
  e[axis] = 1.0;
  const glm::dvec3 p0 = glm::normalize(e - d[axis] * d);
  const glm::dvec3 p1 = glm::cross(d, p0);
  return {ComplexVector{p0.x, p0.y, p0.z}, ComplexVector{p1.x, p1.y, p1.z}};
}

// The pattern of the scatterer under incident polarization p: 96 polar intervals.
inline PatternCapture scattererPattern(const glm::dvec3& centre, std::complex<double> a,
                                       const ComplexVector& p, double angularError = 0.0) {
  PatternCapture c;
  c.pattern.polarIntervals = 96;
  c.pattern.azimuthSamples = 192;
  c.pattern.frequencyGHz = kScatterGHz;
  c.pattern.phaseCenter = centre;
  c.pattern.kind = "simulated";
  for (const glm::dvec3& r : patternDirections(96, 192)) {
    const ComplexVector t = transverse(p, r);
    c.pattern.fields.push_back({a * t[0], a * t[1], a * t[2]});
  }
  c.power = AntennaPattern::integratePower(c.pattern);
  c.angularError = angularError;
  return c;
}

// The response of the cube `f` of `project` to waves along `incidence`, its measured power form
// taken from the patterns themselves.
inline ScatteringResponse scattererResponse(const Project& project, const FurnitureObject& f,
                                            const glm::dvec3& incidence, std::complex<double> a,
                                            double farLimit = kFarLimitM,
                                            double angularError = 0.0) {
  const glm::dvec3 c = cubeCentre(f), d = glm::normalize(incidence);
  const std::array<ComplexVector, 2> p = channelPolarizations(d);
  const std::array<PatternCapture, 2> captures{scattererPattern(c, a, p[0], angularError),
                                               scattererPattern(c, a, p[1], angularError)};
  ScatteringPatternSet set = makeScatteringPatternSet(captures, {1.0, 1.0, 0.0, 0.0});
  return makeScatteringResponse(project, c - kRegionHalfM, c + kRegionHalfM, captures,
                                set.patternPower, p, d, d, farLimit, nullptr);
}

// A project without walls whose emitter transmits at the carrier from `emitter`.
inline Project scatterProject(const glm::dvec3& emitter) {
  Project p;
  p.walls.clear();
  p.openings.clear();
  p.furniture.clear();
  p.primarySource.frequency = float(kScatterGHz);
  p.primarySource.pos = {float(emitter.x), float(emitter.y)};
  p.primarySource.height = float(emitter.z);
  p.primarySource.power = 20.0f;
  return p;
}

}  // namespace pelk::test
