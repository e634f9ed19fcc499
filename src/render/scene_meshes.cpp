/*
 * Turns a project's plan into triangle lists of SceneVertex, and a sampled slice into coloured
 * quads. A rebuild runs through buildStaticScene, which sets up a SceneMeshContext and passes it
 * to the floor, wall, junction patch, furniture and marker builders in that order. The context
 * carries shared state, such as the current wall number and the lowering flags, so each stage must
 * set or reset what the next one reads. Boxes go through addSceneBox, which lowers tops, packs the
 * wall number into the alpha and picks a plain or bevelled box. Plan x and y become scene x and z,
 * and scene y is height.
 */
#include "render/scene_meshes.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <stdexcept>

#include "model/fnv_hash.hpp"
#include "model/picking.hpp"
#include "model/plan_math.hpp"
#include "render/furniture_meshes.hpp"
#include "render/translucent_walls.hpp"
#include "render/wall_fades.hpp"
#include "studies/exchange_slice.hpp"

namespace pelk {
namespace {

constexpr float kMinBoxSizeM = 0.001f;
// Shorter patch edges get no side quad, because their normal comes from dividing by the edge
// length.
constexpr float kMinPatchEdgeM = 1e-6f;
// 6 faces and 12 edge strips at 6 vertices each, plus 8 corner triangles at 3: 36 + 72 + 24 = 132.
// addBevelledBox sizes its stack array by this, so another polygon there needs a larger count
// here.
constexpr int32_t kBevelledBoxVertices = 132;
// Compared strictly: a weighted count of 2272 gives 299904 vertices and keeps bevels, while 2273
// gives 300036 and drops them for the whole project.
constexpr int32_t kBevelEstimateLimit = 300000;
constexpr float kWallBevelRadiusM = 0.007f;
constexpr float kBevelRadiusM = 0.012f;

// The fourth number is the style code. A negative one also makes addSceneBox choose bevels, so the
// floor (0) and the markers (2) stay plain boxes.
constexpr SceneColour kWallColour{0.78f, 0.81f, 0.82f, -5.0f};
constexpr SceneColour kFrameColour{0.66f, 0.69f, 0.68f, -6.0f};
constexpr SceneColour kGlassColour{0.39f, 0.57f, 0.61f, -3.0f};
constexpr SceneColour kLeafColour{0.57f, 0.43f, 0.30f, -1.0f};
constexpr SceneColour kHandleColour{0.65f, 0.69f, 0.70f, -6.0f};
constexpr SceneColour kFloorColour{0.27f, 0.31f, 0.36f, 0.0f};
constexpr float kFloorBottomM = -0.12f;

constexpr float kMarkerCode = 2.0f;
constexpr std::array<float, 3> kDisabledEmitterColour{0.4f, 0.4f, 0.4f};
constexpr SceneColour kReceiverColour{1.0f, 0.76f, 0.32f, kMarkerCode};
constexpr SceneColour kProbeColours[2] = {{0.39f, 0.76f, 1.0f, kMarkerCode},
                                          {1.0f, 0.59f, 0.39f, kMarkerCode}};
constexpr std::array<std::array<float, 3>, 8> kEmitterPalette = {{
    {0.35f, 0.9f, 0.72f},
    {0.4f, 0.7f, 1.0f},
    {1.0f, 0.55f, 0.35f},
    {0.85f, 0.45f, 1.0f},
    {1.0f, 0.8f, 0.3f},
    {0.95f, 0.4f, 0.65f},
    {0.55f, 0.9f, 1.0f},
    {0.75f, 0.9f, 0.35f},
}};

// Maps the bounds to 0..1 on both axes; points outside them go beyond that range. With bounds -1,
// -1, 11, 9 the point (5, 4) gives 6/12 and 5/10, so (0.5, 0.5). The bounds need a nonzero width
// and depth.
std::array<float, 2> sceneTexcoord(const std::array<float, 4>& bounds, float x, float z) {
  return {(x - bounds[0]) / (bounds[2] - bounds[0]), (z - bounds[1]) / (bounds[3] - bounds[1])};
}

SceneVertex sceneVertex(glm::vec3 p, glm::vec3 n, const SceneColour& colour,
                        const std::array<float, 4>& bounds) {
  return {{p.x, p.y, p.z}, {n.x, n.y, n.z}, colour, sceneTexcoord(bounds, p.x, p.z)};
}

// Zero for a degenerate face; an overflowing one gives NaN rather than a wrong direction.
glm::vec3 unitOrZero(glm::vec3 n) {
  const float squared = n.x * n.x + n.y * n.y + n.z * n.z;
  if (squared == 0.0f) return glm::vec3(0.0f);
  // Finite components can overflow once squared; dividing them by infinity would give zero and
  // pass for a degenerate face.
  if (std::isinf(squared)) return glm::vec3(std::nanf(""));
  return n / std::sqrt(squared);
}

// Divides by `length`, which must be the nonzero distance from a to b; addSceneBox checks that
// before calling.
void addPlainBox(const SceneMeshContext& c, PlanPoint a, PlanPoint b, float length, float thickness,
                 float bottom, float top, const SceneColour& colour) {
  const PlanPoint d = b - a;
  // Half the thickness at right angles to a-b. For a = (0, 0), b = (2, 0) and thickness 0.2 it is
  // (0, 0.1), so the plan corners lie at y = 0.1 and y = -0.1.
  const PlanPoint o = PlanPoint{-d.y, d.x} / length * (thickness / 2.0f);
  const PlanPoint plan[4] = {a + o, b + o, b - o, a - o};
  glm::vec3 corner[8];
  for (int i = 0; i < 4; ++i) {
    corner[i] = {plan[i].x, bottom, plan[i].y};
    corner[i + 4] = {plan[i].x, top, plan[i].y};
  }
  // Corners 0 to 3 are the bottom ring and 4 to 7 the top ring above them. The order within each
  // face makes the cross product below point out of the box; reversing one would turn its normal
  // inwards.
  static constexpr int kFaces[6][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6},
                                       {3, 0, 4, 7}, {4, 5, 6, 7}, {3, 2, 1, 0}};
  // Built in place and appended at once: a box is the unit of the vertex list's growth.
  SceneVertex box[36];
  SceneVertex* v = box;
  for (const auto& q : kFaces) {
    const glm::vec3 p0 = corner[q[0]], p1 = corner[q[1]], p2 = corner[q[2]], p3 = corner[q[3]];
    const glm::vec3 n = unitOrZero(glm::cross(p1 - p0, p2 - p0));
    // Corners are repeated per face rather than shared, so each face keeps its own flat normal.
    for (const glm::vec3& p : {p0, p1, p2, p0, p2, p3}) *v++ = sceneVertex(p, n, colour, c.bounds);
  }
  c.vertices->insert(c.vertices->end(), box, box + 36);
}

// The triangle fan of `addFramePolygon`, written to `out` (3 x (count - 2) vertices); returns
// the end of what it wrote.
SceneVertex* writeFramePolygon(const BoxFrame& frame, std::span<const glm::vec3> polygon,
                               SceneVertex* out) {
  const size_t count = polygon.size();
  if (count < 3) return out;
  glm::vec3 n = unitOrZero(glm::cross(polygon[1] - polygon[0], polygon[2] - polygon[0]));
  // Local points are measured from the box centre, so a normal that points away from the origin
  // faces outwards. If it points inwards, both the normal and the vertex order are flipped, which
  // keeps winding and normal in agreement and lets callers list points in either direction.
  const bool reverse = glm::dot(polygon[0], n) < 0.0f;
  if (reverse) n = -n;
  const PlanPoint u = frame.along;
  const PlanPoint v = frame.across;
  const float middle = (frame.top + frame.bottom) / 2.0f;
  // Rotates the local normal into scene axes with the same along and across directions that
  // `write` uses for positions; height needs no rotation.
  const glm::vec3 normal{n.x * u.x + n.z * v.x, n.y, n.z * v.y + n.x * u.y};
  // Each vertex is written in place; recomputing a shared corner is cheaper than copying it.
  auto write = [&](SceneVertex& out, size_t i) {
    const glm::vec3& p = polygon[reverse ? count - 1 - i : i];
    const float x = p.x * u.x + frame.centre.x + p.z * v.x;
    const float z = p.x * u.y + frame.centre.y + p.z * v.y;
    out.position = {x, middle + p.y, z};
    out.normal = {normal.x, normal.y, normal.z};
    out.colour = frame.colour;
    out.uv = sceneTexcoord(frame.bounds, x, z);
  };
  // Four points give the triangles 0 1 2 and 0 2 3. When reversed, `write` counts from the far
  // end, so the same loop emits 3 2 1 and 3 1 0.
  for (size_t i = 2; i < count; ++i) {
    write(*out++, 0);
    write(*out++, i - 1);
    write(*out++, i);
  }
  return out;
}

// Faces inset by the radius, joined by chamfer strips along the edges and triangles at the
// corners; local axes 0 along, 1 height, 2 across.
void addBevelledBox(const SceneMeshContext& c, PlanPoint a, PlanPoint b, float length,
                    float thickness, float bottom, float top, const SceneColour& colour,
                    float passedAlpha) {
  // The direction vectors are divided by `length`, so it must be the nonzero distance between a
  // and b, as in addPlainBox.
  const PlanPoint d = b - a;
  BoxFrame frame;
  frame.along = d / length;
  frame.across = PlanPoint{-d.y, d.x} / length;
  frame.centre = (a + b) / 2.0f;
  frame.top = top;
  frame.bottom = bottom;
  frame.vertices = c.vertices;
  frame.colour = colour;
  frame.bounds = c.bounds;
  // Half sizes along, up and across, since the local origin is the middle of the box.
  const float h[3] = {length / 2.0f, (top - bottom) / 2.0f, thickness / 2.0f};
  // Capping the radius at a fifth of the smallest half size keeps the inset faces from collapsing
  // on thin parts. Glass 0.014 m thick has a half size of 0.007, so its radius is at most 0.0014.
  // The style test needs `passedAlpha`, because the alpha in `colour` may already contain a wall
  // number.
  const float radius = std::min({passedAlpha == -5.0f ? kWallBevelRadiusM : kBevelRadiusM,
                                 0.2f * h[0], 0.2f * h[1], 0.2f * h[2]});
  const float in[3] = {h[0] - radius, h[1] - radius, h[2] - radius};
  // Sets the coordinates on axis k and the two axes after it, cyclically, so that one loop body
  // serves all three directions.
  auto point = [](int k, float vk, float vk1, float vk2) {
    glm::vec3 p;
    p[k] = vk;
    p[(k + 1) % 3] = vk1;
    p[(k + 2) % 3] = vk2;
    return p;
  };
  static constexpr float kQuadSigns[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  SceneVertex box[kBevelledBoxVertices];
  SceneVertex* end = box;
  // The six main faces, each at full half size on its own axis and inset by the radius on the
  // other two.
  for (int k = 0; k < 3; ++k) {
    const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
    for (float s : {-1.0f, 1.0f}) {
      glm::vec3 quad[4];
      for (int i = 0; i < 4; ++i)
        quad[i] = point(k, s * h[k], kQuadSigns[i][0] * in[k1], kQuadSigns[i][1] * in[k2]);
      end = writeFramePolygon(frame, quad, end);
    }
  }
  // The twelve edge strips. Each runs along axis k between the inset ends and joins the borders of
  // two neighbouring faces. The point order does not suit every sign pair, which is why
  // writeFramePolygon's turning is needed.
  for (int k = 0; k < 3; ++k) {
    const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
    for (float s1 : {-1.0f, 1.0f}) {
      for (float s2 : {-1.0f, 1.0f}) {
        const glm::vec3 strip[4] = {
            point(k, -in[k], s1 * h[k1], s2 * in[k2]), point(k, -in[k], s1 * in[k1], s2 * h[k2]),
            point(k, in[k], s1 * in[k1], s2 * h[k2]), point(k, in[k], s1 * h[k1], s2 * in[k2])};
        end = writeFramePolygon(frame, strip, end);
      }
    }
  }
  // The eight corner triangles close the gaps left where three strips meet; their points are the
  // nearest corners of the three adjoining faces.
  for (float sa : {-1.0f, 1.0f}) {
    for (float sb : {-1.0f, 1.0f}) {
      for (float sc : {-1.0f, 1.0f}) {
        const glm::vec3 corner[3] = {{sa * h[0], sb * in[1], sc * in[2]},
                                     {sa * in[0], sb * h[1], sc * in[2]},
                                     {sa * in[0], sb * in[1], sc * h[2]}};
        end = writeFramePolygon(frame, corner, end);
      }
    }
  }
  c.vertices->insert(c.vertices->end(), box, end);
}

// `frameWidth` is in metres and `frameFraction` is the same width as a fraction of the wall
// length. Heights use the first and positions along the wall the second, so the two must be passed
// as a matching pair.
void addOpeningParts(SceneMeshContext& c, const Wall& wall, const Opening& opening, float left,
                     float right, float frameWidth, float frameFraction) {
  const SceneMeshView& view = c.view;
  const float t = wall.thickness;
  const float sill = opening.bottom;
  const float h = opening.height;
  const float f = frameWidth;
  const float fl = frameFraction;
  auto at = [&](float fraction) { return wallPointAt(wall, fraction); };
  // The extra 0.018 m makes the frame stand 9 mm proud of each wall face, so their surfaces do not
  // coincide.
  addCutawayBox(view, c, at(left), at(left + fl), t + 0.018f, sill, sill + h, kFrameColour);
  addCutawayBox(view, c, at(right - fl), at(right), t + 0.018f, sill, sill + h, kFrameColour);
  // The head fits between the two side posts, so it starts and ends one frame width inside the
  // opening.
  addCutawayBox(view, c, at(left + fl), at(right - fl), t + 0.018f, sill + h - f, sill + h,
                kFrameColour);
  if (opening.window) {
    addCutawayBox(view, c, at(left + fl), at(right - fl), t + 0.025f, sill, sill + f, kFrameColour);
    const float mid = (left + right) / 2.0f;
    // The middle bar is 0.7 of a frame width wide: 0.0315 m for a 0.045 m frame.
    addCutawayBox(view, c, at(mid - 0.35f * fl), at(mid + 0.35f * fl), 0.055f, sill + f,
                  sill + h - f, kFrameColour);
    // An open window keeps its frame and middle bar but gets no pane.
    if (!opening.open)
      addCutawayBox(view, c, at(left + fl), at(right - fl), 0.014f, sill + f, sill + h - f,
                    kGlassColour);
    return;
  }
  const DoorLeaf leaf = openingLeaf(wall, opening, f);
  // The leaf starts 12 mm above the opening's bottom and stops under the head of the frame.
  addCutawayBox(view, c, leaf.hinge, leaf.tip, 0.035f, sill + 0.012f, sill + h - f, kLeafColour);
  const PlanPoint swing = leaf.tip - leaf.hinge;
  // The handle lies along the leaf from 85% to 91.5% of the way from hinge to tip, so it follows
  // the leaf at whatever angle openingLeaf gives. It is thicker than the leaf, 0.07 against 0.035
  // m, and so shows on both sides.
  const PlanPoint handle = leaf.hinge + 0.85f * swing;
  addCutawayBox(view, c, handle, handle + 0.065f * swing, 0.07f, sill + 0.46f * h,
                sill + 0.46f * h + 0.025f, kHandleColour);
}

int32_t vertexCount(const std::vector<SceneVertex>& vertices) {
  return static_cast<int32_t>(vertices.size());
}

}  // namespace

// Steps of 16 keep the walls apart as long as codes stay above -16 and do not exceed 0. Code -5 on
// wall 3 gives -53, while wall 4 starts at -64. Values up to wall 511 are small whole numbers that
// a float holds exactly.
float wallStyleAlpha(float code, int32_t wallNumber) { return code - 16.0f * float(wallNumber); }

std::array<float, 3> emitterPaletteColour(int32_t colourIndex) {
  return kEmitterPalette[std::clamp(colourIndex, 0, 7)];
}

bool bevelBudgetHolds(const Project& project) {
  // Widened to 64 bits before multiplying, so large projects cannot overflow the estimate.
  const int64_t weighted = int64_t(project.walls.size()) + 12 * int64_t(project.openings.size()) +
                           32 * int64_t(project.furniture.size());
  return weighted * kBevelledBoxVertices < kBevelEstimateLimit;
}

// The context keeps a pointer to `vertices`, so the vector must outlive it. Wall number, lowering
// flags and fading walls start at their defaults and are left to the caller.
SceneMeshContext sceneMeshContext(const Project& project, const SceneMeshView& view,
                                  const std::array<float, 4>& bounds,
                                  std::vector<SceneVertex>& vertices) {
  SceneMeshContext context;
  context.view = view;
  context.bevels = bevelBudgetHolds(project);
  context.bounds = bounds;
  context.vertices = &vertices;
  return context;
}

void addSceneBox(SceneMeshContext& c, PlanPoint a, PlanPoint b, float thickness, float bottom,
                 float top, SceneColour colour) {
  // Lowering comes before the size test below, so a piece that starts above the cut disappears. A
  // wall piece over a door from 2.1 to 2.6 m gets top 0.65, a negative height, and is dropped.
  if (c.lowered && c.view.lowerFrontWalls) top = std::min(top, kLoweredWallTopM);
  if (c.cutawayActive && c.view.cutaway) top = std::min(top, kLoweredWallTopM);
  // Kept from before numbering, since the numbered alpha would mislead the bevel choice: code 0 on
  // wall 1 becomes -16 and would look like a style that wants bevels.
  const float passedAlpha = colour[3];
  if (c.wallNumber != 0) colour[3] = wallStyleAlpha(colour[3], c.wallNumber);
  const PlanPoint d = b - a;
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  // Written so that NaN sizes are dropped too.
  if (!(top - bottom >= kMinBoxSizeM) || !(length >= kMinBoxSizeM)) return;
  if (passedAlpha < 0.0f && c.bevels) {
    addBevelledBox(c, a, b, length, thickness, bottom, top, colour, passedAlpha);
  } else {
    addPlainBox(c, a, b, length, thickness, bottom, top, colour);
  }
}

void addFramePolygon(const BoxFrame& frame, std::span<const glm::vec3> polygon) {
  if (polygon.size() < 3) return;
  std::vector<SceneVertex>& out = *frame.vertices;
  // The pointer for writing is taken after the resize, which may move the storage.
  const size_t start = out.size();
  out.resize(start + 3 * (polygon.size() - 2));
  writeFramePolygon(frame, polygon, out.data() + start);
}

void addCutawayBox(const SceneMeshView& view, SceneMeshContext& context, PlanPoint a, PlanPoint b,
                   float thickness, float bottom, float top, SceneColour colour) {
  // Acts on the view alone, so the top is cut even while `cutawayActive` is false.
  if (view.cutaway) top = std::min(top, kLoweredWallTopM);
  addSceneBox(context, a, b, thickness, bottom, top, colour);
}

void pushPatchVertex(SceneMeshContext& c, PlanPoint point, float height, glm::vec3 normal) {
  // Decided per vertex, so one patch can have some corners lowered and others at full height.
  // Taking the minimum leaves the base vertices at 0.
  if (c.view.revealInterior && c.view.lowerFrontWalls) {
    for (const Wall* wall : c.fadingWalls) {
      if (distanceToSegment(point, wall->a, wall->b) <= 1.5f * wall->thickness) {
        height = std::min(height, kLoweredWallTopM);
        break;
      }
    }
  }
  c.vertices->push_back(
      {{point.x, height, point.y}, {normal.x, normal.y, normal.z}, c.patchColour, {0.0f, 0.0f}});
}

// `f` is a fraction of the wall from a to b and is not clamped: 0.25 on a 4 m wall is 1 m from a.
PlanPoint wallPointAt(const Wall& wall, float f) { return wall.a + (wall.b - wall.a) * f; }

// The slab is one box along the middle of the bounds in x, with the whole y extent as its
// thickness. The wall number is cleared meanwhile, or the floor's code 0 would be stored as a
// wall's alpha, and then put back.
void addFloorSlab(SceneMeshContext& c) {
  const auto& [minX, minY, maxX, maxY] = c.bounds;
  const float cy = (minY + maxY) / 2.0f;
  const int32_t wallNumber = c.wallNumber;
  c.wallNumber = 0;
  addSceneBox(c, {minX, cy}, {maxX, cy}, maxY - minY, kFloorBottomM, 0.0f, kFloorColour);
  c.wallNumber = wallNumber;
}

void addWallMeshes(SceneMeshContext& c, const Project& project, const std::vector<bool>& lowered,
                   std::vector<WallPieceRange>& ranges) {
  std::vector<const Opening*> hosted;
  for (size_t w = 0; w < project.walls.size(); ++w) {
    const Wall& wall = project.walls[w];
    c.wallNumber = static_cast<int32_t>(w) + 1;
    // A flag list shorter than the walls counts as false for the rest.
    c.lowered = w < lowered.size() && lowered[w];
    const int32_t first = vertexCount(*c.vertices);
    hosted.clear();
    for (const Opening& opening : project.openings)
      if (opening.wall == wall.id) hosted.push_back(&opening);
    // The loop below moves along the wall from `previous`, so openings must come in order of
    // centre; equal centres keep their project order.
    std::stable_sort(hosted.begin(), hosted.end(),
                     [](const Opening* x, const Opening* y) { return x->center < y->center; });
    const float length = glm::length(wall.b - wall.a);
    float previous = 0.0f;
    for (const Opening* opening : hosted) {
      // Centres are fractions of the wall length, so the half width is converted too. A 1 m
      // opening at 0.5 on a 5 m wall spans 0.4 to 0.6.
      const float half = opening->width / (2.0f * length);
      const float left = opening->center - half;
      const float right = opening->center + half;
      const float sill = opening->bottom;
      const float h = opening->height;
      // At most 45 mm, and narrower for small openings: one 0.3 m wide gets a frame of at most
      // 0.036 m.
      const float f = std::min({0.045f, 0.12f * opening->width, 0.12f * h});
      // The wall is cut into a full-height piece before the opening, one below it and one above
      // it. Pieces without size need no special case, because addSceneBox drops them; a door with
      // bottom 0 therefore has no lower piece.
      addSceneBox(c, wallPointAt(wall, previous), wallPointAt(wall, left), wall.thickness, 0.0f,
                  wall.height, kWallColour);
      addSceneBox(c, wallPointAt(wall, left), wallPointAt(wall, right), wall.thickness, 0.0f, sill,
                  kWallColour);
      addSceneBox(c, wallPointAt(wall, left), wallPointAt(wall, right), wall.thickness, sill + h,
                  wall.height, kWallColour);
      addOpeningParts(c, wall, *opening, left, right, f, f / length);
      previous = right;
    }
    addSceneBox(c, wallPointAt(wall, previous), wall.b, wall.thickness, 0.0f, wall.height,
                kWallColour);
    // The range takes in the opening parts as well as the wall pieces, and is added even if no
    // vertices were written, so there is one per wall in project order.
    ranges.push_back(
        {first, vertexCount(*c.vertices) - first, c.wallNumber, wallPointAt(wall, 0.5f), {}});
  }
  // Reset so that boxes built later are not numbered or lowered as part of the last wall.
  c.wallNumber = 0;
  c.lowered = false;
}

void addJunctionPatches(SceneMeshContext& c, const Project& project, const PlanGeometry& plan,
                        std::vector<WallPieceRange>& ranges) {
  const int32_t wallCount = static_cast<int32_t>(project.walls.size());
  // Each patch tests only the fading walls whose reach (1.5 x thickness) meets its bounding box.
  const std::vector<const Wall*> fadingWalls = std::move(c.fadingWalls);
  for (size_t k = 0; k < plan.junctions.size(); ++k) {
    const PlanJunction& junction = plan.junctions[k];
    // pushPatchVertex reads the context's list, so it is refilled for each patch from the full
    // list held locally; the full list goes back at the end.
    c.fadingWalls.clear();
    if (!fadingWalls.empty() && !junction.polygon.empty()) {
      PlanPoint low = junction.polygon[0], high = junction.polygon[0];
      for (PlanPoint q : junction.polygon) {
        low = glm::min(low, q);
        high = glm::max(high, q);
      }
      for (const Wall* wall : fadingWalls) {
        // Growing the wall's bounding box by the reach on both axes covers every point that the
        // exact distance test could accept, so this filter only saves work.
        const PlanPoint reach(1.5f * wall->thickness);
        const PlanPoint wallLow = glm::min(wall->a, wall->b) - reach;
        const PlanPoint wallHigh = glm::max(wall->a, wall->b) + reach;
        // Kept unless clearly apart, so that NaN extents are still tested point by point.
        if (!(wallLow.x > high.x || wallHigh.x < low.x || wallLow.y > high.y || wallHigh.y < low.y))
          c.fadingWalls.push_back(wall);
      }
    }
    // Continues after the walls: with 12 walls, the first patch is number 13.
    const int32_t number = wallCount + static_cast<int32_t>(k) + 1;
    if (number > kMaxWallNumber) throw std::runtime_error(kSceneBudgetExceeded);
    c.patchColour = kWallColour;
    c.patchColour[3] = wallStyleAlpha(kWallColour[3], number);
    const int32_t first = vertexCount(*c.vertices);
    const std::vector<PlanPoint>& p = junction.polygon;
    const float top = junction.minHeight;
    const glm::vec3 up{0.0f, 1.0f, 0.0f};
    // The top is a fan from the first point, so the polygon must be convex for it to be filled
    // correctly. Fewer than three points give no top.
    for (size_t i = 2; i < p.size(); ++i) {
      pushPatchVertex(c, p[0], top, up);
      pushPatchVertex(c, p[i - 1], top, up);
      pushPatchVertex(c, p[i], top, up);
    }
    PlanPoint sum{0.0f, 0.0f};
    for (size_t i = 0; i < p.size(); ++i) {
      // Summed before the short-edge test, so the mean below counts every point, including those
      // whose side is skipped.
      sum += p[i];
      const PlanPoint q0 = p[i];
      const PlanPoint q1 = p[(i + 1) % p.size()];
      const PlanPoint e = q1 - q0;
      const float length = glm::length(e);
      // Written this way round so that a NaN length is skipped too.
      if (!(length >= kMinPatchEdgeM)) continue;
      // Points outwards when the polygon runs counterclockwise in plan: the edge (1, 0) along the
      // lower side gives (0, 0, -1), away from the interior.
      const glm::vec3 n{e.y / length, 0.0f, -e.x / length};
      pushPatchVertex(c, q0, 0.0f, n);
      pushPatchVertex(c, q1, 0.0f, n);
      pushPatchVertex(c, q1, top, n);
      pushPatchVertex(c, q0, 0.0f, n);
      pushPatchVertex(c, q1, top, n);
      pushPatchVertex(c, q0, top, n);
    }
    const PlanPoint centre = p.empty() ? sum : sum / float(p.size());
    ranges.push_back(
        {first, vertexCount(*c.vertices) - first, number, centre, junctionWalls(project, p)});
  }
  c.fadingWalls = fadingWalls;
}

void addSceneMarkers(SceneMeshContext& c, const Project& project) {
  // Markers carry no wall number and keep their full height, whatever the previous stage left in
  // the context.
  c.wallNumber = 0;
  c.lowered = false;
  c.cutawayActive = false;
  const SceneMeshView& view = c.view;
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    const Source& emitter = project.emitter(i);
    const bool active = i == project.activeEmitter;
    // The field display keeps hidden and inactive emitters; elsewhere they are left out according
    // to `visible` and the emitter view.
    if (!view.field &&
        (!emitter.visible || (project.emitterView == EmitterView::activeOnly && !active)))
      continue;
    // Grey marks a disabled emitter, and in the field display limited to the selection also each
    // one that is not active.
    const bool grey = !emitter.enabled || (view.field && view.fieldSelectedOnly && !active);
    const std::array<float, 3> rgb =
        grey ? kDisabledEmitterColour : emitterPaletteColour(emitter.color);
    const PlanPoint p = emitter.pos;
    addSceneBox(c, {p.x - 0.13f, p.y}, {p.x + 0.13f, p.y}, 0.2f, emitter.height - 0.07f,
                emitter.height + 0.07f, {rgb[0], rgb[1], rgb[2], kMarkerCode});
  }
  for (int32_t i = 0; i < project.receiverCount(); ++i) {
    const glm::vec3 r = project.receiver(i).position;
    addSceneBox(c, {r.x - 0.07f, r.y}, {r.x + 0.07f, r.y}, 0.14f, r.z - 0.12f, r.z + 0.12f,
                kReceiverColour);
  }
  if (view.field && view.probes) {
    // Probe points have no height of their own, so their markers are placed around the current
    // receiver's height.
    const float zr = project.currentReceiver.position.z;
    const int count = view.secondProbe ? 2 : 1;
    for (int i = 0; i < count; ++i) {
      const PlanPoint p = view.probePoints[i];
      addSceneBox(c, {p.x - 0.08f, p.y}, {p.x + 0.08f, p.y}, 0.16f, zr - 0.15f, zr + 0.4f,
                  kProbeColours[i]);
    }
  }
}

StaticSceneGeometry buildStaticScene(const Project& project, const PlanGeometry& plan,
                                     const SceneMeshView& view, const SceneFrame& frame) {
  StaticSceneGeometry scene;
  buildStaticScene(project, plan, view, frame, scene);
  return scene;
}

void buildStaticScene(const Project& project, const PlanGeometry& plan, const SceneMeshView& view,
                      const SceneFrame& frame, StaticSceneGeometry& scene) {
  std::vector<SceneVertex>& vertices = scene.vertices;
  // Clearing keeps the capacity, which is what makes reusing `scene` worthwhile.
  vertices.clear();
  scene.ranges.clear();
  SceneMeshContext c = sceneMeshContext(project, view, frame.bounds, vertices);
  const size_t perBox = c.bevels ? kBevelledBoxVertices : 36;
  // An estimate that avoids repeated growth, not a limit. A patch of four points needs 6 + 24 = 30
  // vertices and fits in its 36; one of five needs 39.
  vertices.reserve(perBox * (1 + 3 * project.walls.size() + 12 * project.openings.size() +
                             24 * project.furniture.size()) +
                   36 * plan.junctions.size());

  c.cutawayActive = true;
  addFloorSlab(c);
  if (frame.showWalls) {
    std::vector<bool> lowered(project.walls.size(), false);
    if (view.revealInterior && view.lowerFrontWalls) {
      const PlanPoint centre{(frame.bounds[0] + frame.bounds[2]) / 2.0f,
                             (frame.bounds[1] + frame.bounds[3]) / 2.0f};
      // With a slice or the live volume view, fading walls keep their full height. They are still
      // collected, so the junction patches near them are lowered all the same.
      const bool lowering = !frame.sliceShown && !frame.liveVolumeView;
      for (size_t w = 0; w < project.walls.size(); ++w) {
        const Wall& wall = project.walls[w];
        if (!wallFades(project, wall, centre, frame.yaw, frame.pitch)) continue;
        // The pointer refers into `project.walls`, which must not change while the context is in
        // use.
        c.fadingWalls.push_back(&wall);
        lowered[w] = lowering;
      }
    }
    // Walls go before patches, so `ranges` lists the walls in project order first and the patches
    // after them.
    addWallMeshes(c, project, lowered, scene.ranges);
    addJunctionPatches(c, project, plan, scene.ranges);
  }
  // Patch vertices bypass addSceneBox and its cut, so this pass lowers them. It must run before
  // furniture and markers are appended, or it would flatten those too.
  if (view.cutaway)
    for (SceneVertex& v : vertices) v.position[1] = std::min(v.position[1], kLoweredWallTopM);
  c.cutawayActive = false;
  c.wallNumber = 0;
  if (frame.showFurniture)
    for (const FurnitureObject& object : project.furniture) buildFurnitureMesh(object, c);
  if (!frame.sliceShown && !frame.liveVolumeView) addSceneMarkers(c, project);
}

std::array<double, 3> slicePlanePoint(const SliceSection& slice, double u, double v) {
  const int64_t n = std::max<int64_t>(slice.samplesPerSide, 1);
  const int64_t m = std::max<int64_t>(slice.layers, 1);
  // A single layer is shown flat whatever plane is chosen, as a vertical section through it would
  // have just one row.
  const bool horizontal = m == 1 || slice.plane == SlicePlane::xy;
  // Axes of the slice: 0 x, 1 y, 2 height. `first` and `second` span the section, `fixed` is
  // the axis across it.
  const int first = !horizontal && slice.plane == SlicePlane::yz ? 1 : 0;
  // The axes (first, second, fixed) come out as 0, 1, 2 for xy, 0, 2, 1 for xz and 1, 2, 0 for yz.
  const int second = horizontal ? 1 : 2;
  const int fixed = horizontal ? 2 : (slice.plane == SlicePlane::xz ? 1 : 0);
  const int64_t fixedCount = horizontal ? m : n;
  const int64_t fixedIndex = horizontal ? slice.selectedLayer : slice.selectedColumn;
  std::array<double, 3> p{};
  // The index is clamped and moved to the middle of its cell: with low 0, high 3 and three layers,
  // layer 1 lies at 1.5.
  p[fixed] = slice.low[fixed] + (double(std::clamp<int64_t>(fixedIndex, 0, fixedCount - 1)) + 0.5) *
                                    (slice.high[fixed] - slice.low[fixed]) / double(fixedCount);
  p[first] = slice.low[first] + (slice.high[first] - slice.low[first]) * u / double(n);
  p[second] = slice.low[second] +
              (slice.high[second] - slice.low[second]) * v / double(horizontal ? n : m);
  return p;
}

void addExchangeSliceQuads(const SliceSection& slice, const SliceCornerColour& colour,
                           std::vector<SceneVertex>& vertices) {
  const int64_t n = slice.samplesPerSide;
  const int64_t m = slice.layers;
  if (n <= 0 || m <= 0) return;
  const bool horizontal = m == 1 || slice.plane == SlicePlane::xy;
  const int64_t rows = horizontal ? n : m;
  // Each cell is split into s x s quads, so that colours sampled at the inner corners can follow a
  // curve across it.
  const int64_t s = smoothCellParts(int32_t(n), slice.smooth);
  for (int64_t row = 0; row < rows; ++row) {
    for (int64_t column = 0; column < n; ++column) {
      int64_t index;
      if (horizontal) {
        // Samples are stored by layer, then y, then x. With n = 4, layer 1, row 2 and column 3
        // give (4 + 2) * 4 + 3 = 27. In the vertical sections below, `row` is the layer and
        // `selectedColumn` replaces the y or x index.
        index = (slice.selectedLayer * n + row) * n + column;
      } else if (slice.plane == SlicePlane::xz) {
        index = (row * n + slice.selectedColumn) * n + column;
      } else {
        index = (row * n + column) * n + slice.selectedColumn;
      }
      // Samples outside the list count as unavailable and leave a hole in the section.
      if (index < 0 || index >= int64_t(slice.available.size()) || slice.available[index] == 0)
        continue;
      for (int64_t a = 0; a < s; ++a) {
        for (int64_t b = 0; b < s; ++b) {
          glm::vec3 corner[4];
          std::array<float, 3> rgb[4];
          for (int k = 0; k < 4; ++k) {
            // Corners run around the quad as (0, 0), (1, 0), (1, 1), (0, 1), the order the two
            // triangles below depend on.
            const double du = (k == 1 || k == 2) ? 1.0 : 0.0;
            const double dv = (k == 2 || k == 3) ? 1.0 : 0.0;
            const double u = double(column) + (double(b) + du) / double(s);
            const double v = double(row) + (double(a) + dv) / double(s);
            const std::array<double, 3> p = slicePlanePoint(slice, u, v);
            // Slice points are (x, y, height), so the last two swap places for the scene.
            corner[k] = {float(p[0]), float(p[2]), float(p[1])};
            rgb[k] = colour(index, u, v);
          }
          for (int k : {0, 1, 2, 0, 2, 3})
            vertices.push_back({{corner[k].x, corner[k].y, corner[k].z},
                                {0.0f, 1.0f, 0.0f},
                                {rgb[k][0], rgb[k][1], rgb[k][2], kMarkerCode},
                                {0.0f, 0.0f}});
        }
      }
    }
  }
}

// Hashes the bit pattern, not the value, so 0.0 and -0.0 are fed in as different inputs.
uint64_t hashFloat(uint64_t hash, float x) {
  return fnv1aStep(hash, std::bit_cast<uint32_t>(x));
}

uint64_t hashText(std::string_view text) {
  return fnv1aBytes(text);
}

}  // namespace pelk
