#pragma once
#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/project.hpp"

namespace pelk {

// A door leaf or closed window pane on the plan, from the hinge to the free end.
struct DoorLeaf {
  PlanPoint hinge{0.0f, 0.0f};
  PlanPoint tip{0.0f, 0.0f};
};

// The leaf of an opening in `wall`, its half width reduced by `inset` (m): along the wall for a
// window or a closed door, at right angles to it for an open door.
DoorLeaf openingLeaf(const Wall& wall, const Opening& opening, float inset);

// Index of the wall hosting an opening (the first with its identifier), -1 for none.
int32_t hostWallIndex(const Project& project, const Opening& opening);

// The opening nearest p within max(half wall thickness, tolerance) of its span or, for an open
// door, of its leaf; -1 for none.
int32_t pickOpening(const Project& project, PlanPoint p, float tolerance);

// The first wall whose centre line is nearest p and strictly nearer than `radius` m; -1 for none.
int32_t nearestWall(const Project& project, PlanPoint p, float radius);

// Each coordinate rounded, halves away from zero, to a multiple of the grid step.
PlanPoint snapToGrid(PlanPoint p, float grid);

// The snapped plan point: a wall end or midpoint (outside wall mode also the nearest point of a
// wall) strictly nearer than `radius`, else the grid point. In wall mode, wall points off the grid
// are skipped, and so is a point within 1 mm of `draggedEnd` when one is given.
PlanPoint snapPlanPoint(const Project& project, PlanPoint p, bool wallMode, float radius,
                        const PlanPoint* draggedEnd);

// Whether the wall stands above the sight line that leaves p (at height `baseHeight`) along the
// plan azimuth and elevation (radians), within 200 m.
bool blocksSightLine(const Wall& wall, PlanPoint p, float azimuth, float elevation,
                     float baseHeight);

// The points (plan x, height, plan y) enclosing the elements for which `selected` is true of the
// identifier, kind by kind: walls, openings (also through their host wall), furniture, emitters,
// receivers, notes, dimensions.
std::vector<glm::vec3> selectionPoints(const Project& project,
                                       const std::function<bool(const std::string&)>& selected);

// (cos t x - sin t y, sin t x + cos t y) for the angle t in degrees.
glm::vec2 rotateVector(glm::vec2 v, float degrees);
glm::vec2 addVec2(glm::vec2 a, glm::vec2 b);

}  // namespace pelk
