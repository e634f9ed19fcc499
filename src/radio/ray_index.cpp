/*
 * Precomputes what the ray model asks of a plan again and again, and answers which furniture a leg
 * may meet. buildRayModelIndex groups openings by wall, stores each wall as seen from the primary
 * emitter, and enters grown furniture boxes in a uniform grid of bit masks. legObjectMask then
 * joins the masks of the cells under a leg, giving a superset of the objects met, to be tested
 * exactly afterwards. The index copies what it needs and doesn't follow later edits, so it has to
 * be rebuilt when walls, openings or furniture change.
 */
#include "radio/ray_index.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "model/furniture_geometry.hpp"
#include "radio/indexed_walls.hpp"
#include "radio/link_budget.hpp"
#include "radio/segment_losses.hpp"

namespace pelk {
namespace {

// Every box is grown by this much before it is entered in the grid: an object the leg passes
// farther than this from keeps its slab test empty, whatever single-precision rounding does to the
// test's parameters (about 1e-4 m at 300 m).
constexpr double kGrowthM = 0.05;
// Slack of the leg's traversal, for the rounding of the cell arithmetic itself.
constexpr double kTraversalSlackM = 1e-4;
constexpr int32_t kMaxCellsPerAxis = 64;
// Stops a small cluster of objects from producing needlessly tiny cells.
constexpr double kMinCellM = 0.25;

struct Box {
  double minX, minY, maxX, maxY;
};

Box objectBox(const FurnitureObject& f) {
  const FootprintBounds b = bounds(f);
  return {b.minX - kGrowthM, b.minY - kGrowthM, b.maxX + kGrowthM, b.maxY + kGrowthM};
}

// One bad coordinate would spoil the common extent and the cell arithmetic, so the builder tests
// every box with this before making a grid.
bool finiteBox(const Box& b) {
  return std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) &&
         std::isfinite(b.maxY);
}

// Clamps before the cast, so a value off the grid lands in the edge cell and the conversion stays
// in range. With low 0, cell 0.5 and count 10, 1.3 gives 2, -0.2 gives 0 and 5.0 gives 9.
int32_t cellOf(double v, double low, double cell, int32_t count) {
  const double c = std::floor((v - low) / cell);
  return static_cast<int32_t>(std::clamp(c, 0.0, static_cast<double>(count - 1)));
}

// Element 70 is bit 6 of word 1. The element must be below kIndexMaskWords * 64.
void set(IndexMask& mask, std::size_t element) {
  mask.words[element / 64] |= std::uint64_t(1) << (element % 64);
}

// Marks the element in every cell its box touches, both end cells included. An object may sit in
// many cells; joining the masks later still yields it once.
void enter(RayModelIndex& index, std::vector<IndexMask>& cells, const Box& b, std::size_t element) {
  const int32_t c0 = cellOf(b.minX, index.lowX, index.cellM, index.columns);
  const int32_t c1 = cellOf(b.maxX, index.lowX, index.cellM, index.columns);
  const int32_t r0 = cellOf(b.minY, index.lowY, index.cellM, index.rows);
  const int32_t r1 = cellOf(b.maxY, index.lowY, index.cellM, index.rows);
  for (int32_t r = r0; r <= r1; ++r) {
    for (int32_t c = c0; c <= c1; ++c) {
      set(cells[std::size_t(r) * std::size_t(index.columns) + std::size_t(c)], element);
    }
  }
}

// Comparing bits asks for exactly the same point with no tolerance. It also tells 0.0 from -0.0,
// which costs only a missed reuse.
std::array<std::uint32_t, 3> emitterBits(const glm::vec3& p) {
  return {std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y),
          std::bit_cast<std::uint32_t>(p.z)};
}

// The union of the cells that the plan segment from -> to passes through, row by row, in grid
// units (one cell = 1).
IndexMask legMask(const RayModelIndex& index, const std::vector<IndexMask>& cells,
                  const IndexMask& everything, const glm::vec3& from, const glm::vec3& to) {
  // A leg with a coordinate that is not finite is no plan segment: it keeps every element.
  if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) ||
      !std::isfinite(to.y)) {
    return everything;
  }
  IndexMask mask;
  // There is no grid when there are no objects, but also when they could not be indexed. An empty
  // mask is wrong in the second case, so callers check objectsIndexed first, as visitLegObjects
  // does.
  if (index.columns == 0) return mask;
  const float scale = 1.0f / index.cellM;
  const float slack = float(kTraversalSlackM) * scale;
  const float x0 = (from.x - index.lowX) * scale;
  const float y0 = (from.y - index.lowY) * scale;
  const float x1 = (to.x - index.lowX) * scale;
  const float y1 = (to.y - index.lowY) * scale;
  // Up the rows from the lower end of the leg, each row taking the x range of its part of it.
  const bool upward = y1 >= y0;
  const float lowX = upward ? x0 : x1;
  const float lowY = upward ? y0 : y1;
  const float highX = upward ? x1 : x0;
  const float highY = upward ? y1 : y0;
  const float columns = float(index.columns);
  const float rows = float(index.rows);
  // The grid covers all the grown boxes, so a leg entirely beyond one of its sides meets none of
  // them.
  if (!(highY + slack >= 0.0f && lowY - slack <= rows)) return mask;
  if (!(std::max(lowX, highX) + slack >= 0.0f && std::min(lowX, highX) - slack <= columns)) {
    return mask;
  }
  const float lastRow = rows - 1.0f;
  const float lastColumn = columns - 1.0f;
  // After the clamp to zero the cast rounds down, which gives the row number. The slack brings in
  // the neighbouring row when an end lies almost on a boundary.
  const auto r0 = int32_t(std::min(std::max(lowY - slack, 0.0f), lastRow));
  const auto r1 = int32_t(std::min(std::max(highY + slack, 0.0f), lastRow));
  const float dy = highY - lowY;
  // A leg closer to horizontal than this takes its whole x range in each of its rows.
  const bool steep = dy > 1e-6f * std::fabs(highX - lowX);
  // Change of x per row. It stays 0 for a nearly flat leg, where the division could blow up.
  const float slope = steep ? (highX - lowX) / dy : 0.0f;
  float enter = steep ? lowX : std::min(lowX, highX);
  for (int32_t r = r0; r <= r1; ++r) {
    float leave = std::max(lowX, highX);
    if (steep) {
      // The height at which the leg leaves this row, held within the leg's own ends. For a leg
      // from (0.5, 0.5) to (2.5, 2.5) the tops are 1, 2 and 2.5. With the slack, rows 0, 1 and 2
      // then take columns 0..1, 0..2 and 1..2.
      const float top = std::min(std::max(float(r + 1), lowY), highY);
      // At the end of the leg its exact x is used, so rounding in the slope can't cut the last
      // cell short.
      leave = top == highY ? highX : lowX + (top - lowY) * slope;
    }
    const float a = std::min(enter, leave) - slack;
    const float b = std::max(enter, leave) + slack;
    // The next row starts where this one ended. This has to happen before the continue below, or a
    // row lying beside the grid would leave the following one with a stale start.
    if (steep) enter = leave;
    if (b < 0.0f || a > columns) continue;
    const auto c0 = int32_t(std::min(std::max(a, 0.0f), lastColumn));
    const auto c1 = int32_t(std::min(b, lastColumn));
    const IndexMask* row = &cells[std::size_t(r) * std::size_t(index.columns)];
    for (int32_t c = c0; c <= c1; ++c) {
      // Joins all the words, including those past maskWords, which are zero.
      for (std::size_t w = 0; w < kIndexMaskWords; ++w) mask.words[w] |= row[c].words[w];
    }
  }
  return mask;
}

}  // namespace

RayModelIndex buildRayModelIndex(const Project& project) {
  RayModelIndex index;
  index.walls = project.walls.size();
  index.objects = project.furniture.size();

  // One entry more than there are walls, so that wall i can always read entry i + 1. Walls with 2,
  // 0 and 1 openings give 0, 2, 2, 3. An opening whose wall id matches no wall appears in no
  // range.
  index.openingStart.assign(index.walls + 1, 0);
  for (std::size_t i = 0; i < index.walls; ++i) {
    index.openingStart[i] = static_cast<int32_t>(index.openingList.size());
    for (std::size_t k = 0; k < project.openings.size(); ++k) {
      if (project.openings[k].wall == project.walls[i].id) {
        index.openingList.push_back(static_cast<int32_t>(k));
      }
    }
  }
  index.openingStart[index.walls] = static_cast<int32_t>(index.openingList.size());
  for (const Wall& w : project.walls) {
    index.wallLengths.push_back(wallLength(w));
    index.wallNormals.push_back(wallNormal(w, index.wallLengths.back()));
  }
  index.wallLanes = wallLanes(project.walls);
  // The same operations as the reflection test of the ray model.
  const Source& source = project.primarySource;
  const glm::vec3 from = sourcePoint(source);
  index.emitterBits = emitterBits(from);
  index.emitterRegion = source.localRegion.get();
  for (std::size_t i = 0; i < index.walls; ++i) {
    const Wall& wall = project.walls[i];
    RayModelIndex::FacingWall f;
    f.excluded = excludesWall(source, wall);
    glm::vec2 n = index.wallNormals[i];
    // Turns the normal toward the emitter's side. An emitter exactly on the centre line keeps the
    // original direction.
    if (glm::dot(glm::vec2(from) - wall.a, n) < 0.0f) n = -n;
    const float offset = wall.rfOpaqueScreen ? 0.0f : wall.thickness / 2.0f;
    f.normal = n;
    // Measured from the near face: 2 m from the centre line of a 0.2 m wall gives 1.9 m, while a
    // screen, having no offset, gives 2 m. The value is negative when the emitter stands inside
    // the wall.
    f.emitterDistance = glm::dot(glm::vec2(from) - wall.a, n) - offset;
    index.facing.push_back(f);
  }
  // Rounds up to whole groups: ten walls in lanes of eight take two groups. The six spare lanes
  // keep tested at 0, so they count as having no reflection.
  index.facingLanes.assign((index.walls + kWallLanes - 1) / kWallLanes, {});
  for (RayModelIndex::FacingLanes& g : index.facingLanes) {
    g.tested.fill(0);
    g.always.fill(0);
  }
  for (std::size_t i = 0; i < index.walls; ++i) {
    const Wall& wall = project.walls[i];
    const RayModelIndex::FacingWall& f = index.facing[i];
    RayModelIndex::FacingLanes& g = index.facingLanes[i / kWallLanes];
    const std::size_t k = i % kWallLanes;
    const glm::vec2 n = f.normal;
    const float hs = f.emitterDistance;
    const float offset = wall.rfOpaqueScreen ? 0.0f : wall.thickness / 2.0f;
    // Mirrors the emitter in the reflecting face: at 1.9 m in front, it moves 3.8 m against the
    // normal and ends 1.9 m behind.
    const glm::vec2 image = glm::vec2(from) - 2.0f * hs * n;
    const glm::vec2 face = wall.a + offset * n;
    const glm::vec2 span = wall.b - wall.a;
    const float length = index.wallLengths[i];
    // -1 has all bits set, so it works as a lane mask. A screen that isn't excluded has both flags
    // set; an excluded wall has neither, screen or not.
    g.tested[k] = f.excluded ? 0 : -1;
    g.always[k] = !f.excluded && wall.rfOpaqueScreen ? -1 : 0;
    g.ax[k] = wall.a.x;
    g.ay[k] = wall.a.y;
    g.nx[k] = n.x;
    g.ny[k] = n.y;
    g.offset[k] = offset;
    g.emitterDistance[k] = hs;
    g.imageX[k] = image.x;
    g.imageY[k] = image.y;
    g.faceX[k] = face.x;
    g.faceY[k] = face.y;
    g.spanX[k] = span.x;
    g.spanY[k] = span.y;
    g.length[k] = length;
    g.lengthSquared[k] = length * length;
    g.height[k] = wall.height;
  }

  std::vector<Box> objectBoxes;
  for (const FurnitureObject& f : project.furniture) objectBoxes.push_back(objectBox(f));
  // All or nothing: more than 256 objects, or a single box that isn't finite, turns the grid off
  // for all furniture, and visitLegObjects then walks the whole list.
  index.objectsIndexed = index.objects <= kIndexMaskWords * 64 &&
                         std::all_of(objectBoxes.begin(), objectBoxes.end(), finiteBox);
  if (!index.objectsIndexed) objectBoxes.clear();
  for (std::size_t i = 0; i < objectBoxes.size(); ++i) set(index.allObjects, i);
  if (objectBoxes.empty()) return index;  // nothing to meet

  // Starts inside out, so the first box replaces all four sides.
  Box extent{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
             std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
  for (const Box& b : objectBoxes) {
    extent = {std::min(extent.minX, b.minX), std::min(extent.minY, b.minY),
              std::max(extent.maxX, b.maxX), std::max(extent.maxY, b.maxY)};
  }
  // About two objects per cell along the longer side.
  const double side = std::max(extent.maxX - extent.minX, extent.maxY - extent.minY);
  const double elements = double(objectBoxes.size());
  // Nine objects over 12 x 6 m give sqrt(36) = 6 cells along the longer side, so cells of 2 m in 6
  // columns and 3 rows. Over only 1 m the cell would be 0.17 m and is raised to kMinCellM.
  const double perAxis = std::clamp(std::ceil(std::sqrt(4.0 * elements)), 1.0,
                                    double(kMaxCellsPerAxis));
  index.cellM = float(std::max(side / perAxis, kMinCellM));
  index.lowX = float(extent.minX);
  index.lowY = float(extent.minY);
  // Reads back the rounded float, so the row and column counts rest on the same cell size that
  // entering boxes and tracing legs use.
  const double cell = index.cellM;
  index.columns = std::clamp(int32_t(std::ceil((extent.maxX - index.lowX) / cell)), 1,
                             kMaxCellsPerAxis);
  index.rows = std::clamp(int32_t(std::ceil((extent.maxY - index.lowY) / cell)), 1,
                          kMaxCellsPerAxis);
  // Seventy objects need two words; visitCandidates reads no further than this.
  index.maskWords = std::max<std::size_t>(1, (objectBoxes.size() + 63) / 64);
  const std::size_t cells = std::size_t(index.columns) * std::size_t(index.rows);
  index.objectCells.assign(cells, IndexMask{});
  for (std::size_t i = 0; i < objectBoxes.size(); ++i) {
    enter(index, index.objectCells, objectBoxes[i], i);
  }
  return index;
}

// Hands out the stored walls only if the emitter has the same position bits and the same region
// object. Walls are not compared, so the index must belong to this plan. The pointer refers into
// the index and is valid no longer than it.
const std::vector<RayModelIndex::FacingWall>* facingWalls(const RayModelIndex* index,
                                                          const Source& source) {
  if (!index || index->emitterRegion != source.localRegion.get() ||
      index->emitterBits != emitterBits(sourcePoint(source))) {
    return nullptr;
  }
  return &index->facing;
}

// Height plays no part: a leg passing above an object still gets it as a candidate. A leg with a
// plan coordinate that isn't finite gets all indexed objects.
IndexMask legObjectMask(const RayModelIndex& index, const glm::vec3& from, const glm::vec3& to) {
  return legMask(index, index.objectCells, index.allObjects, from, to);
}

}  // namespace pelk
