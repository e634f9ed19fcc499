// Picking, selection and dragging of elements in the 3D scene image.
#include "ui/scene_picking.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/app.hpp"
#include "model/furniture_geometry.hpp"
#include "model/plan_math.hpp"
#include "radio/ray_index.hpp"
#include "render/orbit_camera.hpp"
#include "ui/widgets/label_layer.hpp"

namespace pelk {
namespace {

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kLoweredWallTop = 0.65f;
constexpr const char* kWallDragStatus = "Move selected walls in the 2D plan.";

int pixels(float v) { return std::max(1, int(std::lround(v))); }

bool finitePoint(ImVec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

float directionDegrees(PlanPoint u) { return std::atan2(u.y, u.x) * kDegreesPerRadian; }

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

bool App::sceneInteraction(glm::vec2 min, glm::vec2 size, bool interactive) {
  sceneViewportMin = min;
  sceneViewportSize = size;
  const ImVec2 imageMin(min.x, min.y), imageSize(size.x, size.y);
  if (exportRunning || volumetricOpen || combinedFieldView) return false;
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const glm::vec3 near = unprojectCursor(renderer.viewProjection, mouse, imageMin, imageSize, 0.0f);
  const glm::vec3 far = unprojectCursor(renderer.viewProjection, mouse, imageMin, imageSize, 1.0f);
  const glm::vec3 dir = far - near;
  // Before the first scene render there is no projection to pick through.
  if (!std::isfinite(near.x + near.y + near.z + far.x + far.y + far.z)) return false;
  const bool lowered = viewSettings.cutaway;

  SceneHit hit;
  if (showFurniture)
    for (std::size_t i = 0; i < project.furniture.size(); ++i) {
      const FurnitureObject& o = project.furniture[i];
      keepNearestHit(hit, 2, int(i), o.id, {o.pos.x, o.pos.y},
                     segmentBoxHit(near, far, o.pos, o.size, o.elevation,
                                   o.elevation + o.height, o.yaw));
    }
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    const Source& e = project.emitter(i);
    if (!e.visible || (project.emitterView == 0 && i != project.activeEmitter)) continue;
    keepNearestHit(hit, 3, i, e.id, {e.pos.x, e.pos.y},
                   segmentBoxHit(near, far, {e.pos.x - 0.15f, e.pos.y - 0.13f}, {0.30f, 0.26f},
                                 e.height - 0.1f, e.height + 0.1f, 0.0f));
  }
  for (int32_t i = 0; i < project.receiverCount(); ++i) {
    const Receiver& r = project.receiver(i);
    keepNearestHit(hit, 4, i, r.id, {r.position.x, r.position.y},
                   segmentBoxHit(near, far, {r.position.x - 0.1f, r.position.y - 0.1f},
                                 {0.2f, 0.2f}, r.position.z - 0.15f, r.position.z + 0.15f, 0.0f));
  }
  if (showStructure) {
    for (std::size_t i = 0; i < project.openings.size(); ++i) {
      const Opening& o = project.openings[i];
      const auto host = std::find_if(project.walls.begin(), project.walls.end(),
                                     [&](const Wall& w) { return w.id == o.wall; });
      if (host == project.walls.end()) continue;
      const float length = std::max(wallLength(*host), 1e-6f);
      const PlanPoint u{(host->b.x - host->a.x) / length, (host->b.y - host->a.y) / length};
      const PlanPoint c{host->a.x + (host->b.x - host->a.x) * o.center,
                        host->a.y + (host->b.y - host->a.y) * o.center};
      const float top = lowered ? std::min(o.bottom + o.height, kLoweredWallTop)
                                : o.bottom + o.height;
      if (o.bottom >= top) continue;
      // The box turns about its centre, so its corner is that of the unturned footprint.
      keepNearestHit(hit, 1, int(i), o.id, {c.x, c.y},
                     segmentBoxHit(near, far, {c.x - o.width / 2.0f, c.y - 0.04f},
                                   {o.width, 0.08f}, o.bottom, top, directionDegrees(u)));
    }
    for (std::size_t i = 0; i < project.walls.size(); ++i) {
      const Wall& w = project.walls[i];
      if (!viewSettings.rendering.lowerFrontWalls && renderer.wallFadeLevel(w.id, false) > 0.5f) continue;
      const float length = wallLength(w);
      if (length <= 0.0f) continue;
      const PlanPoint mid{(w.a.x + w.b.x) / 2.0f, (w.a.y + w.b.y) / 2.0f};
      const float top = lowered ? std::min(w.height, kLoweredWallTop) : w.height;
      const float t = segmentBoxHit(
          near, far, {mid.x - length / 2.0f, mid.y - w.thickness / 2.0f},
          {length, w.thickness}, 0.0f, top,
          directionDegrees({(w.b.x - w.a.x) / length, (w.b.y - w.a.y) / length}));
      if (!(t < hit.distance - 1e-5f)) continue;
      // A point inside one of the wall's openings belongs to the opening, not the wall.
      const glm::vec3 at = near + t * dir;
      const float along = segmentParameter({at.x, at.z}, w.a, w.b);
      const bool inOpening = std::any_of(
          project.openings.begin(), project.openings.end(), [&](const Opening& o) {
            return o.wall == w.id && o.bottom <= at.y && at.y <= o.bottom + o.height &&
                   std::abs(along - o.center) * length <= o.width / 2.0f + 0.001f;
          });
      if (!inOpening) keepNearestHit(hit, 0, int(i), w.id, {mid.x, mid.y}, t);
    }
  }

  sceneSelectionOverlay(imageMin, imageSize);
  if (sceneDrag.kind >= 0) return sceneDragStep(near, dir);
  if (!interactive || !ImGui::IsMouseClicked(ImGuiMouseButton_Left, false)) return false;
  const bool ctrl = ImGui::GetIO().KeyCtrl, alt = ImGui::GetIO().KeyAlt;
  if (ctrl && !alt) {
    if (hit.kind >= 0) toggleSelection({ElementKind(hit.kind), hit.id});
    return true;
  }
  if (hit.kind < 0) {
    clearSelection();
    return false;
  }
  select(ElementKind(hit.kind), hit.index, hit.id);
  multiSelection = {{ElementKind(hit.kind), hit.id}};
  if (!moveObjectsMode && !alt) return false;  // Camera mode: the drag orbits
  if (hit.kind == 0) {
    status = kWallDragStatus;
    return true;
  }
  if (hit.kind == 1) return true;  // openings slide along their wall in the plan
  const float planeHeight = near.y + hit.distance * dir.y;
  if (std::abs(dir.y) < 1e-8f) return true;
  const float s = (planeHeight - near.y) / dir.y;
  sceneDrag.kind = hit.kind;
  sceneDrag.index = hit.index;
  sceneDrag.planeHeight = planeHeight;
  sceneDrag.anchor = {near.x + s * dir.x, near.z + s * dir.z};
  sceneDrag.start = hit.point;
  beginEdit();
  return true;
}

void App::sceneSelectionOverlay(ImVec2 imageMin, ImVec2 imageSize) {
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  const ImVec2 imageMax(imageMin.x + imageSize.x, imageMin.y + imageSize.y);
  drawList->PushClipRect(imageMin, imageMax, true);
  const auto screen = [&](PlanPoint p, float height) {
    return worldToScreen(renderer.viewProjection, p, height, imageMin, imageSize);
  };
  const bool furnitureLabel = selectedFurniture < 0 || showFurnitureLabels;
  const bool roomTag = selectedNote >= 0 && selectedNote < int32_t(project.notes.size()) &&
                       project.notes[std::size_t(selectedNote)].room;
  if (furnitureLabel && !(roomTag && !showRoomLabels))
    if (const auto anchor = selectedElementAnchor()) {
      LabelLayer labels;
      labels.viewMin = imageMin;
      labels.viewMax = imageMax;
      const ImVec2 at = screen(anchor->point, anchor->height);
      if (finitePoint(at)) labels.add(at, IM_COL32(220, 245, 235, 255), anchor->label, 100);
      labels.draw(drawList);
    }
  const ImU32 outline = IM_COL32(100, 235, 200, 255);
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    const Source& e = project.emitter(i);
    if (isSelected(e.id))
      drawList->AddCircle(screen(e.pos, e.height), 17.0f, IM_COL32(102, 219, 176, 255), 32, 2.0f);
  }
  for (int32_t i = 0; i < project.receiverCount(); ++i) {
    const Receiver& r = project.receiver(i);
    if (isSelected(r.id))
      drawList->AddCircle(screen({r.position.x, r.position.y}, r.position.z), 15.0f,
                          IM_COL32(250, 191, 99, 255), 32, 2.0f);
  }
  if (showStructure)
    for (const Wall& w : project.walls) {
      if (!isSelected(w.id)) continue;
      const float top = viewSettings.cutaway ? std::min(w.height, kLoweredWallTop) : w.height;
      drawList->AddLine(screen(w.a, 0.0f), screen(w.b, 0.0f), outline, 3.0f);
      drawList->AddLine(screen(w.a, top), screen(w.b, top), outline, 3.0f);
      drawList->AddLine(screen(w.a, 0.0f), screen(w.a, top), outline, 2.0f);
      drawList->AddLine(screen(w.b, 0.0f), screen(w.b, top), outline, 2.0f);
    }
  drawList->PopClipRect();
}

bool App::sceneDragStep(glm::vec3 near, glm::vec3 dir) {
  const auto end = [this] { sceneDrag = {}; };
  if (ImGui::IsKeyPressed(kScancodeEscape, true)) {
    if (editPending) {
      project = editBefore;
      discardEdit();
      fieldDirty = true;
    }
    end();
    return true;
  }
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
    commitEdit();
    end();
    return true;
  }
  if (!ImGui::IsMouseDragging(ImGuiMouseButton_Left) || std::abs(dir.y) < 1e-8f) return true;
  const float s = (sceneDrag.planeHeight - near.y) / dir.y;
  const PlanPoint p{near.x + s * dir.x, near.z + s * dir.z};
  const PlanPoint target = snapPoint(
      {sceneDrag.start.x + p.x - sceneDrag.anchor.x, sceneDrag.start.y + p.y - sceneDrag.anchor.y},
      false);
  const std::size_t i = std::size_t(sceneDrag.index);
  switch (sceneDrag.kind) {
    case 2: project.furniture[i].pos = target; break;
    case 3: project.emitter(sceneDrag.index).pos = target; break;
    case 4:
      project.currentReceiver.position.x = target.x;
      project.currentReceiver.position.y = target.y;
      break;
    default: break;
  }
  changed();
  if (!editPending) end();  // refused, for example a locked element
  return true;
}

}  // namespace pelk
