/*
 * Turns the walls of a validated project into corner patches and rooms. Each wall becomes a
 * rectangle and two wall ends; ends that share a point form a node, and a node with two or more
 * ends gets a convex patch over its corner. Rectangles and patches enter one polygon union, whose
 * holes become the rooms, so the patches must join the subject list before the union runs. A
 * room's holes are attached before its label is searched, because the label keeps its distance
 * from them too.
 */
#include "model/plan_analysis.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "model/plan_math.hpp"
#include "model/polygon_clipper.hpp"
#include "model/validation.hpp"

namespace pelk {
namespace {

// Ten clip units of 1e-5 m. The test is strict, so ends exactly this far apart become separate
// nodes.
constexpr float kNodeMergeDistanceM = 1e-4f;
// Compared with the cross product of unit vectors, the sine of their angle: about 0.0006 degrees.
constexpr float kParallelCross = 1e-5f;
constexpr float kBehindNodeM = 1e-5f;
constexpr float kCornerReachFactor = 4.0f;  // of the thicker wall's half-thickness
constexpr float kHullMergeDistanceM = 1e-6f;
constexpr float kMaxJunctionHeightM = 10.0f;
constexpr double kMinRoomAreaM2 = 0.01;
constexpr double kUnitsPerSquareMetre = kPlanClipScale * kPlanClipScale;
// Limits the cells taken from the queue, not those pushed; each step may push four more.
constexpr int kMaxLabelCells = 50000;
constexpr float kLabelPrecisionM = 0.01f;

struct WallEnd {
  PlanPoint direction;  // from the node into the wall
  float halfThickness;
  float height;
};

// The point is that of the first end added; later ends join without moving it.
struct Node {
  PlanPoint point;
  std::vector<WallEnd> ends;
};

// For unit vectors the sine of the angle from a to b, positive when b lies counter-clockwise of a.
float cross(PlanPoint a, PlanPoint b) { return a.x * b.y - a.y * b.x; }

PlanPoint leftNormal(PlanPoint d) { return {-d.y, d.x}; }

// Scaled, rounded and made counter-clockwise, as every subject of the union must be.
ClipPath subjectPath(const std::vector<PlanPoint>& polygon) {
  ClipPath path;
  path.reserve(polygon.size());
  for (PlanPoint p : polygon)
    path.push_back({toClipUnit(p.x, kPlanClipScale), toClipUnit(p.y, kPlanClipScale)});
  // Under the non-zero rule windings add up: a clockwise rectangle over a counter-clockwise one
  // would sum to 0 where they overlap and open a false hole there.
  if (signedArea(path) < 0.0) std::reverse(path.begin(), path.end());
  return path;
}

std::vector<PlanPoint> toMetres(const ClipPath& path) {
  std::vector<PlanPoint> out;
  out.reserve(path.size());
  for (const ClipPoint& p : path)
    out.emplace_back(static_cast<float>(static_cast<double>(p.x) / kPlanClipScale),
                     static_cast<float>(static_cast<double>(p.y) / kPlanClipScale));
  return out;
}

// Joins the first node near enough, measured to that node's fixed point, so the grouping depends
// on wall order. Ends at x = 0, 0.00008 and 0.00016 m give two nodes: the second joins the first,
// the third is too far from it.
void addWallEnd(std::vector<Node>& nodes, PlanPoint point, WallEnd end) {
  for (Node& node : nodes) {
    if (glm::distance(node.point, point) < kNodeMergeDistanceM) {
      node.ends.push_back(end);
      return;
    }
  }
  nodes.push_back({point, {end}});
}

// Monotone chain; collinear points are dropped, the result runs counter-clockwise.
std::vector<PlanPoint> convexHull(std::vector<PlanPoint> points) {
  std::sort(points.begin(), points.end(), [](PlanPoint a, PlanPoint b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  std::vector<PlanPoint> kept;
  for (PlanPoint p : points)
    if (kept.empty() || glm::distance(kept.back(), p) >= kHullMergeDistanceM) kept.push_back(p);
  // Too few distinct points for a polygon; the caller recognises this by the size and adds no
  // patch.
  if (kept.size() < 3) return kept;

  const auto turn = [](PlanPoint o, PlanPoint a, PlanPoint b) { return cross(a - o, b - o); };
  std::vector<PlanPoint> hull;
  for (PlanPoint p : kept) {
    while (hull.size() >= 2 && turn(hull[hull.size() - 2], hull.back(), p) <= 0.0f)
      hull.pop_back();
    hull.push_back(p);
  }
  // The last point of the lower chain also starts the upper one. The size guard below keeps the
  // upper chain from popping it or anything before it.
  const size_t lowerSize = hull.size();
  for (size_t i = kept.size() - 1; i-- > 0;) {
    while (hull.size() > lowerSize && turn(hull[hull.size() - 2], hull.back(), kept[i]) <= 0.0f)
      hull.pop_back();
    hull.push_back(kept[i]);
  }
  hull.pop_back();  // the first point again
  return hull;
}

// The corner candidates of one node: the node, the end-face corners, and where the walls' side
// lines meet at or behind the node.
std::vector<PlanPoint> junctionCandidates(const Node& node) {
  std::vector<PlanPoint> points{node.point};
  for (const WallEnd& end : node.ends) {
    const PlanPoint n = leftNormal(end.direction);
    points.push_back(node.point + end.halfThickness * n);
    points.push_back(node.point - end.halfThickness * n);
  }
  for (size_t i = 0; i < node.ends.size(); ++i) {
    for (size_t j = i + 1; j < node.ends.size(); ++j) {
      const WallEnd& ei = node.ends[i];
      const WallEnd& ej = node.ends[j];
      const float denominator = cross(ei.direction, ej.direction);
      // Parallel side lines have no single meeting point and would divide by almost zero; the
      // end-face corners already cover a straight join.
      if (std::fabs(denominator) < kParallelCross) continue;
      const float reach = kCornerReachFactor * std::max(ei.halfThickness, ej.halfThickness);
      for (float si : {-1.0f, 1.0f}) {
        for (float sj : {-1.0f, 1.0f}) {
          const PlanPoint pi = node.point + si * ei.halfThickness * leftNormal(ei.direction);
          const PlanPoint pj = node.point + sj * ej.halfThickness * leftNormal(ej.direction);
          // Solves pi + ti * di = pj + tj * dj by crossing both sides with one direction. For
          // walls along +x and +y with half thickness 0.1, the sides si = -1 and sj = 1 give ti =
          // tj = -0.1 and meet at the outer corner (-0.1, -0.1).
          const float ti = cross(pj - pi, ej.direction) / denominator;
          const float tj = cross(pj - pi, ei.direction) / denominator;
          // A positive parameter lies inside a wall's length, as at the inner corner, which needs
          // no patch. The small tolerance admits rounding around 0.
          if (ti > kBehindNodeM || tj > kBehindNodeM) continue;
          const PlanPoint meeting = pi + ti * ei.direction;
          // Limits the spike at sharp corners. Two equal walls of half thickness h meet h /
          // sin(angle / 2) from the node, so below about 29 degrees the tip is dropped and the
          // hull cuts the corner flat.
          if (glm::distance(meeting, node.point) <= reach) points.push_back(meeting);
        }
      }
    }
  }
  return points;
}

// Distance to the nearest edge of the outline or a hole, positive inside the room and negative
// outside it or within a hole.
float signedDistance(const PlanRoom& room, PlanPoint p) {
  float nearest = std::numeric_limits<float>::infinity();
  const auto scan = [&](const std::vector<PlanPoint>& polygon) {
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
      nearest = std::min(nearest, distanceToSegment(p, polygon[j], polygon[i]));
  };
  scan(room.outline);
  for (const auto& hole : room.holes)
    if (!hole.empty()) scan(hole);
  return room.contains(p) ? nearest : -nearest;
}

struct LabelCell {
  PlanPoint centre;
  float halfSize;
  float distance;
  float potential;  // the best distance any point of the cell can reach
};

LabelCell labelCell(const PlanRoom& room, PlanPoint centre, float halfSize) {
  const float d = signedDistance(room, centre);
  // Moving by some length changes the distance by at most that length, so the half diagonal,
  // halfSize * sqrt(2), bounds the gain within the square. With d = 0.5 and halfSize = 1 the
  // potential is about 1.91.
  return {centre, halfSize, d, d + halfSize * 1.4142135f};
}

// Pole of inaccessibility by quadtree search over the outline's bounding box.
PlanPoint labelPoint(const PlanRoom& room) {
  PlanPoint low = room.outline.front();
  PlanPoint high = low;
  for (PlanPoint p : room.outline) {
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  const PlanPoint centre = (low + high) * 0.5f;
  const PlanPoint extent = high - low;

  const auto lessPotential = [](const LabelCell& a, const LabelCell& b) {
    return a.potential < b.potential;
  };
  std::priority_queue<LabelCell, std::vector<LabelCell>, decltype(lessPotential)> queue(
      lessPotential);
  LabelCell best = labelCell(room, centre, 0.0f);
  // Half the longer side makes a square that covers the whole box: a 4 m by 2 m room starts with a
  // half size of 2.
  queue.push(labelCell(room, centre, std::max(extent.x, extent.y) / 2.0f));
  for (int step = 0; step < kMaxLabelCells && !queue.empty(); ++step) {
    const LabelCell cell = queue.top();
    queue.pop();
    if (cell.distance > best.distance) best = cell;
    // This cell cannot beat the best by more than 1 cm. Since the queue yields the highest
    // potential first, the remaining cells fail as well and the queue just drains.
    if (cell.potential - best.distance <= kLabelPrecisionM) continue;
    const float h = cell.halfSize / 2.0f;
    for (float dx : {-h, h})
      for (float dy : {-h, h}) queue.push(labelCell(room, cell.centre + PlanPoint(dx, dy), h));
  }
  return best.centre;
}

void addJunctions(const std::vector<Node>& nodes, PlanGeometry& geometry, ClipPaths& subjects) {
  for (const Node& node : nodes) {
    if (node.ends.size() < 2) continue;
    // Starting from the cap means walls of 12 m and 15 m give 10, while 2.5 m and 3 m give 2.5.
    float minHeight = kMaxJunctionHeightM;
    for (const WallEnd& end : node.ends) minHeight = std::min(minHeight, end.height);
    std::vector<PlanPoint> hull = convexHull(junctionCandidates(node));
    if (hull.size() < 3) continue;
    // Must come before the hull is moved into the geometry below.
    subjects.push_back(subjectPath(hull));
    geometry.junctions.push_back({std::move(hull), minHeight});
  }
}

// Holes of the wall mass (even depth from 2) are rooms; their children are wall islands.
void addRooms(const std::vector<ClipTreeNode>& tree, PlanGeometry& geometry) {
  for (const ClipTreeNode& node : tree) {
    if (node.depth < 2 || node.depth % 2 != 0) continue;
    PlanRoom room;
    room.outline = toMetres(node.contour);
    // Holes run clockwise and have negative area, hence the absolute value. A 4 m by 3 m outline
    // measures 1.2e11 square units, which is 12 m2.
    room.area = std::fabs(signedArea(node.contour)) / kUnitsPerSquareMetre;
    for (int32_t child : node.children) {
      room.holes.push_back(toMetres(tree[child].contour));
      room.area -= std::fabs(signedArea(tree[child].contour)) / kUnitsPerSquareMetre;
    }
    // Drops slivers between walls before the costly label search; a 10 cm by 10 cm gap is at the
    // limit.
    if (room.area <= kMinRoomAreaM2) continue;
    room.label = labelPoint(room);
    geometry.rooms.push_back(std::move(room));
  }
  // Room indices returned by roomAt and wallRoom refer to this order, so sorting must stay the
  // last step.
  std::stable_sort(geometry.rooms.begin(), geometry.rooms.end(),
                   [](const PlanRoom& a, const PlanRoom& b) {
                     return a.label.x < b.label.x ||
                            (a.label.x == b.label.x && a.label.y < b.label.y);
                   });
}

}  // namespace

PlanGeometry analyzePlan(const Project& project) {
  validateProjectRecords(project);

  ClipPaths subjects;
  std::vector<Node> nodes;
  for (const Wall& wall : project.walls) {
    // Needs a and b apart: a zero length would give non-finite corners, on which toClipUnit
    // throws.
    const PlanPoint u = (wall.b - wall.a) / glm::length(wall.b - wall.a);
    const float half = wall.thickness / 2.0f;
    const PlanPoint o = leftNormal(u) * half;
    subjects.push_back(subjectPath({wall.a + o, wall.b + o, wall.b - o, wall.a - o}));
    addWallEnd(nodes, wall.a, {u, half, wall.height});
    // Reversed so that both ends point from their node into the wall, as the corner search
    // expects.
    addWallEnd(nodes, wall.b, {-u, half, wall.height});
  }

  PlanGeometry geometry;
  addJunctions(nodes, geometry, subjects);
  if (!subjects.empty()) addRooms(polygonUnionTree(subjects), geometry);
  return geometry;
}

}  // namespace pelk
