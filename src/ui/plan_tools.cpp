// The plan's editing tools: the hit test, the tools that create walls, openings, emitters and
// receivers, catalogue placement, the inspection point and wave probes, and the select tool's
// clicks and drags.
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <array>

#include "app/app.hpp"
#include "app/edit_commands.hpp"
#include "app/view_commands.hpp"
#include "i18n/translation.hpp"
#include "model/furniture_catalogue.hpp"
#include "model/furniture_geometry.hpp"
#include "model/identifiers.hpp"
#include "model/picking.hpp"
#include "model/plan_math.hpp"
#include "ui/main_views.hpp"
#include "ui/plan_editing.hpp"
#include "ui/plan_exploration_marks.hpp"
#include "ui/plan_layers.hpp"
#include "ui/plan_study_area.hpp"
#include "ui/view_tools.hpp"

namespace pelk {
namespace {

constexpr float kEmitterPickPx = 16.0f;
constexpr float kReceiverPickPx = 14.0f;
constexpr float kOpeningPickPx = 14.0f;
constexpr float kWallEndGrabPx = 10.0f;
constexpr float kHandleGrabPx = 9.0f;
constexpr float kMinNewWallM = 0.05f;
constexpr float kNewWallThicknessM = 0.18f;
constexpr float kNewWallHeightM = 2.7f;
constexpr float kJoinedEndM = 0.001f;
constexpr float kMinFurnitureSideM = 0.05f;
constexpr float kMaxFurnitureSideM = 20.0f;

constexpr ImU32 kSnapMarker = IM_COL32(255, 255, 255, 220);
constexpr ImU32 kChainPreview = IM_COL32(109, 238, 197, 255);
constexpr ImU32 kChainLength = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kPlacementPreview = IM_COL32(75, 225, 195, 220);

struct OpeningKind {
  float width;
  float sill;
  float height;
  bool window;
};
constexpr OpeningKind kDoor{0.9f, 0.0f, 2.05f, false};
constexpr OpeningKind kWindow{1.2f, 0.9f, 1.2f, true};

template <typename List>
bool validIndex(const List& list, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < list.size();
}

PlanPoint receiverPoint(const Receiver& r) { return {r.position.x, r.position.y}; }

// The highest index within the pick radius, or -1.
int32_t emitterAt(const App& app, PlanPoint p) {
  for (int32_t i = app.document.project.emitterCount() - 1; i >= 0; --i)
    if (emitterOnPlan(app.document.project, i) &&
        glm::length(p - app.document.project.emitter(i).pos) < kEmitterPickPx / app.plan.planZoom)
      return i;
  return -1;
}

int32_t receiverAt(const App& app, PlanPoint p) {
  for (int32_t i = app.document.project.receiverCount() - 1; i >= 0; --i)
    if (glm::length(p - receiverPoint(app.document.project.receiver(i))) <
        kReceiverPickPx / app.plan.planZoom)
      return i;
  return -1;
}

// The last object whose unrotated footprint holds p (edges included), or -1.
int32_t furnitureAt(const App& app, PlanPoint p) {
  const std::vector<FurnitureObject>& objects = app.document.project.furniture;
  for (int32_t i = int32_t(objects.size()) - 1; i >= 0; --i) {
    const FurnitureObject& object = objects[i];
    if (rectContains(toLocal(object, p), object.pos, object.pos + object.size)) return i;
  }
  return -1;
}

int32_t openingAt(const App& app, PlanPoint p) {
  return app.plan.showStructure
             ? pickOpening(app.document.project, p, kOpeningPickPx / app.plan.planZoom)
             : -1;
}

PlanPoint openingCentre(const Wall& wall, const Opening& opening) {
  return wall.a + (wall.b - wall.a) * opening.center;
}

// The hovered resize handle of the selected object (0 left, 1 right, 2 top, 3 bottom), or -1.
int32_t hoveredHandle(const App& app, PlanPoint p, bool interactive) {
  if (app.plan.tool != kToolSelect || !app.plan.showFurniture || app.viewSettings.clean ||
      !interactive || !validIndex(app.document.project.furniture, app.selection.selectedFurniture))
    return -1;
  int32_t handle = -1;
  const std::array<PlanPoint, 4> handles =
      resizeHandles(app.document.project.furniture[app.selection.selectedFurniture]);
  for (int32_t i = 0; i < 4; ++i)
    if (glm::length(p - handles[i]) < kHandleGrabPx / app.plan.planZoom) handle = i;
  if (handle >= 0)
    ImGui::SetMouseCursor(handle < 2 ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
  return handle;
}

void previews(App& app, ImDrawList* drawList, const PlanTransform& transform, PlanPoint snapped,
              bool editing) {
  if (app.plan.tool == kToolWalls && !app.viewSettings.clean && editing) {
    const ImVec2 at = toImVec2(transform.planToScreen(snapped));
    drawList->AddCircle(at, 5.0f, kSnapMarker, 0, 1.0f);
    if (app.plan.wallChainActive) {
      drawList->AddLine(toImVec2(transform.planToScreen(app.plan.wallChainPoint)), at,
                        kChainPreview, 3.0f);
      const std::string length =
          formatLength(app.document, glm::length(snapped - app.plan.wallChainPoint));
      drawList->AddText(ImVec2(at.x + 12.0f, at.y + 8.0f), kChainLength, length.c_str(),
                        length.c_str() + length.size());
    }
  }
  if (catalogObjectPending(app.plan)) {
    const std::array<PlanPoint, 4> corners =
        footprint(makeCatalogObject(app.plan.armedObjectKind, snapped, translate));
    for (size_t i = 0; i < corners.size(); ++i)
      drawList->AddLine(toImVec2(transform.planToScreen(corners[i])),
                        toImVec2(transform.planToScreen(corners[(i + 1) % corners.size()])),
                        kPlacementPreview, 2.0f);
  }
}

void inspectReception(App& app, PlanPoint p) {
  beginEdit(app.document);
  app.document.project.hasReceiver = true;
  app.document.project.currentReceiver.position.x = p.x;
  app.document.project.currentReceiver.position.y = p.y;
  changed(app);
  commitEdit(app.document);
  // Without a graphics device the paths wait for the frame that has one.
  if (app.renderer.context) updateField(app);
  ViewSettings& view = app.viewSettings;
  const std::vector<int32_t> strongest = displayedPaths(app.coverage.receiverPaths, view);
  if (!strongest.empty()) app.coverage.selectedPath = strongest.front();
  view.inspect = true;
  view.clean = false;
  app.coverage.receiverPathsOpen = true;
  app.waveField.fieldPlaying = false;
}

void addWallPoint(App& app, PlanPoint q) {
  if (!app.plan.wallChainActive) {
    app.plan.wallChainPoint = q;
    app.plan.wallChainActive = true;
    return;
  }
  if (glm::length(q - app.plan.wallChainPoint) < kMinNewWallM) return;
  Wall wall;
  wall.id = newUuid();
  wall.a = app.plan.wallChainPoint;
  wall.b = q;
  wall.thickness = kNewWallThicknessM;
  wall.height = kNewWallHeightM;
  beginEdit(app.document);
  app.document.project.walls.push_back(std::move(wall));
  changed(app);
  commitEdit(app.document);
  app.plan.wallChainPoint = q;
}

void addOpening(App& app, PlanPoint p, const OpeningKind& kind) {
  const int32_t i = nearestWall(app.plan, app.document.project, p);
  if (i < 0) return;
  const Wall& wall = app.document.project.walls[i];
  const float length = glm::length(wall.b - wall.a);
  const float half = kind.width / (2.0f * length);
  if (!(half <= 0.5f)) {
    app.mainWindow.status = kOpeningTooWideStatus;
    return;
  }
  Opening opening;
  opening.id = newUuid();
  opening.wall = wall.id;
  opening.center = std::clamp(segmentParameter(p, wall.a, wall.b), half, 1.0f - half);
  opening.width = kind.width;
  opening.bottom = kind.sill;
  opening.height = kind.height;
  opening.window = kind.window;
  opening.open = !kind.window;
  beginEdit(app.document);
  app.document.project.openings.push_back(std::move(opening));
  changed(app);
  commitEdit(app.document);
}

void placeEmitter(App& app, PlanPoint q) {
  beginEdit(app.document);
  Project& project = app.document.project;
  if (!project.hasEmitter) {
    Source first;
    first.id = newUuid();
    first.name = translate("Router 1");
    project.primarySource = std::move(first);
    project.extraSources.clear();
    project.activeEmitter = 0;
    project.hasEmitter = true;
  }
  project.selectedEmitter().pos = q;
  changed(app);
  commitEdit(app.document);
}

void placeReceiverTool(App& app, PlanPoint q) {
  beginEdit(app.document);
  const std::string before = app.document.project.currentReceiver.id;
  const bool had = app.document.project.hasReceiver;
  placeReceiver(app, q);
  // At the receiver limit nothing was placed and nothing enters the history.
  if (app.document.project.hasReceiver != had || app.document.project.currentReceiver.id != before)
    changed(app);
  commitEdit(app.document);
}

// The select tool's press: picks what to select and which drag starts.
void selectAt(App& app, PlanPoint p) {
  Project& project = app.document.project;
  const float s = app.plan.planZoom;
  app.selection.selectedFurniture = -1;
  app.selection.selectedNote = -1;
  app.selection.selectedId.clear();
  const int32_t o = openingAt(app, p);
  const int32_t r = receiverAt(app, p);
  const int32_t e = emitterAt(app, p);
  if (e >= 0) {
    app.selection.selectedWall = app.selection.selectedOpening = -1;
    app.selection.selectedId = project.emitter(e).id;
    beginEdit(app.document);
    if (e != project.activeEmitter) {
      project.activeEmitter = e;
      changed(app);
    }
    app.plan.canvasDrag = kDragEmitter;
    return;
  }
  if (r >= 0) {
    app.selection.selectedWall = app.selection.selectedOpening = -1;
    app.selection.selectedId = project.receiver(r).id;
    beginEdit(app.document);
    if (r > 0) {
      project.activateReceiver(r);
      changed(app);
    }
    app.plan.canvasDrag = kDragReceiver;
    return;
  }
  if (o < 0) {
    // A wall's end is dragged once the wall is selected.
    if (validIndex(project.walls, app.selection.selectedWall)) {
      const Wall& wall = project.walls[app.selection.selectedWall];
      for (const auto& [end, drag] : {std::pair{wall.a, kDragWallEndA}, {wall.b, kDragWallEndB}}) {
        if (glm::length(p - end) < kWallEndGrabPx / s) {
          beginEdit(app.document);
          app.plan.canvasDrag = drag;
          return;
        }
      }
    }
    app.selection.selectedWall = app.selection.selectedOpening = -1;
  } else {
    const Opening& opening = project.openings[o];
    const int32_t host = hostWallIndex(project, opening);
    app.selection.selectedWall = -1;
    app.selection.selectedOpening = o;
    app.plan.openingGrabOffset =
        host >= 0 ? p - openingCentre(project.walls[host], opening) : glm::vec2(0.0f);
    beginEdit(app.document);
    app.plan.canvasDrag = kDragOpening;
    return;
  }
  if (app.plan.tool == kToolSelect && app.plan.showFurniture) {
    const int32_t f = furnitureAt(app, p);
    if (f >= 0) {
      app.selection.selectedFurniture = f;
      app.plan.furnitureGrabOffset = p - project.furniture[f].pos;
      app.inspector.openFurnitureSection = true;
      beginEdit(app.document);
      app.plan.canvasDrag = kDragFurniture;
      return;
    }
  }
  app.selection.selectedWall = nearestWall(app.plan, app.document.project, p);
}

void clickDispatch(App& app, PlanPoint p, PlanPoint q, bool editing, int32_t handle) {
  if (!editing || !ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return;
  if (catalogObjectPending(app.plan)) {
    placeObject(app, q);
    return;
  }
  if (app.viewSettings.field && (app.plan.tool == kToolProbeA || app.plan.tool == kToolProbeB)) {
    app.viewSettings.probePoints[app.plan.tool - kToolProbeA] = p;
    app.plan.tool = kToolSelect;
    return;
  }
  if (app.plan.tool == kToolInspect) {
    inspectReception(app, p);
    return;
  }
  if (app.viewSettings.clean) return;
  if (handle >= 0) {
    const FurnitureObject& object = app.document.project.furniture[app.selection.selectedFurniture];
    beginEdit(app.document);
    app.plan.canvasDrag = kDragFurnitureLeft + handle;
    app.plan.resizeStart = {object.pos, object.size, p};
    return;
  }
  switch (app.plan.tool) {
    case kToolWalls:
      addWallPoint(app, q);
      break;
    case kToolDoor:
      addOpening(app, p, kDoor);
      break;
    case kToolWindow:
      addOpening(app, p, kWindow);
      break;
    case kToolEmitter:
      placeEmitter(app, q);
      break;
    case kToolReceiver:
      placeReceiverTool(app, q);
      break;
    default:
      selectAt(app, p);
      break;
  }
}

void resizeFurniture(App& app, FurnitureObject& object, PlanPoint p) {
  const FurnitureResize& start = app.plan.resizeStart;
  const glm::vec2 d = rotateVector(p - start.point, -object.yaw);  // in the object's frame
  object.pos = start.corner;
  object.size = start.size;
  const float right = start.corner.x + start.size.x;
  const float bottom = start.corner.y + start.size.y;
  const auto side = [](float v) { return std::clamp(v, kMinFurnitureSideM, kMaxFurnitureSideM); };
  switch (app.plan.canvasDrag - kDragFurnitureLeft) {
    case 0: {
      const PlanPoint n = snapPoint(app.plan, app.selection, app.document.project, app.input,
                                    {start.corner.x + d.x, start.corner.y}, false);
      object.size.x = side(right - n.x);
      object.pos.x = right - object.size.x;
      break;
    }
    case 1:
      object.size.x = side(snapPoint(app.plan, app.selection, app.document.project, app.input,
                                     {right + d.x, bottom}, false)
                               .x -
                           start.corner.x);
      break;
    case 2: {
      const PlanPoint n = snapPoint(app.plan, app.selection, app.document.project, app.input,
                                    {start.corner.x, start.corner.y + d.y}, false);
      object.size.y = side(bottom - n.y);
      object.pos.y = bottom - object.size.y;
      break;
    }
    default:
      object.size.y = side(snapPoint(app.plan, app.selection, app.document.project, app.input,
                                     {right, bottom + d.y}, false)
                               .y -
                           start.corner.y);
      break;
  }
  if (object.yaw != 0.0f) {
    // Turn about the rotated new centre, so that the edge opposite the handle stays in place.
    const glm::vec2 c0 = start.corner + start.size / 2.0f;
    const glm::vec2 c1 = object.pos + object.size / 2.0f;
    object.pos = c0 + rotateVector(c1 - c0, object.yaw) - object.size / 2.0f;
  }
}

// One step of the drag in progress; false when nothing could be moved.
bool dragStep(App& app, PlanPoint p, PlanPoint q) {
  Project& project = app.document.project;
  switch (app.plan.canvasDrag) {
    case kDragEmitter:
      project.selectedEmitter().pos = q;
      return true;
    case kDragReceiver:
      project.currentReceiver.position.x = q.x;
      project.currentReceiver.position.y = q.y;
      return true;
    case kDragWallEndA:
    case kDragWallEndB: {
      if (!validIndex(project.walls, app.selection.selectedWall)) return false;
      const Wall& wall = project.walls[app.selection.selectedWall];
      const PlanPoint end = app.plan.canvasDrag == kDragWallEndA ? wall.a : wall.b;
      const PlanPoint n =
          snapPoint(app.plan, app.selection, app.document.project, app.input, p, true);
      // Joined walls stay joined.
      for (Wall& w : project.walls) {
        if (glm::length(w.a - end) <= kJoinedEndM) w.a = n;
        if (glm::length(w.b - end) <= kJoinedEndM) w.b = n;
      }
      return true;
    }
    case kDragOpening: {
      if (!validIndex(project.openings, app.selection.selectedOpening)) return false;
      Opening& opening = project.openings[app.selection.selectedOpening];
      const int32_t host = hostWallIndex(project, opening);
      if (host < 0) return false;
      const Wall& wall = project.walls[host];
      const float half = opening.width / (2.0f * glm::length(wall.b - wall.a));
      if (!(half <= 0.5f)) {
        app.mainWindow.status = kOpeningTooWideStatus;
        return false;
      }
      opening.center = std::clamp(segmentParameter(p - app.plan.openingGrabOffset, wall.a, wall.b),
                                  half, 1.0f - half);
      return true;
    }
    case kDragFurniture:
      if (!validIndex(project.furniture, app.selection.selectedFurniture)) return false;
      project.furniture[app.selection.selectedFurniture].pos =
          snapPoint(app.plan, app.selection, app.document.project, app.input,
                    p - app.plan.furnitureGrabOffset, false);
      return true;
    default:
      if (!validIndex(project.furniture, app.selection.selectedFurniture)) return false;
      resizeFurniture(app, project.furniture[app.selection.selectedFurniture], p);
      return true;
  }
}

void dragUpdateAndEnd(App& app, PlanPoint p, PlanPoint q) {
  const ImGuiIO& io = ImGui::GetIO();
  // The drag goes on outside the canvas: it does not depend on hovering.
  if (app.plan.canvasDrag != kDragNone && ImGui::IsMouseDragging(ImGuiMouseButton_Left) &&
      (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f) && dragStep(app, p, q)) {
    changed(app);
    if (!app.document.editPending)
      app.plan.canvasDrag = kDragNone;  // refused: back at the snapshot
  }
  if (app.plan.canvasDrag != kDragNone && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
    commitEdit(app.document);
    app.plan.canvasDrag = kDragNone;
  }
}

}  // namespace

bool emitterOnPlan(const Project& project, int32_t i) {
  return project.emitter(i).visible && (project.emitterView != 0 || i == project.activeEmitter);
}

ImVec2 noteTextSize(const PlanNote& note) {
  return ImGui::CalcTextSize(note.text.c_str(), note.text.c_str() + note.text.size());
}

std::optional<ElementRef> planHitTest(const App& app, PlanPoint p) {
  if (const int32_t e = emitterAt(app, p); e >= 0)
    return ElementRef{ElementKind::emitter, app.document.project.emitter(e).id};
  if (const int32_t r = receiverAt(app, p); r >= 0)
    return ElementRef{ElementKind::receiver, app.document.project.receiver(r).id};
  if (const int32_t o = openingAt(app, p); o >= 0)
    return ElementRef{ElementKind::opening, app.document.project.openings[o].id};
  if (app.plan.showFurniture)
    if (const int32_t f = furnitureAt(app, p); f >= 0)
      return ElementRef{ElementKind::furniture, app.document.project.furniture[f].id};
  for (auto note = app.document.project.notes.rbegin(); note != app.document.project.notes.rend();
       ++note) {
    const ImVec2 text = noteTextSize(*note);
    if (rectContains(p, note->pos, note->pos + glm::vec2(text.x, text.y) / app.plan.planZoom))
      return ElementRef{ElementKind::note, note->id};
  }
  if (app.plan.showStructure)
    if (const int32_t w = nearestWall(app.plan, app.document.project, p); w >= 0)
      return ElementRef{ElementKind::wall, app.document.project.walls[w].id};
  return std::nullopt;
}

void planTools(App& app, ImDrawList* drawList, const PlanTransform& transform, PlanPoint cursor,
               PlanPoint snapped, bool interactive) {
  if (app.plan.armedObjectKind != -1 && !catalogObjectPending(app.plan))
    app.plan.armedObjectKind = -1;
  if (explorationMarking(app.exploration, app.lessons)) interactive = false;
  bool editing = interactive && !guidedAreaGesture(app.guidedField);
  const int32_t handle = hoveredHandle(app, cursor, interactive);

  if (app.viewSettings.clean && editing && app.plan.tool == kToolSelect &&
      !catalogObjectPending(app.plan) && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    // Clicking a wall, opening, object, emitter or receiver leaves the clean view.
    const std::optional<ElementRef> hit = planHitTest(app, cursor);
    if (hit && hit->kind <= ElementKind::receiver) app.viewSettings.clean = false;
  }
  if (!catalogObjectPending(app.plan) &&
      planSelectionGestures(app, drawList, transform, cursor, editing, handle))
    editing = false;

  previews(app, drawList, transform, snapped, editing);
  clickDispatch(app, cursor, snapped, editing, handle);
  dragUpdateAndEnd(app, cursor, snapped);
}

}  // namespace pelk
