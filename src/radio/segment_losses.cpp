/*
 * Works out what walls and furniture do to a straight leg of a radio path, either as a loss in dB
 * or as a polarized complex field. A leg first collects its wall crossings, through the lanes of
 * the ray index or by a loop over the walls, and these then feed the slab, layer-stack or field
 * model. Losses are added in wall order, whereas the field passes the walls in order of travel.
 * The lane versions repeat the operations of the scalar ones, so a formula changed in one has to
 * change in the other as well.
 */
#include "radio/segment_losses.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <glm/geometric.hpp>

#include "materials/wall_materials.hpp"
#include "model/furniture_geometry.hpp"
#include "model/physical_constants.hpp"
#include "radio/float_math.hpp"
#include "radio/float_lanes.hpp"
#include "radio/indexed_walls.hpp"
#include "radio/ray_index.hpp"

namespace pelk {
namespace {

using ComplexF = std::complex<float>;

// This is 20 / ln 10, the step from amplitude attenuation in nepers to dB.
constexpr float kDbPerNeper = 8.685889f;
constexpr double kPhaseWavenumberPerGHz = kTwoPi / kSpeedOfLightMPerNs;  // rad/m
// A screen or a perfect conductor makes this the result of its sum instead of a term added to it.
constexpr float kBlockedDb = 300.0f;
// Crossings at the very ends of a leg do not count, so a leg that starts or ends on a wall is not
// charged for that wall. On a 10 m leg the ignored stretch is 0.1 mm at each end.
constexpr float kMinLegParameter = 1e-5f;
constexpr float kMaxLegParameter = 0.99999f;
// Compared with the plan cross product of leg and wall, which grows with both lengths as well as
// with the angle between them.
constexpr float kMinCrossing = 1e-7f;
// About 87 degrees from the normal. Nearer to grazing, the slab loss stays at its value for this
// angle, which also keeps the root of the refraction cosine above zero for permittivities of 1 and
// more.
constexpr float kMinSlabCosine = 0.05f;
constexpr float kMinPhaseCosine = 1e-4f;
// Limits the loss of a nearly total reflection and keeps the logarithm finite: at most 40 dB for
// one face, 80 dB for the two faces of a slab.
constexpr float kMinInterfaceTransmission = 1e-4f;
constexpr float kBoxMarginM = 1e-3f;

float angularFrequency(float frequencyGHz) { return kTwoPiF * frequencyGHz * 1e9f; }

// Attenuation constant over the free-space wavenumber, in the form that stays accurate for small
// loss tangents: sqrt(epsilon/2 (sqrt(1 + tan^2) - 1)).
float attenuationFactor(float epsilon, float sigma, float omega) {
  // The quotient below avoids subtracting nearly equal numbers. With a loss tangent of 1e-4, 1 +
  // tan^2 rounds to 1 in float and the difference form would give 0, while this gives half the
  // tangent times sqrt(epsilon).
  const float tan = sigma / (omega * kVacuumPermittivityFPerMF * epsilon);
  return std::sqrt(epsilon / 2.0f * tan * tan / (std::sqrt(1.0f + tan * tan) + 1.0f));
}

// The cosine is measured from the surface normal, so 1 - c^2 is the squared sine. The two
// coefficients have opposite signs at normal incidence: for eps = 4 and c = 1 the root is 2, te is
// -1/3 and tm is +1/3. Code that mixes these with other coefficients must keep that convention.
FresnelPair fresnelOfPermittivity(ComplexF eps, float incidenceCosine) {
  const float c = incidenceCosine;
  const ComplexF root = complexSqrt(eps - (1.0f - c * c));
  return {complexDivide(c - root, c + root), complexDivide(eps * c - root, eps * c + root)};
}

// Mean reflected power of the two polarizations, for the scalar model that knows no field
// direction. For eps = 4 at normal incidence both squares are 1/9, so the result is 0.111.
float reflectanceOfPermittivity(ComplexF eps, float incidenceCosine) {
  const FresnelPair r = fresnelOfPermittivity(eps, std::clamp(incidenceCosine, 0.0f, 1.0f));
  return std::clamp((std::norm(r.te) + std::norm(r.tm)) / 2.0f, 0.0f, 1.0f);
}

// What slabLoss needs of every catalogue row at one frequency. Every crossing of a project has
// the emitter's frequency, so the rows are worked out once per thread and frequency, with the
// same operations as for each crossing.
struct SlabRows {
  // The key is the bit pattern, so the match is exact and even a NaN frequency matches itself. The
  // flag below is needed because a fresh key of 0 is also the pattern of 0 GHz.
  std::uint32_t frequencyBits = 0;
  bool filled = false;
  std::array<float, kWallMaterialCount> absorptionPerM{};  // dB/m before the path-length factor
  std::array<ComplexF, kWallMaterialCount> permittivity{};
};

// The reference leads to the calling thread's only table. A later call on the same thread with
// another frequency rewrites the rows under it, so it must not be kept across such a call.
const SlabRows& slabRows(float frequencyGHz) {
  thread_local SlabRows rows;
  const auto bits = std::bit_cast<std::uint32_t>(frequencyGHz);
  if (rows.filled && rows.frequencyBits == bits) return rows;
  const float omega = angularFrequency(frequencyGHz);
  for (std::size_t m = 0; m < kWallMaterials.size(); ++m) {
    const WallMaterial& row = kWallMaterials[m];
    const float a = attenuationFactor(row.epsilon, row.sigma, omega);
    rows.absorptionPerM[m] = a * (omega / kSpeedOfLightMPerSF) * kDbPerNeper;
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
  // The floor turns a zero vector into a zero vector instead of NaN.
  return v / std::max(std::sqrt(glm::dot(v, v)), 1e-20f);
}

// The s direction of the plane of incidence spanned by the travel direction and a normal.
glm::vec3 perpendicularDirection(const glm::vec3& direction, const glm::vec3& normal) {
  const glm::vec3 c = glm::cross(direction, normal);
  // At normal incidence the plane of incidence is undefined and any direction across the ray will
  // do. The z axis serves as helper unless the ray lies within about 26 degrees of it; then x
  // takes over, so the second cross product is well away from zero.
  if (glm::dot(c, c) < 1e-10f) {
    const glm::vec3 h =
        std::fabs(direction.z) < 0.9f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    return normalizeFloored(glm::cross(direction, h));
  }
  return normalizeFloored(c);
}

// The sign of the plan cross product tells on which side of the line from a to b the leg starts.
// The layer stack takes it as its reverse argument, since unequal layers can respond differently
// from the two sides. A start exactly on the line counts as not left.
bool startsLeftOf(const Wall& wall, const glm::vec3& start) {
  const glm::vec2 w = wall.b - wall.a;
  return w.x * (start.y - wall.a.y) - w.y * (start.x - wall.a.x) > 0.0f;
}

// The wall's own layers at a solid layered point, else the one-layer stack of what is there.
LayerStackResponse crossingCoefficients(const Wall& wall, const WallPointMaterial& point,
                                        float frequencyGHz, float cosine, bool reverse) {
  // The quotient of cross product and lengths can round to slightly above 1 at normal incidence.
  const float c = std::min(cosine, 1.0f);
  if (point.solid && !wall.layers.empty()) {
    return layerStackTransmission(wall.layers, frequencyGHz, c, reverse);
  }
  // Reused so that a crossing allocates nothing after the first.
  thread_local std::vector<WallLayer> single(1);
  // The material serves as an index here, so the caller must already have turned away open
  // openings, whose material is negative.
  const WallMaterial& row = kWallMaterials[static_cast<std::size_t>(point.material)];
  single[0].thickness = point.thickness;
  single[0].epsilon = row.epsilon;
  single[0].sigma = row.sigma;
  // One homogeneous layer is the same from both sides, so the side of entry does not matter.
  return layerStackTransmission(single, frequencyGHz, c, false);
}

// wallCrossing of the leg with every wall of the groups whose box it meets, F and M holding one
// lane per wall or group.
template <class F, class M>
[[gnu::always_inline]] inline std::size_t crossingLanes(const WallLanes& walls,
                                                        const glm::vec3& from, const glm::vec3& to,
                                                        LegCrossing* out) {
  const F maxX = lanes::splat<F>(std::max(from.x, to.x));
  const F minX = lanes::splat<F>(std::min(from.x, to.x));
  const F maxY = lanes::splat<F>(std::max(from.y, to.y));
  const F minY = lanes::splat<F>(std::min(from.y, to.y));
  const F dx = lanes::splat<F>(to.x - from.x);
  const F dy = lanes::splat<F>(to.y - from.y);
  const F dz = lanes::splat<F>(to.z - from.z);
  const F fx = lanes::splat<F>(from.x);
  const F fy = lanes::splat<F>(from.y);
  const F fz = lanes::splat<F>(from.z);
  const F zero = lanes::splat<F>(0.0f);
  const F one = lanes::splat<F>(1.0f);
  const std::size_t groups = walls.groups.size();
  std::size_t count = 0;
  // Reads a whole register of group boxes at a time, which relies on wallLanes padding these
  // arrays to a multiple of eight.
  for (std::size_t first = 0; first < groups; first += lanes::kWidth<F>) {
    // Below every lane's bound is below each one's: the lanes' own test would miss them all.
    const M apart =
        (maxX < lanes::load<F>(&walls.lowX[first])) | (minX > lanes::load<F>(&walls.highX[first])) |
        (maxY < lanes::load<F>(&walls.lowY[first])) | (minY > lanes::load<F>(&walls.highY[first]));
    // Each set bit is a group whose box meets the leg's box, and near & (near - 1) clears the
    // lowest one. A NaN bound compares false in every test above, so such a group is still looked
    // at.
    for (unsigned near = lanes::bits(~apart); near != 0; near &= near - 1) {
      const std::size_t g = first + std::size_t(std::countr_zero(near));
      if (g >= groups) break;  // a leg that is not finite meets the padding too
      const WallLaneGroup& group = walls.groups[g];
      for (std::size_t k = 0; k < kWallLanes; k += lanes::kWidth<F>) {
        const M missed =
            (maxX < lanes::load<F>(&group.lowX[k])) | (minX > lanes::load<F>(&group.highX[k])) |
            (maxY < lanes::load<F>(&group.lowY[k])) | (minY > lanes::load<F>(&group.highY[k]));
        if (lanes::bits(~missed) == 0) continue;  // most walls lie outside the leg's box
        const F wx = lanes::load<F>(&group.wx[k]);
        const F wy = lanes::load<F>(&group.wy[k]);
        // From here on these are the equations of wallCrossing, lane by lane. Any change there
        // must be repeated here, or results would depend on whether an index is given.
        const F cross = dx * wy - dy * wx;
        M found = ~missed & (lanes::absolute<F, M>(cross) >= lanes::splat<F>(kMinCrossing));
        const F rx = lanes::load<F>(&group.ax[k]) - fx;
        const F ry = lanes::load<F>(&group.ay[k]) - fy;
        // Lanes with a cross product near zero may divide to infinity or NaN, but found has
        // already excluded them and only loses bits from here on.
        const F t = (rx * wy - ry * wx) / cross;
        const F u = (rx * dy - ry * dx) / cross;
        found &= (t > lanes::splat<F>(kMinLegParameter)) & (t < lanes::splat<F>(kMaxLegParameter)) &
                 (u >= zero) & (u <= one);
        const F height = fz + t * dz;
        // A leg passing below the floor or above the top of the wall misses it. Padding lanes fail
        // here at the latest, as their height is NaN, so their wall number of -1 is not written
        // out.
        found &= (height >= zero) & (height <= lanes::load<F>(&group.height[k]));
        for (unsigned hits = lanes::bits(found); hits != 0; hits &= hits - 1) {
          const auto lane = std::size_t(std::countr_zero(hits));
          // Crossings leave in the order of groups and lanes, not of wall numbers;
          // findLegCrossings puts them back.
          out[count++] = {t[lane], u[lane], height[lane], cross[lane], group.wall[k + lane]};
        }
      }
    }
  }
  return count;
}

#if defined(__x86_64__)
// The program picks between this version and the AVX2 one by the processor it runs on. The shared
// template is forced inline so that its body is built for the instruction set of each caller.
[[gnu::target("default")]] std::size_t crossingsOfGroups(const WallLanes& walls,
                                                         const glm::vec3& from, const glm::vec3& to,
                                                         LegCrossing* out) {
  return crossingLanes<lanes::Float4, lanes::Mask4>(walls, from, to, out);
}

[[gnu::target("avx2")]] std::size_t crossingsOfGroups(const WallLanes& walls, const glm::vec3& from,
                                                      const glm::vec3& to, LegCrossing* out) {
  return crossingLanes<lanes::Float8, lanes::Mask8>(walls, from, to, out);
}
#else
std::size_t crossingsOfGroups(const WallLanes& walls, const glm::vec3& from, const glm::vec3& to,
                              LegCrossing* out) {
  return crossingLanes<lanes::Float4, lanes::Mask4>(walls, from, to, out);
}
#endif

// The walls a leg crosses, in ascending wall order, with room for every wall of a plan.
struct CrossingList {
  // The index asks for whole groups, which can exceed the wall count by up to one group less a
  // lane. With eight lanes, nine walls make two groups and need 16 slots.
  std::array<LegCrossing, std::size_t(kMaxWalls) + kWallLanes> onStack;
  std::vector<LegCrossing> onHeap;
  // Usually points into this object's own storage, so a copied list would still point at the
  // storage of its source. pathLoss also sets it to a part of another list without calling
  // reserve.
  LegCrossing* crossings = nullptr;
  std::size_t count = 0;

  void reserve(std::size_t capacity) {
    if (capacity > onStack.size()) onHeap.resize(capacity);
    crossings = onHeap.empty() ? onStack.data() : onHeap.data();
  }
};

// Eight walls at a time through the index's lanes, else one by one.
void findLegCrossings(const Project& project, const RayModelIndex* index, const glm::vec3& from,
                      const glm::vec3& to, CrossingList& list) {
  const std::size_t walls = project.walls.size();
  // An index made for a different number of walls is passed over, and the loop at the end does the
  // search instead.
  if (index && index->walls == walls && !index->wallLanes.groups.empty()) {
    list.reserve(index->wallLanes.groups.size() * kWallLanes);
    LegCrossing* found = list.crossings;
    const std::size_t count = legCrossings(index->wallLanes, from, to, found);
    // Back into wall order (the groups hold neighbours), a handful of crossings.
    for (std::size_t k = 1; k < count; ++k) {
      // An insertion sort by wall number. Float sums depend on their order, so adding the losses
      // in the same order as the plain loop keeps the two searches in agreement to the last bit.
      const LegCrossing c = found[k];
      std::size_t j = k;
      for (; j > 0 && found[j - 1].wall > c.wall; --j) found[j] = found[j - 1];
      found[j] = c;
    }
    list.count = count;
    return;
  }
  list.reserve(walls);
  for (std::size_t i = 0; i < walls; ++i) {
    const Wall& wall = project.walls[i];
    const WallCrossing c = wallCrossing(wall.a, wall.b, wall.height, from, to);
    if (c.found) list.crossings[list.count++] = {c.t, c.u, c.height, c.cross, int32_t(i)};
  }
}

}  // namespace

// Solves from + t (to - from) = a + u (b - a) in the plan, then compares the leg's height at t
// with the wall. For a leg from (0,0) to (4,0) and a wall from (2,-1) to (2,3), cross is 16, t is
// 8/16 = 0.5 and u is 4/16 = 0.25, the point (2,0). The cross product is returned with its sign;
// callers take its magnitude for the angle of incidence.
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
  // Both ends of the wall count, so a leg exactly through a corner shared by two walls crosses
  // both. The tests are negated so that NaN ends as no crossing.
  if (!(t > kMinLegParameter && t < kMaxLegParameter) || !(u >= 0.0f && u <= 1.0f)) return c;
  const float height = from.z + t * (to.z - from.z);
  if (!(height >= 0.0f && height <= wallHeight)) return c;
  c = {t, u, height, cross, true};
  return c;
}

// Packs the walls into groups of lanes with one bounding box per group, so that a leg can pass
// over a whole group with one test. The wall numbers travel along in each lane because the packing
// changes the order. The result holds copies of the coordinates and must be made again when a wall
// changes.
WallLanes wallLanes(const std::vector<Wall>& walls) {
  // Neighbours share a group: the walls in the order of their centres along a Z curve over the
  // plan.
  float lowX = std::numeric_limits<float>::max();
  float lowY = lowX;
  float highX = std::numeric_limits<float>::lowest();
  float highY = highX;
  std::vector<glm::vec2> centres;
  for (const Wall& w : walls) {
    const glm::vec2 c = (w.a + w.b) * 0.5f;
    centres.push_back(c);
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) continue;
    lowX = std::min(lowX, c.x);
    lowY = std::min(lowY, c.y);
    highX = std::max(highX, c.x);
    highY = std::max(highY, c.y);
  }
  // Leaves a gap between neighbouring bits so that x and y can be interleaved: 3 (binary 11)
  // becomes 5 (binary 101). With x = 3 and y = 1 the code is 5 | 2 = 7.
  const auto spread = [](std::uint32_t v) {  // the 16 bits of v to the even bits
    v &= 0xffff;
    v = (v | (v << 8)) & 0x00ff00ff;
    v = (v | (v << 4)) & 0x0f0f0f0f;
    v = (v | (v << 2)) & 0x33333333;
    return (v | (v << 1)) & 0x55555555;
  };
  const auto quantize = [](float v, float low, float high) {
    // Returns 0 for NaN, for values outside the range and when all centres share one coordinate,
    // where the division would be 0/0. The middle of the range gives 32767.
    if (!(v >= low && v <= high) || !(high > low)) return std::uint32_t(0);
    return std::uint32_t(std::min(65535.0f, (v - low) / (high - low) * 65535.0f));
  };
  std::vector<std::pair<std::uint32_t, int32_t>> order;
  for (std::size_t i = 0; i < walls.size(); ++i) {
    const std::uint32_t code = spread(quantize(centres[i].x, lowX, highX)) |
                               (spread(quantize(centres[i].y, lowY, highY)) << 1);
    order.push_back({code, int32_t(i)});
  }
  // Walls with equal codes fall back to their number, the second member of the pair, so the
  // grouping is the same on every run.
  std::sort(order.begin(), order.end());

  std::vector<WallLaneGroup> groups((walls.size() + kWallLanes - 1) / kWallLanes);
  const float inf = std::numeric_limits<float>::infinity();
  // Every lane starts as padding, and walls then overwrite the first ones. An inverted infinite
  // box keeps finite legs out, and the NaN height stops those that get past the box because a
  // coordinate is NaN.
  for (WallLaneGroup& g : groups) {
    g.wall.fill(-1);
    g.ax.fill(0.0f);
    g.ay.fill(0.0f);
    g.wx.fill(0.0f);
    g.wy.fill(0.0f);
    g.lowX.fill(inf);
    g.highX.fill(-inf);
    g.lowY.fill(inf);
    g.highY.fill(-inf);
    g.height.fill(std::numeric_limits<float>::quiet_NaN());
  }
  for (std::size_t slot = 0; slot < order.size(); ++slot) {
    const Wall& wall = walls[std::size_t(order[slot].second)];
    WallLaneGroup& g = groups[slot / kWallLanes];
    const std::size_t k = slot % kWallLanes;
    const glm::vec2 w = wall.b - wall.a;
    g.wall[k] = order[slot].second;
    g.ax[k] = wall.a.x;
    g.ay[k] = wall.a.y;
    g.wx[k] = w.x;
    g.wy[k] = w.y;
    g.lowX[k] = std::min(wall.a.x, wall.b.x) - kBoxMarginM;
    g.highX[k] = std::max(wall.a.x, wall.b.x) + kBoxMarginM;
    g.lowY[k] = std::min(wall.a.y, wall.b.y) - kBoxMarginM;
    g.highY[k] = std::max(wall.a.y, wall.b.y) + kBoxMarginM;
    g.height[k] = wall.height;
  }
  // A NaN bound is never passed over: every comparison with it is false, as in the lanes.
  const auto least = [](const std::array<float, kWallLanes>& v) {
    // Starting from the first lane and testing both sides for NaN makes the result independent of
    // where a NaN stands; std::min alone would keep or lose it depending on the argument order.
    float m = v[0];
    for (float x : v) {
      m = std::isnan(m) || std::isnan(x) ? std::numeric_limits<float>::quiet_NaN() : std::min(m, x);
    }
    return m;
  };
  const auto most = [](const std::array<float, kWallLanes>& v) {
    float m = v[0];
    for (float x : v) {
      m = std::isnan(m) || std::isnan(x) ? std::numeric_limits<float>::quiet_NaN() : std::max(m, x);
    }
    return m;
  };
  WallLanes out;
  // Rounded up to eight so that the widest load stays inside the arrays: 3 groups give 8 boxes, 9
  // give 16. The extra boxes keep their inverted bounds.
  const std::size_t boxes = (groups.size() + 7) / 8 * 8;
  out.lowX.assign(boxes, inf);
  out.highX.assign(boxes, -inf);
  out.lowY.assign(boxes, inf);
  out.highY.assign(boxes, -inf);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // Padding lanes hold plus infinity here and minus infinity in the upper bounds, so a partly
    // filled group is bounded by its walls alone.
    out.lowX[g] = least(groups[g].lowX);
    out.highX[g] = most(groups[g].highX);
    out.lowY[g] = least(groups[g].lowY);
    out.highY[g] = most(groups[g].highY);
  }
  out.groups = std::move(groups);
  return out;
}

// The caller provides room in out for one entry per wall. Entries come in group order, and the
// return value says how many were written.
std::size_t legCrossings(const WallLanes& walls, const glm::vec3& from, const glm::vec3& to,
                         LegCrossing* out) {
  return crossingsOfGroups(walls, from, to, out);
}

// Absorption along the refracted path plus the reflection loss of the two faces, for a uniform
// slab without echoes inside it. The factor 20 is 10 for each face: with epsilon 4, no
// conductivity and normal incidence, 1 - 1/9 passes each face, which makes 1.02 dB in total.
float slabLoss(float frequencyGHz, float thicknessM, int32_t material, float incidenceCosine) {
  const auto m = static_cast<std::size_t>(material);
  const WallMaterial& row = kWallMaterials[m];
  const SlabRows& rows = slabRows(frequencyGHz);
  const float c = std::max(incidenceCosine, kMinSlabCosine);
  // Snell's law: the squared sine inside the material is the outer one divided by the
  // permittivity. Dividing the thickness by this cosine gives the slanted path.
  const float cosT = std::sqrt(1.0f - (1.0f - c * c) / row.epsilon);
  const float absorption = rows.absorptionPerM[m] * thicknessM / cosT;
  const float interfaces =
      -20.0f * decimalLog(std::max(1.0f - reflectanceOfPermittivity(rows.permittivity[m], c),
                                   kMinInterfaceTransmission));
  return absorption + interfaces;
}

namespace {

#if defined(__x86_64__)
typedef double Double4 __attribute__((vector_size(32)));

// Four floats to doubles in one instruction (the generic conversion takes two halves).
[[gnu::target("avx2"), gnu::always_inline]] inline Double4 toDoubles(lanes::Float4 v) {
  return Double4(_mm256_cvtps_pd(__m128(v)));
}

// complexSqrt in lanes; a lane outside the unscaled range takes the runtime's root.
[[gnu::target("avx2"), gnu::always_inline]] inline void complexSqrtLanes(lanes::Float4 x,
                                                                         lanes::Float4 y,
                                                                         lanes::Float4& re,
                                                                         lanes::Float4& im) {
  using F = lanes::Float4;
  using M = lanes::Mask4;
  const F ax = lanes::absolute<F, M>(x);
  const F ay = lanes::absolute<F, M>(y);
  const F low = lanes::splat<F>(2.0f * FLT_MIN);
  const F high = lanes::splat<F>(FLT_MAX / 4.0f);
  // Inside this range neither part is zero, subnormal or near overflow. A material without
  // conductivity has a zero imaginary part and so goes through the scalar root further down.
  const M plain = (ax >= low) & (ax <= high) & (ay >= low) & (ay <= high);
  const Double4 xd = toDoubles(x);
  const Double4 yd = toDoubles(y);
  // The magnitude is taken in double, where squares of any float neither overflow nor vanish.
  const F d = __builtin_convertvector(Double4(_mm256_sqrt_pd(__m256d(xd * xd + yd * yd))), F);
  const F half = lanes::splat<F>(0.5f);
  // Two forms of the root are prepared, and the sign of x selects the one that adds d and |x|
  // instead of cancelling them. For 3 - 4i, d is 5, r1 is sqrt(4) = 2 and s1 is -1, giving 2 - i.
  const F r1 = F(_mm_sqrt_ps(__m128(half * (d + x))));
  const F s1 = half * (y / r1);
  const F s2 = F(_mm_sqrt_ps(__m128(half * (d - x))));
  const F r2 = lanes::absolute<F, M>(half * (y / s2));
  const M positive = x > lanes::splat<F>(0.0f);
  const F r = positive ? r1 : r2;
  const F s = positive ? s1 : s2;
  // The principal root has an imaginary part with the sign of y, so only the sign bit is copied
  // over.
  const M sign = M(y) & std::int32_t(0x80000000);
  re = r;
  im = F((M(s) & std::int32_t(0x7fffffff)) | sign);
  if (lanes::bits(plain) != 0xf) {
    for (std::size_t k = 0; k < 4; ++k) {
      if (plain[k]) continue;
      const std::complex<float> root = std::sqrt(std::complex<float>(x[k], y[k]));
      re[k] = root.real();
      im[k] = root.imag();
    }
  }
}

// complexDivide in lanes.
[[gnu::target("avx2"), gnu::always_inline]] inline void complexDivideLanes(
    lanes::Float4 a, lanes::Float4 b, lanes::Float4 c, lanes::Float4 d, lanes::Float4& re,
    lanes::Float4& im) {
  using F = lanes::Float4;
  // Computes (a + ib) / (c + id) in double, so that the products of float inputs do not overflow
  // before the quotient is rounded back.
  const Double4 ad = toDoubles(a);
  const Double4 bd = toDoubles(b);
  const Double4 cd = toDoubles(c);
  const Double4 dd = toDoubles(d);
  const Double4 denominator = cd * cd + dd * dd;
  re = __builtin_convertvector((ad * cd + bd * dd) / denominator, F);
  im = __builtin_convertvector((bd * cd - ad * dd) / denominator, F);
  // A value unequal to itself is NaN. Where both parts are NaN the scalar operator is asked again,
  // because it may handle infinities and zeros differently from the plain formula.
  const lanes::Mask4 recovered = (re != re) & (im != im);
  if (lanes::bits(recovered) != 0) {
    for (std::size_t k = 0; k < 4; ++k) {
      if (!recovered[k]) continue;
      const std::complex<float> q =
          std::complex<float>(a[k], b[k]) / std::complex<float>(c[k], d[k]);
      re[k] = q.real();
      im[k] = q.imag();
    }
  }
}

// decimalLog in lanes, the runtime's logf lane by lane; lanes from `used` on are left unworked.
[[gnu::target("avx2"), gnu::always_inline]] inline lanes::Float4 decimalLogLanes(lanes::Float4 x,
                                                                                 std::size_t used) {
  using F = lanes::Float4;
  using M = lanes::Mask4;
  const M bits = M(x);
  // As signed integers, the bits of positive normal floats lie exactly in this range. Zero,
  // subnormals, negative numbers, infinity and NaN fall outside and take std::log10.
  const M plain = (bits > std::int32_t(0x007fffff)) & (bits <= std::int32_t(0x7f7fffff));
  const M k = (bits >> 23) - 127;
  // For inputs below 1 the exponent is raised by one and the mantissa halved. So 0.25 becomes y =
  // -1 and m = 0.5, and the result is -0.30103 - 0.30103 = -0.60206.
  const M below = (k < 0) & 1;
  const F y = __builtin_convertvector(k + below, F);
  const F m = F((bits & std::int32_t(0x007fffff)) | ((std::int32_t(0x7f) - below) << 23));
  F logM = lanes::splat<F>(0.0f);
  for (std::size_t j = 0; j < used; ++j) logM[j] = std::log(m[j]);
  // The multiplier log10(2) is split into a small and a large part. The small one joins the
  // logarithm of the mantissa first and the large one comes last, an order that limits the
  // rounding error and must not be rearranged.
  const F z = y * lanes::splat<F>(7.9034151668e-07f) + lanes::splat<F>(4.3429449201e-01f) * logM;
  F out = z + y * lanes::splat<F>(3.0102920532e-01f);
  if (lanes::bits(plain) != 0xf) {
    for (std::size_t j = 0; j < used; ++j) {
      if (!plain[j]) out[j] = std::log10(x[j]);
    }
  }
  return out;
}

// The plain counterpart of the AVX2 version below; the processor decides which one runs, so both
// have to give what slabLoss gives.
[[gnu::target("default")]] void slabLossesOf(float frequencyGHz, const SlabCrossing* in,
                                             std::size_t count, float* out) {
  for (std::size_t k = 0; k < count; ++k) {
    out[k] = slabLoss(frequencyGHz, in[k].thicknessM, in[k].material, in[k].incidenceCosine);
  }
}

// slabLoss four walls at a time, with its operations in each lane.
[[gnu::target("avx2")]] void slabLossesOf(float frequencyGHz, const SlabCrossing* in,
                                          std::size_t count, float* out) {
  using F = lanes::Float4;
  const SlabRows& rows = slabRows(frequencyGHz);
  const F zero = lanes::splat<F>(0.0f);
  const F one = lanes::splat<F>(1.0f);
  for (std::size_t first = 0; first < count; first += 4) {
    F epsilon, absorptionPerM, permittivityRe, permittivityIm, thickness, cosine;
    for (std::size_t k = 0; k < 4; ++k) {
      // Filling up with the last crossing keeps the reads inside the input. With five crossings
      // the second pass loads number 4 into all lanes and uses one of them.
      const SlabCrossing& s = in[std::min(first + k, count - 1)];  // the last again past the end
      const auto m = static_cast<std::size_t>(s.material);
      epsilon[k] = kWallMaterials[m].epsilon;
      absorptionPerM[k] = rows.absorptionPerM[m];
      permittivityRe[k] = rows.permittivity[m].real();
      permittivityIm[k] = rows.permittivity[m].imag();
      thickness[k] = s.thicknessM;
      cosine[k] = s.incidenceCosine;
    }
    const F minCosine = lanes::splat<F>(kMinSlabCosine);
    // Written with the comparisons of std::max and std::clamp, so a NaN cosine takes the same
    // branch as in slabLoss.
    const F c = cosine < minCosine ? minCosine : cosine;
    const F cosT = F(_mm_sqrt_ps(__m128(one - (one - c * c) / epsilon)));
    const F absorption = absorptionPerM * thickness / cosT;
    // reflectanceOfPermittivity at the cosine clamped to 0..1
    const F cc = c < zero ? zero : (one < c ? one : c);
    F rootRe, rootIm;
    complexSqrtLanes(permittivityRe - (one - cc * cc), permittivityIm, rootRe, rootIm);
    F teRe, teIm, tmRe, tmIm;
    // The te quotient of fresnelOfPermittivity with real and imaginary parts apart; the tm
    // quotient follows below with the permittivity scaled by the cosine.
    complexDivideLanes(-rootRe + cc, -rootIm, rootRe + cc, rootIm, teRe, teIm);
    const F epsRe = permittivityRe * cc;
    const F epsIm = permittivityIm * cc;
    complexDivideLanes(epsRe - rootRe, epsIm - rootIm, epsRe + rootRe, epsIm + rootIm, tmRe, tmIm);
    const F mean =
        ((teRe * teRe + teIm * teIm) + (tmRe * tmRe + tmIm * tmIm)) / lanes::splat<F>(2.0f);
    const F reflectance = mean < zero ? zero : (one < mean ? one : mean);
    const F minTransmission = lanes::splat<F>(kMinInterfaceTransmission);
    const F transmitted = one - reflectance;
    const F kept = transmitted < minTransmission ? minTransmission : transmitted;
    // Only the real crossings get a logarithm and an output; the repeated ones are dropped.
    const std::size_t used = std::min<std::size_t>(4, count - first);
    const F loss = absorption + lanes::splat<F>(-20.0f) * decimalLogLanes(kept, used);
    for (std::size_t k = 0; k < used; ++k) out[first + k] = loss[k];
  }
}
#else
void slabLossesOf(float frequencyGHz, const SlabCrossing* in, std::size_t count, float* out) {
  for (std::size_t k = 0; k < count; ++k) {
    out[k] = slabLoss(frequencyGHz, in[k].thicknessM, in[k].material, in[k].incidenceCosine);
  }
}
#endif

}  // namespace

// Gives the same losses as calling slabLoss on each entry, in the same order. All entries share
// one frequency, and a count of zero writes nothing.
void slabLosses(float frequencyGHz, const SlabCrossing* in, std::size_t count, float* out) {
  slabLossesOf(frequencyGHz, in, count, out);
}

// The negative imaginary part stands for loss under a time factor of exp(+i omega t). Phases and
// coefficients combined with this value must follow the same convention.
std::complex<float> complexPermittivity(float epsilon, float sigma, float frequencyGHz) {
  return {epsilon, -sigma / (angularFrequency(frequencyGHz) * kVacuumPermittivityFPerMF)};
}

FresnelPair fresnelReflection(float epsilon, float sigma, float frequencyGHz,
                              float incidenceCosine) {
  return fresnelOfPermittivity(complexPermittivity(epsilon, sigma, frequencyGHz), incidenceCosine);
}

// Clamps the cosine to 0..1 on the way, which fresnelReflection does not do.
float surfaceReflectance(float epsilon, float sigma, float frequencyGHz, float incidenceCosine) {
  return reflectanceOfPermittivity(complexPermittivity(epsilon, sigma, frequencyGHz),
                                   incidenceCosine);
}

// Splits the field into its s and p parts, scales each and rebuilds it. A transmitted ray keeps
// its p direction, while a reflected one needs a new one because p turns with the ray. Any part of
// the field along the direction of travel is lost.
RadioField applyInterfaceCoefficients(const RadioField& field, const glm::vec3& s,
                                      const glm::vec3& pBefore, const glm::vec3& pAfter,
                                      std::complex<float> cs, std::complex<float> cp) {
  const ComplexF es = cs * axisComponent(s, field);
  const ComplexF ep = cp * axisComponent(pBefore, field);
  return {es * s.x + ep * pAfter.x, es * s.y + ep * pAfter.y, es * s.z + ep * pAfter.z};
}

// Clips the leg against the box of each furniture object and adds absorption over the length
// inside plus the reflection loss at the faces crossed. The frequency is that of the primary
// source. A leg of practically no length loses nothing, even inside an object.
float clutterLoss(const Project& project, const glm::vec3& from, const glm::vec3& to,
                  const RayModelIndex* index) {
  if (!project.rfClutter) return 0.0f;
  const float length = glm::length(to - from);
  if (length < 1e-7f) return 0.0f;
  // Objects belonging to the source's local region are left out of this sum.
  const std::vector<std::string>* owned =
      project.primarySource.localRegion ? &project.primarySource.localRegion->furniture : nullptr;
  const float frequency = project.primarySource.frequency;
  const float omega = angularFrequency(frequency);
  float loss = 0.0f;
  bool blocked = false;
  visitLegObjects(project, index, from, to, [&](int32_t i) {
    const FurnitureObject& object = project.furniture[static_cast<std::size_t>(i)];
    // Returning true goes on to the next object; false is kept for a conductor, after which
    // nothing can change the result.
    if (!object.fieldEnabled) return true;
    if (owned && std::find(owned->begin(), owned->end(), object.id) != owned->end()) return true;
    const PlanPoint a = toLocal(object, {from.x, from.y});
    const PlanPoint b = toLocal(object, {to.x, to.y});
    const glm::vec3 start{a.x, a.y, from.z};
    const glm::vec3 leg{b.x - a.x, b.y - a.y, to.z - from.z};
    const glm::vec3 low{object.pos.x, object.pos.y, object.elevation};
    const glm::vec3 high{object.pos.x + object.size.x, object.pos.y + object.size.y,
                         object.elevation + object.height};
    // The leg is inside the box between the latest entry and the earliest exit over the three
    // axes, as fractions of its length. A 10 m leg along x meeting a box from 2 m to 3 m gets 0.2
    // and 0.3, so 1 m lies inside.
    float entry = -1e30f;
    float exit = 1e30f;
    float entryCosine = 1.0f;
    float exitCosine = 1.0f;
    bool missed = false;
    for (int k = 0; k < 3 && !missed; ++k) {
      if (std::fabs(leg[k]) < 1e-8f) {
        // A leg parallel to a pair of faces never crosses them, so it must already start between
        // them; running along a face is a miss.
        missed = !(start[k] > low[k] && start[k] < high[k]);
        continue;
      }
      float t0 = (low[k] - start[k]) / leg[k];
      float t1 = (high[k] - start[k]) / leg[k];
      if (t0 > t1) std::swap(t0, t1);
      // The cosine against this axis is kept only with the plane that sets the entry or exit, so
      // each face is charged at its own angle.
      const float cosine = std::fabs(leg[k]) / length;
      if (t0 > entry) entry = t0, entryCosine = cosine;
      if (t1 < exit) exit = t1, exitCosine = cosine;
    }
    if (missed) return true;
    // Clipping to 0..1 leaves out the parts of the box before and behind the leg. An entry later
    // than the exit gives a negative overlap, which is a miss.
    const float overlap = std::min(exit, 1.0f) - std::max(entry, 0.0f);
    if (!(overlap > 1e-7f)) return true;
    if (object.perfectConductor) {
      blocked = true;
      return false;
    }
    // Absorption is taken along the straight leg, without the refraction that slabLoss considers.
    loss += attenuationFactor(object.epsilon, object.sigma, omega) * (omega / kSpeedOfLightMPerSF) *
            kDbPerNeper * length * overlap;
    // A face costs something only where the leg really passes through it, so a leg that starts
    // inside an object pays for the exit alone.
    if (entry > 0.0f && entry < 1.0f) {
      loss -= 10.0f * decimalLog(std::max(1.0f - surfaceReflectance(object.epsilon, object.sigma,
                                                                  frequency, entryCosine),
                                          kMinInterfaceTransmission));
    }
    if (exit > 0.0f && exit < 1.0f) {
      loss -= 10.0f * decimalLog(std::max(1.0f - surfaceReflectance(object.epsilon, object.sigma,
                                                                  frequency, exitCosine),
                                          kMinInterfaceTransmission));
    }
    return true;
  });
  return blocked ? kBlockedDb : loss;
}

namespace {

// What a crossed wall adds to the loss of a leg.
struct CrossingTerm {
  // A slab carries its inputs instead of a value, so that several can be worked out together
  // later.
  enum Kind { kNothing, kBlocked, kValue, kSlab } kind = kNothing;
  float value = 0.0f;  // dB, for kValue
  SlabCrossing slab{};
};

// The order of the tests matters. An open opening is passed before the wall is looked at as a
// screen, so it lets the leg through even there. The screen comes before the scalar test, so it
// also blocks when the wall losses are left to the field model.
[[gnu::always_inline]] inline CrossingTerm crossingTerm(const Project& project,
                                                        const LegCrossing& c, int32_t skippedWall,
                                                        bool scalar, float length,
                                                        const glm::vec3& from,
                                                        const RayModelIndex* index) {
  const int32_t i = c.wall;
  if (i == skippedWall) return {};
  const Source& source = project.primarySource;
  const Wall& wall = project.walls[static_cast<std::size_t>(i)];
  if (excludesWall(source, wall)) return {};
  // A wall without openings is its own material all along.
  const auto w = static_cast<std::size_t>(i);
  // Equal neighbouring offsets mean an empty range of openings for this wall, which spares the
  // lookup by position.
  const WallPointMaterial point = index && index->openingStart[w] == index->openingStart[w + 1]
                                      ? WallPointMaterial{wall.material, wall.thickness, true}
                                      : materialAt(project, i, c.u, c.height, index);
  if (point.material < 0) return {};  // open opening
  if (wall.rfOpaqueScreen) return {CrossingTerm::kBlocked};
  if (!scalar) return {};  // the field model carries the wall
  // The cross product is wall length times plan length of the leg times the plan cosine to the
  // normal. Dividing by the full leg length brings in the slope: a leg 4 m across and 3 m up
  // against a 4 m wall at right angles gives 16 / (4 * 5) = 0.8.
  const float cosine = std::fabs(c.cross) / (wallLength(project, index, i) * length);
  if (point.solid && !wall.layers.empty()) {
    const LayerStackResponse r = layerStackTransmission(
        wall.layers, source.frequency, std::min(cosine, 1.0f), startsLeftOf(wall, from));
    // Mean transmitted power of both polarizations; the floor below limits this wall to 300 dB.
    const float t = (std::norm(r.transmissionTE) + std::norm(r.transmissionTM)) / 2.0f;
    return {CrossingTerm::kValue, -10.0f * decimalLog(std::max(t, 1e-30f))};
  }
  return {CrossingTerm::kSlab, 0.0f, {point.material, point.thickness, cosine}};
}

// The terms of the walls of one leg or two, each leg's in wall order, the slabs among them worked
// out together; each leg's terms are then added to its loss in that order.
struct PendingTerms {
  static constexpr std::size_t kBatch = 64;
  // There is no bounds check in add, so callers must not put in more than kBatch terms between two
  // clearings. The batch size must also stay within 256, because slabAt keeps term positions in a
  // byte.
  std::array<float, kBatch> terms;
  std::array<std::uint8_t, kBatch> slabAt;  // term index of each slab
  std::array<SlabCrossing, kBatch> slabs;
  std::size_t termCount = 0;
  std::size_t slabCount = 0;

  // A slab also takes its place among the terms, holding 0 until workOut fills it in. That is how
  // the wall order survives although the slabs are computed separately.
  void add(const CrossingTerm& t) {
    if (t.kind == CrossingTerm::kSlab) {
      slabAt[slabCount] = std::uint8_t(termCount);
      slabs[slabCount++] = t.slab;
    }
    terms[termCount++] = t.value;
  }
  // Takes back the terms from `first` on.
  void dropFrom(std::size_t first) {
    // Slab positions only rise, so the slabs to be removed are all at the end.
    termCount = first;
    while (slabCount > 0 && slabAt[slabCount - 1] >= first) --slabCount;
  }
  // Has to run after the last add and before addTo, or slabs would count as 0 dB. Clearing the
  // slab count afterwards keeps finished slabs from being computed again.
  void workOut(float frequencyGHz) {
    std::array<float, kBatch> slabTerms;
    slabLosses(frequencyGHz, slabs.data(), slabCount, slabTerms.data());
    for (std::size_t k = 0; k < slabCount; ++k) terms[slabAt[k]] = slabTerms[k];
    slabCount = 0;
  }
  // Adds one term after another onto the given loss instead of summing them first, so the rounding
  // equals that of the loop without an index.
  float addTo(float loss, std::size_t first, std::size_t last) const {
    for (std::size_t k = first; k < last; ++k) loss += terms[k];
    return loss;
  }
};

float clutterOf(const Project& project, const glm::vec3& from, const glm::vec3& to,
                const RayModelIndex* index) {
  return project.rfClutter ? clutterLoss(project, from, to, index) : 0.0f;
}

// The floor keeps the cosine division finite for a leg whose ends coincide.
float legLength(const glm::vec3& from, const glm::vec3& to) {
  return std::max(glm::length(to - from), 1e-4f);
}

// Adds the terms of the leg's walls; false where a screen blocks it (its terms taken back).
bool addLegTerms(const Project& project, const CrossingList& walls, int32_t skippedWall,
                 bool scalar, float length, const glm::vec3& from, const RayModelIndex* index,
                 PendingTerms& pending) {
  // Remembers where this leg begins, so that a screen removes its own terms and leaves those of an
  // earlier leg in place.
  const std::size_t first = pending.termCount;
  for (std::size_t k = 0; k < walls.count; ++k) {
    const CrossingTerm t =
        crossingTerm(project, walls.crossings[k], skippedWall, scalar, length, from, index);
    if (t.kind == CrossingTerm::kBlocked) {
      pending.dropFrom(first);
      return false;
    }
    if (t.kind != CrossingTerm::kNothing) pending.add(t);
  }
  return true;
}

}  // namespace

// Total loss of one leg in dB: furniture first, then the walls in wall order. With an index the
// slabs are computed in batches, without one at a time, and both ways add in the same order. With
// scalar false the walls add nothing here except a screen that blocks. A skippedWall of -1 matches
// no wall.
float pathLoss(const Project& project, const glm::vec3& from, const glm::vec3& to,
               int32_t skippedWall, bool scalar, const RayModelIndex* index) {
  float loss = clutterOf(project, from, to, index);
  const float length = legLength(from, to);
  const float frequency = project.primarySource.frequency;
  CrossingList walls;
  findLegCrossings(project, index, from, to, walls);
  if (!index) {
    for (std::size_t k = 0; k < walls.count; ++k) {
      const CrossingTerm t =
          crossingTerm(project, walls.crossings[k], skippedWall, scalar, length, from, index);
      // A screen replaces everything added so far, furniture included, by the blocked level.
      if (t.kind == CrossingTerm::kBlocked) return kBlockedDb;
      if (t.kind == CrossingTerm::kValue) loss += t.value;
      if (t.kind == CrossingTerm::kSlab) {
        loss += slabLoss(frequency, t.slab.thicknessM, t.slab.material, t.slab.incidenceCosine);
      }
    }
    return loss;
  }
  // A leg crossing more walls than a batch holds adds them a batch at a time.
  PendingTerms pending;
  // With 150 crossings the batches hold 64, 64 and 22, and the loss carries over from one to the
  // next.
  for (std::size_t first = 0; first < walls.count; first += PendingTerms::kBatch) {
    CrossingList part;
    // Borrows a stretch of the full list, which has to outlive this part.
    part.crossings = walls.crossings + first;
    part.count = std::min(PendingTerms::kBatch, walls.count - first);
    if (!addLegTerms(project, part, skippedWall, scalar, length, from, index, pending)) {
      return kBlockedDb;
    }
    pending.workOut(frequency);
    loss = pending.addTo(loss, 0, pending.termCount);
    pending.dropFrom(0);
  }
  return loss;
}

// The losses of the legs from - via and via - to, equal to two calls of pathLoss but with the
// slabs of both legs in one batch.
std::array<float, 2> pathLosses(const Project& project, const glm::vec3& from, const glm::vec3& via,
                                const glm::vec3& to, int32_t skippedWall, bool scalar,
                                const RayModelIndex* index) {
  const auto apart = [&] {
    return std::array<float, 2>{pathLoss(project, from, via, skippedWall, scalar, index),
                                pathLoss(project, via, to, skippedWall, scalar, index)};
  };
  if (!index) return apart();
  const glm::vec3 ends[3] = {from, via, to};
  std::array<CrossingList, 2> walls;
  for (std::size_t leg = 0; leg < 2; ++leg) {
    findLegCrossings(project, index, ends[leg], ends[leg + 1], walls[leg]);
  }
  // Both legs must fit into one batch, as the terms are added without a check. Crossings that
  // yield no term are counted too, so the limit errs on the side of two separate calls.
  if (walls[0].count + walls[1].count > PendingTerms::kBatch) return apart();
  PendingTerms pending;
  // Leg k owns the terms from bounds[k] up to but not including bounds[k + 1]. A blocked leg has
  // an empty range, because its terms were taken back.
  std::array<std::size_t, 3> bounds{};
  std::array<bool, 2> open{};
  for (std::size_t leg = 0; leg < 2; ++leg) {
    open[leg] = addLegTerms(project, walls[leg], skippedWall, scalar,
                            legLength(ends[leg], ends[leg + 1]), ends[leg], index, pending);
    bounds[leg + 1] = pending.termCount;
  }
  pending.workOut(project.primarySource.frequency);
  std::array<float, 2> losses;
  for (std::size_t leg = 0; leg < 2; ++leg) {
    // Furniture is looked at only for a leg that no screen blocks.
    losses[leg] = open[leg] ? pending.addTo(clutterOf(project, ends[leg], ends[leg + 1], index),
                                            bounds[leg], bounds[leg + 1])
                            : kBlockedDb;
  }
  return losses;
}

// Carries the complex field along the leg and applies the coefficients of each wall it crosses.
// Furniture and the weakening with distance are not part of it. A leg of practically no length, or
// one with a NaN length, returns the field as it came.
RadioField fieldThroughWalls(const Project& project, const RadioField& field, const glm::vec3& from,
                             const glm::vec3& to, int32_t skippedWall,
                             const RayModelIndex* index) {
  const glm::vec3 d = unitDirection(from, to);
  const float length = glm::length(to - from);
  if (!(length >= 1e-7f)) return field;
  const Source& source = project.primarySource;

  CrossingList walls;
  findLegCrossings(project, index, from, to, walls);
  std::array<LegCrossing, kMaxWalls> crossings;
  std::size_t count = 0;
  // The bound on count keeps the copy within the fixed array.
  for (std::size_t k = 0; k < walls.count && count < kMaxWalls; ++k) {
    const LegCrossing& c = walls.crossings[k];
    if (c.wall != skippedWall && !excludesWall(source, project.walls[std::size_t(c.wall)])) {
      crossings[count++] = c;
    }
  }
  // Into order of travel, since walls at different angles split the field along different axes and
  // their effects cannot be swapped. Equal positions are ordered by wall number to keep the result
  // repeatable.
  std::sort(crossings.begin(), crossings.begin() + count,
            [](const LegCrossing& x, const LegCrossing& y) {
              return x.t < y.t || (x.t == y.t && x.wall < y.wall);
            });

  const bool coherent = project.coherentPolarizedPaths();
  const double k0 = source.frequency * kPhaseWavenumberPerGHz;
  RadioField e = field;
  for (std::size_t k = 0; k < count; ++k) {
    const LegCrossing& c = crossings[k];
    const Wall& wall = project.walls[static_cast<std::size_t>(c.wall)];
    const WallPointMaterial point = materialAt(project, c.wall, c.u, c.height, index);
    if (point.material < 0) continue;
    // A screen leaves a field of zero, the counterpart of the blocked level in dB.
    if (wall.rfOpaqueScreen) return RadioField{};
    const float span = wallLength(project, index, c.wall);
    const float cosine = std::fabs(c.cross) / (span * length);
    const LayerStackResponse r =
        crossingCoefficients(wall, point, source.frequency, cosine, startsLeftOf(wall, from));
    const glm::vec3 n{wallNormal(project, index, c.wall, span), 0.0f};
    const glm::vec3 s = perpendicularDirection(d, n);
    // The ray keeps its direction through a wall, so the same p serves before and after it.
    const glm::vec3 p = glm::cross(s, d);
    e = applyInterfaceCoefficients(e, s, p, p, r.transmissionTE, r.transmissionTM);
    if (coherent) {
      // Turns the phase forward by what a wave would collect in free space over the wall's depth
      // along the normal. At 2.4 GHz, 0.1 m and normal incidence that is about 50.3 * 0.1 = 5.03
      // rad. The product stays in double until the sine and cosine are taken.
      const double phase = k0 * std::max(cosine, kMinPhaseCosine) * point.thickness;
      const ComplexF turn{static_cast<float>(std::cos(phase)), static_cast<float>(std::sin(phase))};
      for (ComplexF& v : e) v *= turn;
    }
  }
  return e;
}

// Power factor of the direct path for the current receiver's antenna, with the walls in between
// included. Without polarized antennas it is 1 and amplitude is left unwritten, so a caller must
// not read it then.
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
  // The squared magnitude of the amplitude above, so power and amplitude always agree.
  return std::norm(a) * g * g;
}

// Without polarized antennas this is plain reflected power at the surface, and amplitude stays
// unwritten. With them the field is followed from the source through the walls to the reflection
// point, reflected, carried on to the receiving point and projected on the antenna. Both legs
// leave out skippedWall, and the losses of the other walls are then already in the result.
float reflectionFactor(const Project& project, int32_t material, float incidenceCosine,
                       const glm::vec3& reflectionPoint, const glm::vec3& receivingPoint,
                       const glm::vec3& normal, const LayerStackResponse* layers,
                       int32_t skippedWall, std::complex<float>* amplitude,
                       const RayModelIndex* index) {
  const Source& source = project.primarySource;
  // The clamp only keeps the index valid; metal and layered surfaces do not use this row.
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
  // Both rays share s, but p has to be formed anew because the direction changes at the
  // reflection.
  const glm::vec3 pr = glm::cross(s, kr);
  ComplexF rTE;
  ComplexF rTM;
  if (layers) {
    rTE = layers->reflectionTE;
    rTM = layers->reflectionTM;
  } else if (material == kIdealMetalMaterial) {
    // Total reflection with the signs that fresnelOfPermittivity approaches for a very large
    // permittivity.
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

// Clips the leg against the region's box as clutterLoss does with furniture, but in double and for
// a yes or no. A leg along x from 0 to 10 against a region from 4 to 6 keeps 0.4 to 0.6 and
// crosses, provided y and z lie inside.
bool segmentCrossesLocalRegion(const Source& source, const glm::dvec3& from, const glm::dvec3& to) {
  if (!source.localRegion) return false;
  const HybridRegion& region = *source.localRegion;
  const glm::dvec3 d = to - from;
  double lo = 0.0;
  double hi = 1.0;
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(d[k]) < 1e-12) {
      // The bounds are strict, so running along a face is no crossing. A leg of zero length inside
      // the region passes all three axes here and counts as crossing.
      if (!(region.low[k] < from[k] && from[k] < region.high[k])) return false;
      continue;
    }
    double t0 = (region.low[k] - from[k]) / d[k];
    double t1 = (region.high[k] - from[k]) / d[k];
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
  }
  // Merely touching a corner or an edge leaves no length and does not count.
  return hi - lo > 1e-7;
}

}  // namespace pelk
