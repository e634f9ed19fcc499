// Picking, selection and dragging of elements in the 3D scene image.
#include "app/app_edit.hpp"
#include "app/app_plan_edit.hpp"
#include "app/app_selection.hpp"
#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/local_volume_state.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_picking.hpp"
#include "app/scene_selector_state.hpp"
#include "app/scene_view_state.hpp"
#include "app/selection_state.hpp"
#include "app/video_export_window_state.hpp"
#include "app/view_settings.hpp"
#include "i18n/translation.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "model/furniture_catalogue.hpp"
#include "model/furniture_geometry.hpp"
#include "model/physical_constants.hpp"
#include "model/picking.hpp"
#include "model/plan_math.hpp"
#include "model/project.hpp"
#include "radio/indexed_walls.hpp"
#include "radio/ray_index.hpp"
#include "render/orbit_camera.hpp"
#include "render/renderer.hpp"
#include "render/wall_fades.hpp"
#include "ui/main_views.hpp"
#include "ui/plan_editing.hpp"
#include "ui/scene_picking.hpp"
#include "ui/widgets/imgui_access.hpp"
#include "ui/widgets/label_layer.hpp"
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace pelk {
namespace {

// Cap on the drawn and picked top of a lowered wall and of its openings; anything shorter keeps
// its own height.
constexpr float kLoweredWallTop = 0.65f;
constexpr float kLabelPlaneHeight = 0.04f;
constexpr float kDimensionLineHeight = 0.03f;
constexpr const char* kWallDragStatus = "Move selected walls in the 2D plan.";
constexpr ImU32 kOutline = IM_COL32(100, 235, 200, 255);
constexpr ImU32 kPreviewEdges = IM_COL32(75, 225, 195, 220);

// Rounds to whole pixels but never below 1, so a collapsed image of 0.3 px still gives the
// projection a usable size.
int pixels(float v) { return std::max(1, int(std::lround(v))); }

// Guards label drawing and rectangle tests against projections that came out infinite or NaN.
bool finitePoint(ImVec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

float directionDegrees(PlanPoint u) { return std::atan2(u.y, u.x) * kRadiansToDegreesF; }

// The segment's line at a height, in plan coordinates; the direction's height must not be 0.
PlanPoint atHeight(glm::vec3 near, glm::vec3 dir, float height) {
  // With near.y = 3, dir.y = -6 and height 0, s is 0.5, the middle of the segment. s is not
  // clamped, so the result may lie beyond either end.
  const float s = (height - near.y) / dir.y;
  return {near.x + s * dir.x, near.z + s * dir.z};
}

// An opening in the 3D scene: its centre on the host wall, the box that picks it (following the
// leaf of an open door) and its span or leaf ends.
struct OpeningGeometry {
  // Points into the project's wall list, so the geometry must not outlive a change to that list.
  const Wall* wall = nullptr;
  // Stays on the wall even for an open door; only boxCentre, u, p0 and p1 follow the leaf.
  PlanPoint centre{0.0f, 0.0f};
  PlanPoint boxCentre{0.0f, 0.0f};
  PlanPoint u{1.0f, 0.0f};
  PlanPoint p0{0.0f, 0.0f}, p1{0.0f, 0.0f};
};

std::optional<OpeningGeometry> openingGeometry(const Project& project, const Opening& o) {
  const int32_t host = hostWallIndex(project, o);
  // Without a host wall the opening has no place in the scene, and callers skip it.
  if (host < 0) return std::nullopt;
  OpeningGeometry g;
  g.wall = &project.walls[std::size_t(host)];
  const Wall& w = *g.wall;
  // The floor keeps the division below finite for a wall whose ends coincide.
  const float length = std::max(wallLength(w), 1e-6f);
  g.u = (w.b - w.a) / length;
  // The opening's center is a fraction of the wall: 0.25 on a wall 4 long lies 1 from end a.
  g.centre = w.a + (w.b - w.a) * o.center;
  g.boxCentre = g.centre;
  g.p0 = g.centre - g.u * (o.width / 2.0f);
  g.p1 = g.centre + g.u * (o.width / 2.0f);
  // An open door is picked and outlined where its leaf stands, from hinge to tip, instead of in
  // the gap it leaves in the wall. Windows keep their place in the wall even when open.
  if (o.open && !o.window) {
    const DoorLeaf leaf = openingLeaf(w, o, 0.0f);
    g.p0 = leaf.hinge;
    g.p1 = leaf.tip;
    g.u = (g.p1 - g.p0) / std::max(o.width, 1e-6f);
    g.boxCentre = (g.p0 + g.p1) * 0.5f;
  }
  return g;
}

// The box's 12 edges: the four footprint corners at the bottom and at the top, and the verticals.
void boxEdges(ImDrawList* drawList, const std::array<ImVec2, 4>& bottom,
              const std::array<ImVec2, 4>& top, ImU32 colour, float thickness) {
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t j = (i + 1) % 4;
    drawList->AddLine(bottom[i], bottom[j], colour, thickness);
    drawList->AddLine(top[i], top[j], colour, thickness);
    drawList->AddLine(bottom[i], top[i], colour, thickness);
  }
}

}  // namespace

// Depth 0 gives the cursor's point on the near plane and depth 1 the one on the far plane;
// together they form the picking segment. The cursor is first made relative to the image's corner.
glm::vec3 unprojectCursor(const std::array<float, 16>& viewProjection, ImVec2 mouse,
                          ImVec2 imageMin, ImVec2 imageSize, float depth) {
  return unprojectFromScreen(viewProjection,
                             glm::vec3(mouse.x - imageMin.x, mouse.y - imageMin.y, depth),
                             pixels(imageSize.x), pixels(imageSize.y));
}

// Plan y becomes scene z, with height as scene y. The result is in window coordinates, ready for
// the draw list, and may be non-finite.
ImVec2 worldToScreen(const std::array<float, 16>& viewProjection, PlanPoint p, float height,
                     ImVec2 imageMin, ImVec2 imageSize) {
  const glm::vec3 s = projectToScreen(viewProjection, glm::vec3(p.x, height, p.y),
                                      pixels(imageSize.x), pixels(imageSize.y));
  return ImVec2(imageMin.x + s.x, imageMin.y + s.y);
}

// Returns where the segment enters the box as a fraction from near (0) to far (1), or 2 for a
// miss. A segment starting inside the box returns 0. The turned box is handled by moving the
// segment into the box's own frame, where its sides follow the axes.
float segmentBoxHit(glm::vec3 near, glm::vec3 far, PlanPoint corner, glm::vec2 size,
                    float bottom, float top, float yawDegrees) {
  FurnitureObject box;
  box.pos = corner;
  box.size = size;
  box.yaw = yawDegrees;
  const PlanPoint n = toLocal(box, {near.x, near.z});
  const PlanPoint f = toLocal(box, {far.x, far.z});
  const glm::vec3 a(n.x, near.y, n.y);
  // Turning keeps proportions along a segment, so a fraction found in the box's frame also holds
  // for the original near and far points.
  const glm::vec3 d = glm::vec3(f.x, far.y, f.y) - a;
  const glm::vec3 lo(corner.x, bottom, corner.y);
  const glm::vec3 hi(corner.x + size.x, top, corner.y + size.y);
  // The range of fractions inside all the slabs so far; each axis can only narrow it. For heights
  // 0 to 1 and a segment from y = 3 to y = -3, the slab is entered at 0.333 and left at 0.5.
  float tmin = 0.0f, tmax = 1.0f;
  for (int axis = 0; axis < 3; ++axis) {
    // Parallel to this pair of faces, the segment is either between them all along or misses the
    // box; dividing by d would give no usable fraction.
    if (std::abs(d[axis]) < 1e-8f) {
      if (a[axis] < lo[axis] || a[axis] > hi[axis]) return 2.0f;
      continue;
    }
    float t0 = (lo[axis] - a[axis]) / d[axis];
    float t1 = (hi[axis] - a[axis]) / d[axis];
    // A segment running towards lower coordinates meets the upper face first, so the two are put
    // in order of travel.
    if (t0 > t1) std::swap(t0, t1);
    tmin = std::max(tmin, t0);
    tmax = std::min(tmax, t1);
  }
  return tmin <= tmax ? tmin : 2.0f;
}


namespace {

// Walls stand lowered under the cutaway, and those that fade for the scene's pivot while front
// walls are lowered to reveal the interior.
bool wallLowered(const SceneViewRecords& r, const Wall& wall) {
  // The cutaway lowers walls whatever their position, so it is decided before the camera is looked
  // at.
  if (r.viewSettings.cutaway) return true;
  if (!r.viewSettings.revealInterior || !r.viewSettings.rendering.lowerFrontWalls) return false;
  const auto& b = r.renderer.coverageBounds;
  // The middle of the coverage bounds: (0, 0, 8, 6) gives a pivot at (4, 3).
  const PlanPoint pivot{(b[0] + b[2]) / 2.0f, (b[1] + b[3]) / 2.0f};
  return wallFades(r.document.project, wall, pivot, r.renderer.camera.yaw, r.renderer.camera.pitch);
}

// Picking, outlines and rectangle selection share this height, so they agree on how much of a
// lowered wall can be reached.
float wallTop(const SceneViewRecords& r, const Wall& wall) {
  return wallLowered(r, wall) ? std::min(wall.height, kLoweredWallTop) : wall.height;
}

// Under lowering the top may fall below the opening's bottom: a window starting at 0.9 gets a top
// of 0.65. Callers must skip openings whose bottom is not below the returned top.
float openingTop(const SceneViewRecords& r, const Wall& host, const Opening& o) {
  return wallLowered(r, host) ? std::min(o.bottom + o.height, kLoweredWallTop)
                              : o.bottom + o.height;
}

// In the active-only view an emitter must be both visible and the active one to be picked or
// caught by a selection rectangle.
bool emitterShown(const Project& project, int32_t i) {
  return project.emitter(i).visible &&
         (project.emitterView != EmitterView::activeOnly || i == project.activeEmitter);
}

// The dimension's drawn line is offset along this unit normal.
PlanPoint dimensionNormal(const PlanDimension& d) {
  const PlanPoint ab = d.b - d.a;
  // A dimension from (0, 0) to (4, 0) gets the normal (0, 1). The floor turns coincident ends into
  // a zero normal instead of a division by zero.
  return PlanPoint(-ab.y, ab.x) / std::max(std::hypot(ab.x, ab.y), 0.001f);
}

// Offers each pickable element to keepNearestHit with its fraction along the cursor's segment. The
// numbers 0 to 4 stand for wall, opening, furniture, emitter and receiver, matching ElementKind.
// Walls come last because their test compares against the best hit so far and against the openings
// cut into them.
SceneHit pickScene(const SceneViewRecords& r, glm::vec3 near, glm::vec3 far) {
  const Project& project = r.document.project;
  const glm::vec3 dir = far - near;
  SceneHit hit;
  // Hidden furniture can't be picked, so clicks reach what stands behind it.
  if (r.plan.showFurniture)
    for (std::size_t i = 0; i < project.furniture.size(); ++i) {
      const FurnitureObject& o = project.furniture[i];
      keepNearestHit(hit, 2, int(i), o.id, o.pos,
                     segmentBoxHit(near, far, o.pos, o.size, o.elevation,
                                   o.elevation + o.height, o.yaw));
    }
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    if (!emitterShown(project, i)) continue;
    const Source& e = project.emitter(i);
    // Emitters are picked through a fixed, unturned box around their position, 0.30 by 0.26 in
    // plan and 0.2 high.
    keepNearestHit(hit, 3, i, e.id, e.pos,
                   segmentBoxHit(near, far, {e.pos.x - 0.15f, e.pos.y - 0.13f}, {0.30f, 0.26f},
                                 e.height - 0.1f, e.height + 0.1f, 0.0f));
  }
  for (int32_t i = 0; i < project.receiverCount(); ++i) {
    const Receiver& receiver = project.receiver(i);
    keepNearestHit(
        hit, 4, i, receiver.id, {receiver.position.x, receiver.position.y},
        segmentBoxHit(near, far, {receiver.position.x - 0.1f, receiver.position.y - 0.1f},
                      {0.2f, 0.2f}, receiver.position.z - 0.15f, receiver.position.z + 0.15f,
                      0.0f));
  }
  // With the structure hidden, neither openings nor walls may block or catch a click.
  if (!r.plan.showStructure) return hit;
  for (std::size_t i = 0; i < project.openings.size(); ++i) {
    const Opening& o = project.openings[i];
    const auto g = openingGeometry(project, o);
    if (!g) continue;
    const float top = openingTop(r, *g->wall, o);
    // The lowered wall ends below this opening, so nothing of it is left to pick.
    if (o.bottom >= top) continue;
    // The box turns about its centre, so its corner is that of the unturned footprint.
    keepNearestHit(hit, 1, int(i), o.id, g->centre,
                   segmentBoxHit(near, far, {g->boxCentre.x - o.width / 2.0f, g->boxCentre.y - 0.04f},
                                 {o.width, 0.08f}, o.bottom, top, directionDegrees(g->u)));
  }
  for (std::size_t i = 0; i < project.walls.size(); ++i) {
    const Wall& w = project.walls[i];
    // When walls fade instead of being lowered, one that is more than half faded lets the click
    // through to the room behind it.
    if (!r.viewSettings.rendering.lowerFrontWalls && r.renderer.wallFadeLevel(w.id, false) > 0.5f)
      continue;
    const float length = wallLength(w);
    // A wall without length has no direction, and the division by length below would fail.
    if (length <= 0.0f) continue;
    const PlanPoint mid = (w.a + w.b) * 0.5f;
    // The box is as long as the wall and centred on its middle, then turned to the wall's
    // direction, as segmentBoxHit turns a box about its centre.
    const float t = segmentBoxHit(near, far, {mid.x - length / 2.0f, mid.y - w.thickness / 2.0f},
                                  {length, w.thickness}, 0.0f, wallTop(r, w),
                                  directionDegrees((w.b - w.a) / length));
    // A wall must be clearly nearer to win, so at equal distance the element found earlier keeps
    // the hit. The negated form also rejects NaN.
    if (!(t < hit.distance - 1e-5f)) continue;
    // A point inside one of the wall's openings belongs to the opening, not the wall.
    const glm::vec3 at = near + t * dir;
    // The fraction along the wall is turned into a length for the test: on a wall 4 long, a point
    // at 0.6 is 0.4 from an opening centred at 0.5, which is inside a width of 0.9. Distance alone
    // would not do, because the face of a thick wall lies in front of the thin opening box.
    const float along = segmentParameter({at.x, at.z}, w.a, w.b);
    const bool inOpening = std::any_of(
        project.openings.begin(), project.openings.end(), [&](const Opening& o) {
          return o.wall == w.id && o.bottom <= at.y && at.y <= o.bottom + o.height &&
                 std::abs(along - o.center) * length <= o.width / 2.0f + 0.001f;
        });
    if (!inOpening) keepNearestHit(hit, 0, int(i), w.id, mid, t);
  }
  return hit;
}

// Compares ids only, so the kind stored in the reference plays no part.
bool contains(const std::vector<ElementRef>& list, const std::string& id) {
  return std::any_of(list.begin(), list.end(), [&](const ElementRef& ref) { return ref.id == id; });
}

}  // namespace

// Runs once per frame over the scene image and returns true when the mouse is taken by placement,
// selection or dragging; false leaves it to the camera. An armed catalogue object comes first,
// then the selection rectangle, then a new click, then a drag already under way.
bool sceneInteraction(const SceneViewRecords& r, glm::vec2 min, glm::vec2 size, bool interactive) {
  // Recorded before the early returns, so the viewport stays current even while picking is off.
  r.sceneView.sceneViewportMin = min;
  r.sceneView.sceneViewportSize = size;
  const ImVec2 imageMin(min.x, min.y), imageSize(size.x, size.y);
  if (r.video.exportRunning || r.volumetricOpen || r.localVolume.sliceSettings.active) return false;
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const glm::vec3 near =
      unprojectCursor(r.renderer.viewProjection, mouse, imageMin, imageSize, 0.0f);
  const glm::vec3 far =
      unprojectCursor(r.renderer.viewProjection, mouse, imageMin, imageSize, 1.0f);
  const glm::vec3 dir = far - near;
  // Before the first scene render there is no projection to pick through.
  if (!std::isfinite(near.x + near.y + near.z + far.x + far.y + far.z)) return false;
  if (catalogObjectPending(r.plan))
    return scenePlacement(r, near, dir, imageMin, imageSize, interactive);

  // Not const, because the overlay is handed the hit and its note and dimension labels can change
  // it.
  SceneHit hit = pickScene(r, near, far);
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  drawList->PushClipRect(imageMin, ImVec2(imageMin.x + imageSize.x, imageMin.y + imageSize.y),
                         true);
  sceneSelectionOverlay(r, imageMin, imageSize, hit);
  // The rectangle is drawn by this call, so the clip is popped only afterwards, and before the
  // return to keep push and pop paired.
  const bool rectangle = sceneRectangleStep(r, imageMin, imageSize, interactive);
  drawList->PopClipRect();
  if (rectangle) return true;
  selectionActionsPopup(r.selection, r.commands.editSelection, interactive);

  const bool ctrl = ImGui::GetIO().KeyCtrl, alt = ImGui::GetIO().KeyAlt;
  // Only a new press needs the image to be interactive and no drag to be running; a drag already
  // started goes on below without that condition.
  if (interactive && r.sceneView.sceneDrag.kind < 0 &&
      ImGui::IsMouseClicked(ImGuiMouseButton_Left, false)) {
    if (ctrl && !alt) {
      // Ctrl-click on empty space changes nothing but is still taken, so it neither clears the
      // selection nor moves the camera.
      if (hit.kind >= 0)
        toggleSelection(r.selection, r.plan, r.document.project, {ElementKind(hit.kind), hit.id});
      return true;
    }
    if (hit.kind < 0) {
      clearSelection(r.selection, r.selector);
    } else {
      // Pressing on a member of a selection of two or more keeps the whole selection, so that it
      // can be dragged together; any other hit becomes the sole selection.
      const bool group =
          r.selection.multiSelection.size() > 1 && contains(r.selection.multiSelection, hit.id);
      if (!group) {
        r.commands.select(ElementKind(hit.kind), hit.index, hit.id);
        r.selection.multiSelection = {{ElementKind(hit.kind), hit.id}};
      }
      if (!r.sceneView.moveObjectsMode && !alt) return false;  // Camera mode: the drag orbits
      // One wall in the group is enough to refuse the whole drag, with the status telling where
      // walls can be moved.
      const bool wall =
          group ? std::any_of(r.selection.multiSelection.begin(), r.selection.multiSelection.end(),
                              [](const ElementRef& ref) { return ref.kind == ElementKind::wall; })
                : hit.kind == 0;
      if (wall) {
        r.mainWindow.status = kWallDragStatus;
        return true;
      }
      // A level line of sight never crosses the horizontal drag plane, so no drag can start; the
      // click has still selected the element.
      if (std::abs(dir.y) < 1e-8f) return true;
      r.sceneView.sceneDrag.kind = hit.kind;
      r.sceneView.sceneDrag.index = hit.index;
      r.sceneView.sceneDrag.group = group;
      // The drag runs in the horizontal plane through the grabbed point, which keeps that point
      // under the cursor. With near.y = 3, dir.y = -6 and distance 0.25 the plane lies at 1.5. A
      // negative distance has no place on the segment, so the label height is used.
      r.sceneView.sceneDrag.planeHeight =
          hit.distance < 0.0f ? kLabelPlaneHeight : near.y + hit.distance * dir.y;
      // The anchor is where the cursor holds the plane and start is the element's own reference
      // point; their difference is kept, so the element doesn't jump to the cursor.
      r.sceneView.sceneDrag.anchor = atHeight(near, dir, r.sceneView.sceneDrag.planeHeight);
      r.sceneView.sceneDrag.start = hit.point;
      if (group) r.sceneView.sceneDrag.groupBase = r.document.project;
      // Opens the edit that sceneDragStep later commits on release or discards on Escape.
      beginEdit(r.document);
      return true;
    }
  }
  if (r.sceneView.sceneDrag.kind >= 0) return sceneDragStep(r, near, dir);
  // Holding Ctrl with the button down keeps the mouse from the camera after a Ctrl-click has
  // toggled an element.
  return interactive && ctrl && ImGui::IsMouseDown(ImGuiMouseButton_Left);
}

bool scenePlacement(const SceneViewRecords& r, glm::vec3 near, glm::vec3 dir, ImVec2 imageMin,
                    ImVec2 imageSize, bool interactive) {
  // Returning false hands the mouse on; once interactive, each path below takes it, even where no
  // floor is hit.
  if (!interactive) return false;
  if (std::abs(dir.y) <= 1e-6f) return true;
  // Where the segment meets the floor: near.y = 3 and dir.y = -6 give 0.5. Outside 0 to 1 the
  // floor is not between the near and far planes, as when looking upwards.
  const float s = -near.y / dir.y;
  if (s < 0.0f || s > 1.0f) return true;
  // The same snapped point serves the preview and the placement, so the object lands where its box
  // is shown.
  const PlanPoint q = snapPoint(r.plan, r.selection, r.document.project, r.input,
                                {near.x + s * dir.x, near.z + s * dir.z}, false);
  // Built anew for each frame just for its footprint and heights; only the placement command below
  // acts on the project.
  const FurnitureObject preview = makeCatalogObject(r.plan.armedObjectKind, q, translate);
  const std::array<PlanPoint, 4> corners = footprint(preview);
  std::array<ImVec2, 4> bottom, top;
  for (std::size_t i = 0; i < 4; ++i) {
    bottom[i] = worldToScreen(r.renderer.viewProjection, corners[i], preview.elevation, imageMin,
                              imageSize);
    top[i] = worldToScreen(r.renderer.viewProjection, corners[i],
                           preview.elevation + preview.height, imageMin, imageSize);
  }
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  drawList->PushClipRect(imageMin, ImVec2(imageMin.x + imageSize.x, imageMin.y + imageSize.y),
                         true);
  boxEdges(drawList, bottom, top, kPreviewEdges, 2.0f);
  drawList->PopClipRect();
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Left, false)) r.commands.placeObject(q);
  return true;
}

void sceneSelectionOverlay(const SceneViewRecords& r, ImVec2 imageMin, ImVec2 imageSize,
                           SceneHit& hit) {
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  const ImVec2 imageMax(imageMin.x + imageSize.x, imageMin.y + imageSize.y);
  const auto screen = [&](PlanPoint p, float height) {
    return worldToScreen(r.renderer.viewProjection, p, height, imageMin, imageSize);
  };
  // The furniture label switch matters only while furniture is selected; labels of other elements
  // ignore it.
  const bool furnitureLabel = r.selection.selectedFurniture < 0 || r.plan.showFurnitureLabels;
  // The index is checked against the list before use, so one past the end counts as no room tag.
  const bool roomTag = r.selection.selectedNote >= 0 &&
                       r.selection.selectedNote < int32_t(r.document.project.notes.size()) &&
                       r.document.project.notes[std::size_t(r.selection.selectedNote)].room;
  if (furnitureLabel && !(roomTag && !r.plan.showRoomLabels))
    if (const auto anchor = selectedElementAnchor(r.selection, r.document)) {
      LabelLayer labels;
      labels.viewMin = imageMin;
      labels.viewMax = imageMax;
      const ImVec2 at = screen(anchor->point, anchor->height);
      if (finitePoint(at)) labels.add(at, IM_COL32(220, 245, 235, 255), anchor->label, 100);
      labels.draw(drawList);
    }

  // The clean view drops notes and dimensions together with their labels, so these can't be picked
  // there either.
  if (!r.viewSettings.clean) {
    const glm::vec2 origin(imageMin.x, imageMin.y), extent(imageSize.x, imageSize.y);
    for (std::size_t i = 0; i < r.document.project.notes.size(); ++i) {
      const PlanNote& note = r.document.project.notes[i];
      if (note.room && !r.plan.showRoomLabels) continue;
      sceneAnnotationLabel(r.selection, r.document.project, drawList, r.renderer.viewProjection,
                           origin, extent, 5, int(i), note.id, note.pos, note.text, hit);
    }
    for (std::size_t i = 0; i < r.document.project.dimensions.size(); ++i) {
      const PlanDimension& d = r.document.project.dimensions[i];
      // The line is drawn beside the measured points: from (0, 0) to (4, 0) with offset 0.5 it
      // runs at y = 0.5 and its label sits at (2, 0.5), still showing the length between the
      // points themselves.
      const PlanPoint shift = dimensionNormal(d) * d.offset;
      drawList->AddLine(screen(d.a + shift, kDimensionLineHeight),
                        screen(d.b + shift, kDimensionLineHeight), IM_COL32(140, 190, 225, 255),
                        1.0f);
      sceneAnnotationLabel(r.selection, r.document.project, drawList, r.renderer.viewProjection,
                           origin, extent, 6, int(i), d.id, (d.a + d.b) * 0.5f + shift,
                           formatLength(r.document, std::hypot(d.b.x - d.a.x, d.b.y - d.a.y)), hit);
    }
  }

  const std::string single = selectedElementId(r.selection, r.document.project);
  // The multiple selection and the single selected element are kept separately; either one earns
  // an outline.
  const auto selected = [&](const std::string& id) {
    return isSelected(r.selection, id) || id == single;
  };
  if (r.plan.showFurniture)
    for (const FurnitureObject& o : r.document.project.furniture) {
      if (!selected(o.id)) continue;
      const std::array<PlanPoint, 4> corners = footprint(o);
      std::array<ImVec2, 4> bottom, top;
      for (std::size_t i = 0; i < 4; ++i) {
        bottom[i] = screen(corners[i], o.elevation);
        top[i] = screen(corners[i], o.elevation + o.height);
      }
      boxEdges(drawList, bottom, top, kOutline, 2.0f);
    }
  for (int32_t i = 0; i < r.document.project.emitterCount(); ++i) {
    const Source& e = r.document.project.emitter(i);
    // The ring has a fixed pixel radius, so it doesn't shrink with distance. It is drawn for a
    // selected emitter even when the emitter is hidden.
    if (selected(e.id))
      drawList->AddCircle(screen(e.pos, e.height), 17.0f, IM_COL32(102, 219, 176, 255), 32, 2.0f);
  }
  for (int32_t i = 0; i < r.document.project.receiverCount(); ++i) {
    const Receiver& receiver = r.document.project.receiver(i);
    if (selected(receiver.id))
      drawList->AddCircle(screen({receiver.position.x, receiver.position.y}, receiver.position.z),
                          15.0f, IM_COL32(250, 191, 99, 255), 32, 2.0f);
  }
  if (r.plan.showStructure) {
    for (const Wall& w : r.document.project.walls) {
      if (!selected(w.id)) continue;
      // Follows the lowered height, so the outline fits the wall as it stands now.
      const float top = wallTop(r, w);
      drawList->AddLine(screen(w.a, 0.0f), screen(w.b, 0.0f), kOutline, 3.0f);
      drawList->AddLine(screen(w.a, top), screen(w.b, top), kOutline, 3.0f);
      drawList->AddLine(screen(w.a, 0.0f), screen(w.a, top), kOutline, 2.0f);
      drawList->AddLine(screen(w.b, 0.0f), screen(w.b, top), kOutline, 2.0f);
    }
    for (const Opening& o : r.document.project.openings) {
      if (!selected(o.id)) continue;
      const auto g = openingGeometry(r.document.project, o);
      if (!g) continue;
      const float top = openingTop(r, *g->wall, o);
      if (o.bottom >= top) continue;
      // For an open door p0 and p1 are hinge and tip, so this frame stands on the leaf and not in
      // the gap.
      drawList->AddLine(screen(g->p0, o.bottom), screen(g->p1, o.bottom), kOutline, 2.0f);
      drawList->AddLine(screen(g->p0, top), screen(g->p1, top), kOutline, 2.0f);
      drawList->AddLine(screen(g->p0, o.bottom), screen(g->p0, top), kOutline, 2.0f);
      drawList->AddLine(screen(g->p1, o.bottom), screen(g->p1, top), kOutline, 2.0f);
    }
  }

  // The points whose sight lines drive the automatic fading.
  if (r.viewSettings.revealInterior) {
    // These rings are smaller than the selection rings (9 against 17 px, 8 against 15 px), so both
    // can be seen on one device. Every visible emitter gets one, even if the view shows only the
    // active one.
    for (int32_t i = 0; i < r.document.project.emitterCount(); ++i) {
      const Source& e = r.document.project.emitter(i);
      if (e.visible)
        drawList->AddCircle(screen(e.pos, e.height), 9.0f, IM_COL32(100, 235, 200, 210), 24, 2.0f);
    }
    for (int32_t i = 0; i < r.document.project.receiverCount(); ++i) {
      const Receiver& receiver = r.document.project.receiver(i);
      drawList->AddCircle(screen({receiver.position.x, receiver.position.y}, receiver.position.z),
                          8.0f, IM_COL32(250, 191, 99, 210), 24, 2.0f);
    }
  }
}

// Starts on a Shift press without Alt, then runs each frame until release or Escape, returning
// true meanwhile so the caller skips its click and drag handling. The selection changes only at
// release.
bool sceneRectangleStep(const SceneViewRecords& r, ImVec2 imageMin, ImVec2 imageSize,
                        bool interactive) {
  SceneRectSelection& rect = r.sceneView.sceneRectSelection;
  const ImGuiIO& io = ImGui::GetIO();
  if (interactive && io.KeyShift && !io.KeyAlt &&
      ImGui::IsMouseClicked(ImGuiMouseButton_Left, false)) {
    rect.active = true;
    rect.start = {io.MousePos.x, io.MousePos.y};
    rect.additive = io.KeyCtrl;
    // Kept both to put back on Escape and to add to when Ctrl was held at the press.
    rect.base = r.selection.multiSelection;
    // A single selected element may be missing from the list, so it is looked up by id; otherwise
    // an additive rectangle would lose it.
    if (rect.base.empty()) {
      const std::string single = selectedElementId(r.selection, r.document.project);
      for (const ElementRef& element : elementList(r.document.project))
        if (!single.empty() && element.id == single) rect.base.push_back(element);
    }
  }
  if (!rect.active) return false;
  const ImVec2 imageMax(imageMin.x + imageSize.x, imageMin.y + imageSize.y);
  // A cursor outside the image pulls the corner only as far as the image's edge.
  const ImVec2 corner(std::clamp(io.MousePos.x, imageMin.x, imageMax.x),
                      std::clamp(io.MousePos.y, imageMin.y, imageMax.y));
  const ImVec2 lo(std::min(rect.start.x, corner.x), std::min(rect.start.y, corner.y));
  const ImVec2 hi(std::max(rect.start.x, corner.x), std::max(rect.start.y, corner.y));
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  drawList->AddRectFilled(lo, hi, IM_COL32(80, 210, 190, 25));
  drawList->AddRect(lo, hi, IM_COL32(90, 230, 200, 240), 0.0f, 0, 1.5f);
  if (ImGui::IsKeyPressed(kScancodeEscape, true)) {
    r.selection.multiSelection = rect.base;
    resolveSelection(r.selection, r.plan, r.document.project);
    rect = {};
    return true;
  }
  if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) return true;
  // The rectangle must exceed 3 px both ways; a smaller movement counts as a click and leaves the
  // selection as it was.
  if (hi.x - lo.x > 3.0f && hi.y - lo.y > 3.0f) {
    r.selection.multiSelection = rect.additive ? rect.base : std::vector<ElementRef>{};
    // The tests below ask this for all the points they check, so an element only partly covered,
    // or with a point that has no finite projection, stays out.
    const auto inside = [&](PlanPoint p, float height) {
      const ImVec2 s = worldToScreen(r.renderer.viewProjection, p, height, imageMin, imageSize);
      return finitePoint(s) && s.x >= lo.x && s.x <= hi.x && s.y >= lo.y && s.y <= hi.y;
    };
    // With Ctrl the list may already hold the element, and it must not be entered twice.
    const auto add = [&](ElementKind kind, const std::string& id) {
      if (!contains(r.selection.multiSelection, id))
        r.selection.multiSelection.push_back({kind, id});
    };
    if (r.plan.showFurniture)
      for (const FurnitureObject& o : r.document.project.furniture) {
        const std::array<PlanPoint, 4> corners = footprint(o);
        if (std::all_of(corners.begin(), corners.end(), [&](PlanPoint c) {
              return inside(c, o.elevation) && inside(c, o.elevation + o.height);
            }))
          add(ElementKind::furniture, o.id);
      }
    for (int32_t i = 0; i < r.document.project.emitterCount(); ++i)
      if (emitterShown(r.document.project, i) &&
          inside(r.document.project.emitter(i).pos, r.document.project.emitter(i).height))
        add(ElementKind::emitter, r.document.project.emitter(i).id);
    for (int32_t i = 0; i < r.document.project.receiverCount(); ++i) {
      const Receiver& receiver = r.document.project.receiver(i);
      if (inside({receiver.position.x, receiver.position.y}, receiver.position.z))
        add(ElementKind::receiver, receiver.id);
    }
    if (r.plan.showStructure)
      for (const Wall& w : r.document.project.walls) {
        const float top = wallTop(r, w);
        const float length = std::max(wallLength(w), 1e-6f);
        // Half the thickness across the wall, giving its four plan corners: a wall from (0, 0) to
        // (4, 0) with thickness 0.2 has n = (0, 0.1).
        const PlanPoint n = PlanPoint(-(w.b.y - w.a.y), w.b.x - w.a.x) / length *
                            (w.thickness / 2.0f);
        bool all = true;
        for (const PlanPoint c : {w.a + n, w.a - n, w.b + n, w.b - n})
          all = all && inside(c, 0.0f) && inside(c, top);
        if (all) add(ElementKind::wall, w.id);
        // Openings are judged apart from their wall, so a window can be selected while the wall
        // reaches out of the rectangle.
        for (const Opening& o : r.document.project.openings) {
          if (o.wall != w.id) continue;
          const auto g = openingGeometry(r.document.project, o);
          // Cutting at the wall's current top leaves a window starting at 0.9 without height on a
          // wall lowered to 0.65, and it is skipped.
          const float openingTop = std::min(o.bottom + o.height, top);
          if (!g || o.bottom >= openingTop) continue;
          if (inside(g->p0, o.bottom) && inside(g->p1, o.bottom) && inside(g->p0, openingTop) &&
              inside(g->p1, openingTop))
            add(ElementKind::opening, o.id);
        }
      }
    if (!r.viewSettings.clean) {
      for (const PlanNote& note : r.document.project.notes)
        if ((!note.room || r.plan.showRoomLabels) && inside(note.pos, kLabelPlaneHeight))
          add(ElementKind::note, note.id);
      for (const PlanDimension& d : r.document.project.dimensions)
        if (inside(d.a, kDimensionLineHeight) && inside(d.b, kDimensionLineHeight))
          add(ElementKind::dimension, d.id);
    }
    // Called once the list is complete, as on Escape, so the rest of the selection state is
    // settled from the final list.
    resolveSelection(r.selection, r.plan, r.document.project);
  }
  rect = {};
  return true;
}

// Advances a running drag by one frame: Escape undoes it, release commits it, and otherwise the
// project is changed live. It returns true throughout, so the camera stays still.
bool sceneDragStep(const SceneViewRecords& r, glm::vec3 near, glm::vec3 dir) {
  const auto end = [&r] { r.sceneView.sceneDrag = {}; };
  if (ImGui::IsKeyPressed(kScancodeEscape, true)) {
    // The copy must be taken back before the edit is discarded. The coverage field is marked dirty
    // because the project it was computed for has changed again.
    if (r.document.editPending) {
      r.document.project = r.document.editBefore;
      discardEdit(r.document);
      r.coverage.fieldDirty = true;
    }
    end();
    return true;
  }
  // Checked before any movement, so the last position shown is the one committed.
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
    commitEdit(r.document);
    end();
    return true;
  }
  // ImGui reports dragging only past its movement threshold, so a plain click doesn't shift the
  // element. A level line of sight leaves it where it is for this frame.
  if (!ImGui::IsMouseDragging(ImGuiMouseButton_Left) || std::abs(dir.y) < 1e-8f) return true;
  const PlanPoint p = atHeight(near, dir, r.sceneView.sceneDrag.planeHeight);
  // Moves the start point by the cursor's travel in the plane, then snaps: start (2, 1), anchor
  // (2.3, 1.1) and cursor (3.3, 1.1) give (3, 1) before snapping.
  const PlanPoint target =
      snapPoint(r.plan, r.selection, r.document.project, r.input,
                r.sceneView.sceneDrag.start + p - r.sceneView.sceneDrag.anchor, false);
  // Measured from the start to the snapped target, so it is the whole movement since the press and
  // not that of one frame.
  const PlanPoint offset = target - r.sceneView.sceneDrag.start;
  if (r.sceneView.sceneDrag.group) {
    // Each step starts again from the base, so offsets never accumulate.
    Project result;
    // The moved copy replaces the project only if the command succeeds; a refused move leaves the
    // last accepted state in place.
    if (r.sceneView.sceneDrag.groupBase &&
        r.commands.moveSelection(*r.sceneView.sceneDrag.groupBase, result, offset)) {
      r.document.project = std::move(result);
      changed(r.document, r.mainWindow, r.coverage);
    }
    return true;
  }
  const std::size_t i = std::size_t(r.sceneView.sceneDrag.index);
  switch (ElementKind(r.sceneView.sceneDrag.kind)) {
    case ElementKind::furniture:
      r.document.project.furniture[i].pos = target;
      break;
    case ElementKind::emitter:
      r.document.project.emitter(r.sceneView.sceneDrag.index).pos = target;
      break;
    case ElementKind::receiver:
      r.document.project.currentReceiver.position.x = target.x;
      r.document.project.currentReceiver.position.y = target.y;
      break;
    case ElementKind::note:
      r.document.project.notes[i].pos = target;
      break;
    case ElementKind::dimension:
      // Both ends are set from the state before the edit, because offset is the total so far:
      // after 0.5 and then 0.8 the dimension has moved 0.8, not 1.3.
      if (r.document.editPending && i < r.document.editBefore.dimensions.size()) {
        r.document.project.dimensions[i].a = r.document.editBefore.dimensions[i].a + offset;
        r.document.project.dimensions[i].b = r.document.editBefore.dimensions[i].b + offset;
      }
      break;
    // An opening can't leave its wall, so the target is reduced to its position along the host and
    // across it is ignored.
    case ElementKind::opening: {
      Opening& o = r.document.project.openings[i];
      const int32_t host = hostWallIndex(r.document.project, o);
      if (host < 0) break;
      const Wall& w = r.document.project.walls[std::size_t(host)];
      // Half the width as a share of the wall: width 1 on a wall 4 long gives 0.125, which keeps
      // the centre between 0.125 and 0.875.
      const float half = o.width / (2.0f * std::max(wallLength(w), 1e-6f));
      // For an opening wider than its wall both limits become 0.5, which centres it and keeps the
      // lower limit from passing the upper one, as std::clamp requires.
      o.center = std::clamp(segmentParameter(target, w.a, w.b), std::min(half, 0.5f),
                            std::max(1.0f - half, 0.5f));
      break;
    }
    // Walls don't get this far, because the press that would start their drag is refused in
    // sceneInteraction.
    case ElementKind::wall: break;
  }
  changed(r.document, r.mainWindow, r.coverage);
  if (!r.document.editPending) end();  // refused, for example a locked element
  return true;
}

}  // namespace pelk
