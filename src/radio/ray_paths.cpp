/*
 * Builds the list of propagation paths from the primary emitter to one point and turns that list
 * into a received power. tracePaths puts the direct leg first, then runs every reflector through
 * reflectorPath, which leads to a wall, floor or ceiling reflection or to diffraction over the top
 * edge of an RF screen. Each tracer gives up with nullopt as soon as its geometry fails, and
 * otherwise fills in length, power and, for coherent projects, phase. The optional index supplies
 * precomputed wall data and a bit mask that spares hopeless walls the full test. The summing
 * functions work on the finished list alone and tell the direct path by its negative index.
 */
#include "radio/ray_paths.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

#include <glm/geometric.hpp>

#include "materials/layer_stack.hpp"
#include "materials/wall_materials.hpp"
#include "model/physical_constants.hpp"
#include "profiling/profile_counters.hpp"
#include "radio/diffraction.hpp"
#include "radio/float_lanes.hpp"
#include "radio/float_math.hpp"
#include "radio/indexed_walls.hpp"
#include "radio/link_budget.hpp"
#include "radio/path_phasors.hpp"
#include "radio/ray_index.hpp"
#include "radio/segment_losses.hpp"

namespace pelk {
namespace {

using ComplexF = std::complex<float>;

// Both ends must be farther than this from the reflecting face. It also keeps hs + hp above zero,
// so the share computed from them is always defined.
constexpr float kMinFaceDistance = 1e-4f;
// Weaker reflections are dropped, which also guarantees that bouncePath takes the logarithm of a
// positive number.
constexpr float kMinReflectionFactor = 1e-12f;
constexpr float kDuplicateDistance = 1e-4f;
constexpr float kEdgeTopInset = 1e-5f;
// Paths at or below this level are passed over before their phase is checked, so a path still at
// the default -300 dBm cannot make the coherent sum throw.
constexpr float kCoherentFloorDbm = -299.0f;

// Cross product of the wall direction with the vector from wall.a to p: positive to the left of
// a->b, negative to the right, zero on the wall's line. The size grows with the wall length, so
// callers use the sign only. With a = (0, 0), b = (2, 0) and p = (1, 3) it gives 2 * 3 - 0 * 1 =
// 6, hence left.
float planSide(const Wall& wall, glm::vec2 p) {
  const glm::vec2 w = wall.b - wall.a;
  return w.x * (p.y - wall.a.y) - w.y * (p.x - wall.a.x);
}

// The clamp turns a zero factor into -300 dB instead of minus infinity.
float dbOf(float factor) { return 10.0f * decimalLog(std::max(factor, 1e-30f)); }

glm::dvec3 toDouble(const glm::vec3& v) { return glm::dvec3(v); }

// Two paths are the same when both are reflections or both diffractions and their interaction
// points coincide. The reflector index is not compared, so walls meeting at the same point
// contribute one reflection, the one found first. The loop starts at 1 because entry 0 is the
// direct path, whose point is only a placeholder.
bool isDuplicate(const std::vector<RadioPath>& paths, const RadioPath& p) {
  for (std::size_t k = 1; k < paths.size(); ++k) {
    const RadioPath& q = paths[k];
    if (q.diffracted != p.diffracted) continue;
    const float dx = q.point.x - p.point.x;
    const float dy = q.point.y - p.point.y;
    if (std::sqrt(dx * dx + dy * dy) < kDuplicateDistance &&
        std::fabs(q.point.z - p.point.z) < kDuplicateDistance) {
      return true;
    }
  }
  return false;
}

void appendUnique(std::vector<RadioPath>& paths, const std::optional<RadioPath>& p) {
  if (p && !isDuplicate(paths, *p)) paths.push_back(*p);
}

// The path keeps its default index of -1, by which the summing functions and pathPointAtTime
// recognise the direct path. The gain call also fills `amplitude`, so it has to run before the
// phase is set.
RadioPath directPath(const Project& project, PlanPoint point, float height,
                     const RayModelIndex* index) {
  const Source& source = project.primarySource;
  const glm::vec3 from = sourcePoint(source);
  const glm::vec3 to{point.x, point.y, height};
  RadioPath path;
  path.length = glm::length(to - from);
  ComplexF amplitude{0.0f, 0.0f};
  const float gain = receiverPolarizationGain(project, point, height, &amplitude, index);
  path.power = pathBudget(project, path.length) + dbOf(gain) -
               pathLoss(project, from, to, -1, !project.polarizedAntennas, index);
  if (project.coherentPolarizedPaths()) {
    setPathPhase(path, project, amplitude, pointDistance(from, to));
  }
  return path;
}

// A specular path from -> r -> to with its reflection factor; the reflector is not a loss.
RadioPath bouncePath(const Project& project, int32_t reflector, const glm::vec3& from,
                     const glm::vec3& r, const glm::vec3& to, float factor, ComplexF amplitude,
                     int32_t skippedWall, const RayModelIndex* index) {
  const bool scalar = !project.polarizedAntennas;
  const float length = glm::length(r - from) + glm::length(to - r);
  RadioPath path;
  path.index = reflector;
  path.point = r;
  path.length = length;
  const std::array<float, 2> losses = pathLosses(project, from, r, to, skippedWall, scalar, index);
  // There is no clamp on the logarithm here: callers must pass a positive factor, which their
  // kMinReflectionFactor test ensures. The budget uses the full unfolded length, not a separate
  // one for each leg.
  path.power = pathBudget(project, length) + 10.0f * decimalLog(factor) - losses[1] - losses[0];
  if (project.coherentPolarizedPaths()) {
    setPathPhase(path, project, amplitude, pointDistance(from, r) + pointDistance(r, to));
  }
  return path;
}

// Floor (at height 0) or ceiling (at surfaceHeight) of the footprint [surfaceMin, surfaceMax].
std::optional<RadioPath> surfaceReflection(const Project& project, bool floor, int32_t reflector,
                                           PlanPoint point, float height,
                                           const RayModelIndex* index) {
  const Source& source = project.primarySource;
  const glm::vec3 from = sourcePoint(source);
  const glm::vec3 to{point.x, point.y, height};
  const float plane = floor ? 0.0f : project.surfaceHeight;
  // Distances of source and receiver from the plane, measured into the room, so an end below the
  // floor or above the ceiling comes out negative.
  const float hs = floor ? from.z : plane - from.z;
  const float hp = floor ? height : plane - height;
  // The negated comparisons also reject NaN, which would slip through a plain `<=` test. The same
  // form is used for the other range checks of the tracers.
  if (!(hs > kMinFaceDistance) || !(hp > kMinFaceDistance)) return std::nullopt;
  // Equal angles of incidence and reflection split the plan distance in the ratio hs : hp. With hs
  // = 2 and hp = 1 the bounce lies 2/3 of the way from source to receiver.
  const float share = hs / (hs + hp);
  const glm::vec2 q = glm::vec2(from) + (glm::vec2(to) - glm::vec2(from)) * share;
  if (!(q.x >= project.surfaceMin.x && q.x <= project.surfaceMax.x && q.y >= project.surfaceMin.y &&
        q.y <= project.surfaceMax.y)) {
    return std::nullopt;
  }
  const glm::vec3 r{q.x, q.y, plane};
  // Only the leg leaving the reflection point is tested against the source's local region, since
  // the first leg starts at the source.
  if (segmentCrossesLocalRegion(source, toDouble(r), toDouble(to))) return std::nullopt;
  const float l1 = glm::length(r - from);
  ComplexF amplitude{0.0f, 0.0f};
  // hs / l1 is the cosine of the angle of incidence, measured from the vertical normal.
  const float factor =
      reflectionFactor(project, floor ? project.floorMaterial : project.ceilingMaterial, hs / l1, r,
                       to, {0.0f, 0.0f, 1.0f}, nullptr, -1, &amplitude, index);
  if (!(factor > kMinReflectionFactor)) return std::nullopt;
  return bouncePath(project, reflector, from, r, to, factor, amplitude, -1, index);
}

using FacingWalls = std::vector<RayModelIndex::FacingWall>;

// `facing` is the index's view of the walls from the primary emitter, when it has one.
std::optional<RadioPath> wallReflection(const Project& project, int32_t i, PlanPoint point,
                                        float height, const RayModelIndex* index,
                                        const FacingWalls* facing) {
  const Source& source = project.primarySource;
  const Wall& wall = project.walls[static_cast<std::size_t>(i)];
  // `facing` is read by wall number, so it must have been built for this same wall list.
  if (facing ? (*facing)[static_cast<std::size_t>(i)].excluded : excludesWall(source, wall)) {
    return std::nullopt;
  }
  const glm::vec3 from = sourcePoint(source);
  const glm::vec3 to{point.x, point.y, height};
  // A screen with the two ends on opposite sides, or with one on its line, cannot reflect between
  // them. The result is then its edge path, so a caller may get a diffracted path back from a
  // reflection request.
  if (wall.rfOpaqueScreen &&
      planSide(wall, glm::vec2(from)) * planSide(wall, glm::vec2(to)) <= 0.0f) {
    return screenEdgePath(project, i, point, height, index);
  }
  const glm::vec2 span = wall.b - wall.a;
  const float length = wallLength(project, index, i);
  if (!(length > 0.0f)) return std::nullopt;
  // Reflection happens at the face, half a thickness away from the wall's axis. An RF screen is
  // treated as having no thickness.
  const float offset = wall.rfOpaqueScreen ? 0.0f : wall.thickness / 2.0f;
  glm::vec2 n;
  float hs;
  if (facing) {
    n = (*facing)[static_cast<std::size_t>(i)].normal;
    hs = (*facing)[static_cast<std::size_t>(i)].emitterDistance;
  } else {
    n = wallNormal(wall, length);
    // The normal is turned towards the emitter, so hs belongs to the face the emitter sees. A
    // receiver behind the wall then gets a negative hp and is rejected below.
    if (glm::dot(glm::vec2(from) - wall.a, n) < 0.0f) n = -n;
    hs = glm::dot(glm::vec2(from) - wall.a, n) - offset;
  }
  const float hp = glm::dot(glm::vec2(to) - wall.a, n) - offset;
  if (!(hs > kMinFaceDistance) || !(hp > kMinFaceDistance)) return std::nullopt;

  const float share = hs / (hs + hp);
  // Mirror image of the emitter in the wall face. The straight line from the image to the receiver
  // meets the face at the reflection point, after hs / (hs + hp) of its length: with hs = 3 and hp
  // = 1 that is 0.75.
  const glm::vec2 image = glm::vec2(from) - 2.0f * hs * n;
  const glm::vec2 q = image + (glm::vec2(to) - image) * share;
  // Position along the wall, 0 at a and 1 at b. The start point is shifted onto the face by
  // `offset`, like q itself.
  const float fraction = glm::dot(q - (wall.a + offset * n), span) / (length * length);
  if (!(fraction >= 0.0f && fraction <= 1.0f)) return std::nullopt;
  // Mirroring in a vertical wall leaves heights alone, so the height runs linearly from emitter to
  // receiver with the same share.
  const float z = from.z + (to.z - from.z) * share;
  if (!(z >= 0.0f && z <= wall.height)) return std::nullopt;
  const WallPointMaterial at = materialAt(project, i, fraction, z, index);
  // A negative material means there is nothing to reflect from at this spot, as in an open
  // opening.
  if (at.material < 0) return std::nullopt;
  const glm::vec3 r{q.x, q.y, z};
  if (segmentCrossesLocalRegion(source, toDouble(r), toDouble(to))) return std::nullopt;
  const float l1 = glm::length(r - from);

  // An RF screen is an ideal conductor whatever layers it carries.
  const int32_t material = wall.rfOpaqueScreen ? kIdealMetalMaterial : at.material;
  LayerStackResponse layers;
  const bool layered = !wall.rfOpaqueScreen && at.solid && !wall.layers.empty();
  if (layered) {
    // Rounding can push hs / l1 just above 1 at normal incidence, hence the cap. The last argument
    // tells from which side the wave enters, which matters when the layers are not symmetric.
    layers = layerStackTransmission(wall.layers, source.frequency, std::min(hs / l1, 1.0f),
                                    planSide(wall, glm::vec2(from)) > 0.0f);
  }
  ComplexF amplitude{0.0f, 0.0f};
  const float factor = reflectionFactor(project, material, hs / l1, r, to, {n.x, n.y, 0.0f},
                                        layered ? &layers : nullptr, i, &amplitude, index);
  if (!(factor > kMinReflectionFactor)) return std::nullopt;
  return bouncePath(project, i, from, r, to, factor, amplitude, i, index);
}

// The walls whose reflection test can pass at the point `to`: its conditions up to the material,
// eight walls at a time in its own operations, and every RF screen (traced one by one for its
// edge). Sets bit i of `words` for wall i.
template <class F, class M>
[[gnu::always_inline]] inline void reflectingLanes(
    const std::vector<RayModelIndex::FacingLanes>& groups, const glm::vec3& from,
    const glm::vec3& to, std::uint64_t* words) {
  // These steps must stay in line with wallReflection. If a test here became stricter than there,
  // tracePaths would silently lose reflections; a looser one would only cost time.
  const F tx = lanes::splat<F>(to.x);
  const F ty = lanes::splat<F>(to.y);
  const F fz = lanes::splat<F>(from.z);
  const F dz = lanes::splat<F>(to.z - from.z);
  const F minFace = lanes::splat<F>(kMinFaceDistance);
  const F zero = lanes::splat<F>(0.0f);
  const F one = lanes::splat<F>(1.0f);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const RayModelIndex::FacingLanes& l = groups[g];
    std::uint64_t groupBits = 0;
    // A group holds kWallLanes walls, taken lanes::kWidth at a time: two rounds with four lanes,
    // one with eight.
    for (std::size_t k = 0; k < kWallLanes; k += lanes::kWidth<F>) {
      const F hs = lanes::load<F>(&l.emitterDistance[k]);
      const F hp = (tx - lanes::load<F>(&l.ax[k])) * lanes::load<F>(&l.nx[k]) +
                   (ty - lanes::load<F>(&l.ay[k])) * lanes::load<F>(&l.ny[k]) -
                   lanes::load<F>(&l.offset[k]);
      // There is no early exit per wall. Lanes that have already failed go through the divisions
      // below as well, and whatever they yield is masked out by the `&=` steps.
      M pass = lanes::loadMask<M>(&l.tested[k]) & (lanes::load<F>(&l.length[k]) > zero) &
               (hs > minFace) & (hp > minFace);
      const F share = hs / (hs + hp);
      const F imageX = lanes::load<F>(&l.imageX[k]);
      const F imageY = lanes::load<F>(&l.imageY[k]);
      const F qx = imageX + (tx - imageX) * share;
      const F qy = imageY + (ty - imageY) * share;
      const F fraction = ((qx - lanes::load<F>(&l.faceX[k])) * lanes::load<F>(&l.spanX[k]) +
                          (qy - lanes::load<F>(&l.faceY[k])) * lanes::load<F>(&l.spanY[k])) /
                         lanes::load<F>(&l.lengthSquared[k]);
      pass &= (fraction >= zero) & (fraction <= one);
      const F z = fz + dz * share;
      pass &= (z >= zero) & (z <= lanes::load<F>(&l.height[k]));
      // This comes last so that the geometric tests cannot clear the walls that have to be traced
      // in any case.
      pass |= lanes::loadMask<M>(&l.always[k]);
      groupBits |= std::uint64_t(lanes::bits(pass)) << k;
    }
    // Eight groups of eight walls fill one word. Group 10 goes to word 1 shifted by 16, that is
    // bits 80 to 87 overall, matching walls 80 to 87. Bits are only ORed in, so the caller must
    // pass zeroed words.
    words[g / 8] |= groupBits << (g % 8 * kWallLanes);
  }
}

#if defined(__x86_64__)
// On x86-64 the two versions of this function share one name and the processor's abilities decide
// at run time which one is called. The template is force-inlined so that its body is compiled for
// the instruction set of the version around it.
[[gnu::target("default")]] void reflectingWalls(
    const std::vector<RayModelIndex::FacingLanes>& groups, const glm::vec3& from,
    const glm::vec3& to, std::uint64_t* words) {
  reflectingLanes<lanes::Float4, lanes::Mask4>(groups, from, to, words);
}

[[gnu::target("avx2")]] void reflectingWalls(const std::vector<RayModelIndex::FacingLanes>& groups,
                                             const glm::vec3& from, const glm::vec3& to,
                                             std::uint64_t* words) {
  reflectingLanes<lanes::Float8, lanes::Mask8>(groups, from, to, words);
}
#else
void reflectingWalls(const std::vector<RayModelIndex::FacingLanes>& groups, const glm::vec3& from,
                     const glm::vec3& to, std::uint64_t* words) {
  reflectingLanes<lanes::Float4, lanes::Mask4>(groups, from, to, words);
}
#endif

ComplexF dotField(const glm::vec3& v, const RadioField& e) {
  return v.x * e[0] + v.y * e[1] + v.z * e[2];
}

}  // namespace

int32_t reflectorCount(const Project& project) {
  return static_cast<int32_t>(project.walls.size()) + (project.horizontalSurfaces ? 2 : 0);
}

namespace {

std::optional<RadioPath> reflectorPath(const Project& project, int32_t reflector, PlanPoint point,
                                       float height, const RayModelIndex* index,
                                       const FacingWalls* facing) {
  const int32_t walls = static_cast<int32_t>(project.walls.size());
  if (reflector < walls) return wallReflection(project, reflector, point, height, index, facing);
  // The number after the last wall is the floor and any higher one is taken as the ceiling. The
  // range is not checked here; reflectionPath does that for outside callers.
  return surfaceReflection(project, reflector == walls, reflector, point, height, index);
}

}  // namespace

std::optional<RadioPath> traceReflection(const Project& project, int32_t reflector, PlanPoint point,
                                         float height, const RayModelIndex* index) {
  return reflectorPath(project, reflector, point, height, index,
                       facingWalls(index, project.primarySource));
}

std::optional<RadioPath> screenEdgePath(const Project& project, int32_t wallIndex, PlanPoint point,
                                        float height, const RayModelIndex* index) {
  const Source& source = project.primarySource;
  const Wall& wall = project.walls[static_cast<std::size_t>(wallIndex)];
  // A screen that reaches the ceiling leaves no gap above its edge for a wave to pass through.
  if (project.horizontalSurfaces && wall.height >= project.surfaceHeight) return std::nullopt;
  const glm::vec3 from = sourcePoint(source);
  const glm::vec3 to{point.x, point.y, height};
  const float side = planSide(wall, glm::vec2(from)) * planSide(wall, glm::vec2(to));
  // An end lying exactly in the screen's plane is on neither side, so no diffraction is computed
  // for it.
  if (side == 0.0f) return std::nullopt;
  const bool topAboveBoth = wall.height > from.z && wall.height > to.z;
  // With the ends on opposite sides and both below the top, the straight leg has to meet solid
  // screen. If it passes beside the wall or through an opening, there is no edge path.
  if (side < 0.0f && topAboveBoth) {
    // The direct leg through an open opening of the screen needs no diffraction.
    const WallCrossing c =
        wallCrossing(wall.a, wall.b, std::numeric_limits<float>::infinity(), from, to);
    if (!c.found || materialAt(project, wallIndex, c.u, c.height, index).material < 0) {
      return std::nullopt;
    }
  }

  const double frequency = source.frequency;
  const glm::dvec3 edgeStart{wall.a.x, wall.a.y, wall.height};
  const glm::dvec3 edgeEnd{wall.b.x, wall.b.y, wall.height};
  const EdgeDiffraction edge = edgeDiffraction(toDouble(from), toDouble(to), edgeStart, edgeEnd,
                                               freeSpaceWavelengthM(frequency));
  if (!edge.valid) return std::nullopt;
  const glm::vec2 span = wall.b - wall.a;
  const float fraction = glm::dot(glm::vec2(edge.point) - wall.a, span) / glm::dot(span, span);
  // The material is sampled just below the top, because the height of the edge itself is the
  // boundary of the wall.
  if (materialAt(project, wallIndex, fraction, wall.height - kEdgeTopInset, index).material < 0) {
    return std::nullopt;  // an opening reaching the top interrupts the edge
  }
  if (segmentCrossesLocalRegion(source, edge.point, toDouble(to))) return std::nullopt;

  const glm::dvec3 e = glm::normalize(glm::dvec3(span.x, span.y, 0.0));
  // Wave number in rad/m. The speed of light is in metres per nanosecond, so the frequency counts
  // in GHz: 3 GHz gives about 3 * 6.283 / 0.2998 = 62.9.
  const double k = frequency * kTwoPi / kSpeedOfLightMPerNs;
  const DiffractionCoefficients d =
      topAboveBoth ? horizontalScreenDiffraction(toDouble(from), toDouble(to), edge.point, e, k)
                   : halfPlaneDiffraction(toDouble(from), toDouble(to), edge.point, e, k);
  if (!d.valid) return std::nullopt;

  const glm::vec3 q{static_cast<float>(edge.point.x), static_cast<float>(edge.point.y),
                    wall.height};
  const glm::vec3 edgeF(e);
  float factor;
  ComplexF amplitude{0.0f, 0.0f};
  if (!project.polarizedAntennas) {
    // std::norm is the squared magnitude, so this is the mean power of the two polarizations.
    // Coefficients of size 0.6 and 0.2 give (0.36 + 0.04) / 2 = 0.2.
    factor = static_cast<float>((std::norm(d.ds) + std::norm(d.dh)) / 2.0);
  } else {
    const glm::vec3 si = unitDirection(from, q);
    const glm::vec3 sd = unitDirection(q, to);
    // The part of the edge direction perpendicular to the ray, scaled to unit length. The lower
    // bound avoids dividing by zero when the ray runs along the edge.
    auto basis = [](const glm::vec3& edgeDir, const glm::vec3& s) {
      const glm::vec3 v = edgeDir - s * glm::dot(edgeDir, s);
      return v / std::max(glm::length(v), 1e-20f);
    };
    const glm::vec3 bIn = basis(edgeF, si);
    const glm::vec3 bOut = basis(edgeF, sd);
    const glm::vec3 fIn = glm::cross(bIn, si);
    const glm::vec3 fOut = glm::cross(bOut, sd);
    // The field is carried to the edge through the other walls; the screen's own index is passed
    // along because its effect is already in the diffraction coefficients.
    const RadioField ei =
        fieldThroughWalls(project, emittedField(source, si, static_cast<float>(edge.d1)), from, q,
                          wallIndex, index);
    // The incoming field is split into a part along bIn and a part along fIn. Each is scaled by
    // its own coefficient and then rebuilt on the outgoing pair bOut and fOut, which keeps the
    // result perpendicular to the new ray.
    const ComplexF soft = ComplexF(d.ds) * dotField(bIn, ei);
    const ComplexF hard = ComplexF(d.dh) * dotField(fIn, ei);
    RadioField ed;
    for (int c = 0; c < 3; ++c) ed[c] = soft * bOut[c] + hard * fOut[c];
    const RadioField er = fieldThroughWalls(project, ed, q, to, wallIndex, index);
    const Receiver& receiver = project.currentReceiver;
    const glm::vec3 r = antennaAxis(receiver.azimuth, receiver.elevation);
    const float g = dipoleFieldFactor(receiver.halfWaveDipole, glm::dot(r, sd));
    const ComplexF a = dotField(r, er);
    amplitude = a * g;
    // The factor is a power, so the antenna's field factor enters squared, while `amplitude`
    // carries it once.
    factor = std::norm(a) * g * g;
  }
  const bool scalar = !project.polarizedAntennas;
  RadioPath path;
  path.index = wallIndex;
  path.point = q;
  path.length = static_cast<float>(edge.d1 + edge.d2);
  path.diffracted = true;
  const std::array<float, 2> losses = pathLosses(project, from, q, to, wallIndex, scalar, index);
  path.power = pathBudget(project, path.length) + dbOf(factor) - losses[1] - losses[0];
  // No check for coherence is needed before this call, since setPathPhase leaves the path
  // untouched for other projects.
  setPathPhase(path, project, amplitude, edge.d1 + edge.d2);
  return path;
}

std::optional<RadioPath> reflectionPath(const Project& project, int32_t reflector, PlanPoint point,
                                        float height) {
  if (!project.reflections || reflector < 0 || reflector >= reflectorCount(project)) {
    return std::nullopt;
  }
  return traceReflection(project, reflector, point, height);
}

std::optional<RadioPath> screenDiffractionPath(const Project& project, int32_t wall,
                                               PlanPoint point, float height) {
  if (!project.reflections || wall < 0 || wall >= static_cast<int32_t>(project.walls.size())) {
    return std::nullopt;
  }
  const Wall& w = project.walls[static_cast<std::size_t>(wall)];
  // screenEdgePath does not test either condition itself, so they have to be settled before
  // calling it.
  if (!w.rfOpaqueScreen || excludesWall(project.primarySource, w)) return std::nullopt;
  return screenEdgePath(project, wall, point, height);
}

std::vector<RadioPath> tracePaths(const Project& project, PlanPoint point, float height,
                                  const RayModelIndex* index) {
  ProfileScope scope(kProfileTracePaths);
  std::vector<RadioPath> paths;
  // Without an emitter the list is empty. In every other case entry 0 exists, which the sort at
  // the end relies on.
  if (!project.hasEmitter) return paths;
  const int32_t reflectors = project.reflections ? reflectorCount(project) : 0;
  paths.reserve(1 + static_cast<std::size_t>(reflectors));
  paths.push_back(directPath(project, point, height, index));
  const int32_t walls = static_cast<int32_t>(project.walls.size());
  const FacingWalls* facing = facingWalls(index, project.primarySource);
  // With the index, only the walls whose reflection test can pass are traced one by one.
  std::array<std::uint64_t, 4> fewWalls{};
  std::vector<std::uint64_t> manyWalls;
  const std::uint64_t* reflecting = nullptr;
  if (facing && reflectors > 0 && !index->facingLanes.empty()) {
    // One bit per wall lane, rounded up to whole words: 8 groups need 64 bits and one word, 9
    // groups need 72 bits and two. Up to four words, or 256 lanes, stay on the stack.
    const std::size_t words = (index->facingLanes.size() * kWallLanes + 63) / 64;
    if (words > fewWalls.size()) manyWalls.assign(words, 0);
    std::uint64_t* bits = manyWalls.empty() ? fewWalls.data() : manyWalls.data();
    reflectingWalls(index->facingLanes, sourcePoint(project.primarySource),
                    {point.x, point.y, height}, bits);
    reflecting = bits;
  }
  for (int32_t i = 0; i < reflectors; ++i) {
    // The mask covers walls only, so floor and ceiling are always traced. Without a mask every
    // wall is.
    if (reflecting && i < walls && !(reflecting[i / 64] >> (i % 64) & 1)) continue;
    const std::optional<RadioPath> p = reflectorPath(project, i, point, height, index, facing);
    appendUnique(paths, p);
    // A diffracted result is the edge path of this screen already, so it must not be traced again.
    if (p && p->diffracted) continue;
    if (i < walls) {
      const Wall& wall = project.walls[static_cast<std::size_t>(i)];
      if (wall.rfOpaqueScreen && !excludesWall(project.primarySource, wall)) {
        // Where the point is not on the emitter's side the reflection test traced the edge.
        const float sides = planSide(wall, glm::vec2(sourcePoint(project.primarySource))) *
                            planSide(wall, glm::vec2(point.x, point.y));
        // With both ends on the same side a screen can reflect and diffract at once, so its edge
        // is tried in addition to the reflection, even if that one failed.
        if (!(sides <= 0.0f)) appendUnique(paths, screenEdgePath(project, i, point, height, index));
      }
    }
  }
  // The direct path keeps its place at the front however weak it is. The stable sort leaves paths
  // of equal power in reflector order.
  std::stable_sort(paths.begin() + 1, paths.end(),
                   [](const RadioPath& a, const RadioPath& b) { return a.power > b.power; });
  return paths;
}

float directPathPower(const Project& project, PlanPoint point, float height,
                      const RayModelIndex* index) {
  if (!project.hasEmitter) return -300.0f;
  return directPath(project, point, height, index).power;
}

float receivedPower(const Project& project, PlanPoint point, float height,
                    const RayModelIndex* index) {
  return sumPathPower(tracePaths(project, point, height, index), false,
                      project.coherentPolarizedPaths());
}

float sumPathPower(const std::vector<RadioPath>& paths, bool skipDirect, bool coherent) {
  if (!coherent) {
    double sum = 0.0;
    for (const RadioPath& p : paths) {
      // A path whose power is not a number brings no signal.
      if ((skipDirect && p.index < 0) || !std::isfinite(p.power)) continue;
      // Powers add in milliwatts, not in dB: two paths of -60 dBm give 2e-6 mW, about -57 dBm.
      sum += milliwattsOfDbm(p.power);
    }
    return static_cast<float>(dbmOfMilliwatts(sum));
  }
  const std::complex<double> sum = coherentPathSum(paths, skipDirect);
  return static_cast<float>(dbmOfMilliwatts(std::norm(sum)));
}

std::complex<double> coherentPathSum(const std::vector<RadioPath>& paths, bool skipDirect) {
  std::complex<double> sum{0.0, 0.0};
  for (const RadioPath& p : paths) {
    if (skipDirect && p.index < 0) continue;
    if (!std::isfinite(p.power) || p.power <= kCoherentFloorDbm) continue;
    if (!p.phaseValid || !std::isfinite(p.phase)) {
      throw std::runtime_error("Coherent path has no supported phase model");
    }
    // Dividing by 20 instead of 10 gives an amplitude, the square root of the power in mW. Two
    // paths of -60 dBm in phase add to 2e-3, which squares to 4e-6 mW or about -54 dBm; in
    // opposite phase they cancel.
    sum += std::polar(std::pow(10.0, p.power / 20.0), p.phase);
  }
  return sum;
}

void setPathPhase(RadioPath& path, const Project& project, std::complex<float> amplitude,
                  double lengthM) {
  if (!project.coherentPolarizedPaths()) return;
  const double k0 = project.primarySource.frequency * kTwoPi / kSpeedOfLightMPerNs;
  // The phase of the received amplitude minus the delay over the path. The length is a double
  // because small errors count: at a wavelength of 0.1 m, 1 mm is already 3.6 degrees. fmod keeps
  // the sign of its input, so the result lies between -2 pi and 2 pi and is usually negative.
  path.phase = std::fmod(
      std::atan2(static_cast<double>(amplitude.imag()), static_cast<double>(amplitude.real())) -
          k0 * lengthM,
      kTwoPi);
  path.phaseValid = true;
}

glm::vec3 pathPointAtTime(const Project& project, const RadioPath& path, PlanPoint point,
                          float height, float timeNs) {
  // The pulse waits at the source for negative times and stays at the receiver once it has
  // arrived.
  float travelled = std::clamp(kSpeedOfLightMPerNsF * timeNs, 0.0f, path.length);
  glm::vec3 start = sourcePoint(project.primarySource);
  glm::vec3 end{point.x, point.y, height};
  float leg = path.length;
  if (path.index >= 0) {
    const float w = glm::length(path.point - start);
    // Picks the leg the pulse is on. For a path of 10 m with the bounce after 6 m, 8 m travelled
    // leaves 2 m on a second leg of 4 m, so it is drawn halfway between bounce and receiver.
    if (w >= travelled) {
      end = path.point;
      leg = w;
    } else {
      start = path.point;
      leg = path.length - w;
      travelled -= w;
    }
  }
  // A leg of almost no length would divide by zero; the pulse then sits at the start of the leg.
  const float r = leg > 1e-6f ? std::clamp(travelled / leg, 0.0f, 1.0f) : 0.0f;
  return start + (end - start) * r;
}

std::vector<int32_t> strongestPathIndices(const std::vector<RadioPath>& paths, int32_t maxCount,
                                          float floorDbm) {
  std::vector<int32_t> order(paths.size());
  std::iota(order.begin(), order.end(), 0);
  // Powers that are not finite go first, because a NaN would break the ordering that the sort
  // below depends on.
  std::erase_if(order, [&](int32_t i) {
    return !std::isfinite(paths[i].power) || paths[i].power < floorDbm;
  });
  // The list itself is not reordered, so the returned numbers are valid only as long as `paths`
  // stays as it is.
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return paths[a].power > paths[b].power; });
  if (maxCount > 0 && order.size() > static_cast<std::size_t>(maxCount)) order.resize(maxCount);
  return order;
}

}  // namespace pelk
