/*
 * Works out where expanding fronts of the primary source are at a given age, and how strong they
 * are on wall faces. Ages in ns become radii through the speed of light, and the radii are
 * intersected with wall faces, screen top edges or a height plane. wallFrontContacts finds the
 * candidate positions along a wall and hands each to wallFaceContact, which does the range checks
 * and the power budget. The functions keep no state, and an input without a solution gives an
 * empty result or a contact not marked valid.
 */
#include "radio/wavefront_timing.hpp"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <algorithm>
#include <array>
#include <cmath>

#include "materials/layer_stack.hpp"
#include "materials/wall_materials.hpp"
#include "model/physical_constants.hpp"
#include "radio/link_budget.hpp"
#include "radio/path_delay.hpp"
#include "radio/segment_losses.hpp"

namespace pelk {
namespace {

constexpr float kMinFaceDistanceM = 1e-4f;
constexpr float kMinHalfChordM = 1e-4f;
constexpr float kMinEdgeLengthM = 1e-7f;
constexpr float kContactFloorDbm = -95.0f;
constexpr float kFrontSpacingNs = 0.35f;
constexpr int kFronts = 3;
// The weights fall linearly to zero at 1.05 ns, three spacings, giving 1, 2/3 and 1/3. They are
// written out as numbers, so a change of kFrontSpacingNs or kFronts must be carried over here.
constexpr std::array<float, kFronts> kFrontWeights = {1.0f, 1.0f - 0.35f / 1.05f,
                                                      1.0f - 0.70f / 1.05f};
constexpr int kContactHeights = 5;
constexpr float kLowestContactHeightM = 0.15f;
// Gives the heights 0.15, 0.825, 1.5, 2.175 and 2.85 m.
constexpr float kContactHeightStepM = 0.675f;

bool validWallIndex(const Project& project, int32_t i) {
  // The sign is tested before the cast, which would turn a negative index into a huge one.
  return i >= 0 && static_cast<std::size_t>(i) < project.walls.size();
}

// The plan unit normal of a wall of length `length`, turned toward `toward`.
glm::vec2 normalToward(const Wall& wall, float length, glm::vec2 toward) {
  const glm::vec2 span = wall.b - wall.a;
  glm::vec2 n{-span.y / length, span.x / length};
  if (glm::dot(toward - wall.a, n) < 0.0f) n = -n;
  return n;
}

// The floor keeps the logarithm finite for a zero factor: 1e-12 limits the result to -120 dB,
// 1e-30 to -300 dB.
float dbOf(float factor, float floor) { return 10.0f * std::log10(std::max(factor, floor)); }

}  // namespace

// Ages of the pulses in flight, oldest first. At 25 ns with a period of 10 ns they are 25, 15 and
// 5, as long as the cap admits three; beyond the cap the oldest are dropped. Without a usable
// period there is a single pulse, emitted at time 0.
std::vector<float> pulseAges(float timeNs, float periodNs) {
  if (!std::isfinite(timeNs) || timeNs < 0.0f) return {};
  if (!std::isfinite(periodNs) || periodNs <= 0.0f) return {timeNs};
  const double t = timeNs;
  const double period = periodNs;
  double c = std::floor(t / period);
  // The newest pulse's age must lie in [0, T) whatever the division rounded to.
  if (t - c * period < 0.0) c -= 1.0;
  if (t - c * period >= period) c += 1.0;
  // The minimum is taken in double, since a long time over a tiny period could exceed the range of
  // int.
  const int n = static_cast<int>(std::min(c + 1.0, static_cast<double>(kMaxLivePulses)));
  std::vector<float> ages;
  ages.reserve(static_cast<std::size_t>(n));
  for (int j = n - 1; j >= 0; --j) ages.push_back(static_cast<float>(t - (c - j) * period));
  return ages;
}

// Budget of the direct wave at one point of the wall face that looks toward the source, with
// fraction running from a to b. Early returns leave the contact without its valid flag, which is
// set last, so callers must test it before using the numbers.
WallFaceContact wallFaceContact(const Project& project, int32_t i, float fraction, float height) {
  WallFaceContact contact;
  if (!project.hasEmitter || !validWallIndex(project, i)) return contact;
  const Source& source = project.primarySource;
  const Wall& wall = project.walls[static_cast<std::size_t>(i)];
  if (excludesWall(source, wall) || wall.rfOpaqueScreen) return contact;
  if (!(fraction >= 0.0f && fraction <= 1.0f) || !(height >= 0.0f && height <= wall.height))
    return contact;
  const glm::vec2 span = wall.b - wall.a;
  const float length = glm::length(span);
  if (!(length >= kMinReflectingWallLengthM)) return contact;

  const glm::vec2 n = normalToward(wall, length, source.pos);
  const glm::vec2 face = wall.a + span * fraction + n * (wall.thickness / 2.0f);
  const glm::vec3 point{face.x, face.y, height};
  const glm::vec3 from = sourcePoint(source);
  const float dist = glm::length(from - point);
  const float facing = glm::dot(source.pos - face, n);
  // The perpendicular distance to the face must be positive, which also keeps dist above zero for
  // the divisions below.
  if (!(facing > kMinFaceDistanceM)) return contact;
  const WallPointMaterial at = materialAt(project, i, fraction, height);
  // Must come before the catalogue lookup, where a negative material would index out of bounds.
  if (at.material < 0) return contact;

  // The wall itself is skipped because the point lies on its face; its own loss is added
  // separately as lossDb. Other walls on the way count in dB through the scalar mode.
  const float incident = pathBudget(project, dist) - pathLoss(project, from, point, i, true);
  const float cosine = facing / dist;
  float reflectance = 0.0f;
  float lossDb = 0.0f;
  if (at.solid && !wall.layers.empty()) {
    // The wave enters through the last layer when the source lies left of a -> b.
    const bool reverse =
        span.x * (source.pos.y - wall.a.y) - span.y * (source.pos.x - wall.a.x) > 0.0f;
    // Rounding can push the cosine slightly above 1 at normal incidence, hence the clamp.
    const LayerStackResponse r =
        layerStackTransmission(wall.layers, source.frequency, std::min(cosine, 1.0f), reverse);
    reflectance = (std::norm(r.reflectionTE) + std::norm(r.reflectionTM)) / 2.0f;
    lossDb = -dbOf((std::norm(r.transmissionTE) + std::norm(r.transmissionTM)) / 2.0f, 1e-30f);
  } else {
    // Taken for walls without layers and for points that are not solid, where the material and
    // thickness come from the point and not from the wall.
    const WallMaterial& m = kWallMaterials[static_cast<std::size_t>(at.material)];
    reflectance = surfaceReflectance(m.epsilon, m.sigma, source.frequency, cosine);
    lossDb = slabLoss(source.frequency, at.thickness, at.material, cosine);
  }

  contact.x = point.x;
  contact.y = point.y;
  contact.z = point.z;
  contact.nx = n.x;
  contact.ny = n.y;
  contact.arrivalNs = dist / kSpeedOfLightMPerNsF;
  contact.incidentDbm = incident;
  contact.reflectedDbm = incident + dbOf(reflectance, 1e-12f);
  contact.transmittedDbm = incident - lossDb;
  contact.valid = true;
  return contact;
}

// Intersects the sphere around the source with each wall face at one or five heights, for the
// front and two followers 0.35 and 0.70 ns behind it. No emitter means no contacts, because
// wallFaceContact then rejects each candidate.
std::vector<WallFrontContact> wallFrontContacts(const Project& project, float timeNs,
                                                bool severalHeights) {
  std::vector<WallFrontContact> contacts;
  if (!(timeNs > 0.0f) || !std::isfinite(timeNs)) return contacts;
  const Source& source = project.primarySource;
  std::array<float, kContactHeights> heights{};
  int heightCount = 1;
  if (severalHeights) {
    heightCount = kContactHeights;
    for (int j = 0; j < kContactHeights; ++j)
      heights[static_cast<std::size_t>(j)] = kLowestContactHeightM + kContactHeightStepM * j;
  } else {
    heights[0] = project.currentReceiver.position.z;
  }

  for (std::size_t i = 0; i < project.walls.size(); ++i) {
    const Wall& wall = project.walls[i];
    const glm::vec2 span = wall.b - wall.a;
    const float e = glm::length(span);
    if (!(e >= kMinReflectingWallLengthM)) continue;
    const glm::vec2 n = normalToward(wall, e, source.pos);
    // Distance from the source to the near face; a source inside the wall's thickness gives a
    // negative value and the wall is skipped.
    const float u = glm::dot(source.pos - wall.a, n) - wall.thickness / 2.0f;
    if (!(u > kMinFaceDistanceM)) continue;
    const glm::vec2 w = span / e;
    const float v = glm::dot(source.pos - wall.a, w);
    for (int h = 0; h < heightCount; ++h) {
      const float height = heights[static_cast<std::size_t>(h)];
      if (height > wall.height) continue;
      const float dz = height - source.height;
      for (int k = 0; k < kFronts; ++k) {
        const float age = timeNs - kFrontSpacingNs * k;
        if (!(age > 0.0f)) continue;
        const float r = kSpeedOfLightMPerNsF * age;
        // Squared half chord that the sphere cuts from the face at this height. With r = 5, u = 3
        // and dz = 0 the half chord is 4; for v = 6 on a 20 m wall the contacts sit at fractions
        // 0.1 and 0.5.
        const float q = r * r - u * u - dz * dz;
        if (q < 0.0f) continue;
        const float s = std::sqrt(q);
        const float fractions[2] = {(v - s) / e, (v + s) / e};
        // Where the front only just touches the face both solutions coincide, and one point avoids
        // a duplicate contact.
        const int points = s < kMinHalfChordM ? 1 : 2;
        for (int m = 0; m < points; ++m) {
          // Fractions beyond the wall's ends are not filtered here; wallFaceContact refuses them.
          const WallFaceContact c =
              wallFaceContact(project, static_cast<int32_t>(i), fractions[m], height);
          if (!c.valid || !(c.incidentDbm > kContactFloorDbm)) continue;
          contacts.push_back({c.x, c.y, c.z, c.nx, c.ny, c.arrivalNs, c.incidentDbm, c.reflectedDbm,
                              c.transmittedDbm, w.x, w.y,
                              kFrontWeights[static_cast<std::size_t>(k)]});
        }
      }
    }
  }
  return contacts;
}

// Point reached after timeNs by a ray that bends over the wall's top edge. Unfolding the bend
// about the edge makes the path a straight line: s along the wall, rho from source to edge line
// and a from edge line to point satisfy s² + (rho + a)² = r². The spherical form picks the point
// by direction, the other form sweeps the curve at the receiver's height.
std::optional<glm::vec3> edgeDiffractedFrontPoint(const Project& project, int32_t i, float timeNs,
                                                  float angle, float axialCosine, bool spherical) {
  if (!validWallIndex(project, i)) return std::nullopt;
  const Wall& wall = project.walls[static_cast<std::size_t>(i)];
  const Source& source = project.primarySource;
  const float r = kSpeedOfLightMPerNsF * timeNs;
  const glm::vec2 span = wall.b - wall.a;
  const float g = glm::length(span);
  if (!(r > 0.0f) || !(g >= kMinEdgeLengthM)) return std::nullopt;

  const glm::vec2 w = span / g;
  const glm::vec2 left{-w.y, w.x};
  const float p = glm::dot(source.pos - wall.a, left);
  const float q = glm::dot(source.pos - wall.a, w);
  // Shortest distance from the source to the line through the top edge, measured across the wall.
  const float rho = std::hypot(p, wall.height - source.height);

  float s = 0.0f;
  float a = 0.0f;
  float side = 0.0f;
  float z = 0.0f;
  if (spherical) {
    if (!(std::fabs(axialCosine) < 1.0f)) return std::nullopt;
    s = r * axialCosine;
    // What is left of the path after reaching the edge; nothing left means the front has not
    // passed the edge in this direction.
    a = r * std::sqrt(std::max(1.0f - axialCosine * axialCosine, 0.0f)) - rho;
    if (!(a > 0.0f)) return std::nullopt;
    side = a * std::sin(angle);
    // Angle 0 points straight down from the edge and a quarter turn points to the left of a -> b.
    z = wall.height - a * std::cos(angle);
  } else {
    z = project.currentReceiver.position.z;
    const float dz = std::fabs(wall.height - z);
    // dz + rho is the shortest way over the edge line to the receiver's plane, so a smaller radius
    // has no cut there.
    if (!(r > dz + rho)) return std::nullopt;
    // With r = 5, dz = 1 and rho = 2, angle 0 gives s = 4, a = 1 and side 0, a point level with
    // the wall's line; a quarter turn gives s = 0, a = 3 and side about 2.83.
    s = std::sqrt(r * r - (dz + rho) * (dz + rho)) * std::cos(angle);
    a = std::sqrt(std::max(r * r - s * s, 0.0f)) - rho;
    side = std::copysign(std::sqrt(std::max(a * a - dz * dz, 0.0f)), std::sin(angle));
  }
  // The edge point the diffracted ray leaves from must lie on the wall's top edge.
  const float along = s * rho / (a + rho) + q;
  if (!(along >= 0.0f && along <= g)) return std::nullopt;
  const glm::vec2 plan = wall.a + w * (s + q) + left * side;
  return glm::vec3{plan.x, plan.y, z};
}

// Radius of the circle in which the front cuts a horizontal plane: r = 5 m and a plane 3 m above
// or below the source give 4 m. A plane the sphere merely touches gives none, as does a negative
// age.
std::optional<float> frontCircleRadiusM(float ageNs, float heightAboveSourceM) {
  const float r = ageNs * kSpeedOfLightMPerNsF;
  if (!(std::fabs(heightAboveSourceM) < r)) return std::nullopt;
  return std::sqrt(r * r - heightAboveSourceM * heightAboveSourceM);
}

}  // namespace pelk
