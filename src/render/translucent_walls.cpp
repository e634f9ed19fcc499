/*
 * Works out how far each wall piece has faded and in what order the pieces are drawn. The fade
 * table is filled by wall number, first from the tracker, then for junction patches from the walls
 * they join. Back-to-front order matters because translucent surfaces blend over what is already
 * there.
 */
#include "render/translucent_walls.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelk {
namespace {

constexpr float kInsideTolerance = -0.0001f;

// The inside must lie left of each edge (x right, y up): in the unit square starting (0, 0), (1,
// 0), the point (0.5, 0.5) gives a cross product of 0.5 on the first edge. The negated comparison
// makes a NaN count as outside.
bool insideConvex(std::span<const PlanPoint> polygon, PlanPoint q) {
  for (size_t i = 0; i < polygon.size(); ++i) {
    const PlanPoint p0 = polygon[i];
    const PlanPoint p1 = polygon[(i + 1) % polygon.size()];
    const float cross = (p1.x - p0.x) * (q.y - p0.y) - (p1.y - p0.y) * (q.x - p0.x);
    if (!(cross >= kInsideTolerance)) return false;
  }
  return true;
}

}  // namespace

std::vector<int32_t> junctionWalls(const Project& project, std::span<const PlanPoint> polygon) {
  std::vector<int32_t> walls;
  // insideConvex accepts any point when there are no edges, so an empty polygon has to stop here.
  if (polygon.empty()) return walls;
  for (size_t i = 0; i < project.walls.size(); ++i) {
    const Wall& wall = project.walls[i];
    if (insideConvex(polygon, wall.a) || insideConvex(polygon, wall.b))
      walls.push_back(static_cast<int32_t>(i) + 1);
  }
  return walls;
}

bool wallFadeAllowed(const SceneMeshView& view, bool showWalls, bool sliceShown,
                     bool liveVolumeView) {
  return view.revealInterior && !view.lowerFrontWalls && !view.cutaway && !sliceShown &&
         !liveVolumeView && showWalls;
}

WallFadeTable wallFadeTable(const Project& project, const WallFadeTracker& tracker,
                            bool levelsShown, const std::vector<WallPieceRange>& ranges) {
  WallFadeTable table;
  auto valid = [](int32_t number) {
    return number > 0 && number < static_cast<int32_t>(kWallFadeTableSize);
  };
  if (levelsShown) {
    // Entry 0 is kept free, so at most 511 walls get a level of their own.
    const size_t count = std::min(project.walls.size(), kWallFadeTableSize - 1);
    for (size_t i = 0; i < count; ++i) table.levels[i + 1] = tracker.level(project.walls[i].id);
  }
  for (const WallPieceRange& range : ranges) {
    if (!valid(range.wallNumber)) continue;
    float& entry = table.levels[range.wallNumber];
    // A patch joining walls at 0.2 and 0.7 gets 0.7.
    for (int32_t joined : range.walls)
      if (valid(joined)) entry = std::max(entry, table.levels[joined]);
    if (entry > kSolidFadeLevel) table.active = true;
  }
  return table;
}

void sortWallPieces(std::vector<int32_t>& order, const std::vector<WallPieceRange>& ranges,
                    float yaw) {
  const float c = std::cos(yaw);
  const float s = std::sin(yaw);
  // A centre that gives no depth (NaN) is drawn first, as if farthest back, so that the
  // comparison stays a strict weak order.
  std::vector<float> depth(ranges.size());
  for (size_t i = 0; i < ranges.size(); ++i) {
    // Larger means nearer the camera: at yaw 0, a piece at x 1 is drawn before one at x 3.
    const float k = c * ranges[i].centre.x + s * ranges[i].centre.y;
    depth[i] = std::isnan(k) ? -std::numeric_limits<float>::infinity() : k;
  }
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    if (depth[a] != depth[b]) return depth[a] < depth[b];
    return ranges[a].wallNumber < ranges[b].wallNumber;
  });
}

bool drawsFadingPiece(const WallFadeTable& table, const WallPieceRange& range) {
  // Numbers outside the table are ruled out before it is read.
  const bool numbered =
      range.wallNumber >= 0 && range.wallNumber < static_cast<int32_t>(kWallFadeTableSize);
  return numbered && table.levels[range.wallNumber] > kSolidFadeLevel && range.vertexCount != 0;
}

}  // namespace pelk
