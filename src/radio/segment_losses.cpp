#include "radio/segment_losses.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/geometric.hpp>

#include "materials/wall_materials.hpp"
#include "model/furniture_geometry.hpp"
#include "radio/ray_index.hpp"

namespace pelk {
namespace {

using ComplexF = std::complex<float>;

constexpr float kVacuumPermittivity = 8.854188e-12f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kLightSpeedMPerS = 299792458.0f;
constexpr float kDbPerNeper = 8.685889f;
constexpr double kPhaseWavenumberPerGHz = 6.283185307179586 / 0.299792458;  // rad/m
constexpr float kBlockedDb = 300.0f;
constexpr float kMinLegParameter = 1e-5f;
constexpr float kMaxLegParameter = 0.99999f;
constexpr float kMinCrossing = 1e-7f;
constexpr float kMinSlabCosine = 0.05f;
constexpr float kMinPhaseCosine = 1e-4f;
constexpr float kMinInterfaceTransmission = 1e-4f;
constexpr float kBoxMarginM = 1e-3f;

float angularFrequency(float frequencyGHz) { return kTwoPi * frequencyGHz * 1e9f; }

// Attenuation constant over the free-space wavenumber, in the form that stays accurate for small
// loss tangents: sqrt(epsilon/2 (sqrt(1 + tan^2) - 1)).
float attenuationFactor(float epsilon, float sigma, float omega) {
  const float tan = sigma / (omega * kVacuumPermittivity * epsilon);
  return std::sqrt(epsilon / 2.0f * tan * tan / (std::sqrt(1.0f + tan * tan) + 1.0f));
}

FresnelPair fresnelOfPermittivity(ComplexF eps, float incidenceCosine) {
  const float c = incidenceCosine;
  const ComplexF root = std::sqrt(eps - (1.0f - c * c));
  return {(c - root) / (c + root), (eps * c - root) / (eps * c + root)};
}

float reflectanceOfPermittivity(ComplexF eps, float incidenceCosine) {
  const FresnelPair r = fresnelOfPermittivity(eps, std::clamp(incidenceCosine, 0.0f, 1.0f));
  return std::clamp((std::norm(r.te) + std::norm(r.tm)) / 2.0f, 0.0f, 1.0f);
}

// What slabLoss needs of every catalogue row at one frequency. Every crossing of a project has
// the emitter's frequency, so the rows are worked out once per thread and frequency, with the
// same operations as for each crossing.
struct SlabRows {
  std::uint32_t frequencyBits = 0;
  bool filled = false;
  std::array<float, kWallMaterialCount> absorptionPerM{};  // dB/m before the path-length factor
  std::array<ComplexF, kWallMaterialCount> permittivity{};
};

const SlabRows& slabRows(float frequencyGHz) {
  thread_local SlabRows rows;
  const auto bits = std::bit_cast<std::uint32_t>(frequencyGHz);
  if (rows.filled && rows.frequencyBits == bits) return rows;
  const float omega = angularFrequency(frequencyGHz);
  for (std::size_t m = 0; m < kWallMaterials.size(); ++m) {
    const WallMaterial& row = kWallMaterials[m];
    const float a = attenuationFactor(row.epsilon, row.sigma, omega);
    rows.absorptionPerM[m] = a * (omega / kLightSpeedMPerS) * kDbPerNeper;
    rows.permittivity[m] = complexPermittivity(row.epsilon, row.sigma, frequencyGHz);
  }
  rows.frequencyBits = bits;
  rows.filled = true;
  return rows;
}

ComplexF axisComponent(const glm::vec3& v, const RadioField& e) {
  return v.x * e[0] + v.y * e[1] + v.z * e[2];
}

glm::vec3 normalizeFloored(const glm::vec3& v) {
  return v / std::max(std::sqrt(glm::dot(v, v)), 1e-20f);
}

// The s direction of the plane of incidence spanned by the travel direction and a normal.
glm::vec3 perpendicularDirection(const glm::vec3& direction, const glm::vec3& normal) {
  const glm::vec3 c = glm::cross(direction, normal);
  if (glm::dot(c, c) < 1e-10f) {
    const glm::vec3 h =
        std::fabs(direction.z) < 0.9f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    return normalizeFloored(glm::cross(direction, h));
  }
  return normalizeFloored(c);
}

bool startsLeftOf(const Wall& wall, const glm::vec3& start) {
  const glm::vec2 w = wall.b - wall.a;
  return w.x * (start.y - wall.a.y) - w.y * (start.x - wall.a.x) > 0.0f;
}

// The wall's own layers at a solid layered point, else the one-layer stack of what is there.
LayerStackResponse crossingCoefficients(const Wall& wall, const WallPointMaterial& point,
                                        float frequencyGHz, float cosine, bool reverse) {
  const float c = std::min(cosine, 1.0f);
  if (point.solid && !wall.layers.empty()) {
    return layerStackTransmission(wall.layers, frequencyGHz, c, reverse);
  }
  // Reused so that a crossing allocates nothing after the first.
  thread_local std::vector<WallLayer> single(1);
  const WallMaterial& row = kWallMaterials[static_cast<std::size_t>(point.material)];
  single[0].thickness = point.thickness;
  single[0].epsilon = row.epsilon;
  single[0].sigma = row.sigma;
  return layerStackTransmission(single, frequencyGHz, c, false);
}

struct Crossing {
  float t;
  float u;
  float height;
  float cross;
  int32_t wall;
};

}  // namespace

glm::vec3 sourcePoint(const Source& source) { return {source.pos.x, source.pos.y, source.height}; }

WallCrossing wallCrossing(glm::vec2 wallA, glm::vec2 wallB, float wallHeight, const glm::vec3& from,
                          const glm::vec3& to) {
  WallCrossing c;
  // Most walls lie well away from a leg: a box test with a margin far above rounding skips them
  // without changing any result of the exact test below.
  if (std::max(from.x, to.x) < std::min(wallA.x, wallB.x) - kBoxMarginM ||
      std::min(from.x, to.x) > std::max(wallA.x, wallB.x) + kBoxMarginM ||
      std::max(from.y, to.y) < std::min(wallA.y, wallB.y) - kBoxMarginM ||
      std::min(from.y, to.y) > std::max(wallA.y, wallB.y) + kBoxMarginM) {
    return c;
  }
  const glm::vec2 d{to.x - from.x, to.y - from.y};
  const glm::vec2 w = wallB - wallA;
  const float cross = d.x * w.y - d.y * w.x;
  if (!(std::fabs(cross) >= kMinCrossing)) return c;  // parallel legs cross nothing
  const glm::vec2 r{wallA.x - from.x, wallA.y - from.y};
  const float t = (r.x * w.y - r.y * w.x) / cross;
  const float u = (r.x * d.y - r.y * d.x) / cross;
  if (!(t > kMinLegParameter && t < kMaxLegParameter) || !(u >= 0.0f && u <= 1.0f)) return c;
  const float height = from.z + t * (to.z - from.z);
  if (!(height >= 0.0f && height <= wallHeight)) return c;
  c = {t, u, height, cross, true};
  return c;
}

float slabLoss(float frequencyGHz, float thicknessM, int32_t material, float incidenceCosine) {
  const auto m = static_cast<std::size_t>(material);
  const WallMaterial& row = kWallMaterials[m];
  const SlabRows& rows = slabRows(frequencyGHz);
  const float c = std::max(incidenceCosine, kMinSlabCosine);
  const float cosT = std::sqrt(1.0f - (1.0f - c * c) / row.epsilon);
  const float absorption = rows.absorptionPerM[m] * thicknessM / cosT;
  const float interfaces =
      -20.0f * std::log10(std::max(1.0f - reflectanceOfPermittivity(rows.permittivity[m], c),
                                   kMinInterfaceTransmission));
  return absorption + interfaces;
}

std::complex<float> complexPermittivity(float epsilon, float sigma, float frequencyGHz) {
  return {epsilon, -sigma / (angularFrequency(frequencyGHz) * kVacuumPermittivity)};
}

FresnelPair fresnelReflection(float epsilon, float sigma, float frequencyGHz,
                              float incidenceCosine) {
  return fresnelOfPermittivity(complexPermittivity(epsilon, sigma, frequencyGHz), incidenceCosine);
}

float surfaceReflectance(float epsilon, float sigma, float frequencyGHz, float incidenceCosine) {
  return reflectanceOfPermittivity(complexPermittivity(epsilon, sigma, frequencyGHz),
                                   incidenceCosine);
}

RadioField applyInterfaceCoefficients(const RadioField& field, const glm::vec3& s,
                                      const glm::vec3& pBefore, const glm::vec3& pAfter,
                                      std::complex<float> cs, std::complex<float> cp) {
  const ComplexF es = cs * axisComponent(s, field);
  const ComplexF ep = cp * axisComponent(pBefore, field);
  return {es * s.x + ep * pAfter.x, es * s.y + ep * pAfter.y, es * s.z + ep * pAfter.z};
}

float clutterLoss(const Project& project, const glm::vec3& from, const glm::vec3& to,
                  const RayModelIndex* index) {
  if (!project.rfClutter) return 0.0f;
  const float length = glm::length(to - from);
  if (length < 1e-7f) return 0.0f;
  const std::vector<std::string>* owned =
      project.primarySource.localRegion ? &project.primarySource.localRegion->furniture : nullptr;
  const float frequency = project.primarySource.frequency;
  const float omega = angularFrequency(frequency);
  float loss = 0.0f;
  bool blocked = false;
  visitLegObjects(project, index, from, to, [&](int32_t i) {
    const FurnitureObject& object = project.furniture[static_cast<std::size_t>(i)];
    if (!object.fieldEnabled) return true;
    if (owned && std::find(owned->begin(), owned->end(), object.id) != owned->end()) return true;
    const PlanPoint a = toLocal(object, {from.x, from.y});
    const PlanPoint b = toLocal(object, {to.x, to.y});
    const glm::vec3 start{a.x, a.y, from.z};
    const glm::vec3 leg{b.x - a.x, b.y - a.y, to.z - from.z};
    const glm::vec3 low{object.pos.x, object.pos.y, object.elevation};
    const glm::vec3 high{object.pos.x + object.size.x, object.pos.y + object.size.y,
                         object.elevation + object.height};
    float entry = -1e30f;
    float exit = 1e30f;
    float entryCosine = 1.0f;
    float exitCosine = 1.0f;
    bool missed = false;
    for (int k = 0; k < 3 && !missed; ++k) {
      if (std::fabs(leg[k]) < 1e-8f) {
        missed = !(start[k] > low[k] && start[k] < high[k]);
        continue;
      }
      float t0 = (low[k] - start[k]) / leg[k];
      float t1 = (high[k] - start[k]) / leg[k];
      if (t0 > t1) std::swap(t0, t1);
      const float cosine = std::fabs(leg[k]) / length;
      if (t0 > entry) entry = t0, entryCosine = cosine;
      if (t1 < exit) exit = t1, exitCosine = cosine;
    }
    if (missed) return true;
    const float overlap = std::min(exit, 1.0f) - std::max(entry, 0.0f);
    if (!(overlap > 1e-7f)) return true;
    if (object.perfectConductor) {
      blocked = true;
      return false;
    }
    loss += attenuationFactor(object.epsilon, object.sigma, omega) * (omega / kLightSpeedMPerS) *
            kDbPerNeper * length * overlap;
    if (entry > 0.0f && entry < 1.0f) {
      loss -= 10.0f * std::log10(std::max(1.0f - surfaceReflectance(object.epsilon, object.sigma,
                                                                    frequency, entryCosine),
                                          kMinInterfaceTransmission));
    }
    if (exit > 0.0f && exit < 1.0f) {
      loss -= 10.0f * std::log10(std::max(1.0f - surfaceReflectance(object.epsilon, object.sigma,
                                                                    frequency, exitCosine),
                                          kMinInterfaceTransmission));
    }
    return true;
  });
  return blocked ? kBlockedDb : loss;
}

float pathLoss(const Project& project, const glm::vec3& from, const glm::vec3& to,
               int32_t skippedWall, bool scalar, const RayModelIndex* index) {
  float loss = clutterLoss(project, from, to, index);
  const float length = std::max(glm::length(to - from), 1e-4f);
  const Source& source = project.primarySource;
  bool blocked = false;
  visitLegWalls(project, index, from, to, [&](int32_t i) {
    if (i == skippedWall) return true;
    const Wall& wall = project.walls[static_cast<std::size_t>(i)];
    const WallCrossing c = wallCrossing(wall.a, wall.b, wall.height, from, to);
    if (!c.found || excludesWall(source, wall)) return true;
    const WallPointMaterial point = materialAt(project, i, c.u, c.height, index);
    if (point.material < 0) return true;  // open opening
    if (wall.rfOpaqueScreen) {
      blocked = true;
      return false;
    }
    if (!scalar) return true;  // the field model carries the wall
    const float cosine = std::fabs(c.cross) / (wallLength(project, index, i) * length);
    if (point.solid && !wall.layers.empty()) {
      const LayerStackResponse r = layerStackTransmission(
          wall.layers, source.frequency, std::min(cosine, 1.0f), startsLeftOf(wall, from));
      const float t = (std::norm(r.transmissionTE) + std::norm(r.transmissionTM)) / 2.0f;
      loss += -10.0f * std::log10(std::max(t, 1e-30f));
    } else {
      loss += slabLoss(source.frequency, point.thickness, point.material, cosine);
    }
    return true;
  });
  return blocked ? kBlockedDb : loss;
}

RadioField fieldThroughWalls(const Project& project, const RadioField& field, const glm::vec3& from,
                             const glm::vec3& to, int32_t skippedWall,
                             const RayModelIndex* index) {
  const glm::vec3 d = unitDirection(from, to);
  const float length = glm::length(to - from);
  if (!(length >= 1e-7f)) return field;
  const Source& source = project.primarySource;

  std::array<Crossing, kMaxWalls> crossings;
  std::size_t count = 0;
  visitLegWalls(project, index, from, to, [&](int32_t i) {
    if (count >= kMaxWalls) return false;
    if (i == skippedWall) return true;
    const Wall& wall = project.walls[static_cast<std::size_t>(i)];
    const WallCrossing c = wallCrossing(wall.a, wall.b, wall.height, from, to);
    if (c.found && !excludesWall(source, wall))
      crossings[count++] = {c.t, c.u, c.height, c.cross, i};
    return true;
  });
  std::sort(crossings.begin(), crossings.begin() + count, [](const Crossing& x, const Crossing& y) {
    return x.t < y.t || (x.t == y.t && x.wall < y.wall);
  });

  const bool coherent = project.coherentPolarizedPaths();
  const double k0 = source.frequency * kPhaseWavenumberPerGHz;
  RadioField e = field;
  for (std::size_t k = 0; k < count; ++k) {
    const Crossing& c = crossings[k];
    const Wall& wall = project.walls[static_cast<std::size_t>(c.wall)];
    const WallPointMaterial point = materialAt(project, c.wall, c.u, c.height, index);
    if (point.material < 0) continue;
    if (wall.rfOpaqueScreen) return RadioField{};
    const float span = wallLength(project, index, c.wall);
    const float cosine = std::fabs(c.cross) / (span * length);
    const LayerStackResponse r =
        crossingCoefficients(wall, point, source.frequency, cosine, startsLeftOf(wall, from));
    const glm::vec3 n{wallNormal(project, index, c.wall, span), 0.0f};
    const glm::vec3 s = perpendicularDirection(d, n);
    const glm::vec3 p = glm::cross(s, d);
    e = applyInterfaceCoefficients(e, s, p, p, r.transmissionTE, r.transmissionTM);
    if (coherent) {
      const double phase = k0 * std::max(cosine, kMinPhaseCosine) * point.thickness;
      const ComplexF turn{static_cast<float>(std::cos(phase)), static_cast<float>(std::sin(phase))};
      for (ComplexF& v : e) v *= turn;
    }
  }
  return e;
}

float receiverPolarizationGain(const Project& project, PlanPoint point, float height,
                               std::complex<float>* amplitude, const RayModelIndex* index) {
  if (!project.polarizedAntennas) return 1.0f;
  const Source& source = project.primarySource;
  const Receiver& receiver = project.currentReceiver;
  const glm::vec3 from = sourcePoint(source);
  const glm::vec3 to{point.x, point.y, height};
  const glm::vec3 d = unitDirection(from, to);
  const glm::vec3 r = antennaAxis(receiver.azimuth, receiver.elevation);
  const float distance = std::hypot(std::hypot(to.x - from.x, to.y - from.y), to.z - from.z);
  const RadioField e =
      fieldThroughWalls(project, emittedField(source, d, distance), from, to, -1, index);
  const ComplexF a = axisComponent(r, e);
  const float g = dipoleFieldFactor(receiver.halfWaveDipole, glm::dot(r, d));
  if (amplitude) *amplitude = a * g;
  return std::norm(a) * g * g;
}

float reflectionFactor(const Project& project, int32_t material, float incidenceCosine,
                       const glm::vec3& reflectionPoint, const glm::vec3& receivingPoint,
                       const glm::vec3& normal, const LayerStackResponse* layers,
                       int32_t skippedWall, std::complex<float>* amplitude,
                       const RayModelIndex* index) {
  const Source& source = project.primarySource;
  const WallMaterial& row =
      kWallMaterials[static_cast<std::size_t>(std::clamp(material, 0, kWallMaterialCount - 1))];
  if (!project.polarizedAntennas) {
    if (material == kIdealMetalMaterial) return 1.0f;
    if (layers) return (std::norm(layers->reflectionTE) + std::norm(layers->reflectionTM)) / 2.0f;
    return surfaceReflectance(row.epsilon, row.sigma, source.frequency, incidenceCosine);
  }
  const glm::vec3 from = sourcePoint(source);
  const glm::vec3 ki = unitDirection(from, reflectionPoint);
  const glm::vec3 kr = unitDirection(reflectionPoint, receivingPoint);
  const glm::vec3 s = perpendicularDirection(ki, normal);
  const glm::vec3 pi = glm::cross(s, ki);
  const glm::vec3 pr = glm::cross(s, kr);
  ComplexF rTE;
  ComplexF rTM;
  if (layers) {
    rTE = layers->reflectionTE;
    rTM = layers->reflectionTM;
  } else if (material == kIdealMetalMaterial) {
    rTE = -1.0f;
    rTM = 1.0f;
  } else {
    const FresnelPair f =
        fresnelReflection(row.epsilon, row.sigma, source.frequency, incidenceCosine);
    rTE = f.te;
    rTM = f.tm;
  }
  const RadioField e0 = emittedField(source, ki, glm::length(reflectionPoint - from));
  const RadioField e1 = fieldThroughWalls(project, e0, from, reflectionPoint, skippedWall, index);
  const RadioField e2 = applyInterfaceCoefficients(e1, s, pi, pr, rTE, rTM);
  const RadioField e3 =
      fieldThroughWalls(project, e2, reflectionPoint, receivingPoint, skippedWall, index);
  const Receiver& receiver = project.currentReceiver;
  const glm::vec3 r = antennaAxis(receiver.azimuth, receiver.elevation);
  const ComplexF a = axisComponent(r, e3);
  const float g = dipoleFieldFactor(receiver.halfWaveDipole, glm::dot(r, kr));
  if (amplitude) *amplitude = a * g;
  return std::norm(a) * g * g;
}

bool segmentCrossesLocalRegion(const Source& source, const glm::dvec3& from, const glm::dvec3& to) {
  if (!source.localRegion) return false;
  const HybridRegion& region = *source.localRegion;
  const glm::dvec3 d = to - from;
  double lo = 0.0;
  double hi = 1.0;
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(d[k]) < 1e-12) {
      if (!(region.low[k] < from[k] && from[k] < region.high[k])) return false;
      continue;
    }
    double t0 = (region.low[k] - from[k]) / d[k];
    double t1 = (region.high[k] - from[k]) / d[k];
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
  }
  return hi - lo > 1e-7;
}

}  // namespace pelk
