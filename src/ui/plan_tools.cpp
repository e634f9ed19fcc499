// The plan's editing tools: the hit test, the tools that create walls, openings, emitters and
// receivers, catalogue placement, the inspection point and wave probes, and the select tool's
// clicks and drags.
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <array>

#include "app/app_edit.hpp"
#include "app/app_plan_edit.hpp"
#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/guided_field_state.hpp"
#include "app/inspector_state.hpp"
#include "app/lessons_state.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_picking.hpp"
#include "app/plan_view_state.hpp"
#include "app/view_settings.hpp"
#include "app/wave_field_state.hpp"
#include "field2d/convergence_study.hpp"
#include "i18n/translation.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "model/furniture_catalogue.hpp"
#include "model/furniture_geometry.hpp"
#include "model/identifiers.hpp"
#include "model/picking.hpp"
#include "model/plan_math.hpp"
#include "render/renderer.hpp"
#include "ui/main_views.hpp"
#include "ui/plan_editing.hpp"
#include "ui/plan_exploration_marks.hpp"
#include "ui/plan_layers.hpp"
#include "ui/plan_study_area.hpp"
#include "ui/view_tools.hpp"

namespace pelk {
namespace {

// The pick and grab distances are screen pixels. Dividing by planZoom turns them into plan
// distances, so the reach on screen stays the same: 16 pixels are 0.2 units at zoom 80 and 0.1 at
// zoom 160.
constexpr float kEmitterPickPx = 16.0f;
constexpr float kReceiverPickPx = 14.0f;
constexpr float kOpeningPickPx = 14.0f;
constexpr float kWallEndGrabPx = 10.0f;
constexpr float kHandleGrabPx = 9.0f;
constexpr float kMinNewWallM = 0.05f;
constexpr float kNewWallThicknessM = 0.18f;
constexpr float kNewWallHeightM = 2.7f;
// Wall ends no farther apart than this move together when one of them is dragged.
constexpr float kJoinedEndM = 0.001f;
constexpr float kMinFurnitureSideM = 0.05f;
constexpr float kMaxFurnitureSideM = 20.0f;

constexpr ImU32 kSnapMarker = IM_COL32(255, 255, 255, 220);
constexpr ImU32 kChainPreview = IM_COL32(109, 238, 197, 255);
constexpr ImU32 kChainLength = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kPlacementPreview = IM_COL32(75, 225, 195, 220);

// Template that addOpening copies into a new opening. The sill becomes the opening's bottom, and
// the window flag also decides whether it starts open.
struct OpeningKind {
  float width;
  float sill;
  float height;
  bool window;
};
constexpr OpeningKind kDoor{.width = 0.9f, .sill = 0.0f, .height = 2.05f, .window = false};
constexpr OpeningKind kWindow{.width = 1.2f, .sill = 0.9f, .height = 1.2f, .window = true};

// Selection indices use -1 for nothing and can outlast a shrinking list; both cases fail here, so
// test an index before using it.
template <typename List>
bool validIndex(const List& list, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < list.size();
}

PlanPoint receiverPoint(const Receiver& r) { return {r.position.x, r.position.y}; }

// The highest index within the pick radius, or -1.
int32_t emitterAt(const PlanViewState& plan, const Project& project, PlanPoint p) {
  // Emitters hidden by their own flag or by the active-only view are passed over, so a click
  // cannot pick what emitterOnPlan rejects.
  for (int32_t i = project.emitterCount() - 1; i >= 0; --i)
    if (emitterOnPlan(project, i) &&
        glm::length(p - project.emitter(i).pos) < kEmitterPickPx / plan.planZoom)
      return i;
  return -1;
}

int32_t receiverAt(const PlanViewState& plan, const Project& project, PlanPoint p) {
  // The search runs backwards, so where pick circles overlap the later receiver wins.
  for (int32_t i = project.receiverCount() - 1; i >= 0; --i)
    if (glm::length(p - receiverPoint(project.receiver(i))) <
        kReceiverPickPx / plan.planZoom)
      return i;
  return -1;
}

// The last object whose unrotated footprint holds p (edges included), or -1.
int32_t furnitureAt(const Project& project, PlanPoint p) {
  const std::vector<FurnitureObject>& objects = project.furniture;
  for (int32_t i = int32_t(objects.size()) - 1; i >= 0; --i) {
    const FurnitureObject& object = objects[i];
    // Bringing the point into the object's own frame undoes the rotation, so a plain axis-aligned
    // rectangle test is enough at any yaw.
    if (rectContains(toLocal(object, p), object.pos, object.pos + object.size)) return i;
  }
  return -1;
}

// Hidden structure makes openings unpickable, which lets a click reach what comes after them in
// the pick order.
int32_t openingAt(const PlanViewState& plan, const Project& project, PlanPoint p) {
  return plan.showStructure
             ? pickOpening(project, p, kOpeningPickPx / plan.planZoom)
             : -1;
}

PlanPoint openingCentre(const Wall& wall, const Opening& opening) {
  return wall.a + (wall.b - wall.a) * opening.center;
}

// The hovered resize handle of the selected object (0 left, 1 right, 2 top, 3 bottom), or -1.
int32_t hoveredHandle(const PlanToolsRecords& panel, PlanPoint p, bool interactive) {
  // The index is checked last in this condition and before the object is read, so a missing or
  // outdated selection gives no handle.
  if (panel.plan.tool != kToolSelect || !panel.plan.showFurniture || panel.viewSettings.clean ||
      !interactive ||
      !validIndex(panel.document.project.furniture, panel.selection.selectedFurniture))
    return -1;
  int32_t handle = -1;
  const std::array<PlanPoint, 4> handles =
      resizeHandles(panel.document.project.furniture[panel.selection.selectedFurniture]);
  // The loop does not stop at the first hit, so on a small object whose handles crowd together the
  // highest number in reach wins.
  for (int32_t i = 0; i < 4; ++i)
    if (glm::length(p - handles[i]) < kHandleGrabPx / panel.plan.planZoom) handle = i;
  if (handle >= 0)
    ImGui::SetMouseCursor(handle < 2 ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
  return handle;
}

void previews(const PlanToolsRecords& panel, ImDrawList* drawList, const PlanTransform& transform,
              PlanPoint snapped, bool editing) {
  // The wall marker and chain preview need editing to be true, so they vanish while another
  // gesture holds the mouse. The catalogue outline below does not depend on it.
  if (panel.plan.tool == kToolWalls && !panel.viewSettings.clean && editing) {
    const ImVec2 at = toImVec2(transform.planToScreen(snapped));
    drawList->AddCircle(at, 5.0f, kSnapMarker, 0, 1.0f);
    if (panel.plan.wallChainActive) {
      drawList->AddLine(toImVec2(transform.planToScreen(panel.plan.wallChainPoint)), at,
                        kChainPreview, 3.0f);
      const std::string length =
          formatLength(panel.document, glm::length(snapped - panel.plan.wallChainPoint));
      drawList->AddText(ImVec2(at.x + 12.0f, at.y + 8.0f), kChainLength, length.c_str(),
                        length.c_str() + length.size());
    }
  }
  // The object is built afresh for its outline and never enters the project here; clickDispatch
  // places the real one.
  if (catalogObjectPending(panel.plan)) {
    const std::array<PlanPoint, 4> corners =
        footprint(makeCatalogObject(panel.plan.armedObjectKind, snapped, translate));
    // The modulo joins the last corner to the first and closes the outline.
    for (size_t i = 0; i < corners.size(); ++i)
      drawList->AddLine(toImVec2(transform.planToScreen(corners[i])),
                        toImVec2(transform.planToScreen(corners[(i + 1) % corners.size()])),
                        kPlacementPreview, 2.0f);
  }
}

// Moves the current receiver to the point as one edit, then switches the view to inspection with
// the first displayed path selected.
void inspectReception(const PlanToolsRecords& panel, PlanPoint p) {
  // The edit opens before the first write, so that the snapshot behind it holds the state from
  // before the move. The other tools keep the same order: begin, write, changed, commit.
  beginEdit(panel.document);
  panel.document.project.hasReceiver = true;
  panel.document.project.currentReceiver.position.x = p.x;
  panel.document.project.currentReceiver.position.y = p.y;
  changed(panel.document, panel.mainWindow, panel.coverage);
  commitEdit(panel.document);
  // Without a graphics device the paths wait for the frame that has one.
  if (panel.renderer.context) panel.commands.updateField();
  ViewSettings& view = panel.viewSettings;
  const std::vector<int32_t> strongest = displayedPaths(panel.coverage.receiverPaths, view);
  // With no displayed path the earlier selection is left as it was.
  if (!strongest.empty()) panel.coverage.selectedPath = strongest.front();
  view.inspect = true;
  view.clean = false;
  panel.coverage.receiverPathsOpen = true;
  panel.waveField.fieldPlaying = false;
}

// The first click only stores a start point. Each later accepted click adds a wall and makes its
// end the next start, so clicks at A, B and C give the walls AB and BC.
void addWallPoint(const PlanToolsRecords& panel, PlanPoint q) {
  if (!panel.plan.wallChainActive) {
    panel.plan.wallChainPoint = q;
    panel.plan.wallChainActive = true;
    return;
  }
  // A click too near the start is ignored and the chain stays active, so a double click adds no
  // tiny wall.
  if (glm::length(q - panel.plan.wallChainPoint) < kMinNewWallM) return;
  Wall wall;
  wall.id = newUuid();
  wall.a = panel.plan.wallChainPoint;
  wall.b = q;
  wall.thickness = kNewWallThicknessM;
  wall.height = kNewWallHeightM;
  beginEdit(panel.document);
  panel.document.project.walls.push_back(std::move(wall));
  changed(panel.document, panel.mainWindow, panel.coverage);
  commitEdit(panel.document);
  // The next wall starts at exactly this point, which keeps the two ends within kJoinedEndM, so
  // dragging the corner later moves both walls.
  panel.plan.wallChainPoint = q;
}

void addOpening(const PlanToolsRecords& panel, PlanPoint p, const OpeningKind& kind) {
  const int32_t i = nearestWall(panel.plan, panel.document.project, p);
  if (i < 0) return;
  const Wall& wall = panel.document.project.walls[i];
  const float length = glm::length(wall.b - wall.a);
  // Half the opening's width as a fraction of the wall's length. A door 0.9 wide on a wall 3 long
  // gives 0.15, so its centre may lie between 0.15 and 0.85.
  const float half = kind.width / (2.0f * length);
  // Written as a negation so that NaN is refused too; a wall of zero length gives infinity and is
  // refused as well. Passing this test also keeps the bounds of the clamp below in order, which
  // std::clamp requires.
  if (!(half <= 0.5f)) {
    panel.mainWindow.status = kOpeningTooWideStatus;
    return;
  }
  Opening opening;
  opening.id = newUuid();
  // The link to the wall is its id, not its index, so it does not depend on the wall's place in
  // the list.
  opening.wall = wall.id;
  // A click at 0.05 along the wall in the example above is moved to 0.15, where the door's edge
  // meets the wall's end.
  opening.center = std::clamp(segmentParameter(p, wall.a, wall.b), half, 1.0f - half);
  opening.width = kind.width;
  opening.bottom = kind.sill;
  opening.height = kind.height;
  opening.window = kind.window;
  // Doors start open and windows start closed.
  opening.open = !kind.window;
  beginEdit(panel.document);
  panel.document.project.openings.push_back(std::move(opening));
  changed(panel.document, panel.mainWindow, panel.coverage);
  commitEdit(panel.document);
}

// Moves the selected emitter to the point; a project without one first gets a new primary emitter.
void placeEmitter(const PlanToolsRecords& panel, PlanPoint q) {
  beginEdit(panel.document);
  Project& project = panel.document.project;
  // Clearing the extra sources and resetting the active index leaves the new emitter as the only
  // one, so the position written below lands on it.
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
  changed(panel.document, panel.mainWindow, panel.coverage);
  commitEdit(panel.document);
}

void placeReceiverTool(const PlanToolsRecords& panel, PlanPoint q) {
  beginEdit(panel.document);
  // Both values are copied before the command because it can change them. A first receiver flips
  // the flag and a further one changes the id, so the two comparisons together detect a placement.
  const std::string before = panel.document.project.currentReceiver.id;
  const bool had = panel.document.project.hasReceiver;
  panel.commands.placeReceiver(q);
  // At the receiver limit nothing was placed and nothing enters the history.
  if (panel.document.project.hasReceiver != had ||
      panel.document.project.currentReceiver.id != before)
    changed(panel.document, panel.mainWindow, panel.coverage);
  // The commit is outside the condition so that the edit opened above is closed even when nothing
  // was placed.
  commitEdit(panel.document);
}

// The select tool's press: picks what to select and which drag starts.
void selectAt(const PlanToolsRecords& panel, PlanPoint p) {
  Project& project = panel.document.project;
  const float s = panel.plan.planZoom;
  // The selected wall and opening are not cleared yet: the wall-end test below needs the wall that
  // was selected before this press.
  panel.selection.selectedFurniture = -1;
  panel.selection.selectedNote = -1;
  panel.selection.selectedId.clear();
  const int32_t o = openingAt(panel.plan, panel.document.project, p);
  const int32_t r = receiverAt(panel.plan, panel.document.project, p);
  const int32_t e = emitterAt(panel.plan, panel.document.project, p);
  // The order decides overlaps: emitter, receiver, opening, an end of the selected wall,
  // furniture, then the nearest wall.
  if (e >= 0) {
    panel.selection.selectedWall = panel.selection.selectedOpening = -1;
    panel.selection.selectedId = project.emitter(e).id;
    // The edit opened here stays open during the drag and is committed by dragUpdateAndEnd on
    // release. Activating the emitter and moving it thus belong to the same edit.
    beginEdit(panel.document);
    if (e != project.activeEmitter) {
      project.activeEmitter = e;
      changed(panel.document, panel.mainWindow, panel.coverage);
    }
    panel.plan.canvasDrag = PlanDrag::emitter;
    return;
  }
  if (r >= 0) {
    panel.selection.selectedWall = panel.selection.selectedOpening = -1;
    panel.selection.selectedId = project.receiver(r).id;
    beginEdit(panel.document);
    // dragStep moves the current receiver, so a receiver with a higher index has to be activated
    // first. The id was read above, while the index still meant the receiver that was hit.
    if (r > 0) {
      project.activateReceiver(r);
      changed(panel.document, panel.mainWindow, panel.coverage);
    }
    panel.plan.canvasDrag = PlanDrag::receiver;
    return;
  }
  if (o < 0) {
    // A wall's end is dragged once the wall is selected.
    if (validIndex(project.walls, panel.selection.selectedWall)) {
      const Wall& wall = project.walls[panel.selection.selectedWall];
      for (const auto& [end, drag] :
           {std::pair{wall.a, PlanDrag::wallEndA}, {wall.b, PlanDrag::wallEndB}}) {
        // End a is tested first and wins on a short wall where both ends are in reach. The return
        // leaves the wall selected, which dragStep relies on.
        if (glm::length(p - end) < kWallEndGrabPx / s) {
          beginEdit(panel.document);
          panel.plan.canvasDrag = drag;
          return;
        }
      }
    }
    panel.selection.selectedWall = panel.selection.selectedOpening = -1;
  } else {
    const Opening& opening = project.openings[o];
    const int32_t host = hostWallIndex(project, opening);
    panel.selection.selectedWall = -1;
    panel.selection.selectedOpening = o;
    // Keeps the distance between the press and the opening's centre, so the opening does not jump
    // to the cursor on the first step. Without a host wall there is no centre to measure from and
    // the offset is zero.
    panel.plan.openingGrabOffset =
        host >= 0 ? p - openingCentre(project.walls[host], opening) : glm::vec2(0.0f);
    beginEdit(panel.document);
    panel.plan.canvasDrag = PlanDrag::opening;
    return;
  }
  // clickDispatch also sends tools without a case of their own here, so the tool is tested again
  // before furniture may be picked.
  if (panel.plan.tool == kToolSelect && panel.plan.showFurniture) {
    const int32_t f = furnitureAt(panel.document.project, p);
    if (f >= 0) {
      panel.selection.selectedFurniture = f;
      // Measured from the object's position, so that the grabbed spot stays under the cursor
      // before snapping.
      panel.plan.furnitureGrabOffset = p - project.furniture[f].pos;
      panel.inspector.openFurnitureSection = true;
      beginEdit(panel.document);
      panel.plan.canvasDrag = PlanDrag::furniture;
      return;
    }
  }
  // With no wall in reach the result is negative, so a press on empty plan clears the selection.
  // No edit or drag starts for a wall as a whole.
  panel.selection.selectedWall = nearestWall(panel.plan, panel.document.project, p);
}

void clickDispatch(const PlanToolsRecords& panel, PlanPoint p, PlanPoint q, bool editing,
                   int32_t handle) {
  if (!editing || !ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return;
  // A pending catalogue object comes before every tool, so the click that places it cannot also
  // select or draw.
  if (catalogObjectPending(panel.plan)) {
    panel.commands.placeObject(q);
    return;
  }
  // Probes take the raw cursor position, not the snapped one. The array index relies on the two
  // probe tools having consecutive numbers: the first gives 0 and the second 1.
  if (panel.viewSettings.field &&
      (panel.plan.tool == kToolProbeA || panel.plan.tool == kToolProbeB)) {
    panel.viewSettings.probePoints[panel.plan.tool - kToolProbeA] = p;
    panel.plan.tool = kToolSelect;
    // The probe is view state, so the workspace is marked as changed and no edit is opened.
    workspaceChanged(panel.document);
    return;
  }
  if (panel.plan.tool == kToolInspect) {
    inspectReception(panel, p);
    return;
  }
  // Placement, probes and inspection above also work in the clean view; resizing and the tools
  // below do not.
  if (panel.viewSettings.clean) return;
  // Handles are tested before the tool switch because their reach extends beyond the object's
  // edge, where selectAt could drop the selection instead.
  if (handle >= 0) {
    const FurnitureObject& object =
        panel.document.project.furniture[panel.selection.selectedFurniture];
    beginEdit(panel.document);
    panel.plan.canvasDrag = furnitureHandleDrag(handle);
    // Keeps the corner, size and cursor of the press; every resize step is worked out from these.
    panel.plan.resizeStart = {object.pos, object.size, p};
    return;
  }
  // Wall points, emitters and receivers use the snapped point. Openings and selection use the raw
  // cursor, since they look for what lies beneath it.
  switch (panel.plan.tool) {
    case kToolWalls:
      addWallPoint(panel, q);
      break;
    case kToolDoor:
      addOpening(panel, p, kDoor);
      break;
    case kToolWindow:
      addOpening(panel, p, kWindow);
      break;
    case kToolEmitter:
      placeEmitter(panel, q);
      break;
    case kToolReceiver:
      placeReceiverTool(panel, q);
      break;
    default:
      selectAt(panel, p);
      break;
  }
}

void resizeFurniture(const PlanToolsRecords& panel, FurnitureObject& object, PlanPoint p) {
  const FurnitureResize& start = panel.plan.resizeStart;
  const glm::vec2 d = rotateVector(p - start.point, -object.yaw);  // in the object's frame
  // Each step starts again from the state at the press, so snapping and clamping do not add up
  // from frame to frame.
  object.pos = start.corner;
  object.size = start.size;
  const float right = start.corner.x + start.size.x;
  const float bottom = start.corner.y + start.size.y;
  const auto side = [](float v) { return std::clamp(v, kMinFurnitureSideM, kMaxFurnitureSideM); };
  switch (panel.plan.canvasDrag) {
    case PlanDrag::furnitureLeft: {
      // The right edge stays fixed. With it at 3 and the snapped edge at 2.99, the side is clamped
      // from 0.01 to 0.05 and x becomes 2.95. Pulling the handle past the right edge gives a
      // negative side, which is clamped the same way.
      const PlanPoint n = snapPoint(panel.plan, panel.selection, panel.document.project,
                                    panel.input, {start.corner.x + d.x, start.corner.y}, false);
      object.size.x = side(right - n.x);
      object.pos.x = right - object.size.x;
      break;
    }
    // The left edge is the fixed one here, so only the size changes; the position was already
    // reset to its start.
    case PlanDrag::furnitureRight:
      object.size.x = side(snapPoint(panel.plan, panel.selection, panel.document.project,
                                     panel.input, {right + d.x, bottom}, false)
                               .x -
                           start.corner.x);
      break;
    case PlanDrag::furnitureTop: {
      const PlanPoint n = snapPoint(panel.plan, panel.selection, panel.document.project,
                                    panel.input, {start.corner.x, start.corner.y + d.y}, false);
      object.size.y = side(bottom - n.y);
      object.pos.y = bottom - object.size.y;
      break;
    }
    // The bottom handle. Every other resize drag has its own case, so this function must only be
    // called during a resize.
    default:
      object.size.y = side(snapPoint(panel.plan, panel.selection, panel.document.project,
                                     panel.input, {right, bottom + d.y}, false)
                               .y -
                           start.corner.y);
      break;
  }
  if (object.yaw != 0.0f) {
    // Turn about the rotated new centre, so that the edge opposite the handle stays in place.
    const glm::vec2 c0 = start.corner + start.size / 2.0f;
    const glm::vec2 c1 = object.pos + object.size / 2.0f;
    // Take yaw at half a turn, corner (0, 0), size (2, 1) and the width pulled to 3. The centres
    // are (1, 0.5) and (1.5, 0.5); the turned difference puts the new centre at (0.5, 0.5) and the
    // position at (-1, 0). The object then spans -1 to 2 in x, and its edge at 2 has not moved.
    object.pos = c0 + rotateVector(c1 - c0, object.yaw) - object.size / 2.0f;
  }
}

// One step of the drag in progress; false when nothing could be moved.
bool dragStep(const PlanToolsRecords& panel, PlanPoint p, PlanPoint q) {
  Project& project = panel.document.project;
  switch (panel.plan.canvasDrag) {
    case PlanDrag::emitter:
      project.selectedEmitter().pos = q;
      return true;
    case PlanDrag::receiver:
      project.currentReceiver.position.x = q.x;
      project.currentReceiver.position.y = q.y;
      return true;
    case PlanDrag::wallEndA:
    case PlanDrag::wallEndB: {
      if (!validIndex(project.walls, panel.selection.selectedWall)) return false;
      const Wall& wall = project.walls[panel.selection.selectedWall];
      // This has to be a copy: the loop below writes to the walls, and a reference into the
      // dragged wall would change before the remaining walls were compared.
      const PlanPoint end = panel.plan.canvasDrag == PlanDrag::wallEndA ? wall.a : wall.b;
      const PlanPoint n =
          snapPoint(panel.plan, panel.selection, panel.document.project, panel.input, p, true);
      // Joined walls stay joined.
      for (Wall& w : project.walls) {
        // The dragged wall is in this loop too and matches itself at distance zero, so it needs no
        // separate write.
        if (glm::length(w.a - end) <= kJoinedEndM) w.a = n;
        if (glm::length(w.b - end) <= kJoinedEndM) w.b = n;
      }
      return true;
    }
    case PlanDrag::opening: {
      if (!validIndex(project.openings, panel.selection.selectedOpening)) return false;
      Opening& opening = project.openings[panel.selection.selectedOpening];
      const int32_t host = hostWallIndex(project, opening);
      if (host < 0) return false;
      const Wall& wall = project.walls[host];
      const float half = opening.width / (2.0f * glm::length(wall.b - wall.a));
      // Tested again during the drag because the wall may have become shorter than the opening
      // since it was placed.
      if (!(half <= 0.5f)) {
        panel.mainWindow.status = kOpeningTooWideStatus;
        return false;
      }
      opening.center = std::clamp(
          segmentParameter(p - panel.plan.openingGrabOffset, wall.a, wall.b), half, 1.0f - half);
      return true;
    }
    case PlanDrag::furniture:
      if (!validIndex(project.furniture, panel.selection.selectedFurniture)) return false;
      // The object's position is what gets snapped, not the cursor, so the grab offset is taken
      // off first.
      project.furniture[panel.selection.selectedFurniture].pos =
          snapPoint(panel.plan, panel.selection, panel.document.project, panel.input,
                    p - panel.plan.furnitureGrabOffset, false);
      return true;
    // The four resize drags end up here; the caller has already ruled out a drag of none.
    default:
      if (!validIndex(project.furniture, panel.selection.selectedFurniture)) return false;
      resizeFurniture(panel, project.furniture[panel.selection.selectedFurniture], p);
      return true;
  }
}

void dragUpdateAndEnd(const PlanToolsRecords& panel, PlanPoint p, PlanPoint q) {
  const ImGuiIO& io = ImGui::GetIO();
  // The drag goes on outside the canvas: it does not depend on hovering.
  if (panel.plan.canvasDrag != PlanDrag::none && ImGui::IsMouseDragging(ImGuiMouseButton_Left) &&
      (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f) && dragStep(panel, p, q)) {
    // Reached only when dragStep moved something, so an idle mouse or a refused step triggers no
    // update.
    changed(panel.document, panel.mainWindow, panel.coverage);
    if (!panel.document.editPending)
      panel.plan.canvasDrag = PlanDrag::none;  // refused: back at the snapshot
  }
  // Kept apart from the movement test so that a press released without moving still closes the
  // edit opened at the press.
  if (panel.plan.canvasDrag != PlanDrag::none && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
    commitEdit(panel.document);
    panel.plan.canvasDrag = PlanDrag::none;
  }
}

}  // namespace

bool emitterOnPlan(const Project& project, int32_t i) {
  // The active-only view hides every emitter but the active one, and the emitter's own visible
  // flag applies in either view.
  return project.emitter(i).visible &&
         (project.emitterView != EmitterView::activeOnly || i == project.activeEmitter);
}

ImVec2 noteTextSize(const PlanNote& note) {
  return ImGui::CalcTextSize(note.text.c_str(), note.text.c_str() + note.text.size());
}

std::optional<ElementRef> planHitTest(const PlanViewState& plan, const Project& project,
                                      PlanPoint p) {
  // Emitters, receivers and openings come before furniture, in the order selectAt uses. Notes are
  // tested ahead of walls.
  if (const int32_t e = emitterAt(plan, project, p); e >= 0)
    return ElementRef{ElementKind::emitter, project.emitter(e).id};
  if (const int32_t r = receiverAt(plan, project, p); r >= 0)
    return ElementRef{ElementKind::receiver, project.receiver(r).id};
  if (const int32_t o = openingAt(plan, project, p); o >= 0)
    return ElementRef{ElementKind::opening, project.openings[o].id};
  if (plan.showFurniture)
    if (const int32_t f = furnitureAt(project, p); f >= 0)
      return ElementRef{ElementKind::furniture, project.furniture[f].id};
  // Going backwards makes the last note win where several overlap.
  for (auto note = project.notes.rbegin(); note != project.notes.rend();
       ++note) {
    // The text is measured in pixels and does not grow with the plan, so its extent is divided by
    // the zoom: 120 pixels at zoom 60 cover 2 plan units.
    const ImVec2 text = noteTextSize(*note);
    if (rectContains(p, note->pos, note->pos + glm::vec2(text.x, text.y) / plan.planZoom))
      return ElementRef{ElementKind::note, note->id};
  }
  if (plan.showStructure)
    if (const int32_t w = nearestWall(plan, project, p); w >= 0)
      return ElementRef{ElementKind::wall, project.walls[w].id};
  return std::nullopt;
}

void planTools(const PlanToolsRecords& panel, ImDrawList* drawList, const PlanTransform& transform,
               PlanPoint cursor, PlanPoint snapped, bool interactive) {
  // An object still armed but no longer pending is disarmed, so it cannot come back when its
  // conditions hold again.
  if (panel.plan.armedObjectKind != -1 && !catalogObjectPending(panel.plan))
    panel.plan.armedObjectKind = -1;
  // Exploration marking turns off handles and editing alike, so it has to be settled before the
  // two lines below read the flag.
  if (explorationMarking(panel.exploration, panel.lessons)) interactive = false;
  bool editing = interactive && !guidedAreaGesture(panel.guidedField);
  const int32_t handle = hoveredHandle(panel, cursor, interactive);

  // This runs before the gestures and clickDispatch, so the click that leaves the clean view also
  // goes on to act on the plan in the same frame.
  if (panel.viewSettings.clean && editing && panel.plan.tool == kToolSelect &&
      !catalogObjectPending(panel.plan) && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    // Clicking a wall, opening, object, emitter or receiver leaves the clean view.
    const std::optional<ElementRef> hit = planHitTest(panel.plan, panel.document.project, cursor);
    // The comparison relies on the order of the kinds in ElementKind; moving one across receiver
    // changes which hits leave the clean view.
    if (hit && hit->kind <= ElementKind::receiver) panel.viewSettings.clean = false;
  }
  // When a selection gesture takes the mouse, the same click must not reach the tools as well. A
  // pending placement skips these gestures.
  if (!catalogObjectPending(panel.plan) &&
      planSelectionGestures(panel, drawList, transform, cursor, editing, handle))
    editing = false;

  previews(panel, drawList, transform, snapped, editing);
  clickDispatch(panel, cursor, snapped, editing, handle);
  // Takes no editing flag, so a drag already under way continues and is committed even when the
  // plan stops being interactive.
  dragUpdateAndEnd(panel, cursor, snapped);
}

}  // namespace pelk
