// Picking, selection and dragging of elements in the 3D scene image.
#include "ui/scene_picking.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "app/edit_commands.hpp"
#include "i18n/translation.hpp"
#include "model/furniture_geometry.hpp"
#include "model/physical_constants.hpp"
#include "model/picking.hpp"
#include "model/plan_math.hpp"
#include "radio/ray_index.hpp"
#include "render/orbit_camera.hpp"
#include "render/wall_fades.hpp"
#include "ui/main_views.hpp"
#include "ui/plan_editing.hpp"
#include "ui/widgets/imgui_access.hpp"
#include "ui/widgets/label_layer.hpp"

namespace pelk {
namespace {

constexpr float kLoweredWallTop = 0.65f;
constexpr float kLabelPlaneHeight = 0.04f;
constexpr float kDimensionLineHeight = 0.03f;
constexpr const char* kWallDragStatus = "Move selected walls in the 2D plan.";
constexpr ImU32 kOutline = IM_COL32(100, 235, 200, 255);
constexpr ImU32 kPreviewEdges = IM_COL32(75, 225, 195, 220);

int pixels(float v) { return std::max(1, int(std::lround(v))); }

bool finitePoint(ImVec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

float directionDegrees(PlanPoint u) { return std::atan2(u.y, u.x) * kRadiansToDegreesF; }

// The segment's line at a height, in plan coordinates; the direction's height must not be 0.
PlanPoint atHeight(glm::vec3 near, glm::vec3 dir, float height) {
  const float s = (height - near.y) / dir.y;
  return {near.x + s * dir.x, near.z + s * dir.z};
}

// An opening in the 3D scene: its centre on the host wall, the box that picks it (following the
// leaf of an open door) and its span or leaf ends.
struct OpeningGeometry {
  const Wall* wall = nullptr;
  PlanPoint centre{0.0f, 0.0f};
  PlanPoint boxCentre{0.0f, 0.0f};
  PlanPoint u{1.0f, 0.0f};
  PlanPoint p0{0.0f, 0.0f}, p1{0.0f, 0.0f};
};

std::optional<OpeningGeometry> openingGeometry(const Project& project, const Opening& o) {
  const int32_t host = hostWallIndex(project, o);
  if (host < 0) return std::nullopt;
  OpeningGeometry g;
  g.wall = &project.walls[std::size_t(host)];
  const Wall& w = *g.wall;
  const float length = std::max(wallLength(w), 1e-6f);
  g.u = (w.b - w.a) / length;
  g.centre = w.a + (w.b - w.a) * o.center;
  g.boxCentre = g.centre;
  g.p0 = g.centre - g.u * (o.width / 2.0f);
  g.p1 = g.centre + g.u * (o.width / 2.0f);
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

glm::vec3 unprojectCursor(const std::array<float, 16>& viewProjection, ImVec2 mouse,
                          ImVec2 imageMin, ImVec2 imageSize, float depth) {
  return unprojectFromScreen(viewProjection,
                             glm::vec3(mouse.x - imageMin.x, mouse.y - imageMin.y, depth),
                             pixels(imageSize.x), pixels(imageSize.y));
}

ImVec2 worldToScreen(const std::array<float, 16>& viewProjection, PlanPoint p, float height,
                     ImVec2 imageMin, ImVec2 imageSize) {
  const glm::vec3 s = projectToScreen(viewProjection, glm::vec3(p.x, height, p.y),
                                      pixels(imageSize.x), pixels(imageSize.y));
  return ImVec2(imageMin.x + s.x, imageMin.y + s.y);
}

float segmentBoxHit(glm::vec3 near, glm::vec3 far, PlanPoint corner, glm::vec2 size,
                    float bottom, float top, float yawDegrees) {
  FurnitureObject box;
  box.pos = corner;
  box.size = size;
  box.yaw = yawDegrees;
  const PlanPoint n = toLocal(box, {near.x, near.z});
  const PlanPoint f = toLocal(box, {far.x, far.z});
  const glm::vec3 a(n.x, near.y, n.y);
  const glm::vec3 d = glm::vec3(f.x, far.y, f.y) - a;
  const glm::vec3 lo(corner.x, bottom, corner.y);
  const glm::vec3 hi(corner.x + size.x, top, corner.y + size.y);
  float tmin = 0.0f, tmax = 1.0f;
  for (int axis = 0; axis < 3; ++axis) {
    if (std::abs(d[axis]) < 1e-8f) {
      if (a[axis] < lo[axis] || a[axis] > hi[axis]) return 2.0f;
      continue;
    }
    float t0 = (lo[axis] - a[axis]) / d[axis];
    float t1 = (hi[axis] - a[axis]) / d[axis];
    if (t0 > t1) std::swap(t0, t1);
    tmin = std::max(tmin, t0);
    tmax = std::min(tmax, t1);
  }
  return tmin <= tmax ? tmin : 2.0f;
}


namespace {

// Walls stand lowered under the cutaway, and those that fade for the scene's pivot while front
// walls are lowered to reveal the interior.
bool wallLowered(const App& app, const Wall& wall) {
  if (app.viewSettings.cutaway) return true;
  if (!app.viewSettings.revealInterior || !app.viewSettings.rendering.lowerFrontWalls)
    return false;
  const auto& b = app.renderer.coverageBounds;
  const PlanPoint pivot{(b[0] + b[2]) / 2.0f, (b[1] + b[3]) / 2.0f};
  return wallFades(app.document.project, wall, pivot, app.renderer.camera.yaw,
                   app.renderer.camera.pitch);
}

float wallTop(const App& app, const Wall& wall) {
  return wallLowered(app, wall) ? std::min(wall.height, kLoweredWallTop) : wall.height;
}

float openingTop(const App& app, const Wall& host, const Opening& o) {
  return wallLowered(app, host) ? std::min(o.bottom + o.height, kLoweredWallTop)
                                : o.bottom + o.height;
}

bool emitterShown(const Project& project, int32_t i) {
  return project.emitter(i).visible && (project.emitterView != 0 || i == project.activeEmitter);
}

// The dimension's drawn line is offset along this unit normal.
PlanPoint dimensionNormal(const PlanDimension& d) {
  const PlanPoint ab = d.b - d.a;
  return PlanPoint(-ab.y, ab.x) / std::max(std::hypot(ab.x, ab.y), 0.001f);
}

SceneHit pickScene(const App& app, glm::vec3 near, glm::vec3 far) {
  const Project& project = app.document.project;
  const glm::vec3 dir = far - near;
  SceneHit hit;
  if (app.plan.showFurniture)
    for (std::size_t i = 0; i < project.furniture.size(); ++i) {
      const FurnitureObject& o = project.furniture[i];
      keepNearestHit(hit, 2, int(i), o.id, o.pos,
                     segmentBoxHit(near, far, o.pos, o.size, o.elevation,
                                   o.elevation + o.height, o.yaw));
    }
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    if (!emitterShown(project, i)) continue;
    const Source& e = project.emitter(i);
    keepNearestHit(hit, 3, i, e.id, e.pos,
                   segmentBoxHit(near, far, {e.pos.x - 0.15f, e.pos.y - 0.13f}, {0.30f, 0.26f},
                                 e.height - 0.1f, e.height + 0.1f, 0.0f));
  }
  for (int32_t i = 0; i < project.receiverCount(); ++i) {
    const Receiver& r = project.receiver(i);
    keepNearestHit(hit, 4, i, r.id, {r.position.x, r.position.y},
                   segmentBoxHit(near, far, {r.position.x - 0.1f, r.position.y - 0.1f},
                                 {0.2f, 0.2f}, r.position.z - 0.15f, r.position.z + 0.15f, 0.0f));
  }
  if (!app.plan.showStructure) return hit;
  for (std::size_t i = 0; i < project.openings.size(); ++i) {
    const Opening& o = project.openings[i];
    const auto g = openingGeometry(project, o);
    if (!g) continue;
    const float top = openingTop(app, *g->wall, o);
    if (o.bottom >= top) continue;
    // The box turns about its centre, so its corner is that of the unturned footprint.
    keepNearestHit(hit, 1, int(i), o.id, g->centre,
                   segmentBoxHit(near, far, {g->boxCentre.x - o.width / 2.0f, g->boxCentre.y - 0.04f},
                                 {o.width, 0.08f}, o.bottom, top, directionDegrees(g->u)));
  }
  for (std::size_t i = 0; i < project.walls.size(); ++i) {
    const Wall& w = project.walls[i];
    if (!app.viewSettings.rendering.lowerFrontWalls &&
        app.renderer.wallFadeLevel(w.id, false) > 0.5f)
      continue;
    const float length = wallLength(w);
    if (length <= 0.0f) continue;
    const PlanPoint mid = (w.a + w.b) * 0.5f;
    const float t = segmentBoxHit(near, far, {mid.x - length / 2.0f, mid.y - w.thickness / 2.0f},
                                  {length, w.thickness}, 0.0f, wallTop(app, w),
                                  directionDegrees((w.b - w.a) / length));
    if (!(t < hit.distance - 1e-5f)) continue;
    // A point inside one of the wall's openings belongs to the opening, not the wall.
    const glm::vec3 at = near + t * dir;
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

bool contains(const std::vector<ElementRef>& list, const std::string& id) {
  return std::any_of(list.begin(), list.end(), [&](const ElementRef& r) { return r.id == id; });
}

}  // namespace

bool sceneInteraction(App& app, glm::vec2 min, glm::vec2 size, bool interactive) {
  app.sceneView.sceneViewportMin = min;
  app.sceneView.sceneViewportSize = size;
  const ImVec2 imageMin(min.x, min.y), imageSize(size.x, size.y);
  if (app.video.exportRunning || app.volumetricOpen || app.localVolume.sliceSettings.active)
    return false;
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const glm::vec3 near =
      unprojectCursor(app.renderer.viewProjection, mouse, imageMin, imageSize, 0.0f);
  const glm::vec3 far =
      unprojectCursor(app.renderer.viewProjection, mouse, imageMin, imageSize, 1.0f);
  const glm::vec3 dir = far - near;
  // Before the first scene render there is no projection to pick through.
  if (!std::isfinite(near.x + near.y + near.z + far.x + far.y + far.z)) return false;
  if (catalogObjectPending(app.plan))
    return scenePlacement(app, near, dir, imageMin, imageSize, interactive);

  SceneHit hit = pickScene(app, near, far);
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  drawList->PushClipRect(imageMin, ImVec2(imageMin.x + imageSize.x, imageMin.y + imageSize.y),
                         true);
  sceneSelectionOverlay(app, imageMin, imageSize, hit);
  const bool rectangle = sceneRectangleStep(app, imageMin, imageSize, interactive);
  drawList->PopClipRect();
  if (rectangle) return true;
  selectionActionsPopup(app, interactive);

  const bool ctrl = ImGui::GetIO().KeyCtrl, alt = ImGui::GetIO().KeyAlt;
  if (interactive && app.sceneView.sceneDrag.kind < 0 &&
      ImGui::IsMouseClicked(ImGuiMouseButton_Left, false)) {
    if (ctrl && !alt) {
      if (hit.kind >= 0)
        toggleSelection(app.selection, app.plan, app.document.project,
                        {ElementKind(hit.kind), hit.id});
      return true;
    }
    if (hit.kind < 0) {
      clearSelection(app.selection, app.selector);
    } else {
      const bool group =
          app.selection.multiSelection.size() > 1 && contains(app.selection.multiSelection, hit.id);
      if (!group) {
        select(app, ElementKind(hit.kind), hit.index, hit.id);
        app.selection.multiSelection = {{ElementKind(hit.kind), hit.id}};
      }
      if (!app.sceneView.moveObjectsMode && !alt) return false;  // Camera mode: the drag orbits
      const bool wall =
          group ? std::any_of(app.selection.multiSelection.begin(),
                              app.selection.multiSelection.end(),
                              [](const ElementRef& r) { return r.kind == ElementKind::wall; })
                : hit.kind == 0;
      if (wall) {
        app.mainWindow.status = kWallDragStatus;
        return true;
      }
      if (std::abs(dir.y) < 1e-8f) return true;
      app.sceneView.sceneDrag.kind = hit.kind;
      app.sceneView.sceneDrag.index = hit.index;
      app.sceneView.sceneDrag.group = group;
      app.sceneView.sceneDrag.planeHeight =
          hit.distance < 0.0f ? kLabelPlaneHeight : near.y + hit.distance * dir.y;
      app.sceneView.sceneDrag.anchor = atHeight(near, dir, app.sceneView.sceneDrag.planeHeight);
      app.sceneView.sceneDrag.start = hit.point;
      if (group) app.sceneView.sceneDrag.groupBase = app.document.project;
      beginEdit(app.document);
      return true;
    }
  }
  if (app.sceneView.sceneDrag.kind >= 0) return sceneDragStep(app, near, dir);
  return interactive && ctrl && ImGui::IsMouseDown(ImGuiMouseButton_Left);
}

bool scenePlacement(App& app, glm::vec3 near, glm::vec3 dir, ImVec2 imageMin, ImVec2 imageSize,
                    bool interactive) {
  if (!interactive) return false;
  if (std::abs(dir.y) <= 1e-6f) return true;
  const float s = -near.y / dir.y;
  if (s < 0.0f || s > 1.0f) return true;
  const PlanPoint q = snapPoint(app.plan, app.selection, app.document.project, app.input,
                                {near.x + s * dir.x, near.z + s * dir.z}, false);
  const FurnitureObject preview = makeCatalogObject(app.plan.armedObjectKind, q, translate);
  const std::array<PlanPoint, 4> corners = footprint(preview);
  std::array<ImVec2, 4> bottom, top;
  for (std::size_t i = 0; i < 4; ++i) {
    bottom[i] = worldToScreen(app.renderer.viewProjection, corners[i], preview.elevation, imageMin,
                              imageSize);
    top[i] = worldToScreen(app.renderer.viewProjection, corners[i],
                           preview.elevation + preview.height, imageMin, imageSize);
  }
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  drawList->PushClipRect(imageMin, ImVec2(imageMin.x + imageSize.x, imageMin.y + imageSize.y),
                         true);
  boxEdges(drawList, bottom, top, kPreviewEdges, 2.0f);
  drawList->PopClipRect();
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Left, false)) placeObject(app, q);
  return true;
}

void sceneSelectionOverlay(App& app, ImVec2 imageMin, ImVec2 imageSize, SceneHit& hit) {
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  const ImVec2 imageMax(imageMin.x + imageSize.x, imageMin.y + imageSize.y);
  const auto screen = [&](PlanPoint p, float height) {
    return worldToScreen(app.renderer.viewProjection, p, height, imageMin, imageSize);
  };
  const bool furnitureLabel = app.selection.selectedFurniture < 0 || app.plan.showFurnitureLabels;
  const bool roomTag = app.selection.selectedNote >= 0 &&
                       app.selection.selectedNote < int32_t(app.document.project.notes.size()) &&
                       app.document.project.notes[std::size_t(app.selection.selectedNote)].room;
  if (furnitureLabel && !(roomTag && !app.plan.showRoomLabels))
    if (const auto anchor = app.selectedElementAnchor()) {
      LabelLayer labels;
      labels.viewMin = imageMin;
      labels.viewMax = imageMax;
      const ImVec2 at = screen(anchor->point, anchor->height);
      if (finitePoint(at)) labels.add(at, IM_COL32(220, 245, 235, 255), anchor->label, 100);
      labels.draw(drawList);
    }

  if (!app.viewSettings.clean) {
    const glm::vec2 origin(imageMin.x, imageMin.y), extent(imageSize.x, imageSize.y);
    for (std::size_t i = 0; i < app.document.project.notes.size(); ++i) {
      const PlanNote& note = app.document.project.notes[i];
      if (note.room && !app.plan.showRoomLabels) continue;
      sceneAnnotationLabel(app.selection, app.document.project, drawList, app.renderer.viewProjection, origin, extent, 5, int(i),
                           note.id, note.pos, note.text, hit);
    }
    for (std::size_t i = 0; i < app.document.project.dimensions.size(); ++i) {
      const PlanDimension& d = app.document.project.dimensions[i];
      const PlanPoint shift = dimensionNormal(d) * d.offset;
      drawList->AddLine(screen(d.a + shift, kDimensionLineHeight),
                        screen(d.b + shift, kDimensionLineHeight), IM_COL32(140, 190, 225, 255),
                        1.0f);
      sceneAnnotationLabel(app.selection, app.document.project, drawList, app.renderer.viewProjection, origin, extent, 6, int(i),
                           d.id, (d.a + d.b) * 0.5f + shift,
                           formatLength(app.document, std::hypot(d.b.x - d.a.x, d.b.y - d.a.y)),
                           hit);
    }
  }

  const std::string single = selectedElementId(app.selection, app.document.project);
  const auto selected = [&](const std::string& id) {
    return isSelected(app.selection, id) || id == single;
  };
  if (app.plan.showFurniture)
    for (const FurnitureObject& o : app.document.project.furniture) {
      if (!selected(o.id)) continue;
      const std::array<PlanPoint, 4> corners = footprint(o);
      std::array<ImVec2, 4> bottom, top;
      for (std::size_t i = 0; i < 4; ++i) {
        bottom[i] = screen(corners[i], o.elevation);
        top[i] = screen(corners[i], o.elevation + o.height);
      }
      boxEdges(drawList, bottom, top, kOutline, 2.0f);
    }
  for (int32_t i = 0; i < app.document.project.emitterCount(); ++i) {
    const Source& e = app.document.project.emitter(i);
    if (selected(e.id))
      drawList->AddCircle(screen(e.pos, e.height), 17.0f, IM_COL32(102, 219, 176, 255), 32, 2.0f);
  }
  for (int32_t i = 0; i < app.document.project.receiverCount(); ++i) {
    const Receiver& r = app.document.project.receiver(i);
    if (selected(r.id))
      drawList->AddCircle(screen({r.position.x, r.position.y}, r.position.z), 15.0f,
                          IM_COL32(250, 191, 99, 255), 32, 2.0f);
  }
  if (app.plan.showStructure) {
    for (const Wall& w : app.document.project.walls) {
      if (!selected(w.id)) continue;
      const float top = wallTop(app, w);
      drawList->AddLine(screen(w.a, 0.0f), screen(w.b, 0.0f), kOutline, 3.0f);
      drawList->AddLine(screen(w.a, top), screen(w.b, top), kOutline, 3.0f);
      drawList->AddLine(screen(w.a, 0.0f), screen(w.a, top), kOutline, 2.0f);
      drawList->AddLine(screen(w.b, 0.0f), screen(w.b, top), kOutline, 2.0f);
    }
    for (const Opening& o : app.document.project.openings) {
      if (!selected(o.id)) continue;
      const auto g = openingGeometry(app.document.project, o);
      if (!g) continue;
      const float top = openingTop(app, *g->wall, o);
      if (o.bottom >= top) continue;
      drawList->AddLine(screen(g->p0, o.bottom), screen(g->p1, o.bottom), kOutline, 2.0f);
      drawList->AddLine(screen(g->p0, top), screen(g->p1, top), kOutline, 2.0f);
      drawList->AddLine(screen(g->p0, o.bottom), screen(g->p0, top), kOutline, 2.0f);
      drawList->AddLine(screen(g->p1, o.bottom), screen(g->p1, top), kOutline, 2.0f);
    }
  }

  // The points whose sight lines drive the automatic fading.
  if (app.viewSettings.revealInterior) {
    for (int32_t i = 0; i < app.document.project.emitterCount(); ++i) {
      const Source& e = app.document.project.emitter(i);
      if (e.visible)
        drawList->AddCircle(screen(e.pos, e.height), 9.0f, IM_COL32(100, 235, 200, 210), 24, 2.0f);
    }
    for (int32_t i = 0; i < app.document.project.receiverCount(); ++i) {
      const Receiver& r = app.document.project.receiver(i);
      drawList->AddCircle(screen({r.position.x, r.position.y}, r.position.z), 8.0f,
                          IM_COL32(250, 191, 99, 210), 24, 2.0f);
    }
  }
}

bool sceneRectangleStep(App& app, ImVec2 imageMin, ImVec2 imageSize, bool interactive) {
  SceneRectSelection& rect = app.sceneView.sceneRectSelection;
  const ImGuiIO& io = ImGui::GetIO();
  if (interactive && io.KeyShift && !io.KeyAlt &&
      ImGui::IsMouseClicked(ImGuiMouseButton_Left, false)) {
    rect.active = true;
    rect.start = {io.MousePos.x, io.MousePos.y};
    rect.additive = io.KeyCtrl;
    rect.base = app.selection.multiSelection;
    if (rect.base.empty()) {
      const std::string single = selectedElementId(app.selection, app.document.project);
      for (const ElementRef& element : elementList(app.document.project))
        if (!single.empty() && element.id == single) rect.base.push_back(element);
    }
  }
  if (!rect.active) return false;
  const ImVec2 imageMax(imageMin.x + imageSize.x, imageMin.y + imageSize.y);
  const ImVec2 corner(std::clamp(io.MousePos.x, imageMin.x, imageMax.x),
                      std::clamp(io.MousePos.y, imageMin.y, imageMax.y));
  const ImVec2 lo(std::min(rect.start.x, corner.x), std::min(rect.start.y, corner.y));
  const ImVec2 hi(std::max(rect.start.x, corner.x), std::max(rect.start.y, corner.y));
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  drawList->AddRectFilled(lo, hi, IM_COL32(80, 210, 190, 25));
  drawList->AddRect(lo, hi, IM_COL32(90, 230, 200, 240), 0.0f, 0, 1.5f);
  if (ImGui::IsKeyPressed(kScancodeEscape, true)) {
    app.selection.multiSelection = rect.base;
    resolveSelection(app.selection, app.plan, app.document.project);
    rect = {};
    return true;
  }
  if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) return true;
  if (hi.x - lo.x > 3.0f && hi.y - lo.y > 3.0f) {
    app.selection.multiSelection = rect.additive ? rect.base : std::vector<ElementRef>{};
    const auto inside = [&](PlanPoint p, float height) {
      const ImVec2 s = worldToScreen(app.renderer.viewProjection, p, height, imageMin, imageSize);
      return finitePoint(s) && s.x >= lo.x && s.x <= hi.x && s.y >= lo.y && s.y <= hi.y;
    };
    const auto add = [&](ElementKind kind, const std::string& id) {
      if (!contains(app.selection.multiSelection, id))
        app.selection.multiSelection.push_back({kind, id});
    };
    if (app.plan.showFurniture)
      for (const FurnitureObject& o : app.document.project.furniture) {
        const std::array<PlanPoint, 4> corners = footprint(o);
        if (std::all_of(corners.begin(), corners.end(), [&](PlanPoint c) {
              return inside(c, o.elevation) && inside(c, o.elevation + o.height);
            }))
          add(ElementKind::furniture, o.id);
      }
    for (int32_t i = 0; i < app.document.project.emitterCount(); ++i)
      if (emitterShown(app.document.project, i) &&
          inside(app.document.project.emitter(i).pos, app.document.project.emitter(i).height))
        add(ElementKind::emitter, app.document.project.emitter(i).id);
    for (int32_t i = 0; i < app.document.project.receiverCount(); ++i) {
      const Receiver& r = app.document.project.receiver(i);
      if (inside({r.position.x, r.position.y}, r.position.z)) add(ElementKind::receiver, r.id);
    }
    if (app.plan.showStructure)
      for (const Wall& w : app.document.project.walls) {
        const float top = wallTop(app, w);
        const float length = std::max(wallLength(w), 1e-6f);
        const PlanPoint n = PlanPoint(-(w.b.y - w.a.y), w.b.x - w.a.x) / length *
                            (w.thickness / 2.0f);
        bool all = true;
        for (const PlanPoint c : {w.a + n, w.a - n, w.b + n, w.b - n})
          all = all && inside(c, 0.0f) && inside(c, top);
        if (all) add(ElementKind::wall, w.id);
        for (const Opening& o : app.document.project.openings) {
          if (o.wall != w.id) continue;
          const auto g = openingGeometry(app.document.project, o);
          const float openingTop = std::min(o.bottom + o.height, top);
          if (!g || o.bottom >= openingTop) continue;
          if (inside(g->p0, o.bottom) && inside(g->p1, o.bottom) && inside(g->p0, openingTop) &&
              inside(g->p1, openingTop))
            add(ElementKind::opening, o.id);
        }
      }
    if (!app.viewSettings.clean) {
      for (const PlanNote& note : app.document.project.notes)
        if ((!note.room || app.plan.showRoomLabels) && inside(note.pos, kLabelPlaneHeight))
          add(ElementKind::note, note.id);
      for (const PlanDimension& d : app.document.project.dimensions)
        if (inside(d.a, kDimensionLineHeight) && inside(d.b, kDimensionLineHeight))
          add(ElementKind::dimension, d.id);
    }
    resolveSelection(app.selection, app.plan, app.document.project);
  }
  rect = {};
  return true;
}

bool sceneDragStep(App& app, glm::vec3 near, glm::vec3 dir) {
  const auto end = [&app] { app.sceneView.sceneDrag = {}; };
  if (ImGui::IsKeyPressed(kScancodeEscape, true)) {
    if (app.document.editPending) {
      app.document.project = app.document.editBefore;
      discardEdit(app.document);
      app.coverage.fieldDirty = true;
    }
    end();
    return true;
  }
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
    commitEdit(app.document);
    end();
    return true;
  }
  if (!ImGui::IsMouseDragging(ImGuiMouseButton_Left) || std::abs(dir.y) < 1e-8f) return true;
  const PlanPoint p = atHeight(near, dir, app.sceneView.sceneDrag.planeHeight);
  const PlanPoint target =
      snapPoint(app.plan, app.selection, app.document.project, app.input,
                app.sceneView.sceneDrag.start + p - app.sceneView.sceneDrag.anchor, false);
  const PlanPoint offset = target - app.sceneView.sceneDrag.start;
  if (app.sceneView.sceneDrag.group) {
    // Each step starts again from the base, so offsets never accumulate.
    Project result;
    std::vector<ElementRef> created;
    if (app.sceneView.sceneDrag.groupBase &&
        applySelectionEdit(app, *app.sceneView.sceneDrag.groupBase, result, offset,
                           SelectionEditMode::move, created)) {
      app.document.project = std::move(result);
      changed(app);
    }
    return true;
  }
  const std::size_t i = std::size_t(app.sceneView.sceneDrag.index);
  switch (ElementKind(app.sceneView.sceneDrag.kind)) {
    case ElementKind::furniture:
      app.document.project.furniture[i].pos = target;
      break;
    case ElementKind::emitter:
      app.document.project.emitter(app.sceneView.sceneDrag.index).pos = target;
      break;
    case ElementKind::receiver:
      app.document.project.currentReceiver.position.x = target.x;
      app.document.project.currentReceiver.position.y = target.y;
      break;
    case ElementKind::note:
      app.document.project.notes[i].pos = target;
      break;
    case ElementKind::dimension:
      if (app.document.editPending && i < app.document.editBefore.dimensions.size()) {
        app.document.project.dimensions[i].a = app.document.editBefore.dimensions[i].a + offset;
        app.document.project.dimensions[i].b = app.document.editBefore.dimensions[i].b + offset;
      }
      break;
    case ElementKind::opening: {
      Opening& o = app.document.project.openings[i];
      const int32_t host = hostWallIndex(app.document.project, o);
      if (host < 0) break;
      const Wall& w = app.document.project.walls[std::size_t(host)];
      const float half = o.width / (2.0f * std::max(wallLength(w), 1e-6f));
      o.center = std::clamp(segmentParameter(target, w.a, w.b), std::min(half, 0.5f),
                            std::max(1.0f - half, 0.5f));
      break;
    }
    case ElementKind::wall: break;
  }
  changed(app);
  if (!app.document.editPending) end();  // refused, for example a locked element
  return true;
}

}  // namespace pelk
