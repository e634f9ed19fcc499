/*
 * Finds the points from which a field leaving the region's centre comes straight back, and gives
 * each a 3 x 3 transfer from departing to arriving field. exteriorReturnPaths drives the search:
 * the add functions place a turning point on a screen's top edge, a wall, the floor or the
 * ceiling, and ReturnSearch collects the paths. Its roundTrip sends three trial fields out and
 * back through exteriorSegmentTransmission, which asks wallCrossingStack what the ray meets at
 * each wall it crosses. For reflections, phase and spreading over the full length enter once, at
 * the turning point, and the crossings only correct them. Geometry that the model cannot represent
 * throws instead of being dropped.
 */
#include "studies/exterior_return_paths.hpp"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "materials/layer_stack.hpp"
#include "materials/wall_materials.hpp"
#include "model/furniture_geometry.hpp"
#include "studies/project_validation.hpp"
#include "radio/link_budget.hpp"
#include "radio/segment_losses.hpp"

namespace pelk {

namespace {

using Complex = std::complex<double>;

constexpr double kMinWallLengthSquaredM2 = 1e-12;
// Compared with the cross product of the ray's and the wall's plan spans, so it is an area in
// square metres, not an angle.
constexpr double kParallelTolerance = 1e-12;
// The crossing limits are fractions of the segment. They keep a wall that merely touches either
// end of the ray from counting as crossed.
constexpr double kMinCrossingT = 1e-7;
constexpr double kMaxCrossingT = 0.9999999;
constexpr double kMinCrossingGapM = 1e-6;  // closer crossings are one junction
constexpr double kMinReflectorDistanceM = 1e-6;
constexpr double kTopEdgeInsetM = 1e-5;  // where the edge's stack is read, below the top
constexpr double kSameDirectionSquared = 1e-12;
constexpr double kSameLengthM = 1e-6;
constexpr double kFlatAxis = 1e-15;

glm::dvec2 planA(const Wall& wall) { return {wall.a.x, wall.a.y}; }
glm::dvec2 planSpan(const Wall& wall) { return glm::dvec2(wall.b.x, wall.b.y) - planA(wall); }

// The unit plan normal on the left of a to b.
glm::dvec3 planNormal(const Wall& wall) {
  // Divides by the wall's length, so a wall without length must be ruled out first: footFraction
  // does that for the reflections, the parallel test for the crossings. A wall from (0,0) to (4,0)
  // has the normal (0,1,0).
  const glm::dvec2 e = planSpan(wall);
  return glm::dvec3(-e.y, e.x, 0.0) / glm::length(e);
}

// Where the plan projection of p falls along the wall, 0 at a and 1 at b; none beyond either end
// or for a wall without length.
std::optional<double> footFraction(const Wall& wall, const glm::dvec3& p) {
  const glm::dvec2 e = planSpan(wall);
  if (glm::dot(e, e) <= kMinWallLengthSquaredM2) return std::nullopt;
  // For a wall from (0,0) to (4,0) and p at (1,3) this is 4 / 16 = 0.25. Outside 0 to 1 the
  // perpendicular from p misses the wall, so there is no specular point on it.
  const double s = glm::dot(glm::dvec2(p) - planA(wall), e) / glm::dot(e, e);
  if (s < 0.0 || s > 1.0) return std::nullopt;
  return s;
}

bool ownsFurniture(const HybridRegion& region, const FurnitureObject& object) {
  return std::find(region.furniture.begin(), region.furniture.end(), object.id) !=
         region.furniture.end();
}

Complex dot(const glm::dvec3& a, const ComplexVector3& v) {
  return a.x * v[0] + a.y * v[1] + a.z * v[2];
}

// The direction normal to the plane of incidence of travel u on a face of normal n.
glm::dvec3 perpendicularAxis(const glm::dvec3& u, const glm::dvec3& n) {
  // Near normal incidence the cross product vanishes and the plane of incidence is undefined. Any
  // axis across u then serves, because TE and TM behave alike there.
  const glm::dvec3 c = glm::cross(u, n);
  if (glm::dot(c, c) < 1e-12) {
    // The helper axis switches to x once u is nearly vertical, which keeps the second cross
    // product away from zero.
    const glm::dvec3 h =
        std::fabs(u.z) < 0.9 ? glm::dvec3(0.0, 0.0, 1.0) : glm::dvec3(1.0, 0.0, 0.0);
    return glm::normalize(glm::cross(u, h));
  }
  return glm::normalize(c);
}

// Slab test of the segment against the object's box in its own unturned frame.
bool segmentHitsObject(const FurnitureObject& object, const glm::dvec3& from,
                       const glm::dvec3& to) {
  glm::dvec3 a = from;
  glm::dvec3 b = to;
  // Turning both ends into the object's frame lets the box stay axis-aligned. Yaw acts about the
  // vertical, so z passes through unchanged.
  if (object.yaw != 0.0f) {
    const PlanPoint la = toLocal(object, PlanPoint(float(from.x), float(from.y)));
    const PlanPoint lb = toLocal(object, PlanPoint(float(to.x), float(to.y)));
    a = {la.x, la.y, from.z};
    b = {lb.x, lb.y, to.z};
  }
  const glm::dvec3 low(object.pos.x, object.pos.y, object.elevation);
  const glm::dvec3 high(double(object.pos.x) + object.size.x, double(object.pos.y) + object.size.y,
                        double(object.elevation) + object.height);
  // The interval of t inside all slabs so far, starting as the whole segment. A ray from x = 0 to
  // x = 10 through a box spanning x = 2 to 3 narrows it to 0.2 to 0.3.
  double lower = 0.0;
  double upper = 1.0;
  for (int k = 0; k < 3; ++k) {
    const double d = b[k] - a[k];
    // Dividing by such a small span would be meaningless: the segment lies either within this slab
    // for its whole length or outside it.
    if (std::fabs(d) < kFlatAxis) {
      if (a[k] < low[k] || a[k] > high[k]) return false;
      continue;
    }
    double t0 = (low[k] - a[k]) / d;
    double t1 = (high[k] - a[k]) / d;
    if (t0 > t1) std::swap(t0, t1);
    lower = std::max(lower, t0);
    upper = std::min(upper, t1);
  }
  // The strict comparison means that touching the box at a single point, such as a corner, is no
  // hit.
  return upper > lower && upper > 0.0 && lower < 1.0;
}

// Exact comparison is enough here, because an RF screen yields exact zeros and these stay zero
// through the rest of the round trip.
bool isZero(const ComplexMatrix3& m) {
  for (const ComplexVector3& row : m)
    for (const Complex& v : row)
      if (v != 0.0) return false;
  return true;
}

// The half-space reflection at normal incidence of a material of that permittivity and
// conductivity.
Complex halfSpaceReflection(float epsilon, float sigma, double frequencyGHz) {
  return fresnelReflection(epsilon, sigma, float(frequencyGHz), 1.0f).te;
}

// The returns found so far and what every search step needs.
struct ReturnSearch {
  // Project and region are held by reference, so a search must not outlive the arguments it was
  // built from.
  const Project& project;
  const HybridRegion& region;
  glm::dvec3 centre;
  double frequencyGHz = 0.0;
  std::vector<ExteriorReturnPath> paths;

  ComplexVector3 carry(const ComplexVector3& field, const glm::dvec3& from, const glm::dvec3& to,
                       int32_t skippedWall) const {
    return exteriorSegmentTransmission(project, region, field, from, to, skippedWall, frequencyGHz);
  }

  // The transfer out along `departure` to `point` and back, `turn` making the field that arrives
  // there the field that leaves; both ways skip the wall `skippedWall`.
  ComplexMatrix3 roundTrip(const glm::dvec3& departure, const glm::dvec3& point,
                           int32_t skippedWall,
                           const std::function<ComplexVector3(const ComplexVector3&)>& turn) const {
    // The trip is linear in the field, so three trial fields determine it: the answer to the one
    // along axis j becomes column j of the matrix.
    ComplexMatrix3 transfer{};
    for (int j = 0; j < 3; ++j) {
      const ComplexVector3 out = carry(transverseAxis(departure, j), centre, point, skippedWall);
      const ComplexVector3 back = carry(turn(out), point, centre, skippedWall);
      for (int r = 0; r < 3; ++r) transfer[r][j] = back[r];
    }
    return transfer;
  }

  // Appends a path that returns anything, refusing a second copy of one already found.
  void append(ExteriorReturnPath path, const char* overlapping) {
    // A path blocked by a screen ends here, before the duplicate test, so it neither takes up one
    // of the path places nor clashes with another return.
    if (isZero(path.transfer)) return;
    for (const ExteriorReturnPath& known : paths) {
      // Two returns count as the same when their unit departures differ by at most 1e-6 and their
      // lengths by less than 1e-6 m. Keeping both would count one echo twice, for instance from
      // two walls sharing a face.
      const glm::dvec3 gap = known.departure - path.departure;
      if (glm::dot(gap, gap) <= kSameDirectionSquared &&
          std::fabs(known.length - path.length) < kSameLengthM)
        throw std::runtime_error(overlapping);
    }
    paths.push_back(std::move(path));
  }
};

void addReflectionReturn(ReturnSearch& search, const glm::dvec3& point, Complex reflection,
                         int32_t reflector, const std::string& name) {
  const glm::dvec3& c = search.centre;
  // The path meets the reflector head-on and retraces itself, so its length is 2d. The distance
  // must be tested before the divisions by 2d below.
  const double d = glm::length(point - c);
  if (d < kMinReflectorDistanceM)
    throw std::runtime_error("Feedback center touches exterior reflector");
  ExteriorReturnPath path =
      passiveNormalReflection(point - c, 2.0 * d, search.frequencyGHz, reflection, name);
  // Spreading and free-space phase of the whole trip, applied once at the turn. With the reflector
  // 3 m away the length is 6 m and the amplitude |reflection| / 6. One scalar serves all
  // components because the field lies in the face at normal incidence.
  const Complex bounce =
      reflection * std::exp(Complex(0.0, -feedbackWavenumber(search.frequencyGHz) * 2.0 * d)) /
      (2.0 * d);
  // Replaces the path's transfer with one that includes the walls crossed both ways. The reflector
  // itself is skipped, since its effect is already in the bounce.
  path.transfer = search.roundTrip(path.departure, point, reflector, [bounce](ComplexVector3 w) {
    for (Complex& v : w) v *= bounce;
    return w;
  });
  search.append(std::move(path),
                "Overlapping exterior reflectors produce the same return; resolve their "
                "ownership before feedback");
}

void addTopEdgeReturn(ReturnSearch& search, int32_t index) {
  const Project& project = search.project;
  const Wall& wall = project.walls[std::size_t(index)];
  const glm::dvec3& c = search.centre;
  // The edge is treated as straight above the wall's plan line, so a centre whose foot falls
  // beyond either end gets no return from it.
  const std::optional<double> s = footFraction(wall, c);
  if (!s) return;
  const double top = wall.height;
  if (c.z == top)
    throw std::runtime_error(
        "PEC top-edge feedback excludes the grazing screen-top height; include the screen "
        "locally for this geometry");
  // Read just below the top, where an open door or window reaching that height leaves no screen to
  // form an edge.
  if (wallCrossingStack(project, wall, *s, top - kTopEdgeInsetM).open) return;
  const std::optional<ExteriorReturnPath> edge =
      edgeReturnPath(c, {wall.a.x, wall.a.y, top}, {wall.b.x, wall.b.y, top}, search.frequencyGHz,
                     wall.id + ":top-edge");
  if (!edge)
    throw std::runtime_error(
        "PEC top-edge return is too close, on-plane, or below kL=3; include the screen in the "
        "local field region");
  ExteriorReturnPath path = *edge;
  // Goes out to the point firstLeg along the departure, applies the edge's own transfer there and
  // comes back. The lambda refers to the local edge, which is valid because roundTrip calls it
  // before returning.
  path.transfer =
      search.roundTrip(edge->departure, c + edge->firstLeg * edge->departure, index,
                       [&edge](const ComplexVector3& w) { return applyReturnTransfer(*edge, w); });
  search.append(std::move(path),
                "Overlapping exterior edges produce the same return; resolve their ownership "
                "before feedback");
}

void addWallReflection(ReturnSearch& search, int32_t index) {
  const Project& project = search.project;
  const Wall& wall = project.walls[std::size_t(index)];
  const glm::dvec3& c = search.centre;
  const std::optional<double> s = footFraction(wall, c);
  if (!s) return;
  // Read at the foot of the perpendicular and at the centre's height, the spot where the ray
  // strikes: an open door there returns nothing although the wall beside it would.
  const WallCrossingStack stack = wallCrossingStack(project, wall, *s, c.z);
  if (stack.open) return;
  const glm::dvec3 n = planNormal(wall);
  // Signed distance from the wall's plan line, positive on the side of the normal. The line runs
  // through the middle of the thickness, while a screen is taken as a sheet on the line itself.
  const double side = glm::dot(c - glm::dvec3(planA(wall), 0.0), n);
  const double halfThickness = stack.screen ? 0.0 : wall.thickness / 2.0;
  const double gap = std::fabs(side) - halfThickness;
  if (gap <= 0.0) throw std::runtime_error("Local field center is inside an exterior wall");
  // The point on the near face. With the centre 2 m from the line of a 0.2 m wall the gap is 1.9 m
  // and the return 3.8 m long; the sign makes the step lead towards the wall from either side.
  const glm::dvec3 point = c - n * gap * (side < 0.0 ? -1.0 : 1.0);
  // A perfect conductor reverses the tangential field, which is the case for a screen.
  Complex reflection = -1.0;
  if (!stack.screen) {
    if (stack.hasLayers) {
      // The side matters because a layered wall can reflect differently from its two faces.
      reflection =
          layerStackTransmission(stack.layers, float(search.frequencyGHz), 1.0f, side > 0.0)
              .reflectionTE;
    } else {
      // Without a layer list of its own, the wall or closed panel reflects as if its material went
      // on without end, so no echo from the back face is included.
      reflection =
          halfSpaceReflection(stack.layers[0].epsilon, stack.layers[0].sigma, search.frequencyGHz);
    }
  }
  addReflectionReturn(search, point, reflection, index, wall.id);
}

void addSurfaceReflection(ReturnSearch& search, double height, int32_t material,
                          const std::string& name) {
  // The ideal metal is handled before the table lookup, so its value is never used as a row index.
  Complex reflection = -1.0;
  if (material != kIdealMetalMaterial) {
    const WallMaterial& row = kWallMaterials[std::size_t(material)];
    reflection = halfSpaceReflection(row.epsilon, row.sigma, search.frequencyGHz);
  }
  // The point lies straight below or above the centre, so the ray has no plan extent and the
  // parallel test discards every wall. No wall needs skipping, hence -1, and only furniture can
  // stand in the way.
  addReflectionReturn(search, {search.centre.x, search.centre.y, height}, reflection, -1, name);
}

}  // namespace

WallCrossingStack wallCrossingStack(const Project& project, const Wall& wall, double s, double z) {
  WallCrossingStack stack;
  stack.thickness = wall.thickness;
  stack.screen = wall.rfOpaqueScreen;
  const double length = glm::length(planSpan(wall));
  // The first opening in project order that covers the point decides, and later ones are not
  // looked at.
  for (const Opening& opening : project.openings) {
    if (opening.wall != wall.id) continue;
    // The centre is a fraction of the wall's length and the width is in metres. On a 4 m wall, a 1
    // m opening centred at 0.5 covers s from 0.375 to 0.625, ends included.
    const bool along = opening.width / 2.0 >= length * std::fabs(s - opening.center);
    const bool within = opening.bottom <= z && z <= double(opening.bottom) + opening.height;
    if (!along || !within) continue;
    stack.open = opening.open;
    stack.screen = wall.rfOpaqueScreen && !opening.open;
    Opening closed = opening;  // an open one keeps its panel's material over the same thickness
    closed.open = false;
    const OpeningFill fill = openingFill(closed);
    const WallMaterial& row = kWallMaterials[std::size_t(fill.material)];
    stack.thickness = fill.thicknessM;
    // hasLayers stays false here, even when the wall has a list of its own, so a closed panel
    // reflects as a half-space of its material.
    stack.layers = {newWallLayer(fill.thicknessM, row.epsilon, row.sigma)};
    return stack;
  }
  stack.hasLayers = !wall.layers.empty();
  if (stack.hasLayers) {
    stack.layers = wall.layers;
  } else {
    const WallMaterial& row = kWallMaterials[std::size_t(wall.material)];
    stack.layers = {newWallLayer(wall.thickness, row.epsilon, row.sigma)};
  }
  // A screen is exempt because its layers are never used: it reflects as a perfect conductor and
  // transmits nothing.
  if (!stack.screen && std::any_of(stack.layers.begin(), stack.layers.end(), isDirectionalLayer))
    throw std::runtime_error(
        "Exterior feedback needs isotropic wall layers; move directional material into the local "
        "field region");
  return stack;
}

ComplexVector3 exteriorSegmentTransmission(const Project& project, const HybridRegion& region,
                                           const ComplexVector3& polarization,
                                           const glm::dvec3& from, const glm::dvec3& to,
                                           int32_t skippedWall, double frequencyGHz) {
  // The two ends must differ, since the direction is divided by the length.
  const glm::dvec3 d = to - from;
  const double b = glm::length(d);
  const glm::dvec3 u = d / b;

  struct Crossing {
    double t = 0.0;
    double s = 0.0;
    double z = 0.0;
    std::size_t wall = 0;
  };
  std::vector<Crossing> crossings;
  for (std::size_t w = 0; w < project.walls.size(); ++w) {
    const Wall& wall = project.walls[w];
    if (int32_t(w) == skippedWall || regionOwnsWall(region, wall)) continue;
    const glm::dvec2 e = planSpan(wall);
    const glm::dvec2 q = planA(wall) - glm::dvec2(from);
    // Solves from + t d = a + s e in plan with cross products. For a ray from (0,0) to (4,0) and a
    // wall from (1,-1) to (1,3), o is 16, and both t and s come out as 0.25.
    const double o = d.x * e.y - d.y * e.x;
    if (std::fabs(o) < kParallelTolerance) continue;
    const double t = (q.x * e.y - q.y * e.x) / o;
    const double s = (q.x * d.y - q.y * d.x) / o;
    const double z = from.z + t * d.z;
    // The wall's ends and top belong to it, so a ray through a corner shared by two walls crosses
    // both and meets the gap test below. A ray higher than the wall passes over it untouched.
    if (kMinCrossingT < t && t < kMaxCrossingT && 0.0 <= s && s <= 1.0 && 0.0 <= z &&
        z <= wall.height)
      crossings.push_back({t, s, z, w});
  }
  // Each crossing acts on the field the one before left behind, and the gap test looks at
  // neighbours, so both need the order of travel.
  std::stable_sort(crossings.begin(), crossings.end(),
                   [](const Crossing& x, const Crossing& y) { return x.t < y.t; });

  const double k = feedbackWavenumber(frequencyGHz);
  ComplexVector3 h = polarization;
  for (std::size_t i = 0; i < crossings.size(); ++i) {
    const Crossing& c = crossings[i];
    const Wall& wall = project.walls[c.wall];
    const WallCrossingStack stack = wallCrossingStack(project, wall, c.s, c.z);
    // An open passage leaves the field as it is, and a screen ends the ray. Both are settled
    // before the gap test, so neither is itself refused for lying close to the wall before it.
    if (stack.open) continue;
    if (stack.screen) return ComplexVector3{};
    // The difference in t becomes metres through the length b: on a 5 m ray a difference of 1e-7
    // is 5e-7 m, which is refused.
    if (i > 0 && (c.t - crossings[i - 1].t) * b < kMinCrossingGapM)
      throw std::runtime_error(
          "Exterior feedback crossing has overlapping wall ownership; separate the walls or "
          "include the junction locally");
    const glm::dvec3 n = planNormal(wall);
    // Rounding can lift the product of two unit vectors just above 1, which is no valid cosine.
    const double cosine = std::min(std::fabs(glm::dot(u, n)), 1.0);
    const bool fromNormalSide = glm::dot(from - glm::dvec3(planA(wall), 0.0), n) > 0.0;
    const LayerStackResponse r =
        layerStackTransmission(stack.layers, float(frequencyGHz), float(cosine), fromNormalSide);
    // The field is split across and within the plane of incidence because the wall passes the two
    // parts differently. It is rebuilt from these two axes alone, so it stays transverse to the
    // ray.
    const glm::dvec3 se = perpendicularAxis(u, n);
    const glm::dvec3 pe = glm::cross(se, u);
    // The stack's phase replaces the free-space phase over its thickness, counted in the length.
    const Complex turn = std::exp(Complex(0.0, k * stack.thickness * cosine));
    const Complex te = Complex(r.transmissionTE) * dot(se, h) * turn;
    const Complex tm = Complex(r.transmissionTM) * dot(pe, h) * turn;
    for (int a = 0; a < 3; ++a) h[a] = te * se[a] + tm * pe[a];
  }

  // Reached only by rays that no screen stopped; on a blocked ray, furniture is not examined and
  // cannot cause a refusal.
  for (const FurnitureObject& object : project.furniture) {
    if (!object.fieldEnabled || ownsFurniture(region, object)) continue;
    if (segmentHitsObject(object, from, to))
      throw std::runtime_error(
          "Exterior return crosses furniture; include that object in the local field region");
  }
  return h;
}

std::vector<ExteriorReturnPath> exteriorReturnPaths(const Project& project,
                                                    const HybridRegion& region,
                                                    const glm::dvec3& centre, double frequencyGHz,
                                                    bool includeTopEdges) {
  validateProject(project);
  if (!std::isfinite(frequencyGHz) || !(frequencyGHz > 0.0))
    throw std::invalid_argument("Invalid building feedback carrier");
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(centre[k]) || !(region.low[k] < centre[k] && centre[k] < region.high[k]))
      throw std::invalid_argument("Feedback center must be inside its local region");
  // This switch turns off the edge returns as well as the reflections.
  if (!project.reflections) return {};

  ReturnSearch search{project, region, centre, frequencyGHz, {}};
  const auto wallCount = int32_t(project.walls.size());
  if (includeTopEdges) {
    for (int32_t w = 0; w < wallCount; ++w) {
      const Wall& wall = project.walls[std::size_t(w)];
      // A screen that reaches the ceiling has no free top edge: at a surface height of 2.7 m, a
      // 2.7 m screen is left out and a 2 m one is used.
      const bool belowCeiling = !project.horizontalSurfaces || wall.height < project.surfaceHeight;
      if (wall.rfOpaqueScreen && !regionOwnsWall(region, wall) && belowCeiling)
        addTopEdgeReturn(search, w);
    }
  }
  for (int32_t w = 0; w < wallCount; ++w) {
    const Wall& wall = project.walls[std::size_t(w)];
    // Above the wall's top the horizontal perpendicular passes over it, so there is no specular
    // point.
    if (!regionOwnsWall(region, wall) && 0.0 <= centre.z && centre.z <= wall.height)
      addWallReflection(search, w);
  }
  // Floor and ceiling are struck vertically from the centre, so its own plan position tells
  // whether they are there.
  const bool overSurfaces = project.surfaceMin.x <= centre.x && centre.x <= project.surfaceMax.x &&
                            project.surfaceMin.y <= centre.y && centre.y <= project.surfaceMax.y;
  if (project.horizontalSurfaces && overSurfaces) {
    addSurfaceReflection(search, 0.0, project.floorMaterial, "floor");
    addSurfaceReflection(search, project.surfaceHeight, project.ceilingMaterial, "ceiling");
  }
  // Counted after the search, so blocked paths, which append drops, do not use up the limit.
  if (search.paths.size() > kMaxExteriorReturnPaths)
    throw std::runtime_error(
        "More than eight exterior return paths; current feedback illumination capacity is eight");
  // A member of a local object is not moved implicitly on return, so without std::move the list
  // would be copied.
  return std::move(search.paths);
}

}  // namespace pelk
