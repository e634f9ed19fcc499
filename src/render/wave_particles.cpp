/*
 * Turns a project and view settings into the records that the particle storage holds.
 * particleConstants fixes how many front particles there are, particleLayout and particleSlot
 * decide where they go, and generateFrontParticles calls frontParticle for each index on the
 * worker pool. frontParticle places a point on the direct, mirrored or edge-diffracted front,
 * drops it if it can't be seen there, and colours it by received power. waveSprites builds a
 * separate list for rings, wall contacts, slice cells and markers, taking traced paths from
 * ReceiverPathList, which keeps them after the first request.
 */
#include "render/wave_particles.hpp"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/physical_constants.hpp"
#include "platform/worker_pool.hpp"
#include "radio/segment_losses.hpp"
#include "radio/wave_visuals.hpp"
#include "radio/wavefront_timing.hpp"
#include "render/scene_meshes.hpp"
#include "render/scene_overlays.hpp"

namespace pelk {
namespace {

constexpr float kGoldenAngle = 2.399963f;
constexpr float kLowestParticleM = 0.03f;
constexpr float kOpenTopM = 3.0f;
constexpr float kOpenBandHeightM = 2.94f;
constexpr float kBandFloorM = 0.03f;
// Dims the emitters other than the active one while isolation is on, for front particles and wall
// contacts alike.
constexpr float kIsolatedWeight = 0.45f;
constexpr int32_t kDirectPerDensity = 900;
constexpr int32_t kReflectedPerDensity = 1800;
constexpr int32_t kMinPerReflector = 12;

constexpr std::array<float, 3> kDiffractedColour = {0.72f, 0.42f, 1.0f};
constexpr std::array<float, 3> kReflectedColour = {0.22f, 0.72f, 1.0f};
constexpr std::array<float, 3> kDirectColour = {1.0f, 0.69f, 0.22f};
constexpr std::array<float, 3> kObstructedColour = {1.0f, 0.38f, 0.14f};

constexpr std::array<float, 3> kReflectedRingColour = {0.38f, 0.87f, 1.0f};
constexpr std::array<float, 3> kDirectRingColour = {1.0f, 0.8f, 0.34f};
constexpr std::array<float, 3> kContactColour = {0.9f, 0.96f, 1.0f};
constexpr std::array<float, 3> kSliceReceiverColour = {1.0f, 0.76f, 0.32f};
constexpr std::array<float, 3> kSliceEmitterColour = {0.35f, 0.9f, 0.72f};
constexpr std::array<float, 3> kWalkerColour = {1.0f, 0.35f, 0.75f};

enum class FrontKind { direct, reflected, diffracted };

// Maps power to 0..1: -95 dBm and below give 0, -62.5 dBm gives 0.5, -30 dBm and above give 1.
float level01(float dbm) { return std::clamp((dbm + 95.0f) / 65.0f, 0.0f, 1.0f); }

float clampedOr(float value, float low, float high, float fallback) {
  // NaN can't be clamped, so it takes the fallback; infinities take it too, not the nearer limit.
  return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

// The top edge of a screen wall as the diffracted fronts see it.
struct EdgeFrame {
  glm::vec2 a{0.0f};
  glm::vec2 u{0.0f};  // along the edge
  glm::vec2 n{0.0f};  // (-u.y, u.x)
  float top = 0.0f;
  float length = 0.0f;
  float sigma = 0.0f;  // the emitter's position along the edge
  float rho = 0.0f;    // the emitter's distance from the edge line
};

// Needs a wall of nonzero length, as the direction is divided by it. sigma may lie outside
// 0..length when the emitter stands beyond the wall's ends. rho joins plan distance and height
// difference: 3 m away and 4 m below the top gives 5 m.
EdgeFrame edgeFrame(const Wall& wall, glm::vec3 s) {
  EdgeFrame e;
  e.a = wall.a;
  e.length = glm::length(wall.b - wall.a);
  e.u = (wall.b - wall.a) / e.length;
  e.n = {-e.u.y, e.u.x};
  e.top = wall.height;
  const glm::vec2 plan{s.x, s.y};
  e.sigma = glm::dot(plan - e.a, e.u);
  e.rho = std::hypot(glm::dot(plan - e.a, e.n), wall.height - s.z);
  return e;
}

// The point (plan x, plan y, height) at azimuth az of the front of radius R bent over the edge;
// bands off: on the sphere at vertical cosine zc (r = R sqrt(1 - zc^2)); bands on: at height z.
std::optional<glm::vec3> diffractedPoint(const EdgeFrame& f, float R, float zc, float r, float az,
                                         bool bands, float z) {
  // Unfolding the bend at the edge makes the path straight: R^2 = e^2 + (rho + q)^2, with e the
  // offset along the edge, q the distance travelled past it and w the part of q across the wall.
  // With rho = 5, R = 13 and e = 5, r is 12 and q is 7.
  float e = 0.0f;
  float q = 0.0f;
  float w = 0.0f;
  float height = z;
  if (!bands) {
    e = R * zc;
    q = r - f.rho;
    if (!(q > 0.0f)) return std::nullopt;
    // The azimuth turns around the edge here: 0 is straight below it, and the sign of the sine
    // picks the side of the wall.
    w = q * std::sin(az);
    height = f.top - q * std::cos(az);
  } else {
    const float dz = f.top - z;
    // The shortest way to height z over the edge is |dz| + rho, so a smaller radius hasn't arrived
    // there yet. The cosine then sweeps e between its two extremes and the sine picks the side.
    // With rho = 5, dz = 3 and R = 10, e spans -6 to 6, and at a quarter turn e = 0, q = 5 and w =
    // 4.
    const float reach = std::fabs(dz) + f.rho;
    if (!(reach < R)) return std::nullopt;
    e = std::cos(az) * std::sqrt(R * R - reach * reach);
    q = std::sqrt(std::max(R * R - e * e, 0.0f)) - f.rho;
    w = std::sqrt(std::max(q * q - dz * dz, 0.0f));
    if (std::sin(az) < 0.0f) w = -w;
  }
  // Where the path crosses the edge line: e is divided in the ratio rho to q. With rho = 5, q = 7
  // and e = 5 that is 25 / 12 = 2.08 m past sigma. A crossing beyond either end of the wall has no
  // edge to bend over, and the negated test drops NaN as well.
  const float along = f.sigma + e * f.rho / (q + f.rho);
  if (!(along >= 0.0f && along <= f.length)) return std::nullopt;
  const glm::vec2 plan = f.a + (f.sigma + e) * f.u + w * f.n;
  return glm::vec3{plan.x, plan.y, height};
}

// The sign tells on which side of the line from a to b the point lies; 0 means on the line.
float planCross(glm::vec2 a, glm::vec2 b, glm::vec2 p) {
  const glm::vec2 w = b - a;
  return w.x * (p.y - a.y) - w.y * (p.x - a.x);
}

ParticleSprite sprite(glm::vec3 planPoint, float size, const std::array<float, 3>& colour,
                      float alpha) {
  ParticleSprite s;
  // Storage keeps the height in the middle, so plan y and z swap. The half height stays 0, which
  // makes the record a disc.
  s.position = {planPoint.x, planPoint.z, planPoint.y};
  s.size = size;
  s.colour = colour;
  s.alpha = alpha;
  return s;
}

std::array<float, 3> scaled(const std::array<float, 3>& c, float k) {
  return {c[0] * k, c[1] * k, c[2] * k};
}

}  // namespace

ParticleConstants particleConstants(const Project& project, const SceneRenderView& view,
                                    const SceneFrameModes& modes, float pulseTimeNs,
                                    std::uint64_t architecturalCells) {
  ParticleConstants c;
  const int32_t density = std::clamp(view.density, 1, 3);
  const int32_t reflectors = reflectorCount(project);
  c.age = pulseTimeNs;
  c.directCount = kDirectPerDensity * density;
  // The reflected particles are shared out among the reflectors: density 2 with 6 reflectors gives
  // 3600 / 6 = 600 each. At density 1, 200 reflectors would get 9 each and are raised to 12. The
  // inner maximum avoids a division by zero.
  c.perReflectorCount =
      std::max(kMinPerReflector, kReflectedPerDensity * density / std::max(1, reflectors));
  c.reflections = project.reflections && view.reflected ? 1 : 0;
  // When waves are off the particle count stays 0, which makes generation and drawing skip the
  // fronts.
  if (modes.wavesAllowed && modes.wavesVisible) {
    if (modes.architectural) {
      c.particleCount = int32_t(architecturalCells);
    } else {
      c.particleCount = c.directCount + (c.reflections ? c.perReflectorCount * reflectors : 0);
    }
  }
  c.bands = view.bands ? 1.0f : 0.0f;
  c.direct = view.direct ? 1 : 0;
  c.verticalSpacing = clampedOr(view.verticalSpacing, 0.05f, 0.75f, 0.15f);
  c.particleSize = clampedOr(view.particleSize, 0.25f, 3.0f, 1.0f);
  setParticleEmitter(c, project, 0, view.isolate);
  return c;
}

void setParticleEmitter(ParticleConstants& c, const Project& project, int32_t emitter,
                        bool isolate) {
  // Palette entries are stored one higher, because 0 means colouring by path kind: colour 3
  // becomes 4. A project with one emitter gets 0.
  c.emitterColour =
      project.emitterCount() > 1 ? std::clamp(project.emitter(emitter).color, 0, 7) + 1 : 0;
  c.emitterWeight = isolate && emitter != project.activeEmitter ? kIsolatedWeight : 1.0f;
}

ParticleLayout particleLayout(const Project& project, int32_t particleCount, bool architectural,
                              float pulseTimeNs, float pulseIntervalNs, bool adaptiveBudgets) {
  ParticleLayout layout;
  layout.architectural = architectural;
  layout.emitters = transmittingEmitters(project, false);
  layout.ages = architectural ? std::vector<float>{pulseTimeNs}
                              : pulseAges(pulseTimeNs, pulseIntervalNs);
  if (particleCount > 0 && !layout.emitters.empty() && !layout.ages.empty()) {
    // The need reaches to the end of the last slot used, so emitters.back() has to be the highest
    // index. Emitters 0 and 2 with 3 ages and 2700 particles need 2 * 8192 + 2 * 65536 + 2700 =
    // 150156 records.
    const std::uint64_t m = std::uint64_t(layout.emitters.back());
    const std::uint64_t count = std::uint64_t(particleCount);
    layout.gpuNeed = architectural ? m * kArchitecturalSlotRecords + count
                                   : m * kEmitterSlotRecords +
                                         (layout.ages.size() - 1) * kAgeSlotRecords + count;
  }
  // Adaptive budgets place the sprites at the next multiple of 64 after the fronts: 150156 becomes
  // 150208.
  layout.spriteBase = adaptiveBudgets ? (layout.gpuNeed + 63) / 64 * 64 : kFixedSpriteBase;
  return layout;
}

int32_t particleSlot(int32_t emitter, int32_t ageNumber, bool architectural) {
  // Eight emitter slots make one age block, so emitter 2 at age number 1 starts at (2 + 8) * 8192
  // = 81920. An emitter index of 8 or more would land in the next age's block. Architectural mode
  // has one age, so the age number plays no part.
  return architectural ? emitter * kArchitecturalSlotRecords
                       : (emitter + 8 * ageNumber) * kEmitterSlotRecords;
}

// Works on the primary source alone, so each emitter needs its own single-emitter project. A
// dropped particle still yields a zero record, which keeps every index at its place in the slot.
ParticleSprite frontParticle(const Project& project, const std::array<float, 4>& bounds,
                             const ParticleConstants& c, int32_t i) {
  const ParticleSprite dropped{};
  if (i < 0 || i >= c.particleCount) return dropped;
  const int32_t walls = int32_t(project.walls.size());
  const bool horizontal = project.horizontalSurfaces;

  FrontKind kind = FrontKind::direct;
  int32_t j = -1;
  int32_t n = c.directCount;
  int32_t k = i;
  if (i < c.directCount) {
    if (c.direct == 0) return dropped;
  } else {
    if (c.perReflectorCount <= 0) return dropped;
    kind = FrontKind::reflected;
    // Reflectors are numbered walls first, then floor, then ceiling. With 900 direct and 300 per
    // reflector, index 1600 is particle 100 of reflector 2.
    j = (i - c.directCount) / c.perReflectorCount;
    k = (i - c.directCount) % c.perReflectorCount;
    n = c.perReflectorCount;
    const bool reflector = j < walls || (horizontal && j < walls + 2);
    if (c.reflections == 0 || !reflector) return dropped;
  }
  if (!(c.age > 0.0f)) return dropped;

  const float R = kSpeedOfLightMPerNsF * c.age;
  const float C = project.surfaceHeight;
  const glm::vec3 s = sourcePoint(project.primarySource);
  const Wall* wall = j >= 0 && j < walls ? &project.walls[std::size_t(j)] : nullptr;
  const bool screen = wall && wall->rfOpaqueScreen;
  if (screen) {
    // An opaque screen shares its particles between two fronts: even ones bend over the edge, odd
    // ones reflect. Of 13 particles, 7 are diffracted and 6 reflected; halving k then numbers each
    // group from 0 without gaps.
    if (k % 2 == 0) {
      kind = FrontKind::diffracted;
      n = (n + 1) / 2;
    } else {
      n = n / 2;
    }
    k /= 2;
  }

  // The centre of the front: the emitter, or its mirror image in the reflector.
  glm::vec3 centre = s;
  if (kind == FrontKind::reflected) {
    if (!wall) {
      const bool floor = j == walls;
      const float d = floor ? s.z : C - s.z;
      // No reflection exists until the front has reached the surface, or when the emitter isn't on
      // its inner side.
      if (!(d > 0.0f && d < R)) return dropped;
      centre.z = floor ? -s.z : 2.0f * C - s.z;
    } else {
      const glm::vec2 span = wall->b - wall->a;
      glm::vec2 m = glm::vec2(-span.y, span.x) / glm::length(span);
      const glm::vec2 plan{s.x, s.y};
      // The normal is turned towards the emitter so that the offset reaches the near face of the
      // wall; a screen has no thickness here. An emitter 2 m from the centre line of a 0.2 m wall
      // has d = 1.9, and its image lies 1.8 m behind that line.
      if (glm::dot(plan - wall->a, m) < 0.0f) m = -m;
      const float offset = screen ? 0.0f : wall->thickness / 2.0f;
      const float d = glm::dot(plan - (wall->a + offset * m), m);
      if (!(d > 0.0f && d < R)) return dropped;
      const glm::vec2 image = plan - 2.0f * d * m;
      centre = {image.x, image.y, s.z};
    }
  }

  // Place particle k of n on the front.
  const bool bands = c.bands > 0.5f;
  float zc = 0.0f;
  float az = 0.0f;
  float z = 0.0f;
  float h0 = 0.0f;
  int32_t layerSize = 1;
  if (bands) {
    // Leaves 0.03 m free at floor and ceiling, the same margin that kBandFloorM adds to the layer
    // heights below.
    const float H = horizontal ? std::max(C - 0.06f, 0.001f) : kOpenBandHeightM;
    const float v = std::clamp(c.verticalSpacing, 0.05f, 0.75f);
    // The second limit keeps about 12 particles or more in a layer. With a 2.7 m ceiling, 0.15 m
    // spacing and n = 900, H is 2.64 and L is min(18, 75) = 18.
    const int32_t L =
        std::min(std::max(1, int32_t(std::ceil(H / v))), std::max(1, n / 12));
    const int32_t l = std::min(k * L / n, L - 1);
    // Rounding up finds the first particle of layer l, consistent with the rounded-down division
    // above. For n = 900, L = 18 and k = 120, l is 2, start is 100 and end is 150, so this is
    // number 20 of 50 around the ring.
    const int32_t start = (l * n + L - 1) / L;
    const int32_t end = ((l + 1) * n + L - 1) / L;
    layerSize = std::max(1, end - start);
    const float step = H / float(L);
    z = (float(l) + 0.5f) * step + kBandFloorM;
    zc = (z - centre.z) / R;
    // The sphere doesn't reach the height of this layer at the current age.
    if (!(std::fabs(zc) < 1.0f)) return dropped;
    az = kTwoPiF * float(k - start) / float(layerSize);
    // A ribbon covers at most 96 percent of the layer step before particleSize scales it, which
    // keeps neighbouring bands apart at size 1.
    h0 = std::min(0.48f * step, 0.075f);
  } else {
    // Equal steps of the vertical cosine cover equal areas of a sphere, and the golden angle keeps
    // neighbours from lining up. The half step keeps particles off the poles.
    zc = 1.0f - 2.0f * (float(k) + 0.5f) / float(n);
    az = kGoldenAngle * float(k);
  }
  const float r = R * std::sqrt(std::max(1.0f - zc * zc, 0.0f));

  glm::vec3 p{0.0f};
  EdgeFrame edge;
  if (kind == FrontKind::diffracted) {
    edge = edgeFrame(*wall, s);
    const std::optional<glm::vec3> q = diffractedPoint(edge, R, zc, r, az, bands, z);
    if (!q) return dropped;
    p = *q;
  } else {
    p = {centre.x + r * std::cos(az), centre.y + r * std::sin(az), centre.z + R * zc};
  }
  // A screen's reflection exists on the emitter's side alone; the product of the two signs is
  // positive when both points share a side.
  if (kind == FrontKind::reflected && screen &&
      !(planCross(wall->a, wall->b, {s.x, s.y}) * planCross(wall->a, wall->b, {p.x, p.y}) > 0.0f)) {
    return dropped;
  }
  const float top = horizontal ? C : kOpenTopM;
  if (p.z < kLowestParticleM || p.z > top) return dropped;
  // The bounds are low x, low y, high x, high y. The negated test also drops a NaN position.
  if (!(p.x >= bounds[0] && p.x <= bounds[2] && p.y >= bounds[1] && p.y <= bounds[3])) {
    return dropped;
  }

  float level = 0.0f;
  bool obstructed = false;
  const PlanPoint plan{p.x, p.y};
  if (kind == FrontKind::direct) {
    const float loss = pathLoss(project, s, p, -1, !project.polarizedAntennas);
    // The level in dBm is the budget at this distance plus the receiver's polarization gain minus
    // the losses on the way. The floor of 1e-30 keeps the logarithm finite at zero gain, giving
    // -300 dB.
    level = pathBudget(project, glm::length(p - s)) +
            10.0f * std::log10(std::max(receiverPolarizationGain(project, plan, p.z, nullptr),
                                        1e-30f)) -
            loss;
    obstructed = loss > 1.0f;
  } else {
    const std::optional<RadioPath> path = kind == FrontKind::diffracted
                                              ? screenDiffractionPath(project, j, plan, p.z)
                                              : reflectionPath(project, j, plan, p.z);
    // The geometric guess is checked against the path model: there must be a path of the same kind
    // to this point. For a screen its length must also match R within 1 mm, or the point belongs
    // to a different moment.
    if (!path || path->diffracted != (kind == FrontKind::diffracted)) return dropped;
    if (screen && std::fabs(path->length - R) > 0.001f) return dropped;
    level = path->power;
  }
  if (!(level > kWaveFloorDbm)) return dropped;
  const float t = level01(level);

  ParticleSprite out;
  out.position = {p.x, p.z, p.y};
  // A ribbon's half width is 0.72 of the spacing around the ring, so neighbours overlap: r = 3 m
  // with 50 particles gives 0.377 m spacing and 0.271 m half width. Discs grow slightly with the
  // level instead.
  out.size = c.particleSize *
             (bands ? std::clamp(0.72f * kTwoPiF * r / float(layerSize), 0.025f, 0.45f)
                    : 0.075f + 0.04f * t);
  if (c.emitterColour != 0) {
    out.colour = emitterPaletteColour(std::min(c.emitterColour - 1, 7));
  } else if (kind == FrontKind::diffracted) {
    out.colour = kDiffractedColour;
  } else if (kind == FrontKind::reflected) {
    out.colour = kReflectedColour;
  } else {
    out.colour = obstructed ? kObstructedColour : kDirectColour;
  }
  // The exponent fades weak fronts faster than a straight scale: t = 0.5 gives 0.33, and 0.28
  // after the factor 0.85.
  out.alpha = 0.85f * c.emitterWeight * std::pow(t, 1.6f);
  if (bands) {
    glm::vec2 tangent{-std::sin(az), std::cos(az)};
    if (kind == FrontKind::diffracted) {
      // The bent front isn't a circle in plan, so its direction is taken from a second point a
      // little further on. If that point is dropped, the circle's tangent stays.
      const std::optional<glm::vec3> q = diffractedPoint(edge, R, zc, r, az + 0.001f, bands, z);
      if (q) {
        const glm::vec2 d = glm::vec2(q->x, q->y) - plan;
        const float length = glm::length(d);
        if (length > 0.0f) tangent = d / length;
      }
    }
    out.span = {out.size * tangent.x, 0.0f, out.size * tangent.y};
    out.halfHeight = c.particleSize * h0;
  }
  return out;
}

void generateFrontParticles(const Project& project, const std::array<float, 4>& bounds,
                            const ParticleConstants& constants, std::span<ParticleSprite> out) {
  if (!(constants.age > 0.0f)) {
    // The records are cleared, not left alone, because the caller uploads them whatever the age.
    std::fill(out.begin(), out.end(), ParticleSprite{});
    return;
  }
  // Every index writes its own record, so the workers need no lock.
  sharedWorkerPool().parallelFor(out.size(), 64, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      out[i] = frontParticle(project, bounds, constants, int32_t(i));
    }
  });
}

const std::vector<RadioPath>& ReceiverPathList::get() {
  // project must be set before the first call. Later calls return the stored list, even if the
  // project has changed since.
  if (!paths) {
    const glm::vec3 p = project->currentReceiver.position;
    paths = tracePaths(singleEmitterProject(*project, project->activeEmitter), {p.x, p.y}, p.z);
  }
  return *paths;
}

std::vector<ParticleSprite> waveSprites(const Project& project, const SceneRenderInputs& in,
                                        const SceneFrameModes& modes, const ParticleLayout& layout,
                                        ReceiverPathList& receiverPaths,
                                        SceneStatistics& statistics) {
  const SceneRenderView& view = in.view;
  std::vector<ParticleSprite> sprites;
  const bool several = project.emitterCount() > 1;

  // Pulse rings along the chosen radio paths of the active emitter.
  if (pathsAvailable(project) && modes.wavesVisible && !modes.clean) {
    std::vector<RadioPath> list;
    // Animating all paths takes precedence over a selected path.
    if (in.animateAllPaths) {
      list = receiverPaths.get();
    } else if (in.selectedPath) {
      list.push_back(*in.selectedPath);
    }
    // Inspection keeps the listed paths that are among the strongest ones, in the order
    // strongestPathIndices gives them. The match is by the path's own index, not its place in the
    // list, and the flags stop an entry from being added twice. A selected path outside the limit
    // therefore disappears.
    if (view.inspect && !list.empty()) {
      const std::vector<RadioPath>& all = receiverPaths.get();
      std::vector<RadioPath> narrowed;
      std::vector<bool> taken(list.size(), false);
      for (int32_t index : strongestPathIndices(all, view.pathLimit, view.minimumPathDbm)) {
        for (std::size_t m = 0; m < list.size(); ++m) {
          if (!taken[m] && list[m].index == all[std::size_t(index)].index) {
            taken[m] = true;
            narrowed.push_back(list[m]);
          }
        }
      }
      list = std::move(narrowed);
    }
    if (!list.empty()) {
      const Project single = singleEmitterProject(project, project.activeEmitter);
      const std::array<float, 3> palette =
          emitterPaletteColour(std::clamp(project.emitter(project.activeEmitter).color, 0, 7));
      for (float age : layout.ages) {
        for (const PulseRingMarker& m : pulseRings(single, list, age, view.trailNs)) {
          if (m.reflected ? !view.reflected : !view.direct) continue;
          const float a = m.opacity;
          const std::array<float, 3> base =
              several ? palette : (m.reflected ? kReflectedRingColour : kDirectRingColour);
          float alpha = 0.6f;
          // During inspection the selected path keeps full strength and the others fade; with
          // nothing selected all of them fade.
          if (view.inspect) {
            alpha = in.selectedPath && m.pathIndex == in.selectedPath->index ? 0.6f : 0.18f;
          }
          sprites.push_back(sprite(m.position, (0.018f + 0.035f * a) * 2.4f,
                                   scaled(base, 0.55f * a + 0.45f), alpha));
        }
      }
    }
  }

  // Where the fronts of every transmitting emitter touch the wall faces.
  if (modes.wavesAllowed && modes.wavesVisible && view.contacts && !modes.architectural) {
    std::vector<Project> singles;
    singles.reserve(layout.emitters.size());
    // Built before the age loop so that each emitter's project is made once, not once per age.
    for (int32_t e : layout.emitters) singles.push_back(singleEmitterProject(project, e));
    for (float age : layout.ages) {
      for (std::size_t m = 0; m < layout.emitters.size(); ++m) {
        const int32_t e = layout.emitters[m];
        const float weight = view.isolate && e != project.activeEmitter ? kIsolatedWeight : 1.0f;
        for (const WallFrontContact& c : wallFrontContacts(singles[m], age, true)) {
          const glm::vec3 at{c.x + 0.012f * c.directionX, c.y + 0.012f * c.directionY, c.z};
          const float alpha = c.weight * weight * std::pow(level01(c.incidentDbm), 1.6f);
          sprites.push_back(sprite(at, 0.11f, kContactColour, alpha));
        }
      }
    }
  }

  if (const SceneSlice* slice = in.slice) {
    const SliceSection& sec = slice->section;
    const int32_t n = sec.samplesPerSide;
    const int32_t layers = sec.layers;
    // Without volumetric cells the loop below still runs, but just to count available and missing
    // samples.
    const bool cells = slice->volumetric && layers > 1;
    const double lo[3] = {sec.low[0], sec.low[1], sec.low[2]};
    const double hi[3] = {sec.high[0], sec.high[1], sec.high[2]};
    const float size = float((hi[0] - lo[0]) / n) * (sec.smooth ? 1.05f : 0.65f);
    const float alpha = (sec.smooth ? 0.38f : 1.0f) * slice->opacity *
                        (slice->shownQuantity == SliceMode::energyFlow ? 0.5f : 1.0f);
    for (int32_t i = 0; i < layers; ++i) {
      for (int32_t row = 0; row < n; ++row) {
        for (int32_t col = 0; col < n; ++col) {
          if (!slice->volumetric) {
            // A flat slice counts the samples of its own plane: a layer for xy, a row for xz, a
            // column otherwise.
            const bool shown = sec.plane == SlicePlane::xy   ? i == sec.selectedLayer
                               : sec.plane == SlicePlane::xz ? row == sec.selectedColumn
                                                             : col == sec.selectedColumn;
            if (!shown) continue;
          }
          // Columns vary fastest, then rows, then layers: with n = 10, layer 1, row 2, column 3 is
          // sample 123. An index past the end of the availability list counts as missing.
          const std::size_t index = (std::size_t(i) * n + std::size_t(row)) * n + std::size_t(col);
          if (index >= sec.available.size() || sec.available[index] == 0) {
            ++statistics.missingSliceSamples;
            continue;
          }
          ++statistics.availableSliceSamples;
          if (!cells || !slice->cellColour) continue;
          const glm::vec3 centre{float(lo[0] + (col + 0.5) * (hi[0] - lo[0]) / n),
                                 float(lo[1] + (row + 0.5) * (hi[1] - lo[1]) / n),
                                 float(lo[2] + (i + 0.5) * (hi[2] - lo[2]) / layers)};
          sprites.push_back(sprite(centre, size, slice->cellColour(int64_t(index)), alpha));
        }
      }
    }
    const float markerSize = float(hi[0] - lo[0]) * 0.012f;
    if (project.hasReceiver) {
      for (int32_t r = 0; r < project.receiverCount(); ++r) {
        sprites.push_back(
            sprite(project.receiver(r).position, markerSize, kSliceReceiverColour, 0.95f));
      }
    }
    for (int32_t e = 0; e < project.emitterCount(); ++e) {
      const Source& source = project.emitter(e);
      // The slice names its emitter by id, so the marker is found by comparing ids and not by
      // position.
      if (source.id != slice->sourceEmitterId) continue;
      sprites.push_back(sprite(sourcePoint(source), markerSize, kSliceEmitterColour, 0.95f));
    }
  }

  if (in.walker) {
    const glm::vec3 at{in.walker->x, in.walker->y, project.currentReceiver.position.z};
    sprites.push_back(sprite(at, 0.15f, kWalkerColour, 1.0f));
  }
  // Exactly 65536 sprites still pass. The check comes before prepareWaveParticles reserves
  // storage, but the slice counts have already been added to the statistics.
  if (sprites.size() > kMaxTrailSprites) throw std::runtime_error(kTrailBudgetExceeded);
  return sprites;
}

}  // namespace pelk
