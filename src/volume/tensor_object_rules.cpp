/*
 * Geometry tests that decide where an object with a volume material may stand. `overlapArea`
 * measures in plan how much of a rectangle an object takes. `tensorObjectOverlapsSolid` works on a
 * changed copy of the project: it drops the volume-material objects, turns the rest into the
 * object's own frame, and rasters the object's rectangle as one cell, at one height per layer.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "materials/cell_coverage.hpp"
#include "materials/material_raster.hpp"
#include "model/furniture_geometry.hpp"
#include "model/picking.hpp"
#include "volume/tensor_objects.hpp"

namespace pelk {
namespace {

constexpr int32_t kSolidRasterCapacity = 8;

PlanPoint footprintCentre(const FurnitureObject& object) { return object.pos + object.size * 0.5f; }

// Turns a plan point by `degrees` about `centre`.
PlanPoint turnAbout(PlanPoint p, PlanPoint centre, float degrees) {
  return centre + rotateVector(p - centre, degrees);
}

// Whether the one-cell raster of the object's rectangle finds any material.
bool holdsSolid(const MaterialRaster& r) {
  return r.conductor[0] > 0.0 || r.sigma[0] > 0.0 || r.epsilon[0] != 1.0 || r.tensorXX[0] != 1.0 ||
         r.tensorYY[0] != 1.0 ||
         std::any_of(r.debyeWeights[0].begin(), r.debyeWeights[0].end(),
                     [](float w) { return w > 0.0f; });
}

}  // namespace

bool isTensorObject(const FurnitureObject& object) {
  return object.fieldEnabled && object.volumeMaterial.has_value();
}

double overlapArea(const FurnitureObject& object, double x, double y, double w, double h) {
  if (object.yaw == 0.0f) {
    const double ox = object.pos.x, oy = object.pos.y;
    // Clamping each side before multiplying matters: gaps of 1 and 2 on the two axes would
    // otherwise give (-1)(-2) = 2 instead of 0.
    return std::max(0.0, std::min(ox + object.size.x, x + w) - std::max(ox, x)) *
           std::max(0.0, std::min(oy + object.size.y, y + h) - std::max(oy, y));
  }
  Outline outline;
  for (const PlanPoint& p : footprint(object)) outline.push_back({p.x, p.y});
  // The bound keeps the result within the rectangle's own area, whatever sign or rounding the
  // fraction carries.
  return std::min(std::fabs(coveredFraction(outline, {x, y}, w, h)) * w * h, w * h);
}

bool tensorObjectOverlapsSolid(const Project& project, const FurnitureObject& object) {
  const double bottom = object.elevation, top = double(object.elevation) + object.height;
  // Strict comparisons let an object whose top meets the slab height exactly pass.
  if (project.horizontalSurfaces && project.surfaceHeight > bottom && project.surfaceHeight < top) {
    const FootprintBounds b = bounds(object);
    if (b.minX < project.surfaceMax.x && b.maxX > project.surfaceMin.x &&
        b.minY < project.surfaceMax.y && b.maxY > project.surfaceMin.y)
      return true;
  }
  Project copy = project;
  std::erase_if(copy.furniture,
                [](const FurnitureObject& o) { return o.volumeMaterial.has_value(); });
  if (object.yaw != 0.0f) {
    // Into the object's own frame, where its footprint is the rectangle [pos, pos + size].
    const PlanPoint centre = footprintCentre(object);
    for (Wall& wall : copy.walls) {
      wall.a = turnAbout(wall.a, centre, -object.yaw);
      wall.b = turnAbout(wall.b, centre, -object.yaw);
    }
    for (FurnitureObject& other : copy.furniture) {
      // `pos` is the low corner of the unturned rectangle, so the centre is turned and the corner
      // derived from it again.
      other.pos = turnAbout(footprintCentre(other), centre, -object.yaw) - other.size * 0.5f;
      other.yaw = std::fmod(other.yaw - object.yaw, 360.0f);
    }
  }
  // Between neighbouring marks no listed body starts or ends, so one sample per layer is enough:
  // with bottom 0, top 2 and a wall of height 1.2, the samples lie at 0.6 and 1.6.
  std::vector<double> marks{bottom, top};
  const auto inside = [&](double z) { return z > bottom && z < top; };
  for (const Wall& wall : copy.walls)
    if (inside(wall.height)) marks.push_back(wall.height);
  for (const Opening& opening : copy.openings)
    for (double z : {double(opening.bottom), double(opening.bottom) + opening.height})
      if (inside(z)) marks.push_back(z);
  for (const FurnitureObject& other : copy.furniture) {
    if (!other.fieldEnabled) continue;
    for (double z : {double(other.elevation), double(other.elevation) + other.height})
      if (inside(z)) marks.push_back(z);
  }
  std::sort(marks.begin(), marks.end());
  // A repeated mark would give a layer of zero thickness, sampled right on a boundary.
  marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
  for (size_t k = 0; k + 1 < marks.size(); ++k) {
    copy.currentReceiver.position.z = float((marks[k] + marks[k + 1]) / 2.0);
    const MaterialRaster r = rasterizeMaterials(copy, object.pos, object.size.x, object.size.y, 1,
                                                1, false, kSolidRasterCapacity);
    if (holdsSolid(r)) return true;
  }
  return false;
}

}  // namespace pelk
