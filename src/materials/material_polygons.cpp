/*
 * Turns walls and furniture objects cut at one height into plan quadrilaterals that carry material
 * values. wallMaterialPolygons sets up a frame along the centre line, wallSections splits the wall
 * at its openings and layers, and mitreEnd then slides the corners at an end where exactly one
 * wall of the same construction meets it. Mitring is all or nothing for each end: if a condition
 * fails, the end stays square. wallSectionBreaks gives the heights between which the walls and
 * openings being cut do not change.
 */
#include "materials/material_polygons.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

#include "materials/wall_materials.hpp"
#include "model/furniture_geometry.hpp"

namespace pelk {
namespace {

constexpr float kJunctionToleranceM = 1e-5f;
constexpr double kParallelCross = 1e-7;
constexpr double kEndLineToleranceM = 1e-6;
constexpr double kMitreReachThicknesses = 4.0;
// Below one half, so the mitres at the two ends of a wall cannot cross.
constexpr double kMitreReachLengthShare = 0.45;

glm::dvec2 wide(PlanPoint p) { return {p.x, p.y}; }

double wallLength(const Wall& w) { return glm::length(wide(w.b) - wide(w.a)); }

bool spansHeight(const Opening& o, float h) { return o.bottom <= h && h <= o.bottom + o.height; }

// row must be a valid index into kWallMaterials; the Debye and in-plane fields keep their
// defaults.
MaterialPolygon catalogueMaterial(int32_t row) {
  MaterialPolygon p;
  p.epsilon = kWallMaterials[row].epsilon;
  p.sigma = kWallMaterials[row].sigma;
  return p;
}

MaterialPolygon layerMaterial(const WallLayer& layer) {
  MaterialPolygon p;
  p.epsilon = layer.epsilon;
  p.sigma = layer.sigma;
  p.debyeDelta = layer.debyeDelta;
  p.debyeTauNs = layer.debyeTauNs;
  p.epsilonX = layer.epsilonX;
  p.epsilonY = layer.epsilonY;
  p.tensorAngle = layer.tensorAngle;
  return p;
}

// The frame of a wall's centre line: P(s) = a + s u, left normal n.
struct WallFrame {
  glm::dvec2 a;
  glm::dvec2 u;
  glm::dvec2 n;

  glm::dvec2 at(double s, double offset) const { return a + s * u + offset * n; }
};

void addSection(std::vector<MaterialPolygon>& out, MaterialPolygon material, const WallFrame& f,
                double s0, double s1, double o0, double o1) {
  // The corners run counter-clockwise when s0 < s1 and o0 < o1, because n lies to the left of u.
  material.corners = {f.at(s0, o0), f.at(s1, o0), f.at(s1, o1), f.at(s0, o1)};
  out.push_back(material);
}

std::vector<MaterialPolygon> wallSections(const Project& project, const Wall& wall, float h,
                                          const WallFrame& frame, double length) {
  // A wall of length 4 with an opening of width 1 at center 0.5 gets the breaks 0, 1.5, 2.5 and 4,
  // hence three sections. Clamping keeps an overhanging opening within the wall, and removing
  // duplicates avoids sections of zero length.
  std::vector<double> breaks{0.0, length};
  std::vector<const Opening*> openings;
  for (const Opening& o : project.openings) {
    if (o.wall != wall.id || !spansHeight(o, h)) continue;
    const double centre = o.center * length;
    breaks.push_back(std::clamp(centre - o.width / 2.0, 0.0, length));
    breaks.push_back(std::clamp(centre + o.width / 2.0, 0.0, length));
    openings.push_back(&o);
  }
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());

  const double half = wall.thickness / 2.0;
  std::vector<MaterialPolygon> out;
  for (size_t i = 0; i + 1 < breaks.size(); ++i) {
    const double s0 = breaks[i], s1 = breaks[i + 1], mid = (s0 + s1) / 2.0;
    // The midpoint decides which opening owns a section; where openings overlap, the first in
    // project order wins.
    const auto hosted = std::find_if(openings.begin(), openings.end(), [&](const Opening* o) {
      return std::abs(mid - o->center * length) <= o->width / 2.0;
    });
    if (hosted != openings.end()) {
      const OpeningFill fill = openingFill(**hosted);
      if (fill.material < 0) continue;  // the gap stays air
      const double t = std::min(double(fill.thicknessM), double(wall.thickness));
      addSection(out, catalogueMaterial(fill.material), frame, s0, s1, -t / 2.0, t / 2.0);
    } else if (wall.layers.empty()) {
      addSection(out, catalogueMaterial(wall.material), frame, s0, s1, -half, half);
    } else {
      // Layers stack from the right face at -half towards the left. With thickness 0.2 and layers
      // of 0.05 and 0.3, the second is cut to 0.15; layers that fall short leave the rest without
      // a polygon.
      double g = -half;
      for (const WallLayer& layer : wall.layers) {
        if (g >= half) break;
        const double end = std::min(half, g + layer.thickness);
        addSection(out, layerMaterial(layer), frame, s0, s1, g, end);
        g = end;
      }
    }
  }
  return out;
}

bool sameLayer(const WallLayer& x, const WallLayer& y) {
  return x.thickness == y.thickness && x.epsilon == y.epsilon && x.sigma == y.sigma &&
         x.debyeDelta == y.debyeDelta && x.debyeTauNs == y.debyeTauNs &&
         x.epsilonX == y.epsilonX && x.epsilonY == y.epsilonY && x.tensorAngle == y.tensorAngle;
}

// Walls meeting end to end (a to b) list their layers in the same order across the junction;
// walls meeting at the same kind of end list them in opposite orders.
bool sameConstruction(const Wall& w, const Wall& p, bool sameEndKind) {
  if (p.thickness != w.thickness || p.layers.size() != w.layers.size()) return false;
  if (w.layers.empty()) return p.material == w.material;
  const size_t n = w.layers.size();
  for (size_t j = 0; j < n; ++j) {
    if (!sameLayer(w.layers[j], p.layers[sameEndKind ? n - 1 - j : j])) return false;
  }
  return true;
}

bool openingNearJunction(const Project& project, const Wall& w, bool atEndA, double reach,
                         float h) {
  const double length = wallLength(w);
  const double e = atEndA ? 0.0 : length;
  for (const Opening& o : project.openings) {
    if (o.wall != w.id || !spansHeight(o, h)) continue;
    // The opening is widened by reach because a mitred corner can slide that far along the wall.
    if (std::abs(e - o.center * length) <= o.width / 2.0 + reach) return true;
  }
  return false;
}

void mitreEnd(const Project& project, const Wall& wall, float h, bool endA,
              std::vector<MaterialPolygon>& polygons) {
  const PlanPoint end = endA ? wall.a : wall.b;
  const Wall* partner = nullptr;
  bool partnerEndA = false;
  int candidates = 0;
  for (const Wall& other : project.walls) {
    // The wall is recognised by its address, so it must be an element of project.walls; a copy
    // would be counted as its own neighbour.
    if (&other == &wall || other.height < h) continue;
    const bool nearA = glm::length(other.a - end) <= kJunctionToleranceM;
    const bool nearB = glm::length(other.b - end) <= kJunctionToleranceM;
    if (!nearA && !nearB) continue;
    ++candidates;
    partner = &other;
    partnerEndA = nearA;
  }
  // Three or more walls at one point share no single mitre line, so their ends stay square.
  if (candidates != 1 || !sameConstruction(wall, *partner, endA == partnerEndA)) return;

  const double length = wallLength(wall);
  const double partnerLength = wallLength(*partner);
  const glm::dvec2 e = wide(end);
  const glm::dvec2 far = wide(partnerEndA ? partner->b : partner->a);
  const double farDistance = glm::length(far - e);
  if (!(farDistance > 0.0)) return;
  const glm::dvec2 d1 = (wide(wall.b) - wide(wall.a)) / length;
  const glm::dvec2 d2 = (far - e) / farDistance;
  const double c = d1.x * d2.y - d1.y * d2.x;
  // c is the sine of the angle between the walls and divides below, so nearly collinear walls are
  // left alone.
  if (std::abs(c) < kParallelCross) return;

  // The thicknesses are equal by now, so the partner's own pass arrives at the same reach.
  const double reach = std::min({kMitreReachThicknesses * wall.thickness,
                                 kMitreReachLengthShare * length,
                                 kMitreReachLengthShare * partnerLength});
  if (openingNearJunction(project, wall, endA, reach, h) ||
      openingNearJunction(project, *partner, partnerEndA, reach, h)) {
    return;
  }

  // A corner at offset k beside the wall moves along d1 onto the line at the same offset beside
  // the partner: both walls then end on their shared mitre line.
  const glm::dvec2 n{-d1.y, d1.x};
  // For a wall along +x ending at b and a partner leaving along +y, c is 1 and factor is -1: the
  // corner at offset 0.1 moves back by 0.1, and the one at -0.1 moves on by 0.1.
  const double factor = (glm::dot(d1, d2) + (endA ? 1.0 : -1.0)) / c;
  // The corners move in a copy, so a shift beyond reach can return with polygons untouched.
  std::vector<MaterialPolygon> mitred = polygons;
  for (MaterialPolygon& polygon : mitred) {
    for (glm::dvec2& corner : polygon.corners) {
      // Corners at openings or at the far end are off this end line and stay put.
      if (std::abs(glm::dot(corner - e, d1)) > kEndLineToleranceM) continue;
      const double shift = glm::dot(corner - e, n) * factor;
      if (std::abs(shift) > reach) return;
      corner += shift * d1;
    }
  }
  polygons = std::move(mitred);
}

}  // namespace

std::optional<MaterialPolygon> objectMaterialPolygon(const FurnitureObject& object,
                                                     float sliceHeight) {
  // Both height bounds are inclusive, and the negated comparisons also reject NaN.
  if (!object.fieldEnabled || !(object.elevation <= sliceHeight) ||
      !(sliceHeight <= object.elevation + object.height)) {
    return std::nullopt;
  }
  const std::array<PlanPoint, 4> corners = footprint(object);
  MaterialPolygon polygon;
  for (int k = 0; k < 4; ++k) polygon.corners[k] = wide(corners[k]);
  polygon.epsilon = object.epsilon;
  polygon.sigma = object.sigma;
  return polygon;
}

std::vector<MaterialPolygon> wallMaterialPolygons(const Project& project, const Wall& wall,
                                                  float sliceHeight) {
  const double length = wallLength(wall);
  if (!(length > 0.0)) return {};
  const glm::dvec2 u = (wide(wall.b) - wide(wall.a)) / length;
  const WallFrame frame{wide(wall.a), u, {-u.y, u.x}};
  std::vector<MaterialPolygon> polygons = wallSections(project, wall, sliceHeight, frame, length);
  // The order of the two passes does not matter, as each moves only corners on its own end line.
  mitreEnd(project, wall, sliceHeight, true, polygons);
  mitreEnd(project, wall, sliceHeight, false, polygons);
  return polygons;
}

std::vector<double> wallSectionBreaks(const Project& project, double low, double high) {
  std::vector<double> breaks{low, high};
  // Heights equal to low or high are already in the list. For low 0, high 3, a wall of height 2.5
  // and an opening from 1 to 2.25, the result is 0, 1, 2.25, 2.5, 3.
  auto addInside = [&](double z) {
    if (z > low && z < high) breaks.push_back(z);
  };
  for (const Wall& wall : project.walls) addInside(wall.height);
  for (const Opening& opening : project.openings) {
    addInside(opening.bottom);
    addInside(double(opening.bottom) + double(opening.height));
  }
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  return breaks;
}

}  // namespace pelk
