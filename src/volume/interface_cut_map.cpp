/*
 * Finds the grid cells that vertical faces of walls and objects cut, and the fraction of each cell
 * on the face's low side. collectInterfaceCuts turns walls and furniture into plan lines with a
 * height range, and the two add functions append an entry per cut cell, leaving out cells too near
 * the face's ends or the grid's border. Until finishCutMap has run, the list is unordered and may
 * name a cell more than once. Fractions and plane offsets are in cells, while positions come in as
 * metres.
 */
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/furniture_geometry.hpp"
#include "volume/construction_stop.hpp"
#include "volume/interface_cells.hpp"

namespace pelk {
namespace {

// A face closer than this (in cells) to a grid plane does not cut the cell.
constexpr double kOnGridPlane = 1e-6;
constexpr double kCutTolerance = 1e-6;
constexpr double kNormalTolerance = 1e-9;
// Oblique faces: cells whose centre lies this far (in cells, per unit of |nx| + |ny|) from the
// face's ends are not cut.
constexpr double kObliqueEndMargin = 2.5;
// Cells and their neighbours on both sides must lie in the grid.
constexpr int32_t kObliqueBorder = 2;

// The layers m whose cells m - 1, m and m + 1 lie strictly between bottom and top.
std::pair<int32_t, int32_t> layerRange(const CutMap& map, double bottom, double top) {
  // The range is half-open; when no layer fits it is {size, 0}, and the callers' loops do not run.
  // With 0.5 m cells from height 0, bottom 0 and top 5, layers 2 to 7 qualify and {2, 8} is
  // returned.
  int32_t first = map.size[2], last = 0;
  for (int32_t m = 1; m + 1 < map.size[2]; ++m)
    if (map.origin[2] + (m - 1) * map.spacing > bottom &&
        map.origin[2] + (m + 2) * map.spacing < top) {
      first = std::min(first, m);
      last = std::max(last, m + 1);
    }
  return {first, last};
}

// Must keep the same order as Grid::at, since the index is used directly on the structure's cells.
// In a 10 by 20 plan, cell (3, 2, 1) gets (1 * 20 + 2) * 10 + 3 = 223.
uint64_t linearIndex(const CutMap& map, int32_t x, int32_t y, int32_t z) {
  return (uint64_t(z) * uint64_t(map.size[1]) + uint64_t(y)) * uint64_t(map.size[0]) + uint64_t(x);
}

bool sameCut(const PlanarCellCut& kept, const PlanarCellCut& other) {
  if (kept.axis != other.axis) return false;
  if (kept.axis >= 0) return std::fabs(kept.fraction - other.fraction) <= kCutTolerance;
  // Opposite normals on one plane count as different, so oblique faces drawn in opposite
  // directions conflict.
  return std::fabs(kept.normal[0] - other.normal[0]) +
                 std::fabs(kept.normal[1] - other.normal[1]) <=
             kNormalTolerance &&
         std::fabs(kept.offset - other.offset) <= kCutTolerance;
}

// The face offsets across a wall from its centre line: both faces and every layer boundary.
std::vector<double> wallFaceOffsets(const Wall& wall) {
  const double half = wall.thickness / 2.0;
  std::vector<double> offsets{-half};
  double running = -half;
  for (const WallLayer& layer : wall.layers) {
    // A layer stack thicker than the wall stops at the far face: thickness 0.5 with layers 0.125
    // and 0.5 gives -0.25, -0.125 and 0.25 once duplicates are removed.
    running = std::min(half, running + layer.thickness);
    offsets.push_back(running);
  }
  offsets.push_back(half);
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  return offsets;
}

}  // namespace

double cellCutFraction(std::array<double, 2> normal, double f, int32_t j, int32_t i) {
  if (!std::isfinite(normal[0]) || !std::isfinite(normal[1]) || !std::isfinite(f) ||
      !(std::hypot(normal[0], normal[1]) > 0.0))
    throw std::invalid_argument("Invalid planar cell cut");
  // The plane's offset seen from the cell's low corner, which lets the unit square stand for any
  // cell. For normal (1, 0), f = 3.25 and j = 3, m is 0.25 and so is the fraction.
  const double m = f - (normal[0] * j + normal[1] * i);
  const std::array<std::array<double, 2>, 4> square{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  std::array<std::array<double, 2>, 8> kept{};
  size_t n = 0;
  const auto side = [&](const std::array<double, 2>& p) {
    return normal[0] * p[0] + normal[1] * p[1] - m;
  };
  // Clips the square to the low side: corners on it are kept, and an edge whose ends lie on
  // different sides adds its crossing point. That difference also keeps sp - sq from being zero.
  for (size_t k = 0; k < 4; ++k) {
    const auto& p = square[k];
    const auto& q = square[(k + 1) % 4];
    const double sp = side(p), sq = side(q);
    if (sp <= 0.0) kept[n++] = p;
    if ((sp <= 0.0) != (sq <= 0.0)) {
      const double t = sp / (sp - sq);
      kept[n++] = {p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])};
    }
  }
  // The kept corners stay in counterclockwise order, so the shoelace sum is positive; an empty
  // polygon gives 0.
  double twice = 0.0;
  for (size_t k = 0; k < n; ++k) {
    const auto& p = kept[k];
    const auto& q = kept[(k + 1) % n];
    twice += p[0] * q[1] - q[0] * p[1];
  }
  return std::clamp(twice / 2.0, 0.0, 1.0);
}

void addAxisFaceCuts(CutMap& map, int32_t axis, double c, double lo, double hi, double bottom,
                     double top) {
  const int32_t other = 1 - axis;
  const double d = map.spacing;
  const double u = (c - map.origin[size_t(axis)]) / d;
  // At 0.5 m spacing and origin 0, c = 2.625 gives u = 5.25, so cell 5 is cut with fraction 0.25.
  // The limits leave at least two cells below the cut cell and three above.
  if (u < 2.0 || u >= double(map.size[size_t(axis)] - 3)) return;
  const double phi = u - std::floor(u);
  if (phi < kOnGridPlane || phi > 1.0 - kOnGridPlane) return;
  const auto [zFirst, zEnd] = layerRange(map, bottom, top);
  PlanarCellCut cut;
  cut.axis = axis;
  cut.fraction = phi;
  cut.cell[size_t(axis)] = int32_t(std::floor(u));
  for (int32_t k = 1; k + 1 < map.size[size_t(other)]; ++k) {
    const double o = map.origin[size_t(other)];
    // Cells k - 1 to k + 1 must all lie inside the face's span, as cleanFace compares that patch.
    if (!(o + (k - 1) * d > lo && o + (k + 2) * d < hi)) continue;
    cut.cell[size_t(other)] = k;
    for (int32_t m = zFirst; m < zEnd; ++m) {
      cut.cell[2] = m;
      map.cuts.emplace_back(linearIndex(map, cut.cell[0], cut.cell[1], m), cut);
    }
  }
}

void addObliqueFaceCuts(CutMap& map, std::array<double, 2> a, std::array<double, 2> b,
                        double offset, double bottom, double top) {
  const double d = map.spacing;
  const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
  if (!(length > 0.0)) return;
  const std::array<double, 2> tau{(b[0] - a[0]) / length, (b[1] - a[1]) / length};
  // The direction from a to b turned a quarter to the left. The low side, where nu . p <= f, is
  // therefore the right-hand side of the face.
  const std::array<double, 2> nu{-tau[1], tau[0]};
  const double f = (nu[0] * (a[0] - map.origin[0]) + nu[1] * (a[1] - map.origin[1]) + offset) / d;
  const double margin = (std::fabs(nu[0]) + std::fabs(nu[1])) * kObliqueEndMargin * d;
  const auto [zFirst, zEnd] = layerRange(map, bottom, top);
  PlanarCellCut cut;
  cut.axis = -1;
  cut.normal = nu;
  cut.offset = f;
  // cleanFace reads two cells to each side in plan, which this border keeps inside the grid.
  for (int32_t i = kObliqueBorder; i < map.size[1] - kObliqueBorder; ++i)
    for (int32_t j = kObliqueBorder; j < map.size[0] - kObliqueBorder; ++j) {
      // A cell whose centre lies a cell or more from the plane is not cut.
      if (std::fabs(nu[0] * (j + 0.5) + nu[1] * (i + 0.5) - f) >= 1.0) continue;
      const double along = (map.origin[0] + (j + 0.5) * d - a[0]) * tau[0] +
                           (map.origin[1] + (i + 0.5) * d - a[1]) * tau[1];
      if (!(along > margin && along < length - margin)) continue;
      const double u = cellCutFraction(nu, f, j, i);
      if (u < kOnGridPlane || u > 1.0 - kOnGridPlane) continue;
      cut.fraction = u;
      cut.cell = {j, i, 0};
      for (int32_t m = zFirst; m < zEnd; ++m) {
        cut.cell[2] = m;
        map.cuts.emplace_back(linearIndex(map, j, i, m), cut);
      }
    }
}

void finishCutMap(CutMap& map) {
  // A stable sort keeps the order of insertion within a cell, so the face added first is the one
  // kept.
  std::stable_sort(map.cuts.begin(), map.cuts.end(),
                   [](const auto& p, const auto& q) { return p.first < q.first; });
  size_t kept = 0;
  for (size_t k = 0; k < map.cuts.size(); ++k) {
    if (kept > 0 && map.cuts[kept - 1].first == map.cuts[k].first) {
      PlanarCellCut& first = map.cuts[kept - 1].second;
      if (!sameCut(first, map.cuts[k].second)) first.conflict = true;
      continue;
    }
    map.cuts[kept++] = map.cuts[k];
  }
  map.cuts.resize(kept);
}

CutMap collectInterfaceCuts(const Project& project, const VolumeScene& scene,
                            std::stop_token stop) {
  CutMap map;
  map.size = scene.grid.size;
  map.spacing = scene.grid.spacing[0];
  for (size_t a = 0; a < 3; ++a) map.origin[a] = scene.origin[a];
  for (const Wall& wall : project.walls) {
    pollConstructionStop(stop);
    const std::vector<double> offsets = wallFaceOffsets(wall);
    const double ax = wall.a.x, ay = wall.a.y, bx = wall.b.x, by = wall.b.y;
    for (double offset : offsets) {
      // The sign s reproduces the left normal: a wall from (2, 0) to (2, 5) with offset 0.1 has
      // its face at x = 1.9. A wall of zero length also lands here and cuts nothing, as its span
      // is empty.
      if (bx == ax) {
        const double s = by > ay ? 1.0 : -1.0;
        addAxisFaceCuts(map, 0, ax - s * offset, std::min(ay, by), std::max(ay, by), 0.0,
                        wall.height);
      } else if (by == ay) {
        const double s = bx > ax ? 1.0 : -1.0;
        addAxisFaceCuts(map, 1, ay + s * offset, std::min(ax, bx), std::max(ax, bx), 0.0,
                        wall.height);
      } else {
        addObliqueFaceCuts(map, {ax, ay}, {bx, by}, offset, 0.0, wall.height);
      }
    }
  }
  for (const FurnitureObject& object : project.furniture) {
    if (!object.fieldEnabled || object.perfectConductor) continue;
    pollConstructionStop(stop);
    // A raised object's sides span its own height range, not the floor up to its height.
    const double bottom = object.elevation, top = double(object.elevation) + object.height;
    if (object.yaw == 0.0f) {
      const double x0 = object.pos.x, y0 = object.pos.y;
      const double x1 = x0 + object.size.x, y1 = y0 + object.size.y;
      addAxisFaceCuts(map, 0, x0, y0, y1, bottom, top);
      addAxisFaceCuts(map, 0, x1, y0, y1, bottom, top);
      addAxisFaceCuts(map, 1, y0, x0, x1, bottom, top);
      addAxisFaceCuts(map, 1, y1, x0, x1, bottom, top);
      continue;
    }
    const std::array<PlanPoint, 4> corners = footprint(object);
    // Either winding of the corners works, since the samples and the fraction both follow the
    // edge's own normal.
    for (size_t k = 0; k < 4; ++k) {
      const PlanPoint& p = corners[k];
      const PlanPoint& q = corners[(k + 1) % 4];
      addObliqueFaceCuts(map, {p.x, p.y}, {q.x, q.y}, 0.0, bottom, top);
    }
  }
  // buildInterfaceCells needs one entry per cell, grouped by layer for its polling, which holds
  // only after this call.
  finishCutMap(map);
  return map;
}

}  // namespace pelk
