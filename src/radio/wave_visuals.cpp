/*
 * Builds the point lists for the wave views out of geometry plus the path model. Pulse markers are
 * placed by turning an age into a position on a given path, while reflected fronts are spheres
 * about a mirrored source, cut by the receiver's height plane. A screen gets a second front that
 * bends over its top edge, whose points come from edgeDiffractedFrontPoint. The geometry only
 * proposes candidates: a front point is kept once the path model confirms a path of the same
 * reflector and kind above the power floor.
 */
#include "radio/wave_visuals.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

#include "model/physical_constants.hpp"
#include "radio/path_delay.hpp"
#include "radio/segment_losses.hpp"
#include "radio/wavefront_timing.hpp"

namespace pelk {
namespace {

constexpr float kMinBase = 0.18f;
constexpr int32_t kRayBudget = 1800;
// Takes precedence over the budget: 300 reflectors at density 1 would get 6 rays by division but
// get 12, so 3600 rays are traced in total.
constexpr int32_t kMinRaysPerReflector = 12;
constexpr float kLowestPointM = 0.03f;
constexpr float kOpenTopM = 3.0f;

// One front of a reflector: diffracted over a screen's top edge or reflected, and its ray count.
struct FrontPass {
  bool diffracted = false;
  int32_t rays = 0;
};

}  // namespace

// The tests are written as negated conditions so that a NaN distance also yields no image.
std::optional<glm::vec3> mirrorImage(const Project& project, int32_t j, glm::vec3 s, float r) {
  const int32_t walls = static_cast<int32_t>(project.walls.size());
  if (j == walls) {
    if (!(s.z > 0.0f && s.z < r)) return std::nullopt;
    return glm::vec3{s.x, s.y, -s.z};
  }
  if (j == walls + 1) {
    const float c = project.surfaceHeight;
    if (!(c - s.z > 0.0f && c - s.z < r)) return std::nullopt;
    return glm::vec3{s.x, s.y, 2.0f * c - s.z};
  }
  const Wall& wall = project.walls[static_cast<std::size_t>(j)];
  const glm::vec2 span = wall.b - wall.a;
  const float length = glm::length(span);
  if (length < kMinReflectingWallLengthM) return std::nullopt;
  const glm::vec2 plan{s.x, s.y};
  glm::vec2 m{-span.y / length, span.x / length};
  // The normal starts on the left of a -> b and is flipped when s lies to the right, so the offset
  // below moves to the face on the side of s.
  if (glm::dot(plan - wall.a, m) < 0.0f) m = -m;
  const float offset = wall.rfOpaqueScreen ? 0.0f : wall.thickness / 2.0f;
  const float d = glm::dot(plan - (wall.a + offset * m), m);
  // Zero or negative d means s lies on the face or inside the wall's thickness, where there is no
  // reflection to mirror.
  if (!(d > 0.0f && d < r)) return std::nullopt;
  // With s 3 m off the centre line of a 0.2 m wall, d is 2.9 and the image lands 5.8 m from s, 2.8
  // m beyond the centre line.
  const glm::vec2 image = plan - 2.0f * d * m;
  return glm::vec3{image.x, image.y, s.z};
}

std::vector<PulseRingMarker> pulseRings(const Project& project, const std::vector<RadioPath>& paths,
                                        float t, float spacing) {
  std::vector<PulseRingMarker> markers;
  const glm::vec3 receiver = project.currentReceiver.position;
  for (const RadioPath& path : paths) {
    const float travel = pathDelayNs(path);
    // Maps -95 dBm to 0 and -30 dBm to 1 before clamping, so -62.5 dBm gives 0.5.
    float base = (path.power + 95.0f) / 65.0f;
    // The negated test lifts weak paths to the minimum and catches a NaN power too.
    if (!(base >= kMinBase)) base = kMinBase;
    if (base > 1.0f) base = 1.0f;
    for (int k = 0; k < kPulseRingMarkers; ++k) {
      const float age = t - static_cast<float>(k) * spacing / static_cast<float>(kPulseRingMarkers);
      // Negative ages belong to markers not yet emitted, ages beyond travel to markers that have
      // already reached the receiver.
      if (!(age >= 0.0f && age <= travel)) continue;
      PulseRingMarker m;
      m.position =
          pathPointAtTime(project, path, {receiver.x, receiver.y}, receiver.z, age);
      // The trail factor runs from 1 for the newest marker down to 1/14 for the last, so a marker
      // in range is never fully transparent.
      m.opacity = (1.0f - static_cast<float>(k) / static_cast<float>(kPulseRingMarkers)) * base;
      m.reflected = path.index >= 0;
      m.pathIndex = path.index;
      markers.push_back(m);
    }
  }
  return markers;
}

std::vector<RayParticle> reflectedRayParticles(const Project& project, glm::vec2 boundsMin,
                                               glm::vec2 boundsMax, float t, int32_t density) {
  std::vector<RayParticle> particles;
  if (!project.reflections || !(t > 0.0f)) return particles;
  const int32_t walls = static_cast<int32_t>(project.walls.size());
  const int32_t reflectors = reflectorCount(project);
  // Also guards the division by the reflector count below.
  if (reflectors == 0) return particles;
  const float r = kSpeedOfLightMPerNsF * t;
  const int32_t c = std::clamp(density, 1, 3);
  const int32_t n = std::max(kMinRaysPerReflector, c * kRayBudget / reflectors);
  const glm::vec3 s = sourcePoint(project.primarySource);
  const float zr = project.currentReceiver.position.z;
  const float top = project.horizontalSurfaces ? project.surfaceHeight : kOpenTopM;

  for (int32_t j = 0; j < reflectors; ++j) {
    const bool screen = j < walls && project.walls[static_cast<std::size_t>(j)].rfOpaqueScreen;
    FrontPass passes[2];
    int passCount = 1;
    if (screen) {
      // The odd ray goes to the diffracted front: 13 rays split into 7 and 6, keeping the screen's
      // total at n.
      passes[0] = {true, (n + 1) / 2};
      passes[1] = {false, n / 2};
      passCount = 2;
    } else {
      passes[0] = {false, n};
    }
    for (int p = 0; p < passCount; ++p) {
      const FrontPass& pass = passes[p];
      // The diffracted front is centred on the source itself; its centre serves only the height
      // test below, since the circle point is replaced for that pass.
      const std::optional<glm::vec3> centre = pass.diffracted ? s : mirrorImage(project, j, s, r);
      if (!centre) continue;
      const float dz = zr - centre->z;
      if (!(std::fabs(dz) < r)) continue;
      const float zc = dz / r;
      // A sphere of radius 5 m whose centre is 3 m off the receiver's height is cut in a circle of
      // 4 m radius.
      const float rh = r * std::sqrt(std::max(1.0f - zc * zc, 0.0f));
      for (int32_t k = 0; k < pass.rays; ++k) {
        const float a = kTwoPiF * static_cast<float>(k) / static_cast<float>(pass.rays);
        glm::vec3 point{centre->x + rh * std::cos(a), centre->y + rh * std::sin(a), zr};
        if (pass.diffracted) {
          // With the last argument false the point is taken at the receiver's height and zc has no
          // influence on it.
          const std::optional<glm::vec3> q = edgeDiffractedFrontPoint(project, j, t, a, zc, false);
          if (!q) continue;
          point = *q;
        }
        if (!(point.x >= boundsMin.x && point.x <= boundsMax.x && point.y >= boundsMin.y &&
              point.y <= boundsMax.y && point.z >= kLowestPointM && point.z <= top)) {
          continue;
        }
        const std::optional<RadioPath> path =
            pass.diffracted ? screenDiffractionPath(project, j, {point.x, point.y}, point.z)
                            : reflectionPath(project, j, {point.x, point.y}, point.z);
        // The kind is compared because a path returned for this reflector may be of the other
        // kind, which would put the particle on the wrong front.
        if (!path || path->diffracted != pass.diffracted || !(path->power > kWaveFloorDbm)) {
          continue;
        }
        particles.push_back({point, path->power, j, pass.diffracted});
      }
    }
  }
  return particles;
}

}  // namespace pelk
