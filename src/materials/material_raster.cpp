/*
 * Turns the walls and objects cut at the receiver's height into per-cell averages of permittivity,
 * loss, Debye strength and conductor cover. Polygons are first gathered into classes of equal
 * material, kept in a map that runs from the largest key down. Each class is merged, loses the
 * area already claimed by earlier classes and adds its share to the cells it covers, so map order
 * decides who owns shared area. Conductors form a separate layer that displaces nothing. Interface
 * records gathered during the class pass are resolved last, because that step reads the finished
 * loss, Debye and conductor values.
 */
#include "materials/material_raster.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>

#include "materials/cell_coverage.hpp"
#include "materials/material_polygons.hpp"
#include "model/polygon_clipper.hpp"

namespace pelk {
namespace {

// Rounding slack for a summed fraction, per outline point: 100 points allow an excess of about
// 5.7e-12 before the coverage is rejected.
constexpr double kCoverageTolerancePerPoint = 0x1p-44;
constexpr double kMixtureFloor = 1e-10;
constexpr double kNegativeEntry = -1e-8;
constexpr double kOverfullSum = 1.00000001;
// Sums from here up to kOverfullSum are rescaled to one; smaller sums are topped up with air.
constexpr double kFullSum = 0.9999999999;
// Bound on the cross product of two crossing normals; opposite normals give zero and count as one
// direction.
constexpr double kDistinctNormal = 1e-6;

// Classes sort by group, static permittivity, epsilon, sigma, Debye step and time, principal
// values and angle; the largest key claims shared area first.
using ClassKey = std::tuple<int32_t, double, double, double, float, float, double, double, float>;

// `material` is a copy of the first member, so its corners describe that one polygon and not the
// class.
struct MaterialClass {
  MaterialPolygon material;  // the values every member shares
  ClipPaths outlines;
};

// Zero means isotropic and falls back to epsilon: epsilon 3 with epsilonX 0 and epsilonY 5 gives
// principal values 3 and 5.
double principalA(const MaterialPolygon& p) { return p.epsilonX > 0.0f ? p.epsilonX : p.epsilon; }
double principalB(const MaterialPolygon& p) { return p.epsilonY > 0.0f ? p.epsilonY : p.epsilon; }

ClassKey classKey(const MaterialPolygon& p, int32_t group) {
  // A debyeDelta of 2 with epsilon 3, epsilonX 4 and epsilonY 0 gives 2 + 4 = 6, which outranks a
  // non-dispersive epsilon of 5 in the same group.
  const double staticEpsilon =
      p.debyeDelta + std::max({p.epsilon, double(p.epsilonX), double(p.epsilonY)});
  return {group, staticEpsilon, p.epsilon,   p.sigma,         p.debyeDelta,
          p.debyeTauNs, principalA(p), principalB(p), p.tensorAngle};
}

// Under the non-zero rule, overlapping outlines of opposite winding would cancel where they
// overlap, so clockwise ones are reversed before they are merged.
ClipPath counterClockwise(const MaterialPolygon& p) {
  RealPath outline(p.corners.begin(), p.corners.end());
  ClipPath path = toClipPath(outline, kMaterialClipScale);
  if (signedArea(path) < 0.0) std::reverse(path.begin(), path.end());
  return path;
}

bool isAir(const MaterialPolygon& p) {
  return p.epsilon == 1.0 && p.sigma == 0.0 && p.debyeDelta == 0.0f && p.epsilonX <= 1.0f &&
         p.epsilonY <= 1.0f;
}

struct CollectedPolygons {
  std::map<ClassKey, MaterialClass, std::greater<>> classes;
  ClipPaths conductors;
};

void file(CollectedPolygons& out, const MaterialPolygon& polygon, int32_t group) {
  // Air layers of a continuous assembly keep their place; elsewhere air is no material.
  if (group == 0 && isAir(polygon)) return;
  MaterialClass& c = out.classes[classKey(polygon, group)];
  // The key holds all material values, so whichever polygon arrives first can speak for the later
  // ones.
  if (c.outlines.empty()) c.material = polygon;
  c.outlines.push_back(counterClockwise(polygon));
}

void collect(const Project& project, float h, CollectedPolygons& out) {
  // Must stay a reference into project.walls: wallMaterialPolygons recognises the wall by its
  // address, so a copy would not be found.
  for (const Wall& wall : project.walls) {
    // The slicing call does not check the wall's height, so it is done here; a wall ending exactly
    // at h still counts.
    if (wall.height < h) continue;
    const int32_t group = wall.continuousAssembly ? wall.assemblyPriority : 0;
    for (const MaterialPolygon& p : wallMaterialPolygons(project, wall, h)) file(out, p, group);
  }
  for (const FurnitureObject& object : project.furniture) {
    const std::optional<MaterialPolygon> p = objectMaterialPolygon(object, h);
    if (!p) continue;
    // A conductor's epsilon and sigma are dropped, and materials that overlap it keep their full
    // share of the cell.
    if (object.perfectConductor) {
      out.conductors.push_back(counterClockwise(*p));
    } else {
      file(out, *p, 0);
    }
  }
}

// One cell's interface record while the classes are laid down.
struct CellInterface {
  std::vector<MixtureEntry> entries;
  glm::dvec2 normal{0.0, 0.0};
  bool crossed = false;
  bool multiplyCrossed = false;
};

struct InterfaceRecords {
  std::vector<int32_t> slot;  // per cell, -1 without a record
  std::vector<CellInterface> cells;

  // Creates the record on first use, which keeps storage small when few cells are touched. The
  // reference is valid only until the next new record, since `cells` may reallocate.
  CellInterface& at(int32_t k) {
    if (slot[k] < 0) {
      slot[k] = static_cast<int32_t>(cells.size());
      cells.emplace_back();
    }
    return cells[slot[k]];
  }
};

// Classes with exactly the same tensor share an entry, so a boundary between two materials that
// differ only in loss does not split the mixture. Fractions are added with their sign.
void record(CellInterface& cell, const PlanTensor& t, const CellCover& cover) {
  auto same = [&](const MixtureEntry& e) { return e.xx == t.xx && e.xy == t.xy && e.yy == t.yy; };
  const auto found = std::find_if(cell.entries.begin(), cell.entries.end(), same);
  if (found != cell.entries.end()) {
    found->fraction += cover.fraction;
  } else {
    cell.entries.push_back({t.xx, t.xy, t.yy, cover.fraction});
  }
  // The first crossing sets the cell's normal. With (1, 0) stored, a later (-1, 0) has cross
  // product 0 and still fits a laminate, while (0, 1) gives 1 and marks the cell as a corner.
  for (const glm::dvec2& n : cover.crossings) {
    if (!cell.crossed) {
      cell.crossed = true;
      cell.normal = n;
    } else if (std::abs(n.x * cell.normal.y - n.y * cell.normal.x) > kDistinctNormal) {
      cell.multiplyCrossed = true;
    }
  }
}

// The summed covered fraction of a region per cell, checked and clamped to [0, 1].
class RegionCoverage {
 public:
  explicit RegionCoverage(const CoverageGrid& grid)
      : walker_(grid),
        sum_(static_cast<size_t>(grid.nx) * grid.ny, 0.0),
        listed_(static_cast<size_t>(grid.nx) * grid.ny, 0) {}

  // `perOutline` sees the raw, signed contribution of one outline during the walk; `perCell` runs
  // afterwards, once per touched cell, with the checked total.
  template <typename PerOutline, typename PerCell>
  void run(const RealPaths& outlines, bool withCrossings, PerOutline&& perOutline,
           PerCell&& perCell) {
    size_t points = 0;
    for (const RealPath& outline : outlines) points += outline.size();
    const double tolerance = std::max<double>(static_cast<double>(points), 1.0) *
                             kCoverageTolerancePerPoint;
    touched_.clear();
    for (const RealPath& outline : outlines) {
      if (outline.size() < 3) continue;
      walker_.walk(outline, withCrossings, [&](const CellCover& cover) {
        if (!listed_[cover.index]) {
          listed_[cover.index] = 1;
          touched_.push_back(cover.index);
        }
        sum_[cover.index] += cover.fraction;
        perOutline(cover);
      });
    }
    // Clearing just the touched cells leaves the arrays at zero for the next class without
    // sweeping the whole grid.
    for (int32_t k : touched_) {
      const double f = sum_[k];
      sum_[k] = 0.0;
      listed_[k] = 0;
      // Written as a negated range test so that NaN is rejected too.
      if (!(f >= -tolerance && f <= 1.0 + tolerance)) {
        throw std::runtime_error("Invalid material polygon coverage");
      }
      perCell(k, std::clamp(f, 0.0, 1.0));
    }
  }

 private:
  CoverageWalker walker_;
  std::vector<double> sum_;
  std::vector<uint8_t> listed_;
  std::vector<int32_t> touched_;
};

struct ClipBox {
  ClipPoint low{0, 0};
  ClipPoint high{-1, -1};

  // Bounds are inclusive, so boxes that merely share an edge overlap: x from 0 to 10 meets x from
  // 10 to 20.
  bool overlaps(const ClipBox& o) const {
    return low.x <= o.high.x && o.low.x <= high.x && low.y <= o.high.y && o.low.y <= high.y;
  }
};

// The path must not be empty, as its first point seeds the box.
ClipBox boundsOf(const ClipPath& path) {
  ClipBox box{path.front(), path.front()};
  for (const ClipPoint& p : path) {
    box.low = {std::min(box.low.x, p.x), std::min(box.low.y, p.y)};
    box.high = {std::max(box.high.x, p.x), std::max(box.high.y, p.y)};
  }
  return box;
}

// Outlines of the classes laid down so far. Holes stay with their outer outline, so that a class
// union's winding is kept whole whenever any of its paths is near.
struct ClaimedRegion {
  std::vector<ClipPaths> unions;
  std::vector<ClipBox> boxes;

  void add(const ClipPaths& region) {
    if (region.empty()) return;
    ClipBox box = boundsOf(region.front());
    for (const ClipPath& path : region) {
      const ClipBox b = boundsOf(path);
      box.low = {std::min(box.low.x, b.low.x), std::min(box.low.y, b.low.y)};
      box.high = {std::max(box.high.x, b.high.x), std::max(box.high.y, b.high.y)};
    }
    unions.push_back(region);
    boxes.push_back(box);
  }

  // Selects by bounding box, testing each path of `region` separately against one box per stored
  // union. It may return a union that does not really touch, which costs time but does not change
  // the difference.
  ClipPaths near(const ClipPaths& region) const {
    ClipPaths out;
    if (region.empty()) return out;
    std::vector<ClipBox> wanted;
    for (const ClipPath& path : region) wanted.push_back(boundsOf(path));
    for (size_t k = 0; k < unions.size(); ++k) {
      const bool overlapping = std::any_of(wanted.begin(), wanted.end(),
                                           [&](const ClipBox& w) { return w.overlaps(boxes[k]); });
      if (overlapping) out.insert(out.end(), unions[k].begin(), unions[k].end());
    }
    return out;
  }
};

// Times are matched by exact float equality. The capacity must not exceed the fixed array size,
// which rasterizeMaterials checks first.
int32_t relaxationSlot(MaterialRaster& raster, float tau, int32_t capacity) {
  for (int32_t s = 0; s < raster.relaxationCount; ++s) {
    if (raster.relaxationTimes[s] == tau) return s;
  }
  if (raster.relaxationCount >= capacity) {
    throw MaterialCapacityError(fmt::format(
        "Sampled field slice exceeds its {} distinct Debye relaxation times.", capacity));
  }
  raster.relaxationTimes[raster.relaxationCount] = tau;
  return raster.relaxationCount++;
}

void applyLaminates(MaterialRaster& raster, InterfaceRecords& records) {
  const int32_t cells = static_cast<int32_t>(raster.epsilon.size());
  for (int32_t k = 0; k < cells; ++k) {
    if (records.slot[k] < 0) continue;
    CellInterface& cell = records.cells[records.slot[k]];
    if (!cell.crossed) continue;
    double sum = 0.0;
    bool negative = false;
    for (const MixtureEntry& e : cell.entries) {
      // Dropped slivers are left out of the sum as well, so the fractions kept below still add up
      // to one.
      if (e.fraction > kMixtureFloor) sum += e.fraction;
      negative = negative || e.fraction < kNegativeEntry;
    }
    const auto& weights = raster.debyeWeights[k];
    const bool dispersive = std::any_of(weights.begin(), weights.end(), [](float w) { return w > 0.0f; });
    // Lossy, conducting or dispersive cells and corners keep the plain average.
    if (cell.multiplyCrossed || raster.sigma[k] > 0.0 || raster.conductor[k] > kMixtureFloor ||
        dispersive || negative || sum > kOverfullSum) {
      ++raster.averagedCells;
      raster.averagedMask[k] = 1;
      continue;
    }
    std::vector<MixtureEntry> mixture;
    for (const MixtureEntry& e : cell.entries) {
      if (e.fraction > kMixtureFloor) mixture.push_back(e);
    }
    // The uncovered rest of the cell is air: a single entry of 0.6 gains an air entry of 0.4.
    if (sum < kFullSum) {
      mixture.push_back({.xx = 1.0, .xy = 0.0, .yy = 1.0, .fraction = 1.0 - sum});
    } else {
      for (MixtureEntry& e : mixture) e.fraction /= sum;
    }
    // One remaining material has no interface, and the plain average already holds its tensor.
    if (mixture.size() < 2) continue;
    // Equal halves of permittivity 4 and air with the normal along x give xx = 1 / (0.5 / 4 + 0.5)
    // = 1.6 and yy = 2.5, where the plain average has 2.5 in both. `epsilon` keeps the average.
    const PlanTensor t = interfaceMixture(mixture, cell.normal);
    raster.tensorXX[k] = t.xx;
    raster.tensorYY[k] = t.yy;
    raster.tensorXY[k] = t.xy;
    ++raster.interfaceCells;
  }
}

}  // namespace

MaterialRaster rasterizeMaterials(const Project& project, glm::vec2 origin, float dx, float dy,
                                  int32_t nx, int32_t ny, bool interfaces, int32_t capacity) {
  if (capacity < 1 || capacity > kMaxRelaxationTimes) {
    throw std::invalid_argument("Raster relaxation capacity must be between one and eight");
  }
  CollectedPolygons collected;
  collect(project, project.currentReceiver.position.z, collected);
  if (nx < 1 || nx > kMaxRasterCells || ny < 1 || ny > kMaxRasterCells || !std::isfinite(dx) ||
      !(dx > 0.0f) || !std::isfinite(dy) || !(dy > 0.0f)) {
    throw std::invalid_argument("Invalid rectangular material grid");
  }

  const size_t cells = static_cast<size_t>(nx) * static_cast<size_t>(ny);
  MaterialRaster raster;
  raster.epsilon.assign(cells, 1.0);
  raster.sigma.assign(cells, 0.0);
  raster.conductor.assign(cells, 0.0);
  raster.tensorXX.assign(cells, 1.0);
  raster.tensorYY.assign(cells, 1.0);
  raster.tensorXY.assign(cells, 0.0);
  raster.debyeWeights.assign(cells, {});
  if (interfaces) raster.averagedMask.assign(cells, 0);

  const CoverageGrid grid{origin.x, origin.y, dx, dy, nx, ny};
  const glm::dvec2 low{grid.x0, grid.y0};
  const double width = grid.nx * grid.dx, height = grid.ny * grid.dy;
  RegionCoverage coverage(grid);
  InterfaceRecords records;
  if (interfaces) records.slot.assign(cells, -1);

  // The claimed region is kept as the list of the class unions before it: under the non-zero
  // rule that list is their union, and only its parts near a class can change that class.
  ClaimedRegion claimed;
  for (const auto& [key, materialClass] : collected.classes) {
    const MaterialPolygon& m = materialClass.material;
    // Merging first makes overlapping members of one class count once; otherwise a cell's sum
    // could exceed one.
    const ClipPaths whole = polygonUnion(materialClass.outlines);
    const ClipPaths near = claimed.near(whole);
    const ClipPaths region = near.empty() ? whole : polygonDifference(whole, near);
    const RealPaths outlines = [&] {
      RealPaths real;
      for (const ClipPath& path : region) real.push_back(fromClipPath(path, kMaterialClipScale));
      return real;
    }();

    int32_t slot = -1;
    if (m.debyeDelta > 0.0f) {
      // A slot is taken only if the class has area left inside the grid, so hidden or outlying
      // materials do not use up capacity.
      double total = 0.0;
      for (const RealPath& outline : outlines) total += coveredFraction(outline, low, width, height);
      if (total > 0.0) slot = relaxationSlot(raster, m.debyeTauNs, capacity);
    }
    const PlanTensor t = inPlaneTensor(principalA(m), principalB(m), m.tensorAngle);

    coverage.run(
        outlines, interfaces,
        [&](const CellCover& cover) {
          if (interfaces && std::abs(cover.fraction) > 1e-12) record(records.at(cover.index), t, cover);
        },
        [&](int32_t k, double f) {
          // Cells start as air, so each class adds its difference from air: epsilon 4 over a
          // quarter of a cell gives 1 + 3 * 0.25 = 1.75.
          raster.epsilon[k] += (m.epsilon - 1.0) * f;
          raster.sigma[k] += m.sigma * f;
          raster.tensorXX[k] += (t.xx - 1.0) * f;
          raster.tensorYY[k] += (t.yy - 1.0) * f;
          raster.tensorXY[k] += t.xy * f;
          if (slot >= 0) raster.debyeWeights[k][slot] += m.debyeDelta * static_cast<float>(f);
        });

    // Has to follow the difference above, or the class would be cut away by itself. Adding
    // `region` instead would claim the same total area.
    claimed.add(whole);
  }

  if (!collected.conductors.empty()) {
    RealPaths outlines;
    for (const ClipPath& path : polygonUnion(collected.conductors)) {
      outlines.push_back(fromClipPath(path, kMaterialClipScale));
    }
    coverage.run(outlines, false, [](const CellCover&) {},
                 [&](int32_t k, double f) { raster.conductor[k] += f; });
  }

  if (interfaces) applyLaminates(raster, records);
  return raster;
}

MaterialRaster rasterizeSquareMaterials(const Project& project, glm::vec2 origin, float dx,
                                        float dy, int32_t n, bool interfaces, int32_t capacity) {
  return rasterizeMaterials(project, origin, dx, dy, n, n, interfaces, capacity);
}

}  // namespace pelk
