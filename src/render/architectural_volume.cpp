/*
 * Fills a box around the plan with cells, works out once which radio paths reach each cell centre
 * and when, and turns those stored paths into one particle per cell for a given time.
 * architecturalParameters fixes box and grid, and the cache steps derive cell centres from them,
 * so records belong to the grid they were computed with. computeArchitecturalCache does the costly
 * tracing in parallel, the direct path first and then the reflector passes. The animation reads
 * only records, parameters and particle constants, so time, opacity and wave spacing can change
 * without tracing again.
 */
#include "render/architectural_volume.hpp"

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "model/furniture_geometry.hpp"
#include "model/physical_constants.hpp"
#include "platform/worker_pool.hpp"
#include "radio/link_budget.hpp"
#include "radio/path_delay.hpp"
#include "radio/segment_losses.hpp"
#include "render/architectural_volume_cpu.hpp"
#include "render/scene_meshes.hpp"

namespace pelk {
namespace {

constexpr float kMinTopM = 0.2f;
constexpr float kPlanMarginM = 0.1f;
constexpr float kFloorClearanceM = 0.03f;  // the box stays this far from floor and ceiling
constexpr float kSectionHalfThicknessM = 0.0005f;
constexpr float kMinExtentM = 0.001f;
// Doubled once per detail step: 2048, 4096, 8192, then 16384 at detail 3. The last equals
// kMaxArchitecturalCells, so neither this nor kMaxDetail can grow without that limit.
constexpr std::uint32_t kBaseCellBudget = 2048;
constexpr int32_t kMaxDetail = 3;
constexpr float kDefaultWaveSpacingM = 2.0f;
constexpr float kMinWaveSpacingM = 0.5f;
constexpr float kMaxWaveSpacingM = 6.0f;
constexpr float kDefaultOpacity = 0.6f;
constexpr float kSizeOfEdge = 0.95f;
// Thinner walls still count as 2 cm of matter; a 5 mm wall blanks cell centres up to 1 cm from its
// axis.
constexpr float kMinWallHalfThicknessM = 0.01f;

constexpr float kFloorDbm = -120.0f;
constexpr float kCeilingDbm = 40.0f;
constexpr float kCrestFloor = 0.04f;
constexpr float kCrestPhasePerNsM = static_cast<float>(kTwoPi * kSpeedOfLightMPerNs);  // rad per ns and metre
constexpr float kSectionCrestFloor = 0.18f;
constexpr float kSectionFactor = 0.9f;
constexpr float kVolumeFactor = 0.3f;

// The finite test comes first because std::clamp hands a NaN straight through. With the wave
// spacing limits, 0.2 becomes 0.5 while NaN or infinity becomes the default 2.
float clampedOr(float value, float low, float high, float fallback) {
  return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

// The axis the view's section cuts across (0 plan x, 1 plan y, 2 height), or -1 without one.
int cutAxis(SceneSection section) {
  switch (section) {
    case SceneSection::horizontal: return 2;
    case SceneSection::verticalX: return 0;
    case SceneSection::verticalY: return 1;
    case SceneSection::off: break;
  }
  return -1;
}

// Whole cells of length `edge` that fit in `extent`, from 1 to `budget`. The negated test also
// sends NaN to 1, and the cap comes before the cast because converting an out-of-range float to an
// integer is undefined.
std::uint32_t truncatedCells(float extent, float edge, std::uint32_t budget) {
  const float n = std::floor(extent / edge);
  if (!(n >= 1.0f)) return 1;
  if (n > float(budget)) return budget;
  return std::uint32_t(n);
}

float edgeOf(const ArchitecturalParameters& p, int axis) {
  return (p.boxMax[std::size_t(axis)] - p.boxMin[std::size_t(axis)]) /
         float(p.cells[std::size_t(axis)]);
}

// The particle size: 0.95 of the smallest cell edge, leaving out an axis a section flattened.
float cellParticleSize(const ArchitecturalParameters& p) {
  const float ex = edgeOf(p, 0);
  const float ey = edgeOf(p, 1);
  const float eh = edgeOf(p, 2);
  // A cut axis is only 1 mm thick and would win this minimum: cells of 0.4 by 0.4 by 0.001 m would
  // get particles under 1 mm instead of 0.38 m. The branches below therefore compare just the
  // other two edges.
  float edge = std::min({ex, ey, eh});
  if (p.cells[2] == 1) {
    edge = std::min(ex, ey);
  } else if (p.cells[0] == 1) {
    edge = std::min(ey, eh);
  } else if (p.cells[1] == 1) {
    edge = std::min(ex, eh);
  }
  return kSizeOfEdge * edge;
}

}  // namespace

ArchitecturalBox architecturalBox(const Project& project, const std::array<float, 4>& coverageBounds) {
  float top = std::max(project.surfaceHeight, kMinTopM);
  glm::vec2 low{coverageBounds[0], coverageBounds[1]};
  glm::vec2 high{coverageBounds[2], coverageBounds[3]};
  if (!project.walls.empty()) {
    // Restarting from a real wall end drops the coverage bounds and keeps the plan origin out of
    // the box when the building lies far from it.
    low = high = project.walls.front().a;
    const auto take = [&](PlanPoint q) {
      low = glm::min(low, glm::vec2(q));
      high = glm::max(high, glm::vec2(q));
    };
    for (const Wall& wall : project.walls) {
      take(wall.a);
      take(wall.b);
      if (!project.horizontalSurfaces) top = std::max(top, wall.height);
    }
    for (int32_t i : transmittingEmitters(project, false)) take(project.emitter(i).pos);
    low -= kPlanMarginM;
    high += kPlanMarginM;
  }
  return {{low.x, low.y, kFloorClearanceM}, {high.x, high.y, top - kFloorClearanceM}};
}

ArchitecturalParameters architecturalParameters(const Project& project, const SceneRenderView& view,
                                                const std::array<float, 4>& coverageBounds) {
  ArchitecturalParameters p;
  const ArchitecturalBox box = architecturalBox(project, coverageBounds);
  p.boxMin = box.low;
  p.boxMax = box.high;

  const int axis = cutAxis(view.section);
  if (axis >= 0) {
    const std::size_t a = std::size_t(axis);
    // The section position is a fraction of the box along the cut axis. The slab is centred on v,
    // so the centre of its single cell lies on the cutting plane.
    const float v = p.boxMin[a] + view.sectionPosition * (p.boxMax[a] - p.boxMin[a]);
    p.boxMin[a] = v - kSectionHalfThicknessM;
    p.boxMax[a] = v + kSectionHalfThicknessM;
  }

  const std::uint32_t budget = kBaseCellBudget << std::clamp(view.architecturalDetail, 0, kMaxDetail);
  std::array<float, 3> extent{};
  for (std::size_t k = 0; k < 3; ++k) extent[k] = std::max(p.boxMax[k] - p.boxMin[k], kMinExtentM);
  if (axis < 0) {
    // Edge of the cube that would split the volume into exactly `budget` cells. A box of 10 by 8
    // by 2.5 m with 2048 cells gives about 0.46 m, hence 21 x 17 x 5 = 1785 cells after rounding
    // down.
    const float edge = std::cbrt(extent[0] * extent[1] * extent[2] / float(budget));
    for (std::size_t k = 0; k < 3; ++k) p.cells[k] = truncatedCells(extent[k], edge, budget);
  } else {
    const std::size_t a = std::size_t(axis);
    const std::size_t u = (a + 1) % 3;
    const std::size_t w = (a + 2) % 3;
    const float edge = std::sqrt(extent[u] * extent[w] / float(budget));
    p.cells[a] = 1;
    p.cells[u] = truncatedCells(extent[u], edge, budget);
    p.cells[w] = truncatedCells(extent[w], edge, budget);
  }
  // Rounding down stays within the budget unless a short axis was raised to one cell. A box of 100
  // by 100 by 0.14 m starts at 113 x 113 x 1 and shrinks to 45 x 45 x 1 = 2025 cells. The product
  // is taken in 64 bits because three counts near 16384 overflow 32, and no axis can reach 0,
  // since a product of 1 always fits.
  while (std::uint64_t(p.cells[0]) * p.cells[1] * p.cells[2] > budget) {
    // One cell less along the axis with the most; x before y before height on ties.
    std::size_t most = 0;
    for (std::size_t k = 1; k < 3; ++k) {
      if (p.cells[k] > p.cells[most]) most = k;
    }
    --p.cells[most];
  }

  p.waveSpacingM =
      clampedOr(view.volumeWaveSpacing, kMinWaveSpacingM, kMaxWaveSpacingM, kDefaultWaveSpacingM);
  p.opacity = clampedOr(view.architecturalOpacity, 0.0f, 1.0f, kDefaultOpacity);
  return p;
}

std::uint32_t architecturalCellCount(const ArchitecturalParameters& p) {
  return p.cells[0] * p.cells[1] * p.cells[2];
}

bool architecturalSection(const ArchitecturalParameters& p) {
  return p.cells[0] == 1 || p.cells[1] == 1 || p.cells[2] == 1;
}

std::string architecturalCacheIdentity(const std::string& projectJson,
                                       const ArchitecturalParameters& p, bool direct,
                                       bool reflected) {
  // Wave spacing, opacity and time are left out because only the animation reads them. Any new
  // input to the cached records has to enter this text, or stale records would pass as current.
  std::string identity = projectJson;
  fmt::format_to(std::back_inserter(identity), "{},{},{}{}{}", p.cells[0], p.cells[1], p.cells[2],
                 direct ? '1' : '0', reflected ? '1' : '0');
  for (float v : {p.boxMin[0], p.boxMin[1], p.boxMin[2], p.boxMax[0], p.boxMax[1], p.boxMax[2]}) {
    fmt::format_to(std::back_inserter(identity), ",{:f}", v);
  }
  return identity;
}

glm::vec3 architecturalCellCentre(const ArchitecturalParameters& p, std::uint32_t i) {
  // With 21 x 17 x 5 cells, i = 400 gives x 400 % 21 = 1, plan y 19 % 17 = 2 and height 400 / 357
  // = 1.
  const std::uint32_t index[3] = {i % p.cells[0], (i / p.cells[0]) % p.cells[1],
                                  i / (p.cells[0] * p.cells[1])};
  glm::vec3 c{0.0f};
  for (int k = 0; k < 3; ++k) {
    const std::size_t a = std::size_t(k);
    c[k] = p.boxMin[a] + (float(index[k]) + 0.5f) * (p.boxMax[a] - p.boxMin[a]) / float(p.cells[a]);
  }
  return c;
}

// Each wall is tested in plan first, then by height, then for material at that spot. For a wall
// from (0,0) to (4,0) that is 0.2 m thick, the point (1, 0.05) has along = 4/16 = 0.25 and across
// = 0.2/4 = 0.05, within the half thickness of 0.1.
bool insideSolidMatter(const Project& project, const glm::vec3& point, const RayModelIndex* index) {
  const glm::vec2 plan{point.x, point.y};
  for (std::size_t i = 0; i < project.walls.size(); ++i) {
    const Wall& wall = project.walls[i];
    const glm::vec2 span = wall.b - wall.a;
    const float lengthSquared = glm::dot(span, span);
    // A wall without length has no direction, and the divisions below would be by zero.
    if (!(lengthSquared > 0.0f)) continue;
    const glm::vec2 d = plan - wall.a;
    const float along = glm::dot(d, span) / lengthSquared;
    if (!(along >= 0.0f && along <= 1.0f)) continue;
    const float across = std::fabs(span.x * d.y - span.y * d.x) / std::sqrt(lengthSquared);
    if (!(across <= std::max(wall.thickness / 2.0f, kMinWallHalfThicknessM))) continue;
    if (!(point.z < wall.height)) continue;
    // A negative material means nothing solid at this spot, such as an open passage. The loop goes
    // on, since another wall may still cover the point.
    if (materialAt(project, int32_t(i), along, point.z, index).material >= 0) return true;
  }
  for (const FurnitureObject& f : project.furniture) {
    if (!f.fieldEnabled) continue;
    // The bounds are compared in the piece's own frame, where it spans pos to pos + size. They are
    // inclusive, unlike the top of a wall.
    const PlanPoint local = toLocal(f, plan);
    if (local.x >= f.pos.x && local.x <= f.pos.x + f.size.x && local.y >= f.pos.y &&
        local.y <= f.pos.y + f.size.y && point.z >= f.elevation &&
        point.z <= f.elevation + f.height) {
      return true;
    }
  }
  return false;
}

float architecturalArrivalNs(float lengthM) { return lengthM / kSpeedOfLightMPerNsF; }

ArchitecturalRecord directCacheRecord(const Project& project, const ArchitecturalParameters& p,
                                      std::uint32_t i, bool direct, const RayModelIndex* index) {
  const glm::vec3 c = architecturalCellCentre(p, i);
  ArchitecturalRecord record;
  record.centre = {c.x, c.y, c.z};
  // The record keeps its centre, size 0 and empty slots; the cache loop skips tracing on that size
  // and the animation returns a blank particle.
  if (insideSolidMatter(project, c, index)) return record;
  record.size = cellParticleSize(p);
  if (direct && project.hasEmitter) {
    const float d = glm::length(c - sourcePoint(project.primarySource));
    record.paths[0] = {directPathPower(project, {c.x, c.y}, c.z, index),
                       architecturalArrivalNs(d)};
  }
  return record;
}

std::vector<ArchitecturalReflectorPass> architecturalReflectorPasses(const Project& project) {
  std::vector<ArchitecturalReflectorPass> steps;
  const int32_t walls = int32_t(project.walls.size());
  for (int32_t r = 0; r < reflectorCount(project); ++r) {
    // The order matters for ties: keepSecondaryPath does not let a later path displace an equal
    // one.
    steps.push_back({r, 0});
    if (r < walls && project.walls[std::size_t(r)].rfOpaqueScreen) steps.push_back({r, 1});
  }
  return steps;
}

std::optional<RadioPath> secondaryCachePath(const Project& project,
                                            const ArchitecturalReflectorPass& step,
                                            const glm::vec3& centre, const RayModelIndex* index) {
  const PlanPoint plan{centre.x, centre.y};
  if (step.pass == 0) return traceReflection(project, step.reflector, plan, centre.z, index);
  // The second pass of a screen: the path over its top edge to the emitter's own side, which the
  // reflection pass does not trace (across the screen that pass gives the edge path itself).
  const Wall& wall = project.walls[std::size_t(step.reflector)];
  const glm::vec2 s = sourcePoint(project.primarySource);
  const glm::vec2 span = wall.b - wall.a;
  // Twice the signed area of the triangle a, b, q: its sign tells the side of the wall line. The
  // product below is positive only when source and cell share a side; a point on the line gives 0
  // and therefore no path.
  const auto side = [&](glm::vec2 q) {
    return span.x * (q.y - wall.a.y) - span.y * (q.x - wall.a.x);
  };
  if (!wall.rfOpaqueScreen || excludesWall(project.primarySource, wall) ||
      !(side(s) * side(glm::vec2(plan)) > 0.0f)) {
    return std::nullopt;
  }
  return screenEdgePath(project, step.reflector, plan, centre.z, index);
}

void keepSecondaryPath(ArchitecturalRecord& record, float levelDbm, float arrivalNs) {
  // Slot 0 is the direct path, so the search starts at 1. Empty slots hold -300 and are used up
  // first. With -60, -70, -80, -90, -80, -90, -75 in slots 1 to 7, a path of -85 replaces slot 4.
  std::size_t weakest = 1;
  for (std::size_t k = 2; k < kArchitecturalPathSlots; ++k) {
    if (record.paths[k].levelDbm < record.paths[weakest].levelDbm) weakest = k;
  }
  if (levelDbm > record.paths[weakest].levelDbm) record.paths[weakest] = {levelDbm, arrivalNs};
}

std::optional<std::vector<ArchitecturalRecord>> computeArchitecturalCache(
    const Project& project, const ArchitecturalParameters& p, bool direct, bool reflected,
    WorkerPool& pool, const std::function<bool()>& stopped) {
  const RayModelIndex index = buildRayModelIndex(project);
  const std::vector<ArchitecturalReflectorPass> steps =
      project.reflections && reflected ? architecturalReflectorPasses(project)
                                       : std::vector<ArchitecturalReflectorPass>{};
  std::vector<ArchitecturalRecord> records(architecturalCellCount(p));
  std::atomic<bool> interrupted{false};
  pool.parallelFor(records.size(), 16, [&](std::size_t first, std::size_t last) {
    // Asked once at the start of each range, from inside the parallel body, so the callback must
    // tolerate calls from several threads. An empty function means the build cannot be stopped.
    if (stopped && stopped()) {
      interrupted = true;
      return;
    }
    for (std::size_t i = first; i < last; ++i) {
      ArchitecturalRecord& record = records[i];
      record = directCacheRecord(project, p, std::uint32_t(i), direct, &index);
      if (!(record.size > 0.0f)) continue;
      const glm::vec3 c{record.centre[0], record.centre[1], record.centre[2]};
      for (const ArchitecturalReflectorPass& step : steps) {
        if (const std::optional<RadioPath> path = secondaryCachePath(project, step, c, &index)) {
          keepSecondaryPath(record, path->power, architecturalArrivalNs(path->length));
        }
      }
    }
  });
  // Skipped ranges leave default records behind, so an interrupted build returns nothing rather
  // than a partly filled cache.
  if (interrupted) return std::nullopt;
  return records;
}

ParticleSprite animateArchitecturalCell(const ArchitecturalRecord& record,
                                        const ArchitecturalParameters& p,
                                        const ParticleConstants& constants) {
  const float t = p.timeNs;
  float power = 0.0f;
  float crests = 0.0f;
  for (const ArchitecturalPath& path : record.paths) {
    // Paths still under way are skipped, which makes the field spread outward from the emitter as
    // time runs.
    if (path.arrivalNs > t || !(path.levelDbm > kFloorDbm)) continue;
    const float mw = std::pow(10.0f, std::min(std::max(path.levelDbm, kFloorDbm), kCeilingDbm) / 10.0f);
    // The wave is 1 at the moment of arrival and again every spacing / c, about 6.7 ns for 2 m.
    // The fourth power below narrows the crest: a quarter period later wave is 0.5 and crest is
    // 0.04 + 0.96 * 0.0625 = 0.1.
    const float wave = (1.0f + std::cos(kCrestPhasePerNsM * (t - path.arrivalNs) / p.waveSpacingM)) / 2.0f;
    const float crest = kCrestFloor + (1.0f - kCrestFloor) * (wave * wave) * (wave * wave);
    power += mw;
    crests += mw * crest;
  }
  ParticleSprite out;
  // Zero power means no path has arrived yet; leaving here also avoids dividing by it below.
  if (!(record.size > 0.0f) || power == 0.0f) return out;
  // Maps -95 dBm to 0 and -30 dBm to 1, so -62.5 dBm gives 0.5.
  const float f = std::clamp((dbmOfMilliwatts(power) + 95.0f) / 65.0f, 0.0f, 1.0f);
  // The scene's second axis is height, so plan y and height change places.
  out.position = {record.centre[0], record.centre[2], record.centre[1]};
  out.size = record.size;
  // Emitter colours count from 1; 0 selects a ramp driven by the power instead.
  out.colour = constants.emitterColour != 0
                   ? emitterPaletteColour(std::min(constants.emitterColour - 1, 7))
                   : std::array<float, 3>{0.12f + 0.1f * f, 0.5f + 0.5f * f, 1.0f - 0.28f * f};
  // Mean crest weighted by power, between 0.04 and 1, so the strongest path sets the rhythm. A
  // section lifts the low end to about 0.21, which keeps its plane visible between crests.
  float q = crests / power;
  float factor = kVolumeFactor;
  if (architecturalSection(p)) {
    q = kSectionCrestFloor + (1.0f - kSectionCrestFloor) * q;
    factor = kSectionFactor;
  }
  // At full strength and crest, with weight 1 and opacity 0.6, a section cell gets 0.54 and a
  // volume cell 0.18, as many volume cells overlap in view. The exponent fades weak cells faster:
  // f = 0.5 leaves about 0.38.
  out.alpha = q * constants.emitterWeight * p.opacity * factor * std::pow(f, 1.4f);
  return out;
}

void animateArchitecturalCells(std::span<const ArchitecturalRecord> records,
                               const ArchitecturalParameters& p, const ParticleConstants& constants,
                               std::span<ParticleSprite> out) {
  sharedWorkerPool().parallelFor(records.size(), 1024, [&](std::size_t first, std::size_t last) {
    // Blank particles are written too, so nothing from an earlier frame remains in `out`. Each
    // index touches its own element only, and no lock is needed.
    for (std::size_t i = first; i < last; ++i) out[i] = animateArchitecturalCell(records[i], p, constants);
  });
}

}  // namespace pelk
