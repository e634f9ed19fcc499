/*
 * Finds which walls and furniture objects a domain box overlaps and whether the box also cuts
 * them, the floor or the ceiling. Each wall is split into height bands, tested band by band and
 * collected into one Extent; an object fills its Extent directly. An overlapping structure passes
 * to list, which records it or throws, depending on allowClipping. Walls come before objects and
 * objects before surfaces, so the first cut in that order raises the exception.
 */
#include "studies/pulse_domain.hpp"

#include <glm/common.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

#include "materials/material_polygons.hpp"
#include "model/furniture_geometry.hpp"

namespace pelk {
namespace {

constexpr const char* kStructureCrosses =
    "A structure crosses the pulse comparison domain; enlarge the initial study. Observation time "
    "can assess this fixed crop, but cannot validate its boundaries.";
constexpr const char* kSurfaceCrosses =
    "A floor or ceiling crosses the pulse domain; use an enclosed study or compare observation "
    "time on the unchanged crop.";

// Starts inverted, with low at plus infinity and high at minus infinity, so the first added point
// sets both ends.
struct Extent {
  glm::dvec3 low{std::numeric_limits<double>::infinity()};
  glm::dvec3 high{-std::numeric_limits<double>::infinity()};
  void add(double x, double y, double z) {
    low = glm::min(low, glm::dvec3(x, y, z));
    high = glm::max(high, glm::dvec3(x, y, z));
  }
};

// Separating axes: x, y and the normals of the quadrilateral's edges; the overlap is strict.
bool overlapsInPlan(const std::array<glm::dvec2, 4>& quad, const glm::dvec3& low,
                    const glm::dvec3& high) {
  const std::array<glm::dvec2, 4> box = {glm::dvec2(low.x, low.y), glm::dvec2(high.x, low.y),
                                         glm::dvec2(high.x, high.y), glm::dvec2(low.x, high.y)};
  std::array<glm::dvec2, 6> axes = {glm::dvec2(1.0, 0.0), glm::dvec2(0.0, 1.0)};
  for (int k = 0; k < 4; ++k) {
    const glm::dvec2 e = quad[(k + 1) % 4] - quad[k];
    axes[2 + k] = glm::dvec2(-e.y, e.x);
  }
  for (const glm::dvec2& axis : axes) {
    const auto range = [&axis](const std::array<glm::dvec2, 4>& points) {
      double lo = std::numeric_limits<double>::infinity(), hi = -lo;
      for (const glm::dvec2& p : points) {
        const double t = axis.x * p.x + axis.y * p.y;
        lo = std::min(lo, t);
        hi = std::max(hi, t);
      }
      return std::array<double, 2>{lo, hi};
    };
    const auto q = range(quad), b = range(box);
    // One axis with separated or merely touching ranges proves there is no overlap: a quad ending
    // at x = 2 misses a box starting there.
    if (!(q[1] > b[0] && b[1] > q[0])) return false;
  }
  return true;
}

// Touching a face already counts as crossing: a wall standing at height 0 is inside only if the
// box starts below 0.
bool strictlyInside(const Extent& e, const glm::dvec3& low, const glm::dvec3& high) {
  for (int a = 0; a < 3; ++a)
    if (!(e.low[a] > low[a] && e.low[a] < high[a] && e.high[a] > low[a] && e.high[a] < high[a]))
      return false;
  return true;
}

// A clipped structure is entered in both lists, since the name is appended to structures either
// way.
void list(PulseDomainStructures& out, const std::string& name, bool inside, bool allowClipping) {
  if (!inside) {
    if (!allowClipping) throw std::runtime_error(kStructureCrosses);
    out.clipped.push_back(name);
  }
  out.structures += name + ";";
}

// Heights at which the wall's plan outline may change. A 2.5 m wall with a door from 0 to 2 and
// another wall 1 m high gives 0, 1, 2, 2.5.
std::vector<double> wallBreaks(const Project& project, const Wall& wall) {
  const double h = wall.height;
  std::vector<double> breaks = {0.0, h};
  const auto within = [h](double z) { return z > 0.0 && z < h; };
  for (const Wall& other : project.walls)
    if (within(other.height)) breaks.push_back(other.height);
  for (const Opening& o : project.openings) {
    if (o.wall != wall.id) continue;
    if (within(o.bottom)) breaks.push_back(o.bottom);
    if (within(double(o.bottom) + double(o.height))) breaks.push_back(double(o.bottom) + o.height);
  }
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  return breaks;
}

}  // namespace

PulseDomainStructures pulseDomainStructures(const Project& project, const glm::dvec3& low,
                                            const glm::dvec3& high, bool allowClipping) {
  PulseDomainStructures out;
  for (const Wall& wall : project.walls) {
    if (!(low.z < wall.height && high.z > 0.0)) continue;
    const std::vector<double> breaks = wallBreaks(project, wall);
    Extent extent;
    bool overlaps = false;
    for (size_t i = 0; i + 1 < breaks.size(); ++i) {
      const double z0 = breaks[i], z1 = breaks[i + 1];
      // The middle of the band avoids sampling exactly on a break, where the outline may switch.
      for (const MaterialPolygon& quad :
           wallMaterialPolygons(project, wall, float((z0 + z1) / 2.0))) {
        overlaps = overlaps || (z1 > low.z && high.z > z0 && overlapsInPlan(quad.corners, low, high));
        // Every band feeds the extent, even one above the box, so a wall reaching past the box is
        // recognised as cut.
        for (const glm::dvec2& c : quad.corners) {
          extent.add(c.x, c.y, z0);
          extent.add(c.x, c.y, z1);
        }
      }
    }
    if (overlaps) list(out, "wall:" + wall.id, strictlyInside(extent, low, high), allowClipping);
  }
  for (const FurnitureObject& object : project.furniture) {
    if (!object.fieldEnabled) continue;
    Extent extent;
    const double bottom = object.elevation, top = double(object.elevation) + object.height;
    for (const PlanPoint& c : footprint(object)) {
      extent.add(c.x, c.y, bottom);
      extent.add(c.x, c.y, top);
    }
    // Objects are tested by the bounds of their footprint points, so a rotated one can count
    // although its outline passes beside a box corner.
    const bool overlaps = low.z < top && bottom < high.z && extent.low.x < high.x &&
                          extent.low.y < high.y && low.x < extent.high.x && low.y < extent.high.y;
    if (overlaps)
      list(out, "object:" + object.id, strictlyInside(extent, low, high), allowClipping);
  }
  if (project.horizontalSurfaces && project.surfaceMax.x > low.x && high.x > project.surfaceMin.x &&
      project.surfaceMax.y > low.y && high.y > project.surfaceMin.y) {
    // Unlike the strict structure tests, equality counts here: a box starting exactly at height 0
    // cuts the floor.
    const bool floor = low.z <= 0.0, ceiling = high.z >= project.surfaceHeight;
    if ((floor || ceiling) && !allowClipping) throw std::runtime_error(kSurfaceCrosses);
    if (floor) out.clipped.push_back("floor");
    if (ceiling) out.clipped.push_back("ceiling");
  }
  return out;
}

}  // namespace pelk
