/*
 * Computes radio map cells on the CPU from a model that bundles the project, both grids, and a
 * single-emitter project with its ray index for each transmitter. computeRadioMapCells takes cells
 * in linear order: solid cells get no power, and in an adaptive fine pass cells where the coarse
 * map is smooth are interpolated from it. The remaining cells sum the received power of every
 * emitter. The coarse cells must therefore be finished where the fine pass samples them;
 * unfinished ones force a full computation.
 */
#include "render/radio_map_cells.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "model/physical_constants.hpp"
#include "radio/link_budget.hpp"
#include "radio/ray_paths.hpp"

namespace pelk {
namespace {

constexpr float kSpreadThresholdDb = 3.0f;

// Distance from p to the wall's centre line, clamped to the segment; returns the projection
// parameter along it.
float wallProjection(const Wall& w, glm::vec2 p, float& distance) {
  const glm::vec2 ab = w.b - w.a;
  // The parameter is returned unclamped, so a caller can tell a point beyond either end (t < 0 or
  // t > 1) from one beside the wall, while the distance uses the nearest point of the segment.
  const float t = glm::dot(p - w.a, ab) / glm::dot(ab, ab);
  distance = glm::length(p - (w.a + std::clamp(t, 0.0f, 1.0f) * ab));
  return t;
}

bool insideWall(const Project& project, const RayModelIndex& index, std::size_t i,
                const glm::vec3& p) {
  const Wall& w = project.walls[i];
  if (w.height < p.z) return false;
  const glm::vec2 ab = w.b - w.a;
  const float length2 = glm::dot(ab, ab);
  // A wall shorter than 1e-5 m has no usable direction, and the projection would divide by almost
  // zero.
  if (length2 < 1e-10f) return false;
  float distance = 0.0f;
  const float t = wallProjection(w, glm::vec2(p), distance);
  if (t < 0.0f || t > 1.0f || distance > w.thickness / 2.0f) return false;
  // An open opening is air.
  return materialAt(project, int32_t(i), t, p.z, &index).material >= 0;
}

// A field object counted by RF clutter, its box grown by `grow` on every side.
bool insideObject(const FurnitureObject& o, const glm::vec3& p, float grow) {
  if (!o.fieldEnabled) return false;
  const float top = o.elevation + o.height;
  // Without growth the top face is outside, so a point exactly at the top is air; with growth it
  // is included.
  if (p.z < o.elevation - grow || (grow == 0.0f ? p.z >= top : p.z > top + grow)) return false;
  const glm::vec2 d = glm::vec2(p) - glm::vec2(o.pos.x + o.size.x / 2.0f, o.pos.y + o.size.y / 2.0f);
  const float yaw = o.yaw * kDegreesToRadiansF;
  const float c = std::cos(yaw);
  const float s = std::sin(yaw);
  // Turns the offset from the box centre into the box's own axes. Taking absolute values folds the
  // four quadrants into one, leaving a single comparison per axis.
  const float x = std::fabs(c * d.x + s * d.y);
  const float y = std::fabs(-s * d.x + c * d.y);
  return x <= o.size.x / 2.0f + grow && y <= o.size.y / 2.0f + grow;
}

std::size_t clutterCount(const Project& project) {
  return project.rfClutter ? project.furniture.size() : 0;
}

// Element 0 is power in milliwatts, element 1 marks a cell as done, and element 2 is 0 in solid
// cells. An interpolated sample therefore passes only when almost none of its weight falls on
// unfinished or solid cells; 0.999 leaves room for rounding in the weights.
bool complete(const RadioMapCell& s) { return s[1] >= 0.999f && s[2] >= 0.999f; }

glm::vec3 boxLow(const RadioMapGrid& g) { return {g.lowX, g.lowY, g.lowZ}; }
glm::vec3 boxHigh(const RadioMapGrid& g) { return {g.highX, g.highY, g.highZ}; }
glm::vec3 cellCounts(const RadioMapGrid& g) {
  return {float(g.cellsX), float(g.cellsY), float(g.cellsZ)};
}

}  // namespace

RadioMapCpuModel radioMapCpuModel(const Project& project, const RadioMapSettings& settings,
                                  const RadioMapGrid& fine, const RadioMapGrid& coarse) {
  RadioMapCpuModel model;
  model.project = project;
  model.settings = settings;
  model.fineGrid = fine;
  model.coarseGrid = coarse;
  model.planIndex = buildRayModelIndex(project);
  for (int32_t slot : transmittingEmitters(project, true)) {
    // `emitters` and `indexes` are filled in step, so entry e of one belongs to entry e of the
    // other.
    model.emitters.push_back(singleEmitterProject(project, slot));
    model.indexes.push_back(buildRayModelIndex(model.emitters.back()));
  }
  return model;
}

glm::vec3 radioMapCellCentre(const RadioMapGrid& g, uint64_t c) {
  // x runs fastest, then y, then z: in a 4 x 3 x 2 grid, c = 17 gives i = 1, j = 1, k = 1. The
  // added 0.5 moves from the cell's low corner to its centre.
  const uint64_t i = c % g.cellsX;
  const uint64_t j = (c / g.cellsX) % g.cellsY;
  const uint64_t k = c / (uint64_t(g.cellsX) * g.cellsY);
  return boxLow(g) + (glm::vec3(float(i), float(j), float(k)) + 0.5f) * (boxHigh(g) - boxLow(g)) /
                         cellCounts(g);
}

bool radioMapCellSolid(const Project& project, const RayModelIndex& index, const glm::vec3& p) {
  const std::size_t walls = std::min<std::size_t>(project.walls.size(), kMaxWalls);
  for (std::size_t i = 0; i < walls; ++i) {
    if (insideWall(project, index, i, p)) return true;
  }
  const std::size_t objects = std::min<std::size_t>(clutterCount(project), kMaxFurniture);
  for (std::size_t i = 0; i < objects; ++i) {
    if (insideObject(project.furniture[i], p, 0.0f)) return true;
  }
  return false;
}

// Trilinear interpolation between the centres of the eight nearest coarse cells, with the border
// cells repeated outwards, as a linear clamped texture lookup does.
RadioMapCell sampleRadioMapCells(const RadioMapCells& coarse, const RadioMapGrid& box,
                                 const glm::vec3& p) {
  const glm::vec3 t = (p - boxLow(box)) / (boxHigh(box) - boxLow(box));
  const uint32_t size[3] = {coarse.grid.cellsX, coarse.grid.cellsY, coarse.grid.cellsZ};
  uint32_t lo[3];
  uint32_t hi[3];
  float w[3];
  for (int a = 0; a < 3; ++a) {
    // Cell centres lie at half steps: with 4 cells, t = 0.5 gives u = 1.5, an even mix of cells 1
    // and 2. At t = 0.05, u = -0.3 and both indexes clamp to cell 0.
    const float u = t[a] * float(size[a]) - 0.5f;
    const float f = std::floor(u);
    w[a] = u - f;
    const auto clampIndex = [&](float v) {
      return uint32_t(std::clamp(v, 0.0f, float(size[a] - 1)));
    };
    lo[a] = clampIndex(f);
    hi[a] = clampIndex(f + 1.0f);
  }
  RadioMapCell out{};
  for (int corner = 0; corner < 8; ++corner) {
    float weight = 1.0f;
    uint32_t at[3];
    for (int a = 0; a < 3; ++a) {
      // Bit a of the corner number picks the lower or upper cell on axis a; corner 5 is upper in x
      // and z, lower in y.
      const bool upper = (corner >> a) & 1;
      at[a] = upper ? hi[a] : lo[a];
      weight *= upper ? w[a] : 1.0f - w[a];
    }
    if (weight == 0.0f) continue;
    const RadioMapCell& c =
        coarse.cells[(uint64_t(at[2]) * size[1] + at[1]) * size[0] + at[0]];
    for (int k = 0; k < 4; ++k) out[k] += weight * c[k];
  }
  return out;
}

// Decides whether a fine cell needs its own path computation. The tests run from cheap to costly:
// incomplete coarse data, the focus region, the spread of power among neighbours, then nearness to
// walls and clutter.
bool radioMapNeedsRefinement(const RadioMapCpuModel& model, const RadioMapCells& coarse,
                             const glm::vec3& p) {
  const RadioMapGrid& box = model.fineGrid;
  const RadioMapCell centre = sampleRadioMapCells(coarse, box, p);
  if (!complete(centre)) return true;
  const RadioMapSettings& s = model.settings;
  // A focus region settles the matter alone: complete cells inside its plan rectangle are refined
  // at any height, and those outside keep the coarse value.
  if (s.focusRegion) {
    return p.x >= s.focusLow.x && p.x <= s.focusHigh.x && p.y >= s.focusLow.y &&
           p.y <= s.focusHigh.y;
  }
  const glm::vec3 coarseCell = (boxHigh(box) - boxLow(box)) / cellCounts(coarse.grid);
  float lowest = dbmOfMilliwatts(centre[0]);
  float highest = lowest;
  for (int k = 0; k < 6; ++k) {
    glm::vec3 e(0.0f);
    // k runs through +x, -x, +y, -y, +z and -z, one coarse cell away each time; points beyond the
    // box take the border cells' values.
    e[k / 2] = (k % 2 == 0 ? 1.0f : -1.0f) * coarseCell[k / 2];
    const RadioMapCell n = sampleRadioMapCells(coarse, box, p + e);
    if (!complete(n)) return true;
    lowest = std::min(lowest, dbmOfMilliwatts(n[0]));
    highest = std::max(highest, dbmOfMilliwatts(n[0]));
  }
  // The spread is taken in dB, so it measures a ratio: power that doubles between two of the seven
  // samples differs by about 3.01 dB and is just enough.
  if (highest - lowest > kSpreadThresholdDb) return true;
  // Twice the diagonal of a coarse cell: 0.2 x 0.2 x 0.1 m has a diagonal of 0.3 m and so a reach
  // of 0.6 m.
  const float reach = 2.0f * glm::length(coarseCell);
  const Project& project = model.project;
  const std::size_t walls = std::min<std::size_t>(project.walls.size(), kMaxWalls);
  for (std::size_t i = 0; i < walls; ++i) {
    const Wall& w = project.walls[i];
    float distance = 0.0f;
    wallProjection(w, glm::vec2(p), distance);
    if (distance < w.thickness / 2.0f + reach && p.z <= w.height + reach) return true;
  }
  const std::size_t objects = std::min<std::size_t>(clutterCount(project), kMaxFurniture);
  for (std::size_t i = 0; i < objects; ++i) {
    if (insideObject(project.furniture[i], p, reach)) return true;
  }
  return false;
}

// Fills out[0] to out[count - 1] with the cells from `first` on, which must all lie in the chosen
// grid. A return of false means it was stopped, with only the cells before that point written.
bool computeRadioMapCells(const RadioMapCpuModel& model, bool finePass,
                          const RadioMapCells& coarse, uint64_t first, uint64_t count,
                          RadioMapCell* out, const std::function<bool()>& stopped) {
  const RadioMapGrid& grid = finePass ? model.fineGrid : model.coarseGrid;
  const bool refine = finePass && model.settings.adaptive;
  for (uint64_t n = 0; n < count; ++n) {
    // Polled before the first cell and then once per cellsX cells, so a stop request waits for at
    // most one row's worth of work.
    if (n % grid.cellsX == 0 && stopped && stopped()) return false;
    const glm::vec3 p = radioMapCellCentre(grid, first + n);
    if (radioMapCellSolid(model.project, model.planIndex, p)) {
      // Solid cells count as done, yet their element 2 of 0 makes fine cells that sample them
      // compute their own value.
      out[n] = {0.0f, 1.0f, 0.0f, 0.0f};
      continue;
    }
    if (refine && !radioMapNeedsRefinement(model, coarse, p)) {
      // The last element tells interpolated cells (0) from computed ones (1).
      out[n] = {sampleRadioMapCells(coarse, grid, p)[0], 1.0f, 1.0f, 0.0f};
      continue;
    }
    double sum = 0.0;
    for (std::size_t e = 0; e < model.emitters.size(); ++e) {
      // Powers add in milliwatts, not in dBm: two emitters at -40 dBm give about -37 dBm.
      sum += milliwattsOfDbm(receivedPower(model.emitters[e], {p.x, p.y}, p.z, &model.indexes[e]));
    }
    out[n] = {float(sum), 1.0f, 1.0f, 1.0f};
  }
  return true;
}

}  // namespace pelk
