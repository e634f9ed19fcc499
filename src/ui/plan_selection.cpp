// The plan's multi-selection gestures: Ctrl-click, the selection rectangle, dragging the whole
// selection, its highlight and the "Selection actions" popup.
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <array>

#include "app/app_edit.hpp"
#include "app/document_state.hpp"
#include "app/plan_picking.hpp"
#include "app/plan_view_state.hpp"
#include "app/scene_selector_state.hpp"
#include "app/selection_state.hpp"
#include "app/view_settings.hpp"
#include "i18n/labels.hpp"
#include "interface/input_frame.hpp"
#include "model/furniture_geometry.hpp"
#include "model/picking.hpp"
#include "ui/main_views.hpp"
#include "ui/plan_editing.hpp"
#include "ui/plan_layers.hpp"
#include "ui/widgets/imgui_access.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"

namespace pelk {
namespace {

constexpr ImU32 kRectangleFill = IM_COL32(80, 210, 190, 25);
constexpr ImU32 kRectangleOutline = IM_COL32(90, 230, 200, 220);
constexpr ImU32 kHighlight = IM_COL32(90, 235, 200, 255);
constexpr const char* kSelectionPopup = "Selection actions";

// Turns plan points into ImGui pixel positions, so drawing code can write screen(p). It holds a
// reference to the transform and so must not outlive it; planSelectionGestures builds one per
// call.
struct Screen {
  const PlanTransform& transform;
  ImVec2 operator()(PlanPoint p) const { return toImVec2(transform.planToScreen(p)); }
};

// Skips an element that isSelected already reports, so a second rectangle drawn over the same
// elements with Ctrl does not list them twice.
void addToSelection(const PlanToolsRecords& r, ElementKind kind, const std::string& id) {
  if (!isSelected(r.selection, id)) r.selection.multiSelection.push_back({kind, id});
}

// The pointer refers into project.walls, so it holds only until that list changes or the project
// is replaced. Null means that no wall has the id.
const Wall* wallById(const Project& project, const std::string& id) {
  const auto wall = std::find_if(project.walls.begin(), project.walls.end(),
                                 [&](const Wall& w) { return w.id == id; });
  return wall == project.walls.end() ? nullptr : &*wall;
}

// The ends of an opening's span on its host wall, or none without a host.
std::optional<std::array<PlanPoint, 2>> openingSpan(const Project& project, const Opening& opening) {
  const int32_t host = hostWallIndex(project, opening);
  if (host < 0) return std::nullopt;
  const Wall& wall = project.walls[host];
  // The half width as a fraction of the wall's length, because opening.center is also a fraction
  // from a to b. An opening 1 wide on a wall 4 long gives 0.125; centred at 0.5 it spans 0.625 to
  // 0.375, the end nearer b first.
  const float half = opening.width / (2.0f * glm::length(wall.b - wall.a));
  const glm::vec2 along = wall.b - wall.a;
  return std::array<PlanPoint, 2>{wall.a + along * (opening.center + half),
                                  wall.a + along * (opening.center - half)};
}

// Gives the grab point and the later pointer positions by the same rule: the raw point when the
// selection has a wall, else the snapped one. If only one of the two were snapped, the offset
// between them would include the snap distance and the group would jump.
PlanPoint dragPoint(const PlanToolsRecords& r, PlanPoint p) {
  return selectionHasWall(r.selection)
             ? p
             : snapPoint(r.plan, r.selection, r.document.project, r.input, p, false);
}

// The rectangle shares `grab` with the group drag. Here it is the unsnapped corner where the
// button went down.
void startRectangle(const PlanToolsRecords& r, PlanPoint p) {
  r.plan.selectionDrag.marquee = true;
  r.plan.selectionDrag.grab = p;
}

// The click of this frame; true when it belongs to the gestures.
bool click(const PlanToolsRecords& r, PlanPoint p, int32_t handle) {
  const std::optional<ElementRef> hit = planHitTest(r.plan, r.document.project, p);
  const bool ctrl = ImGui::GetIO().KeyCtrl;
  // Ctrl on an element only toggles it; no drag starts from this press.
  if (ctrl && hit) {
    toggleSelection(r.selection, r.plan, r.document.project, *hit);
    return true;
  }
  if (!hit) {
    // A handle counts only when no element is under the pointer. Returning false leaves the press
    // to the caller, and no rectangle starts.
    if (handle >= 0) {
      if (!ctrl) r.selection.multiSelection.clear();  // the handle's press is the tools'
      return false;
    }
    if (ctrl) {
      // The single selection joins what the rectangle adds.
      if (r.selection.multiSelection.empty()) {
        // This gives only an id, while the multi-selection stores kind and id together, so the
        // full reference is looked up in the element list.
        const std::string single = selectedElementId(r.selection, r.document.project);
        for (const ElementRef& element : elementList(r.document.project))
          if (element.id == single) r.selection.multiSelection.push_back(element);
      }
    } else {
      clearSelection(r.selection, r.selector);
    }
    startRectangle(r, p);
    return true;
  }
  // Only a group of two or more is dragged here. A press on a lone selected element falls through
  // to the tools below.
  if (r.selection.multiSelection.size() > 1 && isSelected(r.selection, hit->id)) {
    r.plan.selectionDrag.dragging = true;
    r.plan.selectionDrag.grab = dragPoint(r, p);
    // A copy of the whole project, kept until the button is released; each drag step is computed
    // from it.
    r.plan.selectionDrag.start = r.document.project;
    return true;
  }
  r.selection.multiSelection.clear();  // the tools select and drag the element
  return false;
}

void groupDragStep(const PlanToolsRecords& r, PlanPoint p) {
  SelectionDrag& drag = r.plan.selectionDrag;
  // IsMouseDragging waits for ImGui's drag threshold, so a press on the group that hardly moves
  // leaves the project unchanged.
  if (!drag.dragging || !drag.start || !ImGui::IsMouseDragging(ImGuiMouseButton_Left)) return;
  // Every step starts from the project at the press, so a refused step leaves the last
  // accepted position and a later one may succeed again.
  Project result;
  std::vector<ElementRef> created;
  // The offset is the whole distance since the press, not since the last frame. With the grab at
  // (1, 1), a pointer at (3, 2) moves the starting copy by (2, 1), and at (4, 2) by (3, 1);
  // nothing accumulates.
  if (!r.commands.applySelectionEdit(*drag.start, result, dragPoint(r, p) - drag.grab,
                                     SelectionEditMode::move, created))
    return;
  // Reached only for an accepted step, and called before the project is replaced. The matching
  // commitEdit comes when the button is released.
  beginEdit(r.document);
  r.document.project = std::move(result);
  changed(r.document, r.mainWindow, r.coverage);
}

// Expects lo and hi already ordered on both axes. Walls and dimensions need both ends inside and
// furniture all four corners, while the other kinds are tested by a single point. Structure and
// furniture that are switched off on the plan are not picked up.
void addRectangleContents(const PlanToolsRecords& r, PlanPoint lo, PlanPoint hi) {
  const Project& project = r.document.project;
  const auto inside = [&](PlanPoint p) { return rectContains(p, lo, hi); };
  if (r.plan.showStructure) {
    for (const Wall& wall : project.walls)
      if (inside(wall.a) && inside(wall.b)) addToSelection(r, ElementKind::wall, wall.id);
    for (const Opening& opening : project.openings) {
      const int32_t host = hostWallIndex(project, opening);
      if (host < 0) continue;
      const Wall& wall = project.walls[host];
      // The opening's centre alone decides. On a wall from (0, 0) to (4, 0), a centre of 0.25 is
      // tested at (1, 0).
      if (inside(wall.a + (wall.b - wall.a) * opening.center))
        addToSelection(r, ElementKind::opening, opening.id);
    }
  }
  if (r.plan.showFurniture)
    for (const FurnitureObject& object : project.furniture) {
      const std::array<PlanPoint, 4> corners = footprint(object);
      if (std::all_of(corners.begin(), corners.end(), inside))
        addToSelection(r, ElementKind::furniture, object.id);
    }
  for (int32_t i = 0; i < project.emitterCount(); ++i)
    if (emitterOnPlan(project, i) && inside(project.emitter(i).pos))
      addToSelection(r, ElementKind::emitter, project.emitter(i).id);
  for (int32_t i = 0; i < project.receiverCount(); ++i) {
    const Receiver& receiver = project.receiver(i);
    // The receiver's position also has a height, which plays no part in the plan test.
    if (inside({receiver.position.x, receiver.position.y}))
      addToSelection(r, ElementKind::receiver, receiver.id);
  }
  for (const PlanNote& note : project.notes)
    if (inside(note.pos)) addToSelection(r, ElementKind::note, note.id);
  for (const PlanDimension& dimension : project.dimensions)
    if (inside(dimension.a) && inside(dimension.b))
      addToSelection(r, ElementKind::dimension, dimension.id);
  resolveSelection(r.selection, r.plan, r.document.project);
}

void rectangle(const PlanToolsRecords& r, ImDrawList* drawList, const Screen& screen, PlanPoint p) {
  if (!r.plan.selectionDrag.marquee) return;
  // Ordering each axis separately lets the rectangle be pulled in any direction: a grab at (5, 1)
  // and a pointer at (2, 4) give lo (2, 1) and hi (5, 4).
  const PlanPoint lo = glm::min(r.plan.selectionDrag.grab, p);
  const PlanPoint hi = glm::max(r.plan.selectionDrag.grab, p);
  drawList->AddRectFilled(screen(lo), screen(hi), kRectangleFill);
  drawList->AddRect(screen(lo), screen(hi), kRectangleOutline, 0.0f, 0, 1.0f);
  // True on the release frame, when `marquee` is still set because planSelectionGestures clears it
  // only afterwards. The contents are therefore added once, and a click without a real drag adds
  // nothing.
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Left) &&
      mouseDragPastThreshold(ImGuiMouseButton_Left))
    addRectangleContents(r, lo, hi);
}

// Looks each reference up again by id on every call and draws nothing for one it cannot find. Line
// widths, radii and margins are in pixels, so they do not scale with the plan.
void highlight(const PlanToolsRecords& r, ImDrawList* drawList, const Screen& screen) {
  const Project& project = r.document.project;
  for (const ElementRef& ref : r.selection.multiSelection) {
    const auto sameId = [&](const auto& element) { return element.id == ref.id; };
    switch (ref.kind) {
      case ElementKind::wall:
        if (const Wall* wall = wallById(project, ref.id); wall && r.plan.showStructure)
          drawList->AddLine(screen(wall->a), screen(wall->b), kHighlight, 4.0f);
        break;
      case ElementKind::opening: {
        const auto opening = std::find_if(project.openings.begin(), project.openings.end(), sameId);
        if (opening == project.openings.end() || !r.plan.showStructure) break;
        if (const auto span = openingSpan(project, *opening))
          drawList->AddLine(screen((*span)[0]), screen((*span)[1]), kHighlight, 5.0f);
        break;
      }
      case ElementKind::furniture: {
        const auto object = std::find_if(project.furniture.begin(), project.furniture.end(), sameId);
        if (object == project.furniture.end() || !r.plan.showFurniture) break;
        const std::array<PlanPoint, 4> corners = footprint(*object);
        std::array<ImVec2, 4> points;
        for (size_t i = 0; i < corners.size(); ++i) points[i] = screen(corners[i]);
        drawList->AddPolyline(points.data(), int(points.size()), kHighlight, ImDrawFlags_Closed,
                              2.0f);
        break;
      }
      case ElementKind::emitter:
        for (int32_t i = 0; i < project.emitterCount(); ++i)
          if (project.emitter(i).id == ref.id)
            drawList->AddCircle(screen(project.emitter(i).pos), 18.0f, kHighlight, 32, 2.0f);
        break;
      case ElementKind::receiver:
        for (int32_t i = 0; i < project.receiverCount(); ++i) {
          const Receiver& receiver = project.receiver(i);
          if (receiver.id == ref.id)
            drawList->AddCircle(screen({receiver.position.x, receiver.position.y}), 16.0f,
                                kHighlight, 32, 2.0f);
        }
        break;
      case ElementKind::note: {
        const auto note = std::find_if(project.notes.begin(), project.notes.end(), sameId);
        if (note == project.notes.end()) break;
        const ImVec2 at = screen(note->pos);
        // The note's position is the top left corner of its text; the frame stands 3 pixels
        // outside it on each side.
        const ImVec2 text = noteTextSize(*note);
        drawList->AddRect(ImVec2(at.x - 3.0f, at.y - 3.0f),
                          ImVec2(at.x + text.x + 3.0f, at.y + text.y + 3.0f), kHighlight, 0.0f, 0,
                          1.0f);
        break;
      }
      case ElementKind::dimension: {
        const auto dimension =
            std::find_if(project.dimensions.begin(), project.dimensions.end(), sameId);
        if (dimension != project.dimensions.end())
          drawList->AddLine(screen(dimension->a), screen(dimension->b), kHighlight, 3.0f);
        break;
      }
    }
  }
}

}  // namespace

// Runs once per frame and returns true while a gesture owns the mouse, so that the caller can keep
// its tools off it. The order matters: stale references go first, then the press, the drag and the
// rectangle, then the release, and the highlight last.
bool planSelectionGestures(const PlanToolsRecords& r, ImDrawList* drawList,
                           const PlanTransform& transform, PlanPoint cursor, bool editingPermitted,
                           int32_t handle) {
  const Screen screen{transform};
  // Elements that another part deleted leave the selection.
  const std::vector<ElementRef> elements = elementList(r.document.project);
  std::erase_if(r.selection.multiSelection, [&](const ElementRef& ref) {
    return std::none_of(elements.begin(), elements.end(),
                        [&](const ElementRef& element) { return element.id == ref.id; });
  });

  SelectionDrag& drag = r.plan.selectionDrag;
  // Read before the release below clears the flags, so the frame that ends a gesture still counts
  // as used.
  bool used = drag.dragging || drag.marquee;
  // click changes the selection and the drag state, so it stands last in the condition and runs
  // only when all the other tests pass.
  if (r.plan.tool == kToolSelect && !r.viewSettings.clean && editingPermitted &&
      ImGui::IsMouseClicked(ImGuiMouseButton_Left) && click(r, cursor, handle))
    used = true;
  groupDragStep(r, cursor);
  rectangle(r, drawList, screen, cursor);
  // Must follow groupDragStep and rectangle: clearing `marquee` earlier would lose the rectangle's
  // contents on release.
  if ((drag.dragging || drag.marquee) && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
    commitEdit(r.document);
    drag.dragging = false;
    drag.marquee = false;
    drag.start.reset();
  }
  // Drawn after the drag step, so the outlines follow the positions the project has now.
  highlight(r, drawList, screen);
  selectionActionsPopup(r.selection, r.commands.editSelection, editingPermitted);
  return used;
}

// Reads the selection only; the chosen action goes out through editSelection.
void selectionActionsPopup(const SelectionState& selection,
                           const std::function<void(SelectionEditMode)>& editSelection,
                           bool mayOpen) {
  // Opens on release rather than on press, so a drag with the right button does not bring up the
  // menu.
  if (mayOpen && selection.multiSelection.size() > 1 &&
      ImGui::IsMouseReleased(ImGuiMouseButton_Right) &&
      !mouseDragPastThreshold(ImGuiMouseButton_Right))
    ImGui::OpenPopup(translateLabel(kSelectionPopup));
  popupWidth(kSelectionPopup);
  // ImGui requires EndPopup only when BeginPopup returned true, hence the early return.
  if (!ImGui::BeginPopup(translateLabel(kSelectionPopup))) return;
  // The first entry names std::pair so that the list's element type can be deduced; the second is
  // converted to it.
  for (const auto& [label, mode] : {std::pair{"Duplicate selection", SelectionEditMode::duplicate},
                                    {"Delete selection", SelectionEditMode::remove}}) {
    const char* shown = translateLabel(label);
    // The result is kept so that recordItem runs for the entry whether or not it was chosen, and
    // before the edit is carried out.
    const bool chosen = ImGui::MenuItem(shown);
    recordItem(label, shown);
    if (chosen) editSelection(mode);
  }
  ImGui::EndPopup();
}

}  // namespace pelk
