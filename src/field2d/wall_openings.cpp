/*
 * Describes a wall by the positions where its openings begin and end, and answers what the wall is
 * at a point and whether a stretch of it overlaps a box. Between neighbouring cuts the kind of
 * wall does not change, so one openingKindAt test inside an interval settles all of it. The layout
 * points to the wall and to the project's openings, so both must stay in place while it is used.
 */
#include "field2d/wall_openings.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/project.hpp"

namespace pelk {
namespace {

// The sort must come first because std::unique drops only adjacent equals. The comparison is
// exact, so cuts a rounding error apart both stay.
void sortDistinct(std::vector<double>& values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
}

}  // namespace

// Weights the cell sizes by the components of the wall's normal: a wall along x gives dy. The two
// ends must differ, as their distance is the divisor.
double normalSpacing(const Wall& wall, double dx, double dy) {
  const double ux = double(wall.b.x) - double(wall.a.x);
  const double uy = double(wall.b.y) - double(wall.a.y);
  const double length = std::hypot(ux, uy);
  return std::fabs(uy) / length * dx + std::fabs(ux) / length * dy;
}

WallOpeningLayout wallOpeningLayout(const Project& project, const Wall& wall) {
  WallOpeningLayout layout;
  layout.wall = &wall;
  const glm::dvec2 span = glm::dvec2(wall.b) - glm::dvec2(wall.a);
  layout.length = std::hypot(span.x, span.y);
  layout.direction = span / layout.length;
  const double length = layout.length;
  const double top = wall.height;
  // The wall's own ends are cuts too, so a wall without openings still has one interval.
  layout.cutsAlong = {0.0, length};
  layout.cutsUp = {0.0, top};
  for (const Opening& opening : project.openings) {
    if (opening.wall != wall.id) continue;
    layout.openings.push_back(&opening);
    const double center = double(opening.center) * length;
    const double half = double(opening.width) / 2.0;
    // The centre is a fraction of the wall's length: on a 4 m wall, centre 0.5 and width 1 cut at
    // 1.5 and 2.5. Clamping keeps the cuts of an overhanging opening on the wall.
    layout.cutsAlong.push_back(std::clamp(center - half, 0.0, length));
    layout.cutsAlong.push_back(std::clamp(center + half, 0.0, length));
    layout.cutsUp.push_back(std::clamp(double(opening.bottom), 0.0, top));
    layout.cutsUp.push_back(std::clamp(double(opening.bottom) + double(opening.height), 0.0, top));
  }
  sortDistinct(layout.cutsAlong);
  sortDistinct(layout.cutsUp);
  return layout;
}

int openingKindAt(const WallOpeningLayout& layout, double along, double height) {
  for (const Opening* opening : layout.openings) {
    const double sill = opening->bottom;
    // The sill belongs to the opening and its upper edge does not, so of two stacked openings only
    // the upper one holds their shared height.
    const bool withinHeight = sill <= height && height < sill + double(opening->height);
    const bool withinWidth =
        std::fabs(along - double(opening->center) * layout.length) < double(opening->width) / 2.0;
    // Where openings overlap, the first in the project's order decides.
    if (!withinHeight || !withinWidth) continue;
    if (opening->open) return kOpenPassage;
    return opening->window ? kClosedWindow : kClosedDoor;
  }
  return kSolidWall;
}

bool wallSpanOverlapsBox(const WallOpeningLayout& layout, double start, double end, double minX,
                         double minY, double maxX, double maxY) {
  const glm::dvec2 a(layout.wall->a);
  const glm::dvec2 u = layout.direction;
  const glm::dvec2 halfThickness = glm::dvec2(-u.y, u.x) * (double(layout.wall->thickness) / 2.0);
  const glm::dvec2 p0 = a + u * start;
  const glm::dvec2 p1 = a + u * end;
  return quadOverlapsBox({p0 - halfThickness, p1 - halfThickness, p1 + halfThickness,
                          p0 + halfThickness},
                         minX, minY, maxX, maxY);
}

// Looks for an axis on which the two shapes are apart, among the box's two and the normals of the
// quad's four edges. The corners must run in order around a convex quad. Two equal neighbouring
// corners give a zero axis, on which everything projects to 0 and the result is false.
bool quadOverlapsBox(const std::array<glm::dvec2, 4>& corners, double lowX, double lowY,
                     double highX, double highY) {
  std::array<glm::dvec2, 6> axes{glm::dvec2(1.0, 0.0), glm::dvec2(0.0, 1.0)};
  for (int k = 0; k < 4; ++k) {
    const glm::dvec2 edge = corners[(k + 1) % 4] - corners[k];
    axes[2 + k] = {-edge.y, edge.x};
  }
  const double width = highX - lowX;
  const double depth = highY - lowY;
  for (const glm::dvec2& axis : axes) {
    double quadMin = std::numeric_limits<double>::infinity();
    double quadMax = -quadMin;
    for (const glm::dvec2& corner : corners) {
      const double projection = (corner.x - lowX) * axis.x + (corner.y - lowY) * axis.y;
      quadMin = std::min(quadMin, projection);
      quadMax = std::max(quadMax, projection);
    }
    // Projections are taken from the box's low corner, so its extent is the sum of the negative or
    // positive parts of its two sides.
    const double boxMin = std::min(0.0, width * axis.x) + std::min(0.0, depth * axis.y);
    const double boxMax = std::max(0.0, width * axis.x) + std::max(0.0, depth * axis.y);
    // Touching counts as apart: a quad starting at x = 1 does not overlap a box ending there.
    if (quadMax <= boxMin || quadMin >= boxMax) return false;
  }
  return true;
}

}  // namespace pelk
