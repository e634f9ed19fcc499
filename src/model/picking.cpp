/*
 * Answers geometric questions about a plan: what lies under a point, where a point should snap,
 * whether a wall cuts a sight line, and which 3D points enclose a selection. Openings store only a
 * fraction along their wall, so code that handles them first finds the wall with `hostWallIndex`
 * and then derives positions through `openingCentre` and `unitDirection`. Searches return an index
 * into the project's vectors, or -1, and such an index holds only until that vector is changed.
 */
#include "model/picking.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

#include "model/furniture_geometry.hpp"
#include "model/physical_constants.hpp"
#include "model/plan_math.hpp"

namespace pelk {
namespace {

constexpr float kMinLeafWallLengthM = 1e-6f;
constexpr float kMinPickWallLengthM = 0.001f;
// Slack for float rounding: a point counts as on the grid when snapping moves it by no more than
// this.
constexpr float kOnGridToleranceM = 1e-5f;
constexpr float kDraggedEndClearanceM = 0.001f;
constexpr float kSightLineLengthM = 200.0f;

bool isOpenDoor(const Opening& opening) { return opening.open && !opening.window; }

// Gives the zero vector for a wall without length, so callers get collapsed points instead of NaN.
PlanPoint unitDirection(const Wall& wall) {
  const PlanPoint ab = wall.b - wall.a;
  const float length = glm::length(ab);
  return length > 0.0f ? ab / length : PlanPoint{0.0f, 0.0f};
}

PlanPoint openingCentre(const Wall& wall, const Opening& opening) {
  return wall.a + opening.center * (wall.b - wall.a);
}

// In the 3D points the height is the second coordinate and the plan's y becomes the third.
void appendAtHeights(std::vector<glm::vec3>& points, PlanPoint p, float low, float high) {
  points.push_back({p.x, low, p.y});
  points.push_back({p.x, high, p.y});
}

// A candidate strictly nearer than the radius becomes the result and shrinks the radius.
void offerSnap(PlanPoint candidate, PlanPoint p, float& radius, PlanPoint& result) {
  const float distance = glm::length(candidate - p);
  if (distance < radius) {
    radius = distance;
    result = candidate;
  }
}

}  // namespace

// Returns the leaf from hinge to tip: along the wall for a window or closed door, at right angles
// to it for an open door. On a wall from (0, 0) to (4, 0), an open door at `center` 0.5 and 1 wide
// with no inset has its hinge at (1.5, 0) and tip at (1.5, 1). `flip` moves the hinge to (2.5, 0),
// and `reverseSwing` puts the tip at y = -1.
DoorLeaf openingLeaf(const Wall& wall, const Opening& opening, float inset) {
  const PlanPoint c = openingCentre(wall, opening);
  if (glm::length(wall.b - wall.a) < kMinLeafWallLengthM) return {c, c};
  const PlanPoint u = unitDirection(wall);
  // The inset shortens the leaf at both ends; one above half the width collapses it to a point
  // instead of swapping its ends.
  const float half = std::max(opening.width / 2.0f - inset, 0.0f);
  const PlanPoint hinge = opening.flip ? c + u * half : c - u * half;
  if (!isOpenDoor(opening)) return {hinge, opening.flip ? c - u * half : c + u * half};
  const float swing = opening.reverseSwing ? -1.0f : 1.0f;
  return {hinge, hinge + swing * (2.0f * half) * PlanPoint{-u.y, u.x}};
}

int32_t hostWallIndex(const Project& project, const Opening& opening) {
  for (size_t i = 0; i < project.walls.size(); ++i)
    if (project.walls[i].id == opening.wall) return static_cast<int32_t>(i);
  return -1;
}

int32_t pickOpening(const Project& project, PlanPoint p, float tolerance) {
  float best = 1e30f;
  int32_t result = -1;
  for (size_t i = 0; i < project.openings.size(); ++i) {
    const Opening& opening = project.openings[i];
    const int32_t host = hostWallIndex(project, opening);
    if (host < 0) continue;
    const Wall& wall = project.walls[host];
    if (glm::length(wall.b - wall.a) < kMinPickWallLengthM) continue;
    const PlanPoint c = openingCentre(wall, opening);
    const PlanPoint u = unitDirection(wall);
    const float w = opening.width / 2.0f;
    float distance = distanceToSegment(p, c - u * w, c + u * w);
    // An open door can be picked by its swung leaf as well as by its gap in the wall.
    if (isOpenDoor(opening)) {
      const DoorLeaf leaf = openingLeaf(wall, opening, 0.0f);
      distance = std::min(distance, distanceToSegment(p, leaf.hinge, leaf.tip));
    }
    // The reach is at least half the wall's thickness, so a click anywhere across a thick wall
    // hits: thickness 0.4 with tolerance 0.05 reaches 0.2. At equal distances the earlier opening
    // stays.
    if (distance <= std::max(wall.thickness / 2.0f, tolerance) && distance < best) {
      best = distance;
      result = static_cast<int32_t>(i);
    }
  }
  return result;
}

// `radius` shrinks to the best distance so far, which makes the last accepted wall the nearest.
// Distance is measured to the centre line, and a wall exactly at the radius is not taken.
int32_t nearestWall(const Project& project, PlanPoint p, float radius) {
  int32_t result = -1;
  for (size_t i = 0; i < project.walls.size(); ++i) {
    const float distance = distanceToSegment(p, project.walls[i].a, project.walls[i].b);
    if (distance < radius) {
      radius = distance;
      result = static_cast<int32_t>(i);
    }
  }
  return result;
}

// `grid` must not be 0, as it divides. With 0.25, 1.13 becomes 4.52 steps, rounds to 5 and gives
// 1.25.
PlanPoint snapToGrid(PlanPoint p, float grid) {
  return {std::round(p.x / grid) * grid, std::round(p.y / grid) * grid};
}

PlanPoint snapPlanPoint(const Project& project, PlanPoint p, bool wallMode, float radius,
                        const PlanPoint* draggedEnd) {
  // The grid point is only the fallback: it does not shrink the radius, so a wall candidate inside
  // the radius replaces it even when the grid point is nearer.
  PlanPoint result = snapToGrid(p, project.grid);
  for (const Wall& wall : project.walls) {
    for (PlanPoint candidate : {wall.a, wall.b, (wall.a + wall.b) * 0.5f}) {
      // In wall mode only ends and midpoints that lie on the grid are offered, and the sliding
      // point along the wall is not.
      if (wallMode) {
        if (glm::length(candidate - snapToGrid(candidate, project.grid)) > kOnGridToleranceM)
          continue;
        // Without this the end being dragged would keep snapping back to its own position. A null
        // `draggedEnd` excludes nothing.
        if (draggedEnd && glm::length(candidate - *draggedEnd) <= kDraggedEndClearanceM) continue;
      }
      offerSnap(candidate, p, radius, result);
    }
    if (!wallMode)
      offerSnap(wall.a + segmentParameter(p, wall.a, wall.b) * (wall.b - wall.a), p, radius,
                result);
  }
  return result;
}

// Solves p + s * r = wall.a + t * e, with s the fraction of the sight line and t that of the wall.
// From (0, 0) at azimuth 0, a wall from (10, -1) to (10, 1) gives s = 0.05 and t = 0.5, a hit 10 m
// away. At elevation 0.1 rad and base height 1.5 the line is there about 2.5 m high, so a 2.7 m
// wall blocks it and a 2.4 m wall does not.
bool blocksSightLine(const Wall& wall, PlanPoint p, float azimuth, float elevation,
                     float baseHeight) {
  const PlanPoint e = wall.b - wall.a;
  const PlanPoint r = kSightLineLengthM * PlanPoint{std::cos(azimuth), std::sin(azimuth)};
  const float determinant = e.y * r.x - e.x * r.y;
  // A near-zero determinant means a line parallel to the wall or a wall almost without length; the
  // division below would be meaningless, so neither blocks.
  if (std::fabs(determinant) < 1e-6f) return false;
  const PlanPoint w = wall.a - p;
  const float s = (w.x * e.y - w.y * e.x) / determinant;
  const float t = (w.x * r.y - w.y * r.x) / determinant;
  if (!(s > 0.0f && s < 1.0f) || !(t >= 0.0f && t <= 1.0f)) return false;
  return wall.height > std::tan(elevation) * kSightLineLengthM * s + baseHeight;
}

std::vector<glm::vec3> selectionPoints(const Project& project,
                                       const std::function<bool(const std::string&)>& selected) {
  std::vector<glm::vec3> points;
  for (const Wall& wall : project.walls) {
    if (!selected(wall.id)) continue;
    const PlanPoint u = unitDirection(wall);
    const PlanPoint n = PlanPoint{-u.y, u.x} * (wall.thickness / 2.0f);
    for (PlanPoint corner : {wall.a + n, wall.a - n, wall.b + n, wall.b - n})
      appendAtHeights(points, corner, 0.0f, wall.height);
  }
  for (const Opening& opening : project.openings) {
    const int32_t host = hostWallIndex(project, opening);
    if (host < 0) continue;
    const Wall& wall = project.walls[host];
    // Selecting a wall also brings in its openings, so an open door's leaf that reaches out of the
    // wall is enclosed too.
    if (!selected(opening.id) && !selected(wall.id)) continue;
    const PlanPoint c = openingCentre(wall, opening);
    const PlanPoint u = unitDirection(wall);
    const PlanPoint w = u * (opening.width / 2.0f);
    const PlanPoint d = PlanPoint{-u.y, u.x} * std::max(wall.thickness / 2.0f, 0.05f);
    const float top = opening.bottom + opening.height;
    for (PlanPoint corner : {c - w + d, c - w - d, c + w + d, c + w - d})
      appendAtHeights(points, corner, opening.bottom, top);
    if (isOpenDoor(opening))
      appendAtHeights(points, openingLeaf(wall, opening, 0.0f).tip, opening.bottom, top);
  }
  for (const FurnitureObject& object : project.furniture) {
    if (!selected(object.id)) continue;
    for (PlanPoint corner : footprint(object))
      appendAtHeights(points, corner, object.elevation, object.elevation + object.height);
  }
  // Four points are enough: two diagonally opposite corners at both heights already span the full
  // extent along the three axes. An emitter at (1, 2) and height 2.5 spans x 0.8 to 1.2 and
  // heights 2.35 to 2.65.
  const auto appendBox = [&](PlanPoint p, float height, float across, float up) {
    points.push_back({p.x - across, height - up, p.y - across});
    points.push_back({p.x - across, height + up, p.y - across});
    points.push_back({p.x + across, height - up, p.y + across});
    points.push_back({p.x + across, height + up, p.y + across});
  };
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    const Source& source = project.emitter(i);
    if (selected(source.id)) appendBox(source.pos, source.height, 0.2f, 0.15f);
  }
  for (int32_t i = 0; i < project.receiverCount(); ++i) {
    const Receiver& receiver = project.receiver(i);
    if (selected(receiver.id))
      appendBox({receiver.position.x, receiver.position.y}, receiver.position.z, 0.15f, 0.2f);
  }
  for (const PlanNote& note : project.notes)
    if (selected(note.id)) appendAtHeights(points, note.pos, 0.0f, 0.1f);
  for (const PlanDimension& dimension : project.dimensions) {
    if (!selected(dimension.id)) continue;
    const PlanPoint ab = dimension.b - dimension.a;
    // The lower limit on the divisor keeps a dimension with equal ends from dividing by zero. From
    // (0, 0) to (4, 0) with offset 0.5 the shifted line lies at y = 0.5.
    const PlanPoint n = PlanPoint{-ab.y, ab.x} / std::max(glm::length(ab), 0.001f);
    for (PlanPoint p : {dimension.a, dimension.b, dimension.a + n * dimension.offset,
                        dimension.b + n * dimension.offset})
      appendAtHeights(points, p, 0.0f, 0.1f);
  }
  return points;
}

// Turns a direction about the origin, +x towards +y: 90 degrees takes (1, 0) to (0, 1), up to
// rounding.
glm::vec2 rotateVector(glm::vec2 v, float degrees) {
  const float t = degrees * kDegreesToRadiansF;
  return {std::cos(t) * v.x - std::sin(t) * v.y, std::sin(t) * v.x + std::cos(t) * v.y};
}

glm::vec2 addVec2(glm::vec2 a, glm::vec2 b) { return {a.x + b.x, a.y + b.y}; }

}  // namespace pelk
