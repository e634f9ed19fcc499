/*
 * Measures walls and furniture cut by a horizontal slice at the receiver's height against a
 * minimum number of cells across. One shared traversal finds each extent with the grid spacing in
 * its direction and passes both to a callback. One caller turns them into the cells per side
 * needed, the other counts the extents that fall short.
 */
#include "field2d/thin_structures.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "field2d/wall_openings.hpp"
#include "materials/material_polygons.hpp"
#include "model/furniture_geometry.hpp"

namespace pelk {
namespace {

constexpr double kMinCellsAcross = 3.0;
// Lets a structure of exactly three cells pass despite rounding.
constexpr double kSlack = 0.999999;

// Calls visit(length, spacing) for every structure the slice cuts: its extent across and the grid
// spacing measured in that direction.
template <typename Visit>
void forEachThinStructure(const Project& project, const ThinStructureGrid& grid, Visit&& visit) {
  const double z = project.currentReceiver.position.z;
  // A rectangle without area switches the region tests off, so structures anywhere in the plan
  // count.
  const bool region = grid.regionMax.x > grid.regionMin.x && grid.regionMax.y > grid.regionMin.y;
  const double lowX = grid.regionMin.x, lowY = grid.regionMin.y;
  const double highX = grid.regionMax.x, highY = grid.regionMax.y;
  const double dx = grid.dx, dy = grid.dy;

  for (const Wall& wall : project.walls) {
    if (double(wall.height) < z) continue;
    const WallOpeningLayout layout = wallOpeningLayout(project, wall);
    const glm::dvec2 u = layout.direction;
    if (z >= 0.0 && z <= wall.height) {
      forEachOpeningRun(
          layout.cutsAlong, [&](double along) { return openingKindAt(layout, along, z); },
          [&](double t0, double t1) {
            // A run is measured along the wall, so its spacing mixes dx and dy by the wall's
            // direction; the layers below are measured across it and use the normal's spacing.
            if (t0 < t1 &&
                (!region || wallSpanOverlapsBox(layout, t0, t1, lowX, lowY, highX, highY)))
              visit(t1 - t0, std::fabs(u.x) * dx + std::fabs(u.y) * dy);
          });
    }
    const double spacing = normalSpacing(wall, dx, dy);
    for (const MaterialPolygon& quad : wallMaterialPolygons(project, wall, static_cast<float>(z))) {
      if (region && !quadOverlapsBox(quad.corners, lowX, lowY, highX, highY)) continue;
      const glm::dvec2 across = quad.corners[3] - quad.corners[0];
      // The cross product with the unit wall direction keeps only the part perpendicular to the
      // wall: for u = (1, 0) and across = (0.1, 0.2) the thickness is 0.2.
      const double thickness = std::fabs(across.y * u.x - across.x * u.y);
      // The requirement divides by this length, so it must not be zero.
      if (thickness > 0.0) visit(thickness, spacing);
    }
  }

  for (const FurnitureObject& object : project.furniture) {
    if (!object.fieldEnabled || z < object.elevation ||
        z > double(object.elevation) + double(object.height))
      continue;
    if (region) {
      const FootprintBounds b = bounds(object);
      if (!(b.maxX > lowX && b.minX < highX && b.maxY > lowY && b.minY < highY)) continue;
    }
    const double yaw = double(object.yaw) * std::numbers::pi / 180.0;
    const double c = std::fabs(std::cos(yaw)), s = std::fabs(std::sin(yaw));
    // Each side is measured along its own turned axis: at a yaw of 90 degrees size.x is compared
    // with dy and size.y with dx.
    visit(object.size.x, dx * c + dy * s);
    visit(object.size.y, dx * s + dy * c);
  }
}

}  // namespace

double thinStructureRequirement(const Project& project, const ThinStructureGrid& grid,
                                double requirement) {
  const double cells = grid.cells;
  forEachThinStructure(project, grid, [&](double length, double spacing) {
    // Cells times spacing is the extent of the whole grid in that direction. With 100 cells of
    // 0.05 m, a 0.1 m layer needs 3 * 100 * 0.05 / 0.1 = 150 cells; the slack keeps a rounding
    // error from lifting the ceiling to 151.
    requirement =
        std::max(requirement, std::ceil(kMinCellsAcross * cells * spacing / length * kSlack));
  });
  return requirement;
}

int32_t countUnresolvedThinStructures(const Project& project, const ThinStructureGrid& grid) {
  if (grid.cells <= 0) return 0;
  int32_t count = 0;
  forEachThinStructure(project, grid, [&](double length, double spacing) {
    if (length < kMinCellsAcross * spacing * kSlack) ++count;
  });
  return count;
}

}  // namespace pelk
